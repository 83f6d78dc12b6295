/*
 * Edits the query conditions of a data set service on a private copy of its parameters, held in
 * work_. Open sets the service and the mode, Load fills work_ and the catalogue of selectable
 * columns, and BuildRows turns both into parameter rows and column filter rows. The user's input
 * stays in the row widgets until writeBack moves it to work_, which Confirm does before it checks
 * required values and returns the parameter text to the caller. Open has to come before Load, and
 * Load before anything that touches work_. The frame flag selects a compact form with its own page
 * order and value handling.
 */
#include "client/base/conditions/PPDataSetCondEditor.h"

#include "client/base/conditions/TPPDataSetCond.h"
#include "client/base/conditions/TPPDataSetCond_Col.h"
#include "client/base/conditions/TPPDataSetCond_Param.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/gui/QVUserInteraction.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>

#include <memory>
#include <utility>

namespace {

// Vertical pitch of both kinds of rows; with the offset 7 in BuildRows the third parameter row
// starts at 2 * 24 + 7 = 55.
constexpr int kRowHeight = 24;

// The name has to be passed in upper case, because the node's own name goes through upTrim before
// the comparison.
bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// Finds the first direct child of that name. A null parent gives a null node, so calls can be
// chained without a check in between.
XMLNode childNamed(const XMLNode& node, const char* name) {
    for (XMLNode c = node ? node.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (named(c, name))
            return c;
    return XMLNode();
}

bool isTrue(const QString& text) {
    return qv::upTrim(text) == QLatin1String("TRUE");
}

// The position of a word here is its index in cb_OpList: BuildRows goes from word to index and
// writeBack from index to word. A change in the list needs the same change in the combo box and in
// the bounds 9 and 8 used there.
const char* const kOps[] = {">", "<", "=", ">=", "<=", "LIKE", "<>", "ISNULL", "NOTLIKE"};

} // namespace

// The form's widgets exist only after openForm. The shortcut suffixes are appended after
// translation, so the lookup of the translated word does not see them.
PPDataSetCondEditor::PPDataSetCondEditor(QWidget* owner) : PPWindow(owner) {
    openForm(this);
    bt_NewColCon->setText(translated(QStringLiteral("新增")) + QStringLiteral("(&N)"));
    bt_InsertColCon->setText(translated(QStringLiteral("插入")) + QStringLiteral("(&I)"));
    bt_DeleteColCon->setText(translated(QStringLiteral("删除")) + QStringLiteral("(&D)"));
    bt_ClearCon->setText(translated(QStringLiteral("清除")) + QStringLiteral("(&L)"));
    bt_DefaultParam->setText(translated(QStringLiteral("恢复")) + QStringLiteral("(&R)"));
    for (QLabel* heading : {Label1, Label2, Label3, Label4})
        heading->setText(translated(heading->text()));
    // The pages come with the rows that need them.
    PageControl1->clear();

    onAction(bt_NewColCon, &QPushButton::clicked, [this] { bt_NewColConClick(); });
    onAction(bt_InsertColCon, &QPushButton::clicked, [this] { bt_InsertColConClick(); });
    onAction(bt_DeleteColCon, &QPushButton::clicked, [this] { bt_DeleteColConClick(); });
    onAction(bt_ClearCon, &QPushButton::clicked, [this] { bt_ClearConClick(); });
    onAction(bt_DefaultParam, &QPushButton::clicked, [this] { bt_DefaultParamClick(); });
}

PPDataSetCondEditor::~PPDataSetCondEditor() = default;

// Only stores the settings and adapts the form; rows appear with Load. With allParams the
// parameters not marked visible get rows too, and checkRequired checks nothing. In frame mode the
// note label is destroyed and lb_memo becomes null, so its users test it first.
void PPDataSetCondEditor::Open(PPDomainDataSetSvr* service, bool allParams, bool frame) {
    service_ = service;
    allParams_ = allParams;
    frame_ = frame;
    if (frame_) {
        PageControl1->setTabPosition(QTabWidget::East);
        bt_ClearCon->hide();
        bt_DefaultParam->hide();
        // The frame shows no note.
        const std::unique_ptr<QLabel> memo(std::exchange(lb_memo, nullptr));
    }
}

TPPDataSetCond_Param* PPDataSetCondEditor::GetParamRow(int index) const {
    return index < 0 || index >= paramRows_.size() ? nullptr : paramRows_[index].second;
}

// ParamButtonClick relies on the empty answer for an index out of range: it passes -1 when it does
// not find the row.
QString PPDataSetCondEditor::GetParamCode(int index) const {
    return index < 0 || index >= paramRows_.size() ? QString() : paramRows_[index].first;
}

// Can be called again: work_, the catalogue and the rows are all replaced. On an exception
// everything built so far is released before it goes on to the caller, so no half filled editor
// remains.
void PPDataSetCondEditor::Load() {
    loaded_ = true;
    try {
        PCDataSet* dataSet = service_->GetDataSet();
        // The parameters are copied as text into an object of the editor's own, so edits do not
        // reach the data set's parameters from here.
        work_ = std::make_unique<PCDataSetParams>(dataSet);
        work_->SetParamsStr(dataSet->GetParams()->GetParamsStr());
        if (!frame_ && isTrue(work_->GetAliasNode().Attributes(QStringLiteral("RESTORE"))))
            work_->SetAliasCode(work_->GetAliasCode());
        catalogue_.clear();
        // The codes are separated by "~". With captions for both columns, "ECODE~ename~ecode"
        // gives two entries, ECODE and ename, as the third differs from the first only in case.
        // The order matters: an entry's position is also its index in every row's cb_ColList.
        const QStringList codes = qv::trimStr(dataSet->GetColCons()).split(QLatin1Char('~'), Qt::SkipEmptyParts);
        for (const QString& raw : codes) {
            const QString code = qv::trimStr(raw);
            const QString name = dataSet->GetColAtt(code, QStringLiteral("NAME"));
            // A column without a caption cannot be chosen; a code listed twice is offered once.
            if (code.isEmpty() || name.isEmpty())
                continue;
            bool known = false;
            for (const auto& entry : std::as_const(catalogue_))
                known = known || entry.first.compare(code, Qt::CaseInsensitive) == 0;
            if (!known)
                catalogue_.append({code, name});
        }
        BuildRows();
    } catch (...) {
        Release();
        throw;
    }
}

// curRow_ points into colRows_, so it is cleared first. Each row leaves its list before it is
// destroyed, so an event raised by the destruction finds no dying row in the lists.
void PPDataSetCondEditor::releaseRows() {
    curRow_ = nullptr;
    while (!paramRows_.isEmpty()) {
        const std::unique_ptr<TPPDataSetCond_Param> row(paramRows_.takeFirst().second);
    }
    while (!colRows_.isEmpty()) {
        const std::unique_ptr<TPPDataSetCond_Col> row(colRows_.takeFirst());
    }
}

// The rows go first because their handlers read the catalogue and work_.
void PPDataSetCondEditor::Release() {
    releaseRows();
    catalogue_.clear();
    work_.reset();
}

// Builds all rows anew from work_ and the catalogue. Text typed since the last writeBack is lost,
// so callers that want to keep it confirm first.
void PPDataSetCondEditor::BuildRows() {
    Panel_ColCons->hide();
    Panel_Params->hide();
    // Shows both panels again on every way out, including an exception while the rows are being
    // built.
    struct Show {
        QWidget* a;
        QWidget* b;
        ~Show() {
            a->show();
            b->show();
        }
    } show{Panel_ColCons, Panel_Params};
    releaseRows();
    Panel_ColCons->resize(Panel_ColCons->width(), 100);
    Panel_Params->resize(Panel_Params->width(), 100);

    PCDataSet* dataSet = service_->GetDataSet();
    const XMLNode alias = work_->GetAliasNode();
    if (lb_memo)
        lb_memo->clear();
    for (XMLNode p = childNamed(alias, "PARAMS") ? childNamed(alias, "PARAMS").FirstChild() : XMLNode(); p;
         p = p.NextSibling()) {
        if (!p.IsElement())
            continue;
        // In frame mode the tag must be spelled exactly MEMO or PARAM; otherwise case and outer
        // blanks do not matter.
        const QString name = frame_ ? p.NodeName() : qv::upTrim(p.NodeName());
        if (name == QLatin1String("MEMO")) {
            if (lb_memo)
                lb_memo->setText(p.Text());
            continue;
        }
        if (name != QLatin1String("PARAM"))
            continue;
        // The value is compared exactly, so a parameter marked "True" gets no row unless all
        // parameters were asked for.
        if (!allParams_ && p.Attributes(QStringLiteral("VISIBLE")) != QLatin1String("TRUE"))
            continue;
        const QString code = p.Attributes(QStringLiteral("CODE"));
        auto* row = new TPPDataSetCond_Param(Panel_Params);
        // The counter is not reset by a rebuild, so object names do not repeat within one editor.
        row->setObjectName(QStringLiteral("PARAM_%1").arg(++paramCounter_));
        row->Label1->setText(translated(dataSet->GetParamAtt(code, QStringLiteral("NAME")), service_->GetERI()));
        row->BitBtn1->hide();
        row->setExpression(qv::trimStr(p.Attributes(QStringLiteral("EXPRESSION"))));
        QString value = p.Attributes(QStringLiteral("VALUE"));
        // In frame mode the box shows the value after ReplaceSysValue, and that replaced text is
        // what writeBack stores later.
        if (frame_)
            value = service_->ReplaceSysValue(value);
        row->setValue(value);
        if (frame_)
            row->shortform();
        // The button appears where ParamButtonClick has something to open: the date picker for
        // types 9 and 11, a lookup for a parameter with an ATTENDEE child.
        const int type = work_->GetParamType(code);
        row->BitBtn1->setVisible(type == 9 || type == 11 || childNamed(p, "ATTENDEE"));
        // The row is not in paramRows_ yet, so the size is its own index. Parameters that were
        // skipped leave no gap.
        row->move(frame_ ? 0 : 8, kRowHeight * int(paramRows_.size()) + 7);
        row->setProperty("qvTag", int(paramRows_.size()));
        // QRect's bottom is the last pixel inside the row, hence the 1; the 10 is the margin below
        // it.
        Panel_Params->resize(Panel_Params->width(), row->geometry().bottom() + 1 + 10);
        connect(row->BitBtn1, &QToolButton::clicked, this, PPUserAction([this, row] { ParamButtonClick(row); }));
        row->show();
        paramRows_.append({code, row});
    }

    // Without selectable columns there is neither a column page nor a use for its buttons.
    const bool hasCols = !catalogue_.isEmpty();
    bt_NewColCon->setEnabled(hasCols);
    bt_InsertColCon->setEnabled(hasCols);
    bt_DeleteColCon->setEnabled(hasCols);
    if (hasCols) {
        curRow_ = nullptr;
        for (XMLNode c = childNamed(alias, "COLSFILTER") ? childNamed(alias, "COLSFILTER").FirstChild() : XMLNode(); c;
             c = c.NextSibling()) {
            if (!named(c, "COL"))
                continue;
            const QString code = c.Attributes(QStringLiteral("CODE"));
            if (code.isEmpty())
                continue;
            addColRow(int(colRows_.size()));
            TPPDataSetCond_Col* row = colRows_.last();
            // The column is found by its caption. If the catalogue has no such caption, findText
            // gives -1 and the row stays without a column, so writeBack passes over it.
            row->cb_ColList->setCurrentIndex(
                row->cb_ColList->findText(dataSet->GetColAtt(code, QStringLiteral("NAME"))));
            const QString op = c.Attributes(QStringLiteral("OP"));
            // An operator not found in kOps leaves the box without a choice, and writeBack passes
            // over such a row as well.
            int opIndex = -1;
            for (int i = 0; i < 9; ++i)
                if (op == QLatin1String(kOps[i]))
                    opIndex = i;
            row->cb_OpList->setCurrentIndex(opIndex);
            // writeBack stores the word with blanks around it, as " AND ", so it is trimmed before
            // the comparison.
            const QString logical = qv::upTrim(c.Attributes(QStringLiteral("LOGICOP")));
            row->cb_LogicalOp->setCurrentIndex(logical == QLatin1String("AND")  ? 0
                                               : logical == QLatin1String("OR") ? 1
                                                                                : -1);
            // Called directly because the combo box sends no signal when its index stays at -1.
            // The stored value is set afterwards, since ColumnChanged refills the value list and
            // its text.
            ColumnChanged(row);
            row->ed_Value->setEditText(c.Attributes(QStringLiteral("VALUE")));
        }
    }

    // The pages the rows need, in the form's order.
    PageControl1->clear();
    const bool colPage = hasCols;
    // The page opens with one empty row to fill in; until it has a column and an operator,
    // writeBack ignores it.
    if (colPage && colRows_.isEmpty())
        addColRow(0);
    const bool paramPage = !paramRows_.isEmpty();
    const QString colTitle = translated(QStringLiteral("列条件"));
    const QString paramTitle = translated(QStringLiteral("参数条件"));
    // QTabWidget::clear takes the pages out without deleting them, so the same two sheets are
    // added again. Parameters come first in the frame, columns first otherwise, and the first page
    // added is the one shown.
    if (frame_) {
        if (paramPage)
            PageControl1->addTab(TabSheet1, paramTitle);
        if (colPage)
            PageControl1->addTab(TabSheet2, colTitle);
    } else {
        if (colPage)
            PageControl1->addTab(TabSheet2, colTitle);
        if (paramPage)
            PageControl1->addTab(TabSheet1, paramTitle);
    }
    PageControl1->setVisible(colPage || paramPage);
    if (PageControl1->count())
        PageControl1->setCurrentIndex(0);
}

// Inserts an empty row at the position; a negative one counts as 0 and one past the end appends.
// The signals are connected after the list is filled, so filling it does not run ColumnChanged.
void PPDataSetCondEditor::addColRow(int position) {
    auto* row = new TPPDataSetCond_Col(Panel_ColCons);
    row->setObjectName(QStringLiteral("COL_%1").arg(++colCounter_));
    for (const auto& entry : std::as_const(catalogue_))
        row->cb_ColList->addItem(entry.second);
    // A combo box selects its first item by itself when it is filled, which would look like a
    // choice already made.
    row->cb_ColList->setCurrentIndex(-1);
    if (position < 0)
        position = 0;
    if (position >= colRows_.size())
        colRows_.append(row);
    else
        colRows_.insert(position, row);
    connect(row->BitBtn1, &QToolButton::clicked, this, PPUserAction([this, row] { ColButtonClick(row); }));
    connect(row->cb_ColList, &QComboBox::currentIndexChanged, this, PPUserAction([this, row] { ColumnChanged(row); }));
    for (QWidget* list : {static_cast<QWidget*>(row->cb_ColList), static_cast<QWidget*>(row->cb_OpList),
                          static_cast<QWidget*>(row->ed_Value), static_cast<QWidget*>(row->cb_LogicalOp)})
        list->installEventFilter(this);
    // The value box is editable, so its inner line edit is watched too; eventFilter finds the row
    // from either of them.
    row->ed_Value->lineEdit()->installEventFilter(this);
    layoutColRows();
    row->show();
}

// Has to run after every change to colRows_, as it renews positions, index tags and tab order. One
// row height stays free at the top: three rows sit at 24, 48 and 72 in a panel 96 high.
void PPDataSetCondEditor::layoutColRows() {
    QWidget* previous = nullptr;
    for (int i = 0; i < colRows_.size(); ++i) {
        TPPDataSetCond_Col* row = colRows_[i];
        row->setProperty("qvTag", i);
        row->move(frame_ ? 0 : 3, kRowHeight * i + kRowHeight);
        // The tab order follows the rows.
        if (previous)
            QWidget::setTabOrder(previous, row->cb_ColList);
        previous = row->cb_LogicalOp;
    }
    Panel_ColCons->resize(Panel_ColCons->width(), kRowHeight * int(colRows_.size()) + kRowHeight);
}

// Remembers the row that last had the focus. It stays current when the focus moves on to a button,
// which is how Insert and Delete know their row. The event itself is passed on.
bool PPDataSetCondEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        for (TPPDataSetCond_Col* row : std::as_const(colRows_))
            if (row->isAncestorOf(qobject_cast<QWidget*>(watched)))
                curRow_ = row;
    return QWidget::eventFilter(watched, event);
}

