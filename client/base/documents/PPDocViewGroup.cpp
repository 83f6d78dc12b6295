/*
 * Prints records in groups, with nested groups working on the same moving cursor as their parent.
 * Each Fill starts at the current record, prints up to the last record of its group and stops
 * there without stepping past it, so the enclosing level can test the same record for its own end.
 * Only the innermost level prints detail rows and counts them. That count and the group-ended flag
 * are what NeedPageBreak later judges and resets.
 */
#include "client/base/documents/PPDocViewGroup.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/documents/PPDocRange.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

XMLNode childNamed(const XMLNode& element, const QString& name) {
    for (XMLNode c = element.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement() && qv::upTrim(c.NodeName()) == name)
            return c;
    return XMLNode();
}

bool isTrue(const XMLNode& element, const char* name) {
    return qv::upTrim(element.Attributes(QString::fromLatin1(name))) == QLatin1String("TRUE");
}

} // namespace

PPDocViewGroup::PPDocViewGroup(PPDocPageFormat* page, PPDocView* parent, const XMLNode& element, int level)
    : PPDocView(page, parent, element), level_(level) {
    groupBy_ = qv::trimStr(element.Attributes(QStringLiteral("GROUPBY")));
    // A missing or non-numeric value becomes 0, which means no row limit and no padding.
    const QString rows = qv::trimStr(element.Attributes(QStringLiteral("ROWPERGROUP")));
    rowsPerGroup_ = rows.isEmpty() ? 0 : rows.toInt();
    fill_ = isTrue(element, "FILLPAGE");
    const QString header = qv::trimStr(element.Attributes(QStringLiteral("HEADER")));
    if (!header.isEmpty())
        header_ = std::make_unique<PPDocRange>(this, header, isTrue(element, "HEADERXH"),
                                               childNamed(element, QStringLiteral("HEADER")));
    const QString summary = qv::trimStr(element.Attributes(QStringLiteral("SUMARY")));
    if (!summary.isEmpty())
        summary_ = std::make_unique<PPDocRange>(this, summary, isTrue(element, "SUMARYXH"),
                                                childNamed(element, QStringLiteral("SUMARY")));
    for (XMLNode c = element.FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElement())
            continue;
        const QString name = qv::upTrim(c.NodeName());
        if (name == QLatin1String("GROUP")) {
            // The nested group registers itself as a child view, which is how data preparation and
            // page events reach it. Reading stops here, so a DETAIL after the GROUP is ignored.
            nested_ = std::make_unique<PPDocViewGroup>(page, this, c, level_ + 1);
            break;
        }
        if (name == QLatin1String("DETAIL")) {
            const QString range = qv::trimStr(c.Attributes(QStringLiteral("RANGE")));
            if (range.isEmpty())
                throw PPException(QStringLiteral("PPDocPage:错误属性定义,没有定义DETAIL节点"), nullptr);
            // This flag is on unless XH says FALSE, while those of header and summary are off
            // unless they say TRUE.
            detail_ = std::make_unique<PPDocRange>(
                this, range, qv::upTrim(c.Attributes(QStringLiteral("XH"))) != QLatin1String("FALSE"), c);
        }
    }
}

PPDocViewGroup::~PPDocViewGroup() = default;

void PPDocViewGroup::PrepareData() {
    // Must come first, as it makes the copy that is sorted below.
    PPDocView::PrepareData();
    if (dataSetPath_.isEmpty() && !groupBy_.isEmpty()) {
        PPDomainDataSetSvr* copy = GetRootDataSetSvr();
        QVTable* rows = copy->GetDataSet()->GetDS();
        if (rows->active() && rows->fieldCount() > 0) {
            // Counting the rows first brings every record in before the sort.
            copy->GetValues(QStringLiteral("[COUNT(") + rows->fieldNames().value(0) + QStringLiteral(")]"));
            copy->GetDataSet()->Sort(groupBy_, true);
        }
    }
}

bool PPDocViewGroup::isGroupFirst() {
    QVTable* rows = dataSet_->GetDS();
    // Level 0 treats the whole data set as one group; deeper levels ask the table for the boundary
    // flags of their level. A group of one record is both first and last.
    if (level_ == 0)
        return rows->recNo() == 1;
    return (rows->groupState(level_) & QVGroupFirst) != 0;
}

bool PPDocViewGroup::isGroupLast() {
    QVTable* rows = dataSet_->GetDS();
    if (level_ == 0)
        return rows->recNo() == rows->recordCount();
    return (rows->groupState(level_) & QVGroupLast) != 0;
}

void PPDocViewGroup::SetGroupStart(bool start) {
    for (PPDocRange* range : {detail_.get(), header_.get(), summary_.get()})
        if (range)
            range->SetGroupStart(start);
    if (nested_)
        nested_->SetGroupStart(start);
}

void PPDocViewGroup::Fill(bool counting) {
    PPDocView::Fill(counting);
    if (!dataSet_ || !dataSet_->GetDS()->active())
        return;
    QVTable* rows = dataSet_->GetDS();
    while (!rows->eof()) {
        if (isGroupFirst()) {
            if (header_)
                header_->Fill(counting);
            // Set after the header and cleared after the first detail row, so just that row sees
            // the start of the group.
            SetGroupStart(true);
            groupEnded_ = false;
            rowsOnPage_ = 0;
        }
        if (nested_) {
            // Suppose records 1 to 3 and 4 to 5 form two groups under level 0. The nested call
            // stops on 3, this loop steps to 4, the next call stops on 5, and 5 ends this level
            // too.
            nested_->Fill(counting);
        } else {
            if (detail_)
                detail_->Fill(counting);
            const int count = rows->recordCount();
            if (Marketplace && count > 0)
                Marketplace->SetProgress(int(rows->recNo() * 100.0 / count));
            SetGroupStart(false);
            ++rowsOnPage_;
        }
        // Leaves before next, so the summary is still evaluated on the group's last record.
        if (isGroupLast())
            break;
        rows->next();
    }
    if (fill_) {
        blankRows_ = true;
        // With 10 rows per group and 7 printed, three blank rows follow. Clearing the flag through
        // SetBlankRows while a row is filled ends the padding early.
        while (detail_ && rowsPerGroup_ > 0 && rowsOnPage_ < rowsPerGroup_ && blankRows_) {
            detail_->Fill(counting);
            ++rowsOnPage_;
        }
        blankRows_ = false;
        rowsOnPage_ = 0;
    }
    // Also printed when the data set is active but has no records.
    if (summary_)
        summary_->Fill(counting);
    // Stays false at the last record of the data set, so no break is requested after the final
    // group.
    groupEnded_ = rows->recNo() != rows->recordCount();
}

bool PPDocViewGroup::NeedPageBreak() {
    // Asking uses up the answer: the ended flag is cleared on each call, and a break restarts the
    // row count. During padding the count is kept, because the padding loop ends by it.
    bool result = PPDocView::NeedPageBreak() || (groupEnded_ && breakAfterGroup_) ||
                  (rowsPerGroup_ > 0 && rowsOnPage_ >= rowsPerGroup_);
    if (result && !blankRows_)
        rowsOnPage_ = 0;
    groupEnded_ = false;
    return result;
}

void PPDocViewGroup::BeginPage(bool counting) {
    PPDocView::BeginPage(counting);
    rowsOnPage_ = 0;
}
