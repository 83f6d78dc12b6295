// The entity wizard's participation columns: a column of a part takes its value through the
// lookup of another entity, some parameters of the lookup's query set from the record being
// edited (CODECOL) and further columns filled from the picked record (DATACOL), all kept under the
// part's ATTENDEES of the working definition. The controls are refilled from it whenever a part,
// a column, a parameter or a fill column is chosen; only the buttons change it.
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "client/model/designer/TPPFormEntityMngrLists.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

const QString kCaption = QStringLiteral("系统信息");

// Reads a stored flag: blanks around it and its case do not matter, so " true " counts as set.
// Other text, empty text included, counts as not set.
bool isTrue(const QString& value) {
    return qv::upTrim(value) == QLatin1String("TRUE");
}

// The two spellings written to the definition for a check box; isTrue reads them back.
QString flagText(bool on) {
    return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// The first child of that name whose key attribute matches the key, both trimmed and in upper
// case; null when none.
XMLNode childByKey(const XMLNode& parent, const char* name, const QString& attribute, const QString& key) {
    // A null parent is accepted, so a caller may pass on the result of a lookup without testing it
    // first.
    if (!parent)
        return XMLNode();
    // Both sides are normalised, so "ecode" finds a record stored as " ECODE ". An empty key is
    // not refused: it matches a child whose attribute is blank. With duplicates the first in
    // document order wins.
    const QString wanted = qv::upTrim(key);
    for (XMLNode child = parent.FirstChild(); child; child = child.NextSibling())
        if (child.IsElementNamed(name) && qv::upTrim(child.Attributes(attribute)) == wanted)
            return child;
    return XMLNode();
}

// Empties both the list and the typed text. Signals are held back because the editable boxes of
// this tab run their handlers on every text change, which would look up records while the controls
// are only half cleared.
void clearAll(QComboBox* box) {
    const QSignalBlocker quiet(box);
    box->clear();
    box->setEditText(QString());
}

// The first item chosen (its change handler is the caller's to run); false for an empty list.
bool chooseFirst(QComboBox* box) {
    if (box->count() == 0)
        return false;
    // Choosing the item and setting its text can both change the edit text. Blocking them lets the
    // caller run the handler exactly once, after the choice is complete.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(0);
    box->setEditText(box->itemText(0));
    return true;
}

// The ellipsis of a formula box: a trailing "..." in the field.
QAction* ellipsis(QLineEdit* edit) {
    QPixmap picture(20, 16);
    picture.fill(Qt::transparent);
    {
        // The painter lives in its own block because painting on the pixmap has to end before the
        // pixmap is copied into the icon below.
        QPainter painter(&picture);
        painter.setPen(edit->palette().color(QPalette::Text));
        painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("..."));
    }
    QAction* action = edit->addAction(QIcon(picture), QLineEdit::TrailingPosition);
    // The action is named after its field, so the one in ed_CalExp is "ed_CalExpButton" and can be
    // found by name.
    action->setObjectName(edit->objectName() + QStringLiteral("Button"));
    action->setToolTip(QStringLiteral("..."));
    return action;
}

} // namespace

