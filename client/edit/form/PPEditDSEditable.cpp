/*
 * Turns the definition node of a data set into a configured data-set service with column lists and
 * helper objects, then steers that service for the edit form. LoadDef has to come first: it
 * creates the service and the automatic-number, colour and read-only sets, which are null until
 * then. After that, the methods for status, new records, focus and renumbering work on the service
 * and its rows, guided by the flags LoadDef has read. The flag for a row already added is not read
 * from the node but set from outside, and OnNewRec depends on it.
 */
#include "client/edit/form/PPEditDSEditable.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/edit/form/PPBarCodeFieldSetter.h"
#include "client/edit/form/PPEditDSCommand.h"
#include "client/edit/form/PPEditDSEditableAutoNumberColumn.h"
#include "client/edit/form/PPEditDSEditableColModitor.h"
#include "client/edit/form/PPEditDSEditableColor.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditMngrColEnterListener.h"
#include "client/edit/form/PPEditRFID.h"
#include "client/edit/form/PPEditReadOnlyStatusManager.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

const char* const kClassName = "PPEditDSEditable";

// Only TRUE turns such an option on, whatever its case or the blanks around it; a value such as
// "1" or "yes" counts as off.
bool isTrue(const XMLNode& node, const char* name) {
    return qv::upTrim(node.Attributes(QLatin1String(name))) == QLatin1String("TRUE");
}

// The default is the other way round here: only FALSE turns the option off, so an absent or
// misspelt value leaves it on.
bool isNotFalse(const XMLNode& node, const char* name) {
    return qv::upTrim(node.Attributes(QLatin1String(name))) != QLatin1String("FALSE");
}

// The element's text split at "~", the items trimmed; an absent element leaves the list empty.
void readList(const XMLNode& node, const char* element, PCStringList& list) {
    list.Clear();
    if (const XMLNode child = PCXML::getSubNodeByPath(node, element))
        list.SetSeparatorString(child.Text());
}

bool named(const XMLNode& child, const char* name) {
    return child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String(name);
}

} // namespace

PPEditDSEditable::PPEditDSEditable(PPEditDSMngr* manager, int index, const XMLNode& node)
    : PPEditDS(manager, index, node), editableCols_(std::make_unique<PCStringList>()),
      requiredCols_(std::make_unique<PCStringList>()), attendeeCols_(std::make_unique<PCStringList>()),
      deviceCols_(std::make_unique<PCStringList>()),
      colModitors_(std::make_unique<PCSet<PPEditDSEditableColModitor>>(true)),
      barCodeSetters_(std::make_unique<PCSet<PPBarCodeFieldSetter>>(true)) {}

// Defined here because the header only forward-declares the types its unique_ptr members hold, and
// deleting them needs the complete types.
PPEditDSEditable::~PPEditDSEditable() = default;

XMLNode PPEditDSEditable::GetDefNode() {
    return GetManager()->GetEditdsNode(GetCode());
}