QString PPDataSetCondEditor::colCode(const TPPDataSetCond_Col* row) const {
    const int index = row->cb_ColList->currentIndex();
    return index < 0 || index >= catalogue_.size() ? QString() : catalogue_[index].first;
}

// A missing or non-numeric type gives 0, which is neither of the types with a date picker.
int PPDataSetCondEditor::dataTypeOfCol(const QString& code) const {
    return qv::trimStr(service_->GetDataSet()->GetColAtt(code, QStringLiteral("DATATYPE"))).toInt();
}

// Looks for the column's lookup first in the query's own COLSFILTER, then in the enterprise's
// default attribute, so a query can override the default. Gives a null node when neither has one.
XMLNode PPDataSetCondEditor::colLookup(const QString& code) const {
    const XMLNode filter = childNamed(work_->GetAliasNode(), "COLSFILTER");
    for (XMLNode a = filter ? filter.FirstChild() : XMLNode(); a; a = a.NextSibling())
        if (named(a, "ATTENDEE") && qv::upTrim(a.Attributes(QStringLiteral("CODECOL"))) == qv::upTrim(code))
            return a;
    // The model's default lookups of columns.
    PCAttributeDef* def = nullptr;
    try {
        def = service_->GetEntity()->GetAttDefByCode(
            service_->GetEntity()->AttFullERI(QStringLiteral(".ENTERPRISE.DEFAULT")));
    } catch (const Exception&) {
        return XMLNode(); // a model without defaults
    }
    const XMLNode lookups = def ? def->getSubDefNode(QStringLiteral("ATTENDEES")) : XMLNode();
    for (XMLNode a = lookups ? lookups.FirstChild() : XMLNode(); a; a = a.NextSibling())
        if (named(a, "ATTENDEE") && qv::upTrim(a.Attributes(QStringLiteral("CODECOL"))) == qv::upTrim(code))
            return a;
    return XMLNode();
}