// Needs the tab's widgets to exist already, since they are looked up by object name. The order
// inside matters too: the members are filled first, then the starting values are set, and the
// handlers are connected last.
void TPPFormEntityMngr::bindAttendeeTab() {
    // The widget class comes from the member's declared type, so a control is found only when both
    // its name and its class fit. A misspelt name gives null, which the assertion reports in
    // builds that keep assertions.
    const auto take = [this](auto*& member, const char* name) {
        member = findChild<std::remove_reference_t<decltype(*member)>*>(QLatin1String(name));
        Q_ASSERT(member);
    };
    take(db_AttCol, "db_AttCol");
    take(cxButton29, "cxButton29");
    take(ed_Entity, "ed_Entity");
    take(ed_AttEntityName, "ed_AttEntityName");
    take(ed_Attribute, "ed_Attribute");
    take(cxButton18, "cxButton18");
    take(ed_AttAction, "ed_AttAction");
    take(cbx_AttValue, "cbx_AttValue");
    take(cxButton14, "cxButton14");
    take(cbx_MutiSelect, "cbx_MutiSelect");
    take(cbx_Fresh, "cbx_Fresh");
    take(cb_AttUpdate, "cb_AttUpdate");
    take(cb_AttDelete, "cb_AttDelete");
    take(cxButton13, "cxButton13");
    take(db_AttParamList, "db_AttParamList");
    take(cxButton28, "cxButton28");
    take(sp_AttCodeDSIndex, "sp_AttCodeDSIndex");
    take(cbx_AttRequired, "cbx_AttRequired");
    take(ed_AttCodeExp, "ed_AttCodeExp");
    take(cb_AttRefColUpdate, "cb_AttRefColUpdate");
    take(cb_AttRefDelete, "cb_AttRefDelete");
    take(db_AttDataCol, "db_AttDataCol");
    take(cxButton1, "cxButton1");
    take(sp_AttDataDSIndex, "sp_AttDataDSIndex");
    take(ed_AttFillExp, "ed_AttFillExp");
    take(cb_AttFillUpdate, "cb_AttFillUpdate");
    take(cb_AttFillDelete, "cb_AttFillDelete");
    take(db_AttCalTarget, "db_AttCalTarget");
    take(cxButton25, "cxButton25");
    take(db_AttCalSourceCol, "db_AttCalSourceCol");
    take(cxButton26, "cxButton26");
    take(sp_AttCalSourceDSIndex, "sp_AttCalSourceDSIndex");
    take(ed_AttCalSourceExp, "ed_AttCalSourceExp");
    take(cxButton31, "cxButton31");
    take(ed_CalExp, "ed_CalExp");
    take(cb_CalUpdate, "cb_CalUpdate");
    take(cb_CalDelete, "cb_CalDelete");
    take(cb_CalDeleteSource, "cb_CalDeleteSource");
    take(cxButton16, "cxButton16");
    take(cxButton17, "cxButton17");
    take(mem_AttCal, "mem_AttCal");
    mem_AttCal->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Wide enough for the codes of joined columns ("t_customer_ecode").
    for (QComboBox* box : {db_AttDataCol, db_AttCalTarget, db_AttCalSourceCol})
        box->setMinimumContentsLength(18);
    // The spin edits start at 1, the lowest value source.
    for (QSpinBox* spin : {sp_AttCodeDSIndex, sp_AttDataDSIndex, sp_AttCalSourceDSIndex})
        spin->setValue(1);
    // No part is chosen until the user picks one.
    db_DataSet->setCurrentIndex(-1);

    // The part is chosen from a list, so the index is watched. Connecting after the index was set
    // to -1 keeps that reset from running the handler.
    onAction(db_DataSet, &QComboBox::currentIndexChanged, [this] { db_DataSetPropertiesChange(); });
    // The rows copy the member pointers while the table is built, so each box must have been taken
    // by name before this point.
    const struct {
        QComboBox* box;
        void (TPPFormEntityMngr::*handler)();
    } changes[] = {
        {db_AttCol, &TPPFormEntityMngr::db_AttColPropertiesChange},
        {db_AttParamList, &TPPFormEntityMngr::db_AttParamListPropertiesChange},
        {db_AttDataCol, &TPPFormEntityMngr::db_AttDataColPropertiesChange},
        {db_AttCalTarget, &TPPFormEntityMngr::db_AttCalTargetPropertiesChange},
        {db_AttCalSourceCol, &TPPFormEntityMngr::db_AttCalSourceColPropertiesChange},
    };
    // These boxes can be typed into, and editTextChanged covers typing as well as choosing an
    // item. The handlers therefore run on each keystroke and must cope with a half-typed name that
    // matches no record.
    for (const auto& c : changes) {
        // The handler is copied out of the row because the connected lambda outlives this local
        // table.
        const auto handler = c.handler;
        onAction(c.box, &QComboBox::editTextChanged, [this, handler] { (this->*handler)(); });
    }
    // One row for each push button of the tab. A further button needs a take line above as well as
    // a row here.
    const struct {
        QPushButton* button;
        void (TPPFormEntityMngr::*handler)();
    } clicks[] = {
        {cxButton29, &TPPFormEntityMngr::cxButton29Click},
        {cxButton18, &TPPFormEntityMngr::cxButton18Click},
        {cxButton14, &TPPFormEntityMngr::cxButton14Click},
        {cb_AttUpdate, &TPPFormEntityMngr::cb_AttUpdateClick},
        {cb_AttDelete, &TPPFormEntityMngr::cb_AttDeleteClick},
        {cxButton13, &TPPFormEntityMngr::cxButton13Click},
        {cxButton28, &TPPFormEntityMngr::cxButton28Click},
        {cb_AttRefColUpdate, &TPPFormEntityMngr::cb_AttRefColUpdateClick},
        {cb_AttRefDelete, &TPPFormEntityMngr::cb_AttRefDeleteClick},
        {cxButton1, &TPPFormEntityMngr::cxButton1Click},
        {cb_AttFillUpdate, &TPPFormEntityMngr::cb_AttFillUpdateClick},
        {cb_AttFillDelete, &TPPFormEntityMngr::cb_AttFillDeleteClick},
        {cxButton25, &TPPFormEntityMngr::cxButton25Click},
        {cxButton26, &TPPFormEntityMngr::cxButton26Click},
        {cxButton31, &TPPFormEntityMngr::cxButton31Click},
        {cb_CalUpdate, &TPPFormEntityMngr::cb_CalUpdateClick},
        {cb_CalDelete, &TPPFormEntityMngr::cb_CalDeleteClick},
        {cb_CalDeleteSource, &TPPFormEntityMngr::cb_CalDeleteSourceClick},
        {cxButton16, &TPPFormEntityMngr::cxButton16Click},
        {cxButton17, &TPPFormEntityMngr::cxButton17Click},
    };
    for (const auto& c : clicks) {
        const auto handler = c.handler;
        onAction(c.button, &QPushButton::clicked, [this, handler] { (this->*handler)(); });
    }
    // The ellipses are actions inside the line edits, not push buttons, so they are connected
    // separately from the table.
    onAction(ellipsis(ed_AttCodeExp), &QAction::triggered, [this] { ed_AttCodeExpPropertiesButtonClick(); });
    onAction(ellipsis(ed_AttFillExp), &QAction::triggered, [this] { ed_AttFillExpPropertiesButtonClick(); });
    onAction(ellipsis(ed_CalExp), &QAction::triggered, [this] { ed_CalExpPropertiesButtonClick(); });
}