// The order of the steps matters. The service has to exist before the modifiers, bar-code setters
// and colours that are handed it, and the automatic-number columns have to be read before the
// paste exceptions, which take in their codes.
void PPEditDSEditable::LoadDef(const XMLNode& node) {
    PPEditDS::LoadDef(node);
    noRowSave_ = isTrue(node, "NOROWSAVE");
    hasRelation_ = isTrue(node, "HASRELATION");
    editSort_ = isTrue(node, "EDITSORT");
    editable_ = !isTrue(node, "READONLY");
    saveToDB_ = isNotFalse(node, "SAVETODB");
    newRecFocusField_ = qv::trimStr(node.Attributes(QStringLiteral("NEWRECFOCUSFIELD")));
    const QString eri = PCTools::GetFullERI(GetManager()->GetERI(), node.Attributes(QStringLiteral("ERI")));
    const QString alias = node.Attributes(QStringLiteral("ALIAS"));
    const QString format = node.Attributes(QStringLiteral("FORMAT"));
    readList(node, "EDITABLECOLS", *editableCols_);
    readList(node, "REQUIREDCOLS", *requiredCols_);
    // Checked before the service is created, so a definition without alias or format throws
    // without replacing the service.
    if (qv::trimStr(alias).isEmpty() || qv::trimStr(format).isEmpty())
        throw PCException(3, GetManager()->GetERI(), QString::fromLatin1(kClassName),
                          Translate(QStringLiteral("错误属性定义,没有编辑数据集的别名或格式")));

    SetDataSetSvr(CreateService(eri));
    PPDomainDataSetSvr* service = GetDataSetSvr();
    service->SetCurAlias(alias);
    service->SetCurFormatCode(format);
    service->setEnableDelete(isNotFalse(node, "DELETE"));
    service->setEnableInsert(isNotFalse(node, "INSERT"));
    service->setEnableEdit(isNotFalse(node, "EDIT"));

    // The position counts all child nodes, not just the matching ones, so keys are unique but may
    // have gaps: EDITABLECON, RFID, EDITABLECON give the keys "0" and "2".
    int position = 0;
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling(), ++position) {
        if (named(child, "EDITABLECON"))
            colModitors_->Add(QString::number(position), new PPEditDSEditableColModitor(service, child));
        else if (named(child, "RFID"))
            new PPEditRFID(GetManager(), child, this); // the manager owns it
    }
    if (const XMLNode attendees = PCXML::getSubNodeByPath(node, "ATTENDEES")) {
        // Counting can start again at 0 because the bar-code setters are kept in a set of their
        // own.
        position = 0;
        for (XMLNode child = attendees.FirstChild(); child; child = child.NextSibling(), ++position) {
            if (named(child, "ATTENDEE"))
                attendeeCols_->Add(child.Attributes(QStringLiteral("CODECOL")));
            else if (named(child, "BARCODE"))
                barCodeSetters_->Add(QString::number(position),
                                     new PPBarCodeFieldSetter(service, child.Attributes(QStringLiteral("COL")),
                                                              child.Attributes(QStringLiteral("VALUES")),
                                                              child.Attributes(QStringLiteral("SEPARATOR"))));
        }
    }
    if (const XMLNode devices = PCXML::getSubNodeByPath(node, "DEVICEDATAGETTER"))
        for (XMLNode child = devices.FirstChild(); child; child = child.NextSibling())
            if (named(child, "COL"))
                deviceCols_->Add(child.Attributes(QStringLiteral("CODE")));
    autoNumberCols_ = std::make_unique<PCSet<PPEditDSEditableAutoNumberColumn>>(true);
    if (const XMLNode autoNo = PCXML::getSubNodeByPath(node, "AUTONOCOL"))
        for (XMLNode child = autoNo.FirstChild(); child; child = child.NextSibling()) {
            if (!named(child, "COL"))
                continue;
            const QString code = qv::trimStr(child.Attributes(QStringLiteral("CODE")));
            const QString defaultValue = qv::trimStr(child.Attributes(QStringLiteral("DEFAULT")));
            // A column lacking its code or its default is dropped here, so it is neither reset by
            // SetAutoNumberDefaults nor kept out of a paste.
            if (!code.isEmpty() && !defaultValue.isEmpty())
                autoNumberCols_->Add(code, new PPEditDSEditableAutoNumberColumn(code, defaultValue));
        }

    PCStringList exceptions(QStringLiteral("ecode~createby~createtime~modifyby~modifytime~estatus~auditby~audittime~"
                                           "closestatus~closeby~closetime~lockstatus~lockby~locktime~jzr~jzsj"));
    // PASTEEXCEPTION adds to the built-in names and cannot remove one of them. With PASTEEXCEPTION
    // "a~b" and an automatic-number column "c", the joined text ends in "~a~b~c".
    if (const XMLNode paste = PCXML::getSubNodeByPath(node, "PASTEEXCEPTION")) {
        const PCStringList items(paste.Text());
        for (int i = 0; i < items.Count(); ++i)
            exceptions.Add(items[i]);
    }
    // Automatic-number columns join the exceptions so that a pasted row does not bring along the
    // number of the row it was copied from.
    for (int i = 0; i < autoNumberCols_->Count(); ++i)
        exceptions.Add(autoNumberCols_->Items(i)->GetCode());
    pasteException_ = exceptions.GetSeparatorString();

    colEnterListener_ = std::make_unique<PPEditMngrColEnterListener>(this);

    // The colours need a pass of their own after the service is set, because their constructor
    // asks this data set for its service and registers on it.
    colors_ = std::make_unique<PCSet<PPEditDSEditableColor>>(true);
    position = 0;
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling(), ++position)
        if (named(child, "COLOR"))
            colors_->Add(QString::number(position), new PPEditDSEditableColor(this, child));
    readOnlyStatus_ = std::make_unique<PCSet<PPEditReadOnlyStatusManager>>(true);
    position = 0;
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling(), ++position) {
        if (named(child, "EDITCOMMANDS"))
            SetCommandBar(std::make_unique<PPEditDSCommand>(this, child));
        else if (named(child, "READONLYSTATUS"))
            readOnlyStatus_->Add(QString::number(position), new PPEditReadOnlyStatusManager(this, child));
    }
}