// Fits the button and the value list to the chosen column and keeps the text already typed. A
// column with a lookup is finished once its button shows; other columns get the values of their
// field expression.
void PPDataSetCondEditor::ColumnChanged(TPPDataSetCond_Col* row) {
    row->BitBtn1->hide();
    const QString code = colCode(row);
    if (code.isEmpty())
        return;
    const int type = dataTypeOfCol(code);
    if (type == 9 || type == 11)
        row->BitBtn1->show();
    if (colLookup(code)) {
        row->BitBtn1->show();
        return;
    }
    // Saved because clearing an editable combo box empties its text too.
    const QString text = row->ed_Value->currentText();
    row->ed_Value->clear();
    const QString list = qv::trimStr(service_->GetFieldExpression(code));
    if (!list.isEmpty()) {
        const PCStringList entries(list);
        // For a truth list the names are offered, otherwise the values: TRUE=Yes and FALSE=No
        // offer TRUE and FALSE, while 1=Open offers Open.
        const bool truth =
            entries.IndexOfName(QStringLiteral("TRUE")) >= 0 && entries.IndexOfName(QStringLiteral("FALSE")) >= 0;
        for (int i = 0; i < entries.Count(); ++i)
            row->ed_Value->addItem(truth ? entries.Names(i) : entries.ValueFromIndex(i));
    }
    row->ed_Value->setCurrentIndex(-1);
    row->ed_Value->setEditText(text);
}