// ---- lookups of the working definition and of the lookup's data set ----

QString TPPFormEntityMngr::ChosenPartCode() const {
    // The position decides, not the caption: the first two entries of the list must stay the main
    // and the sub part. From the third entry on the trimmed text itself is the part code, so index
    // 2 showing " DS1 " gives "DS1".
    switch (db_DataSet->currentIndex()) {
    case -1:
        return QString();
    case 0:
        return QStringLiteral("MAIN");
    case 1:
        return QStringLiteral("SUB");
    default:
        return qv::trimStr(db_DataSet->currentText());
    }
}

// Finds the participation record of a column, or makes it when asked to. A made record carries
// nothing but its COL; cb_AttUpdateClick writes the other attributes straight afterwards.
XMLNode TPPFormEntityMngr::GetAttendeeNode(const QString& partCode, const QString& columnCode, bool create) {
    // A blank part would turn the path into ".ATTENDEES", which belongs to no part.
    if (qv::trimStr(partCode).isEmpty())
        return XMLNode();
    const XMLNode attendees = defs_->GetNodeByPath(partCode + QStringLiteral(".ATTENDEES"));
    if (XMLNode found = childByKey(attendees, "ATTENDEE", QStringLiteral("COL"), columnCode))
        return found;
    if (!create)
        return XMLNode();
    const XMLNode made = attendees.AddChild(QStringLiteral("ATTENDEE"));
    made.SetAttribute(QStringLiteral("COL"), columnCode);
    // The new column is entered in the list as well, so that the box and the definition name the
    // same columns.
    wizardlists::addListed(db_AttCol, columnCode, true);
    return made;
}

// The handlers call this with create off to ask whether the chosen column has a record yet; null
// also covers the case that no part is chosen. cb_AttUpdateClick is the one that passes true,
// after the user has agreed.
XMLNode TPPFormEntityMngr::GetSelectedAttendeeNode(bool create) {
    return GetAttendeeNode(ChosenPartCode(), qv::trimStr(db_AttCol->currentText()), create);
}

