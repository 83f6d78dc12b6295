// Sorting the rows of a data-set service: by a sort text, through the sort-order window, and the
// direction of a column read back from the data set's last sort.
#include "client/base/dataset/PPDomainDataSetSvr.h"

#include "client/base/dataset/PPDataSetPromptLink.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

QString PPDomainDataSetSvr::Sort(const QString& sortText) {
    const QString indexName = dataSet_->Sort(sortText, false);
    if (!indexName.isEmpty() && format_) {
        format_->FreshData(true);
        format_->DataSetSort(sortText);
    }
    return indexName;
}

void PPDomainDataSetSvr::PromptSort() {
    PPDataSetPromptLink::sort(this);
}

QString PPDomainDataSetSvr::GetColSortType(const QString& code) {
    // An empty sort text leaves the data set's kept text as it was, so this answers for the last
    // sort that really sorted.
    const QString sortText = qv::trimStr(dataSet_->GetSortStr());
    if (sortText.isEmpty())
        return QString();
    const QString wanted = qv::upTrim(code);
    const PCStringList entries(sortText);
    for (int i = 0; i < entries.Count(); ++i) {
        QString column, direction;
        PCTools::SeparateStr(entries[i], QChar(u'='), column, direction);
        if (qv::upTrim(column) == wanted)
            return direction;
    }
    return QString();
}