// Fills the row's box from the date picker or from the parameter's lookup. A cancelled dialog or
// an incomplete lookup definition leaves the text as it was.
void PPDataSetCondEditor::ParamButtonClick(TPPDataSetCond_Param* row) {
    int position = -1;
    for (int i = 0; i < paramRows_.size(); ++i)
        if (paramRows_[i].second == row)
            position = i;
    const QString code = GetParamCode(position);
    if (code.isEmpty())
        return;
    const int type = work_->GetParamType(code);
    if (type == 9 || type == 11) {
        const QString date = QVUserInteraction::current().pickDate();
        if (!date.isEmpty())
            row->MaskEdit1->setText(date);
        return;
    }
    const XMLNode param = work_->GetParamNode(code);
    if (!param)
        return;
    const QString text = qv::trimStr(row->MaskEdit1->text());
    const XMLNode lookup = childNamed(param, "ATTENDEE");
    if (!lookup)
        return;
    const QString eri = service_->GetEntity()->AttFullERI(lookup.Attributes(QStringLiteral("ERI")));
    const QString action = lookup.Attributes(QStringLiteral("ACTION"));
    const QString valueCol = lookup.Attributes(QStringLiteral("VALUE"));
    const bool force = lookup.Attributes(QStringLiteral("AUTOFRESH")) == QLatin1String("TRUE");
    const bool multiple = lookup.Attributes(QStringLiteral("MUTISELECT")) == QLatin1String("TRUE");
    if (qv::trimStr(eri).isEmpty() || action.isEmpty() || valueCol.isEmpty())
        return;
    PCValueList values;
    values.SetValue(valueCol, text);
    // Each CODECOL passes another parameter's current text to the lookup. With VALUE "dept" and
    // ATTPARAM "deptid", a dept row holding 12 gives deptid = 12. The source must have a row here,
    // otherwise the definition is reported as wrong; an empty source stops the lookup only if it
    // is marked REQUIRED.
    for (XMLNode c = lookup.FirstChild(); c; c = c.NextSibling()) {
        if (!named(c, "CODECOL"))
            continue;
        const QString source = c.Attributes(QStringLiteral("VALUE"));
        TPPDataSetCond_Param* sourceRow = nullptr;
        for (const auto& entry : std::as_const(paramRows_))
            if (entry.first == source)
                sourceRow = entry.second;
        if (!sourceRow)
            throw PPException(QStringLiteral("报表定义错误"), nullptr);
        const QString sourceText = qv::trimStr(sourceRow->MaskEdit1->text());
        const QString target = c.Attributes(QStringLiteral("ATTPARAM"));
        if (!sourceText.isEmpty()) {
            values.SetValue(target, sourceText);
        } else if (c.Attributes(QStringLiteral("REQUIRED")) == QLatin1String("TRUE")) {
            const QString message = qv::trimStr(c.Attributes(QStringLiteral("MESSAGE")));
            throw PPException(message.isEmpty() ? QStringLiteral("输入不完全") : message, nullptr);
        } else {
            values.SetValue(target, QString());
        }
    }
    auto* lookups = Marketplace && Marketplace->GetPresentationMngr()
                        ? qobject_cast<PPDomainAttendeeSvr*>(Marketplace->GetPresentationMngr()->AttendeeSvr)
                        : nullptr;
    if (!lookups)
        return;
    QString answer, mapping;
    QWidget* anchor = nullptr;
    if (frame_) {
        // The box's own text is not the lookup's first search text.
        row->MaskEdit1->setProperty("qvTag", -100);
        anchor = row->MaskEdit1;
    }
    lookups->prompt(eri, action, &values, valueCol, force, answer, multiple, mapping, QString(), true, QString(),
                    nullptr, anchor, false);
    const QStringList chosen = answer.split(QLatin1Char('~'), Qt::SkipEmptyParts);
    if (chosen.isEmpty())
        return;
    // Several keys become one comma-separated list, quoted like SQL string literals unless NOQUOT
    // is set. The answer A~B'C gives 'A','B''C' with quotes and A,B'C without.
    if (multiple) {
        if (isTrue(param.Attributes(QStringLiteral("NOQUOT")))) {
            row->MaskEdit1->setText(chosen.join(QLatin1Char(',')));
        } else {
            QStringList quoted;
            for (QString value : chosen)
                quoted << QLatin1Char('\'') + value.replace(QLatin1Char('\''), QStringLiteral("''")) +
                              QLatin1Char('\'');
            row->MaskEdit1->setText(quoted.join(QLatin1Char(',')));
        }
    } else {
        row->MaskEdit1->setText(qv::trimStr(answer));
    }
    // A parameter marked RETRIEVE starts the surrounding frame's action as soon as a value is
    // chosen, so this follows the setting of the text.
    if (frame_ && isTrue(param.Attributes(QStringLiteral("RETRIEVE"))))
        if (auto* frame = qobject_cast<TPPDataSetCondFrame*>(parentWidget()))
            frame->Button7Click();
}