// Goes from the attribute to its action, from the action to its DATASET child, and from there to
// the definition of the data set. Each step that finds nothing ends in null, which the handlers
// take as having nothing to show or offer.
std::unique_ptr<PCDataSet> TPPFormEntityMngr::GetActionDataSet(const QString& attributeERI, const QString& actionCode) {
    if (qv::trimStr(attributeERI).isEmpty() || qv::trimStr(actionCode).isEmpty() || !Marketplace)
        return nullptr;
    // Existence is asked before the entity is resolved, so an attribute reported as absent ends
    // here with null.
    if (!Marketplace->AttDefExists(attributeERI))
        return nullptr;
    PCAttributeDef* attribute = Marketplace->GetEntityByERI(attributeERI)->GetAttDefByCode(attributeERI);
    PCActionDef* action = attribute ? attribute->GetActionDef(qv::trimStr(actionCode)) : nullptr;
    if (!action)
        return nullptr;
    XMLNode dataSet;
    // The loop stops at the first DATASET child; later ones are ignored.
    for (XMLNode child = action->GetActionNode().FirstChild(); child && !dataSet; child = child.NextSibling())
        if (child.IsElementNamed("DATASET"))
            dataSet = child;
    // A DATASET without ERI names no data set (completing it would name the entity itself).
    if (!dataSet || qv::trimStr(dataSet.Attributes(QStringLiteral("ERI"))).isEmpty())
        return nullptr;
    // The DATASET may give its ERI in part, so it is completed against the ERI of the attribute
    // that holds it.
    const QString eri = PCTools::GetFullERI(attributeERI, dataSet.Attributes(QStringLiteral("ERI")));
    if (eri.isEmpty())
        return nullptr;
    PCAttributeDef* definition = Marketplace->GetAttDefByERI(eri);
    // Each call builds a new data set object, which ends with the caller's pointer. The handlers
    // here just ask it for its column or parameter list.
    return definition ? std::make_unique<PCDataSet>(definition) : nullptr;
}

// Joins the column codes with "~", the form the selection prompt is given: columns ecode and ename
// give "ecode~ename". A part without COLUMNS raises an exception, while COLUMNS without any COL
// gives an empty text, so callers must handle both.
QString TPPFormEntityMngr::GetPartColumnCodes(const QString& partCode) {
    const XMLNode columns =
        qv::trimStr(partCode).isEmpty() ? XMLNode() : defs_->GetSubNode(partCode + QStringLiteral(".COLUMNS"));
    if (!columns)
        throw Exception(QStringLiteral("没有定义查询SQL"));
    QStringList codes;
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling())
        if (col.IsElementNamed("COL"))
            codes << col.Attributes(QStringLiteral("CODE"));
    return codes.join(QLatin1Char('~'));
}

// Offers the columns of the chosen part itself, not those of the lookup. An empty result means
// there is nothing to use: no part is chosen, the part has no columns, or the prompt returned
// nothing.
QString TPPFormEntityMngr::PromptForFillColumns() {
    const QString part = ChosenPartCode();
    if (part.isEmpty())
        return QString();
    const QString codes = GetPartColumnCodes(part);
    if (codes.isEmpty())
        return QString();
    return Marketplace->PromptForSelect(QStringLiteral("选择需要填充的列"), codes, false);
}

void TPPFormEntityMngr::InsertAtCursor(QLineEdit* edit, const QString& pick) {
    if (pick.isEmpty())
        return;
    const QString text = edit->text();
    // The caret has to be read before setText, which moves it to the end of the new text.
    const int at = edit->cursorPosition();
    edit->setText(text.left(at) + QLatin1Char('[') + pick + QLatin1Char(']') + text.mid(at));
    // The 2 stands for the brackets, so the caret lands behind the closing one. With "1+", the
    // caret at 2 and the pick "qty", the text becomes "1+[qty]" and the caret 2 + 3 + 2 = 7, ready
    // for further typing.
    edit->setCursorPosition(at + int(pick.size()) + 2);
}

// ---- the handlers ----

void TPPFormEntityMngr::db_DataSetPropertiesChange() {
    // The calculated target's text stays: a part without calculated columns goes on showing it.
    const QString target = db_AttCalTarget->currentText();
    // The previous part's records are cleared before the new part is looked at, so taking back the
    // choice leaves empty lists too.
    for (QComboBox* box : {db_AttCol, db_AttCalTarget, db_AttParamList, db_AttDataCol})
        clearAll(box);
    wizardlists::setShown(db_AttCalTarget, target);
    for (QLineEdit* edit : {ed_Entity, ed_AttEntityName, ed_Attribute, ed_AttAction, ed_AttCodeExp, ed_AttFillExp})
        edit->clear();
    cbx_AttRequired->setChecked(false);
    const QString part = ChosenPartCode();
    if (part.isEmpty())
        return;
    const XMLNode attendees = defs_->GetNodeByPath(part + QStringLiteral(".ATTENDEES"));
    // The whole list is filled before its first column is chosen.
    for (XMLNode a = attendees.FirstChild(); a; a = a.NextSibling())
        if (a.IsElementNamed("ATTENDEE"))
            wizardlists::addListed(db_AttCol, a.Attributes(QStringLiteral("COL")), true);
    // chooseFirst is silent, so the handler is called by hand to fill the column's controls. A
    // part without participation columns leaves them empty.
    if (chooseFirst(db_AttCol))
        db_AttColPropertiesChange();
    // The calculated columns follow the same pattern, listed by their DESTCOL.
    const XMLNode computers = defs_->GetNodeByPath(part + QStringLiteral(".COMPUTERS"));
    for (XMLNode c = computers.FirstChild(); c; c = c.NextSibling())
        if (c.IsElementNamed("COMPUTER"))
            wizardlists::addListed(db_AttCalTarget, c.Attributes(QStringLiteral("DESTCOL")), true);
    if (chooseFirst(db_AttCalTarget))
        db_AttCalTargetPropertiesChange();
    // The memo is refreshed last, when both choices stand.
    ShowAttCalDefinition();
}

