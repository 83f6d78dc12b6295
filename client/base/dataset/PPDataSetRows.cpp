// The row operations of a data-set service that other services call: deleting a row, the focus
// and scrolling of the format, the whole data as XML, the data set's controls, the token parsers
// of its formulas, what a grid format allows and the selection the format reports.
#include "client/base/dataset/PPDataSetRows.h"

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

PPDataSetRows::PPDataSetRows(PPDomainDataSetSvr* service) : service_(service) {}

// ---- rows, focus and events reported by the format ----
// Row operations.

void PPDataSetRows::FocusLast() {
    if (!service_->format_)
        return;
    PCStringList* columns = service_->format_->GetEditableColsList();
    if (!columns || columns->Count() == 0)
        return;
    service_->format_->SetActiveColName(columns->Strings(columns->Count() - 1));
    service_->format_->SetFocus(true);
}

QWidget* PPDataSetRows::GetControl() {
    return service_->format_ ? service_->format_->GetControl() : nullptr;
}

void PPDataSetRows::ScrollToRec(int recNo) {
    if (service_->format_)
        service_->format_->ScrollToRec(recNo);
}

PCStringList* PPDataSetRows::GetEditableColsList() {
    return service_->format_ ? service_->format_->GetEditableColsList() : nullptr;
}

void PPDataSetRows::SetPromptButton(const QString& columns) {
    if (service_->format_)
        service_->format_->SetPromptButton(columns);
}

void PPDataSetRows::SetFormatFilter(const QString& filter) {
    if (service_->format_)
        service_->format_->SetFilter(filter);
}

int PPDataSetRows::PointToRow(const QPoint&) {
    return -1;
}

void PPDataSetRows::DeleteRow(int recNo) {
    RowOperation busy(service_);
    if (service_->format_)
        service_->format_->AcceptText();
    QVTable* table = service_->dataSet_->GetDS();
    if (recNo < 1 || !table || !table->active() || recNo > table->recordCount())
        return;
    table->setRecNo(recNo);
    // Writable only for the delete itself, whatever becomes of it.
    struct ReadOnlyAgain {
        QVTable* table;
        bool readOnly;
        ~ReadOnlyAgain() { table->setReadOnly(readOnly); }
    } again{table, service_->readOnly_};
    table->setReadOnly(false);
    table->deleteRecord();
    if (service_->format_)
        service_->format_->FreshData(true);
}

QString PPDataSetRows::GetXMLData() {
    return service_->dataSet_->GetXMLData();
}

void PPDataSetRows::SetXMLData(const QString& text) {
    service_->DisableControls();
    try {
        // Opening the loaded table runs the service's after-open handling (its field events
        // hooked, the listeners told of the new rows).
        service_->dataSet_->SetXMLData(text);
        if (service_->format_)
            service_->format_->DataContentChange();
    } catch (...) {
        try {
            service_->EnableControls();
        } catch (...) {
            // The loading's error is the one that passes on.
        }
        throw;
    }
    service_->EnableControls();
}

bool PPDataSetRows::GetControlsDisabled() {
    QVTable* table = service_->dataSet_->GetDS();
    return table && table->controlsDisabled();
}

void PPDataSetRows::SetControlsDisabled(bool disabled) {
    QVTable* table = service_->dataSet_->GetDS();
    if (disabled) {
        if (table)
            table->disableControls();
        return;
    }
    if (table)
        table->enableControls();
    if (service_->format_)
        service_->format_->FreshData(false);
}

void PPDataSetRows::RegisterTKParser(PCExpTkParser* parser) {
    if (!parser || service_->parserList().contains(parser))
        return;
    service_->registeredParsers_ << parser;
}

void PPDataSetRows::UnRegisterTKParser(PCExpTkParser* parser) {
    if (!parser)
        return;
    if (service_->registeredParsers_.removeAll(parser) > 0)
        return;
    if (service_->parserList().contains(parser))
        service_->removedParsers_ << parser;
}

void PPDataSetRows::setEnableDelete(bool on) {
    service_->enableDelete_ = on;
    if (service_->format_ && service_->format_->IsGridFormat())
        service_->format_->SetEnableDelete(on);
}

void PPDataSetRows::setEnableInsert(bool on) {
    service_->enableInsert_ = on;
    if (service_->format_ && service_->format_->IsGridFormat())
        service_->format_->SetEnableInert(on);
}

void PPDataSetRows::setEnableEdit(bool on) {
    service_->enableEdit_ = on;
    if (service_->format_ && service_->format_->IsGridFormat())
        service_->format_->SetEnableEdit(on);
}

// The selection as the format reports it.

QString PPDataSetRows::GetSelectedIDs() {
    if (!service_->format_ || !service_->GetHasData() || service_->dataSet_->GetIDCols().contains(QLatin1Char('~')))
        return QString();
    return service_->format_->GetSelectedIDs();
}

QString PPDataSetRows::GetSelectedValues(const QString& code) {
    return service_->format_ && service_->GetHasData() ? service_->format_->GetSelectedValues(code) : QString();
}

QString PPDataSetRows::GetSelectedRecNo() {
    return service_->format_ && service_->GetHasData() ? service_->format_->GetSelectedRecNo() : QString();
}

void PPDataSetRows::SetSelectedRecNo(const QString& recNos) {
    if (!service_->format_ || !service_->GetHasData())
        return;
    service_->format_->SetSelectedRecNo(recNos);
    service_->format_->FreshData(false);
}