// Works like ParamButtonClick but more simply: one value only, no input from other rows, and
// ATTCODE names both the value passed in and the one returned.
void PPDataSetCondEditor::ColButtonClick(TPPDataSetCond_Col* row) {
    const QString code = colCode(row);
    if (code.isEmpty())
        return;
    const int type = dataTypeOfCol(code);
    if (type == 9 || type == 11) {
        const QString date = QVUserInteraction::current().pickDate();
        if (!date.isEmpty())
            row->ed_Value->setEditText(date);
        return;
    }
    const XMLNode lookup = colLookup(code);
    if (!lookup)
        return;
    const QString eri = service_->GetEntity()->AttFullERI(lookup.Attributes(QStringLiteral("ERI")));
    const QString action = lookup.Attributes(QStringLiteral("ACTION"));
    const QString attCode = lookup.Attributes(QStringLiteral("ATTCODE"));
    if (qv::trimStr(eri).isEmpty() || action.isEmpty() || attCode.isEmpty())
        return;
    const bool force = isTrue(lookup.Attributes(QStringLiteral("AUTOFRESH")));
    auto* lookups = Marketplace && Marketplace->GetPresentationMngr()
                        ? qobject_cast<PPDomainAttendeeSvr*>(Marketplace->GetPresentationMngr()->AttendeeSvr)
                        : nullptr;
    if (!lookups)
        return;
    PCValueList values;
    values.SetValue(attCode, qv::trimStr(row->ed_Value->currentText()));
    QString answer, mapping;
    lookups->prompt(eri, action, &values, attCode, force, answer, false, mapping, QString(), true, QString(), nullptr,
                    nullptr, false);
    if (!qv::trimStr(answer).isEmpty())
        row->ed_Value->setEditText(qv::trimStr(answer));
}