// Refills the lookup controls from the record of the column in the box. It begins by emptying
// them, so a column without a record, or a name still being typed, does not show the fields of the
// column before it.
void TPPFormEntityMngr::db_AttColPropertiesChange() {
    for (QLineEdit* edit : {ed_Entity, ed_AttEntityName, ed_Attribute, ed_AttAction, ed_AttCodeExp, ed_AttFillExp})
        edit->clear();
    clearAll(db_AttParamList);
    clearAll(db_AttDataCol);
    cbx_AttRequired->setChecked(false);
    if (qv::trimStr(db_AttCol->currentText()).isEmpty())
        return;
    const XMLNode attendee = GetSelectedAttendeeNode(false);
    if (!attendee)
        return;
    const QString action = qv::trimStr(attendee.Attributes(QStringLiteral("ACTION")));
    const QString entity = qv::trimStr(attendee.Attributes(QStringLiteral("ENTITYCODE")));
    const QString attribute = qv::trimStr(attendee.Attributes(QStringLiteral("ATTRIBUTE")));
    // Entity, attribute and action together address the lookup. A record lacking one of them shows
    // none of its content, its parameters and fill columns included.
    if (action.isEmpty() || entity.isEmpty() || attribute.isEmpty())
        return;
    ed_AttAction->setText(action);
    ed_Entity->setText(entity);
    ed_Attribute->setText(attribute);
    cbx_MutiSelect->setChecked(isTrue(attendee.Attributes(QStringLiteral("MUTISELECT"))));
    cbx_Fresh->setChecked(isTrue(attendee.Attributes(QStringLiteral("FRESH"))));
    const QString eri = PCTools::GetERIFromPart(enterpriseCode_, entity, attribute);
    // A model or attribute the client cannot resolve ends the display with the lookup's error.
    ed_AttEntityName->setText(Marketplace->GetEntityByERI(eri)->GetAttDefByCode(eri)->GetEntityName());
    // Without the lookup's data set the display ends here: entity, attribute, action and flags are
    // shown, but the value list is not refilled and parameters and fill columns are not listed.
    const std::unique_ptr<PCDataSet> dataSet = GetActionDataSet(eri, action);
    if (!dataSet)
        return;
    {
        const QSignalBlocker quiet(cbx_AttValue);
        cbx_AttValue->clear();
        // An empty column list gives no item rather than one blank item.
        cbx_AttValue->addItems(dataSet->GetColList().split(QLatin1Char('~'), Qt::SkipEmptyParts));
        // Written after the list is filled, because adding items to an empty box makes the first
        // one current. The stored value is shown even when the list does not hold it.
        cbx_AttValue->setEditText(attendee.Attributes(QStringLiteral("ATTVALUE")));
    }
    // Parameters and fill columns are mixed among the children of one record; the element name
    // sorts them into their two boxes.
    for (XMLNode child = attendee.FirstChild(); child; child = child.NextSibling()) {
        if (child.IsElementNamed("CODECOL"))
            wizardlists::addListed(db_AttParamList, child.Attributes(QStringLiteral("PARAM")), true);
        else if (child.IsElementNamed("DATACOL"))
            wizardlists::addListed(db_AttDataCol, child.Attributes(QStringLiteral("COL")), true);
    }
    if (chooseFirst(db_AttParamList))
        db_AttParamListPropertiesChange();
    if (chooseFirst(db_AttDataCol))
        db_AttDataColPropertiesChange();
}

void TPPFormEntityMngr::cxButton29Click() {
    const QString pick = PromptForFillColumns();
    if (pick.isEmpty())
        return;
    wizardlists::setShown(db_AttCol, pick);
    db_AttColPropertiesChange();
    // Proposed after the handler has run, since it clears both fields. They are suggestions in the
    // controls and reach the definition through cb_AttUpdateClick.
    ed_Attribute->setText(QStringLiteral("ATTENDEE"));
    ed_AttAction->setText(QStringLiteral("DEFAULT"));
}

