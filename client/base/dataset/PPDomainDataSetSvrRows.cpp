// The row operations of a data-set service that other services call: deleting a row, the focus
// and scrolling of the format, the whole data as XML, the data set's controls, the token parsers
// of its formulas and what a grid format allows.
#include "client/base/dataset/PPDomainDataSetSvr.h"

#include "client/base/kernel/PPDataSetFormat.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

namespace {

// Counts a row operation for the life of the object.
struct RowOperation {
    explicit RowOperation(PPDomainDataSetSvr* service) : service_(service) { service_->setIsBusy(true); }
    ~RowOperation() { service_->setIsBusy(false); }
    RowOperation(const RowOperation&) = delete;
    RowOperation& operator=(const RowOperation&) = delete;
    PPDomainDataSetSvr* service_;
};

} // namespace

// ---- rows, focus and events reported by the format ----
// Row operations.

void PPDomainDataSetSvr::FocusLast() {
    if (!format_)
        return;
    PCStringList* columns = format_->GetEditableColsList();
    if (!columns || columns->Count() == 0)
        return;
    format_->SetActiveColName(columns->Strings(columns->Count() - 1));
    format_->SetFocus(true);
}

QWidget* PPDomainDataSetSvr::GetControl() {
    return format_ ? format_->GetControl() : nullptr;
}

void PPDomainDataSetSvr::ScrollToRec(int recNo) {
    if (format_)
        format_->ScrollToRec(recNo);
}

PCStringList* PPDomainDataSetSvr::GetEditableColsList() {
    return format_ ? format_->GetEditableColsList() : nullptr;
}

void PPDomainDataSetSvr::SetPromptButton(const QString& columns) {
    if (format_)
        format_->SetPromptButton(columns);
}

void PPDomainDataSetSvr::SetFormatFilter(const QString& filter) {
    if (format_)
        format_->SetFilter(filter);
}

int PPDomainDataSetSvr::PointToRow(const QPoint&) {
    return -1;
}

void PPDomainDataSetSvr::DeleteRow(int recNo) {
    RowOperation busy(this);
    if (format_)
        format_->AcceptText();
    QVTable* table = dataSet_->GetDS();
    if (recNo < 1 || !table || !table->active() || recNo > table->recordCount())
        return;
    table->setRecNo(recNo);
    // Writable only for the delete itself, whatever becomes of it.
    struct ReadOnlyAgain {
        QVTable* table;
        bool readOnly;
        ~ReadOnlyAgain() { table->setReadOnly(readOnly); }
    } again{table, readOnly_};
    table->setReadOnly(false);
    table->deleteRecord();
    if (format_)
        format_->FreshData(true);
}

QString PPDomainDataSetSvr::GetXMLData() {
    return dataSet_->GetXMLData();
}

void PPDomainDataSetSvr::SetXMLData(const QString& text) {
    DisableControls();
    try {
        // Opening the loaded table runs the service's after-open handling (its field events
        // hooked, the listeners told of the new rows).
        dataSet_->SetXMLData(text);
        if (format_)
            format_->DataContentChange();
    } catch (...) {
        try {
            EnableControls();
        } catch (...) {
            // The loading's error is the one that passes on.
        }
        throw;
    }
    EnableControls();
}

bool PPDomainDataSetSvr::GetControlsDisabled() {
    QVTable* table = dataSet_->GetDS();
    return table && table->controlsDisabled();
}

void PPDomainDataSetSvr::SetControlsDisabled(bool disabled) {
    QVTable* table = dataSet_->GetDS();
    if (disabled) {
        if (table)
            table->disableControls();
        return;
    }
    if (table)
        table->enableControls();
    if (format_)
        format_->FreshData(false);
}

void PPDomainDataSetSvr::RegisterTKParser(PCExpTkParser* parser) {
    if (!parser || parserList().contains(parser))
        return;
    registeredParsers_ << parser;
}

void PPDomainDataSetSvr::UnRegisterTKParser(PCExpTkParser* parser) {
    if (!parser)
        return;
    if (registeredParsers_.removeAll(parser) > 0)
        return;
    if (parserList().contains(parser))
        removedParsers_ << parser;
}

void PPDomainDataSetSvr::setEnableDelete(bool on) {
    enableDelete_ = on;
    if (format_ && format_->IsGridFormat())
        format_->SetEnableDelete(on);
}

void PPDomainDataSetSvr::setEnableInsert(bool on) {
    enableInsert_ = on;
    if (format_ && format_->IsGridFormat())
        format_->SetEnableInert(on);
}

void PPDomainDataSetSvr::setEnableEdit(bool on) {
    enableEdit_ = on;
    if (format_ && format_->IsGridFormat())
        format_->SetEnableEdit(on);
}