void PPDataSetCondEditor::bt_NewColConClick() {
    addColRow(int(colRows_.size()));
}

// The new row takes the current row's place and pushes it down; without a current row it goes to
// the end.
void PPDataSetCondEditor::bt_InsertColConClick() {
    addColRow(curRow_ ? int(colRows_.indexOf(curRow_)) : int(colRows_.size()));
}

// Does nothing until a row has had the focus.
void PPDataSetCondEditor::bt_DeleteColConClick() {
    if (!curRow_)
        return;
    const int position = int(colRows_.indexOf(curRow_));
    {
        // The row is destroyed at the end of this block, after curRow_ has let go of it and before
        // the remaining rows are laid out.
        const std::unique_ptr<TPPDataSetCond_Col> gone(colRows_.takeAt(position));
        curRow_ = nullptr;
    }
    layoutColRows();
    if (!colRows_.isEmpty()) {
        // The row that moved up becomes current, or the last one if the end was deleted: removing
        // index 2 of three rows gives min(2, 1) = 1.
        curRow_ = colRows_[std::min(position, int(colRows_.size()) - 1)];
        curRow_->cb_ColList->setFocus();
    }
}

// Empties the parameter boxes only; column conditions and work_ stay as they are.
void PPDataSetCondEditor::bt_ClearConClick() {
    for (const auto& entry : std::as_const(paramRows_))
        entry.second->MaskEdit1->clear();
}