// Checks the typed entity and attribute against the marketplace and shows the entity's name. An
// attribute that does not exist leaves the name empty, which is the user's sign that the pair does
// not resolve.
void TPPFormEntityMngr::cxButton18Click() {
    const QString entity = qv::trimStr(ed_Entity->text());
    const QString attribute = qv::trimStr(ed_Attribute->text());
    if (entity.isEmpty() || attribute.isEmpty())
        return;
    const QString eri = PCTools::GetERIFromPart(enterpriseCode_, entity, attribute);
    if (!Marketplace->AttDefExists(eri)) {
        ed_AttEntityName->clear();
        return;
    }
    ed_AttEntityName->setText(Marketplace->GetEntityByERI(eri)->GetAttDefByCode(eri)->GetEntityName());
    // The default action is proposed just for a column without a record, so a stored column keeps
    // the action shown.
    if (!GetSelectedAttendeeNode(false))
        ed_AttAction->setText(QStringLiteral("DEFAULT"));
}

// Works from the stored record, not from the fields, so a newly typed entity or action counts here
// once it has been stored with cb_AttUpdateClick.
void TPPFormEntityMngr::cxButton14Click() {
    const XMLNode attendee = GetSelectedAttendeeNode(false);
    if (!attendee)
        return;
    const QString action = qv::trimStr(attendee.Attributes(QStringLiteral("ACTION")));
    const QString entity = qv::trimStr(attendee.Attributes(QStringLiteral("ENTITYCODE")));
    const QString attribute = qv::trimStr(attendee.Attributes(QStringLiteral("ATTRIBUTE")));
    if (action.isEmpty() || entity.isEmpty() || attribute.isEmpty())
        return;
    const auto dataSet = GetActionDataSet(PCTools::GetERIFromPart(enterpriseCode_, entity, attribute), action);
    if (!dataSet)
        return;
    const QString pick = Marketplace->PromptForSelect(QStringLiteral("选择参与值"), dataSet->GetColList(), false);
    if (!pick.isEmpty())
        cbx_AttValue->setEditText(pick);
}

void TPPFormEntityMngr::cb_AttUpdateClick() {
    if (ChosenPartCode().isEmpty() || qv::trimStr(db_AttCol->currentText()).isEmpty())
        return;
    // Looked up without creating first, so that the user can decline before anything is added to
    // the definition.
    XMLNode attendee = GetSelectedAttendeeNode(false);
    if (!attendee) {
        if (!confirmed(QStringLiteral("是否创建参与列"), kCaption))
            return;
        attendee = GetSelectedAttendeeNode(true);
        if (!attendee)
            throw Exception(QStringLiteral("无法创建参与列"));
    }
    // All the attributes are replaced by what the controls show, for a new and an existing record
    // alike; COL and the child records stay as they are.
    attendee.SetAttribute(QStringLiteral("MUTISELECT"), flagText(cbx_MutiSelect->isChecked()));
    attendee.SetAttribute(QStringLiteral("FRESH"), flagText(cbx_Fresh->isChecked()));
    // Entity, attribute and action are stored as typed; the handlers that read them back trim
    // them.
    attendee.SetAttribute(QStringLiteral("ENTITYCODE"), ed_Entity->text());
    attendee.SetAttribute(QStringLiteral("ATTRIBUTE"), ed_Attribute->text());
    attendee.SetAttribute(QStringLiteral("ACTION"), ed_AttAction->text());
    attendee.SetAttribute(QStringLiteral("ATTVALUE"), cbx_AttValue->currentText());
    ShowAttCalDefinition();
}

void TPPFormEntityMngr::cb_AttDeleteClick() {
    if (ChosenPartCode().isEmpty() || qv::trimStr(db_AttCol->currentText()).isEmpty())
        return;
    if (!confirmed(QStringLiteral("是否删除此参与定义"), kCaption))
        return;
    // The parameters and fill columns are children of this record and go with it. A column that
    // has no record just gets its controls cleared.
    if (const XMLNode attendee = GetSelectedAttendeeNode(false))
        attendee.ParentNode().RemoveChild(attendee);
    // The column stays listed; choosing it again shows empty controls.
    for (QLineEdit* edit : {ed_Entity, ed_AttEntityName, ed_Attribute, ed_AttAction, ed_AttCodeExp, ed_AttFillExp})
        edit->clear();
    clearAll(db_AttParamList);
    clearAll(db_AttDataCol);
    cbx_AttRequired->setChecked(false);
    ShowAttCalDefinition();
}