void PPEditDSEditable::RetrieveFormat() {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    // The retrieval yields columns without rows only as long as no record has the ID "-1".
    service->GetDataSet()->GetParams()->SetParams(GetManager()->editIdParam, QStringLiteral("-1"));
    service->Retrieve();
    service->SetPromptButton(attendeeCols_->GetSeparatorString());
    service->SetPromptButton(deviceCols_->GetSeparatorString());
    // For a display format of another kind the cast gives null, and the required columns are then
    // not marked; CanBePos still checks them, as it reads the list itself.
    if (auto* format = dynamic_cast<PPDataSetCFormat*>(service->GetFormat()))
        format->SetRequiredFields(requiredCols_->GetSeparatorString());
}

void PPEditDSEditable::SetEditStatus(PPEditStatus status) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    auto* grid = dynamic_cast<PPDataSetCFormatEQGrid*>(service->GetFormat());
    switch (status) {
    case psNone:
        service->clearRecords();
        // psNone is psView with the rows emptied first, so both end read-only with the grid's edit
        // menu off.
        [[fallthrough]];
    case psView:
        service->SetReadOnly(true);
        if (grid)
            grid->SetEditMenuStatus(false);
        break;
    case psNew:
    case psModify: {
        // Leaves before anything is touched, so a READONLY data set keeps the read-only state it
        // got from an earlier psNone or psView.
        if (!editable_)
            break;
        if (grid) {
            grid->KeepViewOnEdit = editSort_;
            grid->SetEditMenuStatus(true);
        }
        service->SetReadOnly(false);
        QVTable* rows = GetDataSet();
        if (rows && rows->active()) {
            // The index order is dropped before editing; in an indexed order a row can jump to
            // another place once its key field is changed.
            rows->setIndexName(QString());
            // Only psModify puts an empty data set into edit state; for psNew the first row is the
            // business of OnNewRec.
            if (status == psModify && rows->isEmpty())
                service->GetDataSet()->beginEdit();
        }
        break;
    }
    default:
        break;
    }
}

// When newRowAdded_ is set, the call does nothing at all: the row already there is neither cleared
// nor joined by a second one. The flag is not reset here, so whoever sets it through
// SetNewRowAdded also has to take it back before the next record.
void PPEditDSEditable::OnNewRec(bool addRow) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!newRowAdded_) {
        // A filter left over from the previous record could hide the new row, so it is removed
        // before the rows are emptied.
        if (QVTable* rows = GetDataSet())
            rows->setFilter(QString());
        service->clearRecords();
    }
    if (addRow && editable_ && service->getEnableInsert() && !newRowAdded_ && !hasRelation_)
        service->AddRow(1);
}