// Restores the values held in work_. writeBack overwrites these, so after a Confirm the confirmed
// values come back, not the ones first loaded.
void PPDataSetCondEditor::bt_DefaultParamClick() {
    for (const auto& entry : std::as_const(paramRows_))
        entry.second->MaskEdit1->setText(work_->GetParams(entry.first));
}

// Moves the input of all rows into work_. The column conditions are replaced as a whole, while
// other children of COLSFILTER, such as the lookups colLookup reads, stay. Throws when there is no
// alias node to hold the filter.
void PPDataSetCondEditor::writeBack() {
    for (const auto& entry : std::as_const(paramRows_))
        work_->SetParams(entry.first, qv::trimStr(entry.second->getValue()));
    const XMLNode alias = work_->GetAliasNode();
    XMLNode filter = childNamed(alias, "COLSFILTER");
    if (!filter && alias)
        filter = alias.AddChild(QStringLiteral("COLSFILTER"));
    if (!filter)
        throw PPException(QStringLiteral("不能增加可选列条件"), nullptr);
    for (XMLNode c = filter.FirstChild(); c;) {
        // Taken before the removal, because a removed node no longer leads to its neighbour.
        const XMLNode next = c.NextSibling();
        if (c.IsElement() && qv::trimStr(c.NodeName()) == QLatin1String("COL"))
            filter.RemoveChild(c);
        c = next;
    }
    QString logical;
    // Rows choosing OR, nothing and AND are stored with " OR ", " OR " and " AND ". A row passed
    // over for lack of a column or operator does not hand its word on, and rows before the first
    // word get an empty one.
    for (TPPDataSetCond_Col* row : std::as_const(colRows_)) {
        const QString code = colCode(row);
        const int op = row->cb_OpList->currentIndex();
        if (code.isEmpty() || op < 0 || op > 8)
            continue;
        // A row without a logical word takes the nearest one above it.
        if (row->cb_LogicalOp->currentIndex() == 0)
            logical = QStringLiteral(" AND ");
        else if (row->cb_LogicalOp->currentIndex() == 1)
            logical = QStringLiteral(" OR ");
        const XMLNode col = filter.AddChild(QStringLiteral("COL"));
        col.SetAttribute(QStringLiteral("CODE"), code);
        col.SetAttribute(QStringLiteral("OP"), QString::fromLatin1(kOps[op]));
        col.SetAttribute(QStringLiteral("VALUE"), qv::trimStr(row->ed_Value->currentText()));
        col.SetAttribute(QStringLiteral("LOGICOP"), logical);
    }
}

