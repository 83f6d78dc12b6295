#include "client/base/dataset/PPDataSetPrinting.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataSetDocument.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <functional>
#include <memory>

namespace {

// Switches the controls and the events of the service off on request, and on again when it goes
// (the events also when they were off before). The controls are switched on only when they were
// switched off here, so an outer switch stays in force. end() does the same on the way out, so
// that an error of switching on reaches the caller; when an error is already leaving, that one
// passes and the later ones are dropped.
class Quiet {
public:
    explicit Quiet(PPDomainDataSetSvr* service) : service_(service) {}
    ~Quiet() {
        try {
            end();
        } catch (...) {
            // The error that is already leaving is the one that passes on.
        }
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

    void off() {
        service_->DisableControls();
        controlsOff_ = true;
        service_->setEventEnabled(false);
    }
    void end() {
        PPDomainDataSetSvr* service = service_;
        if (!service)
            return;
        service_ = nullptr;
        const bool controlsOff = controlsOff_;
        std::exception_ptr failed;
        if (controlsOff) {
            try {
                service->EnableControls();
            } catch (...) {
                failed = std::current_exception();
            }
        }
        service->setEventEnabled(true);
        if (failed)
            std::rethrow_exception(failed);
    }

private:
    PPDomainDataSetSvr* service_;
    bool controlsOff_ = false;
};

// Puts the service's current record back when it goes.
class KeepRecNo {
public:
    explicit KeepRecNo(QVTable* table) : table_(table), recNo_(table->recNo()) {}
    ~KeepRecNo() {
        if (recNo_ > 0 && recNo_ <= table_->recordCount())
            table_->setRecNo(recNo_);
    }
    KeepRecNo(const KeepRecNo&) = delete;
    KeepRecNo& operator=(const KeepRecNo&) = delete;

private:
    QVTable* table_;
    int recNo_;
};

// The records at the indexes (from 0, in that order) of the service's rows, copied into the
// private service after it took over the whole data and was emptied: same columns, those rows.
void copyShownRows(PPDomainDataSetSvr* service, PPDomainDataSetSvr* rows, const QVector<int>& indexes) {
    PCDataSet* from = service->GetDataSet();
    PCDataSet* to = rows->GetDataSet();
    to->SetXMLData(from->GetXMLData());
    rows->clearRecords();
    QVTable* source = from->GetDS();
    KeepRecNo keep(source);
    const int count = source->recordCount();
    for (const int index : indexes)
        if (index >= 0 && index < count)
            to->CopyDataFrom(source, index + 1, index + 1);
}

enum class QuietWhen { Always, GridOnly };

// Makes the document for the rows and hands it to the step: a grid's shown rows with its visible
// columns, else the service itself.
void withDocument(PPDomainDataSetSvr* service, const QString& documentFormat, QuietWhen quietWhen,
                  const std::function<void(PPDataSetDocument&)>& step) {
    if (!service->GetHasData() || qv::trimStr(documentFormat).isEmpty())
        return;
    const std::unique_ptr<PPDataSetDocument> document =
        PPDataSetDocument::make(QStringLiteral("PPDocFormula"), service);
    if (!document)
        throw PPException(QStringLiteral("没有发现指定的对象"), nullptr);
    Quiet quiet(service);
    PPDataSetFormat* format = service->GetFormat();
    const bool grid = format && format->IsGridFormat();
    if (grid || quietWhen == QuietWhen::Always)
        quiet.off();
    std::unique_ptr<PPAttribute> copy;
    if (grid) {
        document->setVisibleCols(format->getVisibleColumns());
        copy.reset(service->GetEntity()->CreateAtt(service->GetERI(), nullptr));
        auto* rows = qobject_cast<PPDomainDataSetSvr*>(copy.get());
        if (!rows)
            throw PPException(QStringLiteral("没有发现指定的对象"), nullptr);
        copyShownRows(service, rows, format->GetViewRecordIndexes());
        document->SetDataSetSvr(rows);
    } else {
        document->SetDataSetSvr(service);
    }
    document->SetFormat(documentFormat, nullptr);
    step(*document);
    quiet.end();
}

} // namespace

PPDataSetPrinting::PPDataSetPrinting(PPDomainDataSetSvr* service) : service_(service) {}

void PPDataSetPrinting::Print(const QString& documentFormat, bool prompt) {
    withDocument(service_, documentFormat, QuietWhen::Always, [prompt](PPDataSetDocument& d) { d.Print(prompt); });
}

void PPDataSetPrinting::PrintPreview(const QString& documentFormat) {
    withDocument(service_, documentFormat, QuietWhen::Always, [](PPDataSetDocument& d) { d.PrintPreview(); });
}

void PPDataSetPrinting::SaveAll(const QString& documentFormat, QString& fileName) {
    if (!service_->GetHasData() || qv::trimStr(documentFormat).isEmpty())
        return;
    const std::unique_ptr<PPDataSetDocument> document =
        PPDataSetDocument::make(QStringLiteral("PPDocFormula"), service_);
    if (!document)
        throw PPException(QStringLiteral("没有发现指定的对象"), nullptr);
    document->SetDataSetSvr(service_);
    document->SetFormat(documentFormat, nullptr);
    document->SaveAs(fileName);
}

void PPDataSetPrinting::SaveShown(const QString& documentFormat, QString& fileName) {
    withDocument(service_, documentFormat, QuietWhen::GridOnly,
                 [&fileName](PPDataSetDocument& d) { d.SaveAs(fileName); });
}