// Shows the stored definition of the parameter in the box. It does nothing until the column has a
// record.
void TPPFormEntityMngr::db_AttParamListPropertiesChange() {
    const XMLNode attendee = GetSelectedAttendeeNode(false);
    if (!attendee)
        return;
    const XMLNode param = childByKey(attendee, "CODECOL", QStringLiteral("PARAM"), db_AttParamList->currentText());
    // Cleared before the test, so a parameter not yet defined shows an empty expression; the
    // source number keeps its last value.
    ed_AttCodeExp->clear();
    if (!param)
        return;
    ed_AttCodeExp->setText(param.Attributes(QStringLiteral("EXPRESSION")));
    sp_AttCodeDSIndex->setValue(wizardlists::indexOf(param.Attributes(QStringLiteral("INDEX"))));
}

void TPPFormEntityMngr::cxButton28Click() {
    const QString entity = qv::trimStr(ed_Entity->text());
    const QString attribute = qv::trimStr(ed_Attribute->text());
    if (entity.isEmpty() || attribute.isEmpty())
        return;
    // Takes the lookup from the fields rather than the stored record, unlike cxButton14Click, so
    // the parameters of a lookup that is still being entered can be offered.
    const auto dataSet = GetActionDataSet(PCTools::GetERIFromPart(enterpriseCode_, entity, attribute),
                                          qv::trimStr(ed_AttAction->text()));
    if (!dataSet)
        return;
    const QString pick = Marketplace->PromptForSelect(QStringLiteral("选择参数"), dataSet->GetParamList(), false);
    if (pick.isEmpty())
        return;
    wizardlists::setShown(db_AttParamList, pick);
    // A parameter already defined brings back its expression. A new one leaves the box empty, to
    // be filled in and stored with cb_AttRefColUpdateClick.
    db_AttParamListPropertiesChange();
}

void TPPFormEntityMngr::ed_AttCodeExpPropertiesButtonClick() {
    // A parameter takes its value from the record being edited, so the part's own columns are
    // offered; picking ecode inserts "[ecode]".
    InsertAtCursor(ed_AttCodeExp, PromptForFillColumns());
}

void TPPFormEntityMngr::cb_AttRefColUpdateClick() {
    if (ChosenPartCode().isEmpty())
        return;
    const XMLNode attendee = GetSelectedAttendeeNode(false);
    // A parameter lives inside the column's record, so the participation column must have been
    // stored first.
    if (!attendee)
        throw Exception(QStringLiteral("错误参与列"));
    const QString name = db_AttParamList->currentText();
    // One record for each parameter name: an existing one is changed in place, and a new one is
    // also entered in the list.
    XMLNode param = childByKey(attendee, "CODECOL", QStringLiteral("PARAM"), name);
    if (!param) {
        param = attendee.AddChild(QStringLiteral("CODECOL"));
        wizardlists::addListed(db_AttParamList, name, true);
    }
    // Written for an existing record too. As the match ignores case, storing "Code" over "code"
    // updates the spelling instead of adding a second record.
    param.SetAttribute(QStringLiteral("PARAM"), name);
    param.SetAttribute(QStringLiteral("INDEX"), QString::number(sp_AttCodeDSIndex->value()));
    param.SetAttribute(QStringLiteral("EXPRESSION"), ed_AttCodeExp->text());
    param.SetAttribute(QStringLiteral("REQUIRED"), flagText(cbx_AttRequired->isChecked()));
    ShowAttCalDefinition();
}

void TPPFormEntityMngr::cb_AttRefDeleteClick() {
    if (ChosenPartCode().isEmpty())
        return;
    if (!confirmed(QStringLiteral("是否删除引用列"), kCaption))
        return;
    const XMLNode attendee = GetSelectedAttendeeNode(false);
    if (!attendee)
        throw Exception(QStringLiteral("错误参与列"));
    const QString name = db_AttParamList->currentText();
    // A name without a record removes nothing, but the controls are still cleared below.
    if (const XMLNode param = childByKey(attendee, "CODECOL", QStringLiteral("PARAM"), name)) {
        attendee.RemoveChild(param);
        // Unlike a deleted participation column, a deleted parameter also leaves its list.
        wizardlists::removeListed(db_AttParamList, name);
    }
    wizardlists::setShown(db_AttParamList, QString());
    ed_AttCodeExp->clear();
    cbx_AttRequired->setChecked(false);
    ShowAttCalDefinition();
}