// Reads the values from work_, so writeBack has to run first. Whether a parameter is required
// comes from the data set's declaration, not from the alias. Parameters without a row are checked
// too, and the first empty one ends the check.
void PPDataSetCondEditor::checkRequired() {
    if (allParams_)
        return;
    PCDataSet* dataSet = service_->GetDataSet();
    const XMLNode params = childNamed(work_->GetAliasNode(), "PARAMS");
    for (XMLNode p = params ? params.FirstChild() : XMLNode(); p; p = p.NextSibling()) {
        if (!p.IsElement() || p.NodeName() != QLatin1String("PARAM"))
            continue;
        const QString code = p.Attributes(QStringLiteral("CODE"));
        const XMLNode declared = dataSet->GetParamsNode(code);
        if (declared && declared.Attributes(QStringLiteral("REQUIRED")) == QLatin1String("TRUE") &&
            qv::trimStr(p.Attributes(QStringLiteral("VALUE"))).isEmpty()) {
            // Brings the parameter page to the front before the message, provided the page is
            // there at all.
            const int page = PageControl1->indexOf(TabSheet1);
            if (page >= 0)
                PageControl1->setCurrentIndex(page);
            throw PPException(QStringLiteral("请输入参数") + declared.Attributes(QStringLiteral("NAME")), nullptr);
        }
    }
}

// If a required value is missing this throws, but work_ already holds the new input by then. The
// text is only returned; handing it to the data set is up to the caller.
QString PPDataSetCondEditor::Confirm() {
    writeBack();
    checkRequired();
    return work_->GetParamsStrRetrieve();
}

// Replaces the conditions with those of the alias chosen in the prompt. A blank answer counts as
// no choice and keeps the rows and their input.
void PPDataSetCondEditor::Button1Click() {
    QString text;
    service_->PromptForAlias(text);
    if (qv::trimStr(text).isEmpty())
        return;
    work_->SetParamsStrRetrieve(text);
    BuildRows();
}

// Hands the confirmed conditions to the alias prompt and rebuilds the rows from the text that
// comes back. Errors, including a missing required value, end here and are logged through the
// Marketplace when there is one.
void PPDataSetCondEditor::bt_SaveAsClick() {
    try {
        QString text = Confirm();
        service_->PromptForAlias(text);
        if (qv::trimStr(text).isEmpty())
            return;
        work_->SetParamsStrRetrieve(text);
        BuildRows();
    } catch (const std::exception& error) {
        if (Marketplace)
            Marketplace->LogException(Exception(qv::messageOf(error)));
    }
}
