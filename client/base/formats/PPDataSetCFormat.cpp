#include "client/base/formats/PPDataSetCFormat.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

PPDataSetCFormat::PPDataSetCFormat(PPDomainDataSetSvr* service)
    : service_(service), columnList_(std::make_unique<PCStringList>()), editableCols_(std::make_unique<PCStringList>()),
      formatDoc_(std::make_unique<PCXML>()) {
    if (service_)
        service_->RegisterFormat(this);
}

PPDataSetCFormat::~PPDataSetCFormat() {
    if (service_)
        service_->UnRegisterFormat(this);
}

void PPDataSetCFormat::DataChange(PPDataSetService*, QVField*) {}
void PPDataSetCFormat::DataContentChange() {}
void PPDataSetCFormat::updateCellColor(QVField*) {}
void PPDataSetCFormat::updateCellColorByRetrieve() {}
void PPDataSetCFormat::AcceptText() {}
void PPDataSetCFormat::FreshData(bool) {}
void PPDataSetCFormat::SetActiveColName(const QString&) {}
QString PPDataSetCFormat::GetActiveColName() {
    return QString();
}
bool PPDataSetCFormat::GetFocus() {
    return false;
}
void PPDataSetCFormat::SetFocus(bool) {}
void PPDataSetCFormat::DisableControls() {}
void PPDataSetCFormat::EnableControls() {}
QString PPDataSetCFormat::GetSelectedIDs() {
    return QString();
}
QString PPDataSetCFormat::GetSelectedValues(const QString&) {
    return QString();
}
QString PPDataSetCFormat::GetSelectedRecNo() {
    return QString();
}
void PPDataSetCFormat::SetSelectedRecNo(const QString&) {}

void PPDataSetCFormat::SetFormatStr(const QString& text) {
    formatStr_ = text;
    columnList_->Clear();
    if (text.trimmed().isEmpty()) {
        formatDoc_ = std::make_unique<PCXML>();
        return;
    }
    formatDoc_->LoadFromXML(text);
    for (const XMLNode& child : ColumnObjects(formatDoc_.get())) {
        const QString code = child.Attributes(QStringLiteral("CODE")).trimmed();
        if (!code.isEmpty())
            columnList_->Add(code);
    }
}

QString PPDataSetCFormat::GetFormatCode() {
    return formatStr_.trimmed().isEmpty() ? QString()
                                          : formatDoc_->DocumentElement().Attributes(QStringLiteral("CODE"));
}

void PPDataSetCFormat::RestoreView(const QString&) {}
void PPDataSetCFormat::Resize() {}
void PPDataSetCFormat::ScrollToRec(int) {}

QString PPDataSetCFormat::getVisibleColumns() {
    QStringList codes;
    for (int i = 0; i < columnList_->Count(); ++i)
        codes << columnList_->Strings(i);
    return codes.join(QLatin1Char('~'));
}

void PPDataSetCFormat::DataSetSort(const QString&) {}
void PPDataSetCFormat::SetPromptButton(const QString&) {}
void PPDataSetCFormat::SetFilter(const QString&) {}
void PPDataSetCFormat::setRowSelection(bool) {}
void PPDataSetCFormat::SetEnableDelete(bool) {}
void PPDataSetCFormat::SetEnableInert(bool) {}
void PPDataSetCFormat::SetEnableEdit(bool) {}

QVector<int> PPDataSetCFormat::GetViewRecordIndexes() {
    QVector<int> indexes;
    PCDataSet* dataSet = service_ ? service_->GetDataSet() : nullptr;
    if (!dataSet || !dataSet->GetDS())
        return indexes;
    const int count = dataSet->GetDS()->recordCount();
    indexes.reserve(count);
    for (int i = 0; i < count; ++i)
        indexes << i;
    return indexes;
}