// Only the first entry of the editable columns is tried; if it is blank, the first field of the
// rows is next, not the second entry. The result is empty when there are no active rows, and a
// configured name is returned without checking that the field exists.
QString PPEditDSEditable::GetNewRecFocusField() {
    if (!newRecFocusField_.isEmpty())
        return newRecFocusField_;
    if (editableCols_->Count() > 0 && !qv::trimStr(editableCols_->Strings(0)).isEmpty())
        return editableCols_->Strings(0);
    QVTable* rows = GetDataSet();
    if (rows && rows->active() && rows->fieldCount() > 0)
        return rows->field(0)->name();
    return QString();
}

void PPEditDSEditable::FocusNewRecField() {
    const QString name = GetNewRecFocusField();
    QVTable* rows = GetDataSet();
    // GetNewRecFocusField does not check configured names against the rows, so a name without a
    // field ends here and the focus stays where it was.
    if (name.isEmpty() || !rows || !rows->findField(name))
        return;
    GetDataSetSvr()->SetFocus();
    GetDataSetSvr()->SetCol(name);
}

// Goes through the columns in the order of REQUIREDCOLS and stops at the first blank one, so the
// cursor is sent to one column at a time. With no required columns the answer is true, whatever
// the rows hold.
bool PPEditDSEditable::CanBePos(bool focus) {
    QVTable* rows = GetDataSet();
    for (int i = 0; i < requiredCols_->Count(); ++i) {
        const QString& code = requiredCols_->Strings(i);
        QVField* field = rows ? rows->findField(code) : nullptr;
        if (!PCTools::IsEmptyField(field))
            continue;
        if (focus)
            GetDataSetSvr()->SetCol(code);
        return false;
    }
    return true;
}

void PPEditDSEditable::RenumberRows() {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    QVTable* rows = GetDataSet();
    PPDataSetFormat* format = service->GetFormat();
    // Numbering needs rows, a grid format and a column "xh"; if one of them is missing, nothing is
    // written and the current row stays put.
    if (!service->GetHasData() || !rows || !format || !format->IsGridFormat() || !rows->findField(u"xh"))
        return;
    const int position = rows->recNo();
    int number = 0;
    // The counter is raised before it is written, so the first row visited gets 1. Each row is
    // posted on its own before the cursor moves on.
    auto write = [&] {
        rows->edit();
        rows->fieldByName(u"xh").setValue(PCVariant(++number));
        rows->post();
    };
    if (editSort_) {
        format->SetFilter(QString());
        const int count = rows->recordCount();
        // View indexes start at 0 and record numbers at 1. With the view order 2, 0, 1 the third
        // stored row gets number 1, the first gets 2 and the second gets 3.
        for (int index : format->GetViewRecordIndexes()) {
            // An index outside the stored rows is passed over without using up a number, so the
            // sequence has no gap.
            if (index < 0 || index >= count)
                continue;
            rows->setRecNo(index + 1);
            write();
        }
    } else {
        for (rows->first(); !rows->eof(); rows->next())
            write();
    }
    // Writing has moved the cursor, so the row that was current is selected again, provided its
    // number still lies within the rows.
    if (position > 0 && position <= rows->recordCount())
        rows->setRecNo(position);
}

// Runs through the rows once per column and overwrites values already there. The cursor ends up
// behind the last row, so a caller that needs a certain current row has to move there itself.
void PPEditDSEditable::SetAutoNumberDefaults() {
    QVTable* rows = GetDataSet();
    if (!rows || !rows->active())
        return;
    for (int i = 0; i < autoNumberCols_->Count(); ++i) {
        PPEditDSEditableAutoNumberColumn* column = autoNumberCols_->Items(i);
        // Columns the rows do not have are skipped, so fieldByName below is only asked for a field
        // that exists.
        if (qv::trimStr(column->GetDefault()).isEmpty() || !rows->findField(column->GetCode()))
            continue;
        for (rows->first(); !rows->eof(); rows->next()) {
            rows->edit();
            rows->fieldByName(column->GetCode()).setValue(PCVariant(column->GetDefault()));
            rows->post();
        }
    }
}
