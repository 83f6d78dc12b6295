/*
 * Fills one detail range for each record, from the cursor's position to the end of the data set,
 * and reports progress as it goes.
 */
#include "client/base/documents/PPDocViewBlock.h"

#include "client/base/documents/PPDocRange.h"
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

} // namespace

PPDocViewBlock::PPDocViewBlock(PPDocPageFormat* page, PPDocView* parent, const XMLNode& element)
    : PPDocView(page, parent, element) {
    // The attribute holds the range and the DETAIL child, if there is one, its further settings.
    // Without the attribute Fill writes no rows.
    const QString detail = qv::trimStr(element.Attributes(QStringLiteral("DETAIL")));
    if (!detail.isEmpty())
        detail_ = std::make_unique<PPDocRange>(
            this, detail, qv::upTrim(element.Attributes(QStringLiteral("HEADERXH"))) == QLatin1String("TRUE"),
            childNamed(element, QStringLiteral("DETAIL")));
}

PPDocViewBlock::~PPDocViewBlock() = default;

void PPDocViewBlock::Fill(bool counting) {
    // Goes first because it restarts the numbering and applies the filter, which decides the rows
    // the loop sees.
    PPDocView::Fill(counting);
    if (!detail_ || !dataSet_ || !dataSet_->GetDS()->active())
        return;
    QVTable* rows = dataSet_->GetDS();
    while (!rows->eof()) {
        detail_->Fill(counting);
        // Record 25 of 200 reports 12, as the fraction is cut off; the count is checked against
        // zero before dividing.
        const int count = rows->recordCount();
        if (Marketplace && count > 0)
            Marketplace->SetProgress(int(rows->recNo() * 100.0 / count));
        rows->next();
    }
}