// The counterpart of db_AttParamListPropertiesChange for fill columns, which are found by their
// COL.
void TPPFormEntityMngr::db_AttDataColPropertiesChange() {
    const XMLNode attendee = GetSelectedAttendeeNode(false);
    if (!attendee)
        return;
    const XMLNode fill = childByKey(attendee, "DATACOL", QStringLiteral("COL"), db_AttDataCol->currentText());
    ed_AttFillExp->clear();
    if (!fill)
        return;
    ed_AttFillExp->setText(fill.Attributes(QStringLiteral("EXPRESSION")));
    sp_AttDataDSIndex->setValue(wizardlists::indexOf(fill.Attributes(QStringLiteral("INDEX"))));
}

void TPPFormEntityMngr::cxButton1Click() {
    const QString pick = PromptForFillColumns();
    if (pick.isEmpty())
        return;
    wizardlists::setShown(db_AttDataCol, pick);
    // Shows the stored fill expression when the picked column already has one, and an empty box
    // otherwise.
    db_AttDataColPropertiesChange();
}

void TPPFormEntityMngr::ed_AttFillExpPropertiesButtonClick() {
    const XMLNode attendee = GetSelectedAttendeeNode(false);
    if (!attendee)
        return;
    const QString action = qv::trimStr(attendee.Attributes(QStringLiteral("ACTION")));
    const QString entity = qv::trimStr(attendee.Attributes(QStringLiteral("ENTITYCODE")));
    const QString attribute = qv::trimStr(attendee.Attributes(QStringLiteral("ATTRIBUTE")));
    if (action.isEmpty() || entity.isEmpty() || attribute.isEmpty())
        return;
    const auto dataSet = GetActionDataSet(PCTools::GetERIFromPart(enterpriseCode_, entity, attribute), action);
    if (!dataSet)
        return;
    // A fill column takes its value from the picked record, so the columns of the lookup's data
    // set are offered, not those of the part as in ed_AttCodeExpPropertiesButtonClick. An empty
    // pick leaves the expression as it was.
    InsertAtCursor(ed_AttFillExp, Marketplace->PromptForSelect(QStringLiteral("选择列"), dataSet->GetColList(), false));
}

void TPPFormEntityMngr::cb_AttFillUpdateClick() {
    // Trimmed once and used for the match, the list and the stored COL, so the three agree. A
    // blank column is refused.
    const QString column = qv::trimStr(db_AttDataCol->currentText());
    if (ChosenPartCode().isEmpty() || column.isEmpty())
        return;
    const XMLNode attendee = GetSelectedAttendeeNode(false);
    if (!attendee)
        throw Exception(QStringLiteral("错误参与列"));
    // An existing fill column is updated in place, so storing the same column twice leaves one
    // DATACOL.
    XMLNode fill = childByKey(attendee, "DATACOL", QStringLiteral("COL"), column);
    if (!fill) {
        fill = attendee.AddChild(QStringLiteral("DATACOL"));
        wizardlists::addListed(db_AttDataCol, column, true);
    }
    fill.SetAttribute(QStringLiteral("COL"), column);
    fill.SetAttribute(QStringLiteral("INDEX"), QString::number(sp_AttDataDSIndex->value()));
    fill.SetAttribute(QStringLiteral("EXPRESSION"), qv::trimStr(ed_AttFillExp->text()));
    ShowAttCalDefinition();
}

void TPPFormEntityMngr::cb_AttFillDeleteClick() {
    if (ChosenPartCode().isEmpty())
        return;
    if (!confirmed(QStringLiteral("是否删除填充列"), kCaption))
        return;
    // Looked up after the question, so a column without a record raises the error once the user
    // has agreed.
    const XMLNode attendee = GetSelectedAttendeeNode(false);
    if (!attendee)
        throw Exception(QStringLiteral("错误参与列"));
    const QString column = qv::trimStr(db_AttDataCol->currentText());
    // The record and the list entry go together; the rest of the participation record is not
    // touched.
    if (const XMLNode fill = childByKey(attendee, "DATACOL", QStringLiteral("COL"), column)) {
        attendee.RemoveChild(fill);
        wizardlists::removeListed(db_AttDataCol, column);
    }
    wizardlists::setShown(db_AttDataCol, QString());
    ed_AttFillExp->clear();
    ShowAttCalDefinition();
}
