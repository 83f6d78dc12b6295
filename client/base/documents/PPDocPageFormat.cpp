/*
 * Lays out a template document on an output sheet, one range at a time. The constructor settles
 * columns, page height and ranges; Fill then walks the root view twice, and each childless range
 * reached on the way calls back PlaceRange, which decides on page ends and has PutRange do the
 * writing. curRow_, usedHeight_ and pageNo_ carry the position from call to call and advance in
 * both passes, while counting_ keeps PutRange and the page breaks off the sheet in the first.
 */
#include "client/base/documents/PPDocPageFormat.h"

#include "client/base/documents/PPCellID.h"
#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocOperator.h"
#include "client/base/documents/PPDocPrinting.h"
#include "client/base/documents/PPDocRange.h"
#include "client/base/documents/PPDocViewBlock.h"
#include "client/base/documents/PPDocViewGroup.h"
#include "client/base/kernel/PPException.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QStringList>

namespace {

// Switches the operator's painting back on when the fill ends, also after an error.
class PaintOff {
public:
    explicit PaintOff(PPDocOperator* sheet) : sheet_(sheet) { sheet_->SetPaint(false); }
    ~PaintOff() {
        try {
            // A destructor is noexcept by default, so an error from SetPaint that got out of here
            // would end the program.
            sheet_->SetPaint(true);
        } catch (...) {
            // The error that is already leaving is the one that passes on.
        }
    }
    // A copy would switch painting back on when it died, while the fill was still running.
    PaintOff(const PaintOff&) = delete;
    PaintOff& operator=(const PaintOff&) = delete;

private:
    PPDocOperator* sheet_;
};

// Looks at direct children only and takes the first match. Node names are trimmed and upper-cased
// before the test, so name has to be passed in upper case. The empty node returned without a match
// tests false.
XMLNode childNamed(const XMLNode& element, const QString& name) {
    for (XMLNode c = element.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement() && qv::upTrim(c.NodeName()) == name)
            return c;
    return XMLNode();
}

bool hasHeight(const std::unique_ptr<PPDocRange>& range) {
    return range && range->GetHeight() > 0;
}

} // namespace

PPDocPageFormat::PPDocPageFormat(PPDocFormula* document, const XMLNode& page) : PPDocPage(document), page_(page) {
    LoadPage();
}

PPDocPageFormat::~PPDocPageFormat() {
    // The ranges hold plain pointers to views, so they go while the views still exist.
    title_.reset();
    footer_.reset();
    cover_.reset();
    backCover_.reset();
    while (!views_.empty())
        views_.pop_back();
}

PPDocView* PPDocPageFormat::CreateView(PPDocView* parent, const XMLNode& element) {
    const QString type = qv::upTrim(element.Attributes(QStringLiteral("TYPE")));
    if (type.isEmpty() || type == QLatin1String("GROUP"))
        views_.push_back(std::make_unique<PPDocViewGroup>(this, parent, element, 0));
    else if (type == QLatin1String("BLOCK"))
        views_.push_back(std::make_unique<PPDocViewBlock>(this, parent, element));
    else
        throw PPException(QStringLiteral("错误格式类型定义"), nullptr);
    // The push comes after the view's constructor has returned, so back() is this view even if
    // that constructor added nested ones. The pointer stays valid as views_ grows, since the
    // vector moves the unique_ptrs and not the views.
    return views_.back().get();
}

void PPDocPageFormat::LoadPage() {
    PPDocOperator* sheet = GetDocument()->GetOperator();
    pageType_ = 2;
    const QString width = qv::trimStr(page_.Attributes(QStringLiteral("WIDTH")));
    if (width.isEmpty())
        throw PPException(QStringLiteral("错误页面范围定义"), nullptr);
    int firstRow = 0, lastRow = 0;
    // Only the columns of WIDTH count; its rows land in locals and are dropped.
    sheet->getRangeByString(width, firstCol_, firstRow, lastCol_, lastRow);
    pageWidth_ = 0;
    for (int c = firstCol_; c <= lastCol_; ++c)
        pageWidth_ += sheet->GetColumnWidth(c);
    paged_ = qv::upTrim(page_.Attributes(QStringLiteral("NOPAGE"))) != QLatin1String("TRUE");
    repeatTitle_ = qv::upTrim(page_.Attributes(QStringLiteral("REPEATTITLE"))) != QLatin1String("FALSE");
    const QString pageType = qv::upTrim(page_.Attributes(QStringLiteral("PAGETYPE")));
    if (!pageType.isEmpty()) {
        const QStringList items = pageType.split(QLatin1Char(','));
        const QString first = items.value(0).trimmed();
        if (first == QLatin1String("PRINTER")) {
            pageType_ = 0;
        } else if (first == QLatin1String("BREAK") || first.isEmpty()) {
            pageType_ = 2;
        } else if (first == QLatin1String("DESIGN")) {
            pageType_ = 3;
        } else if (first == QLatin1String("DEF") && items.size() == 2) {
            pageType_ = 1;
            bool ok = false;
            const int millimetres = items.at(1).trimmed().toInt(&ok);
            if (!ok)
                throw PPException(QStringLiteral("'") + items.at(1).trimmed() +
                                      QStringLiteral("' is not a valid integer value"),
                                  nullptr);
            // Millimetres become twips, 1440 to the inch, with the fraction cut off: 297 gives
            // 16837.
            pageHeight_ = int(millimetres * 1440 * 0.03937007874015748);
        } else {
            // An unknown word, or DEF without exactly one item after it, falls back to the
            // printer's proportions.
            pageType_ = 0;
        }
    }
    // The ranges below are built on the root view and reach the page through it, so it has to
    // exist first. The page's columns must be known by then as well, because a range scans its
    // cells between them.
    rootView_ = CreateView(nullptr, page_);
    // With bound the range also gets the child element of the same name, so TITLE and FOOTER can
    // nest VIEW and RANGE elements. The covers get an empty node and are plain rows with cells.
    auto rangeOf = [&](const char* attribute, bool bound) -> std::unique_ptr<PPDocRange> {
        const QString text = qv::trimStr(page_.Attributes(QString::fromLatin1(attribute)));
        if (text.isEmpty())
            return nullptr;
        return std::make_unique<PPDocRange>(rootView_, text, false,
                                            bound ? childNamed(page_, QString::fromLatin1(attribute)) : XMLNode());
    };
    cover_ = rangeOf("COVER", false);
    backCover_ = rangeOf("BACKCOVER", false);
    title_ = rangeOf("TITLE", true);
    footer_ = rangeOf("FOOTER", true);
    firstRow_ = 0;
    if (cover_ && cover_->GetFirstTemplateRow() > 0)
        firstRow_ = cover_->GetFirstTemplateRow();
    else if (title_)
        firstRow_ = title_->GetFirstTemplateRow();
    if (firstRow_ < 1)
        firstRow_ = 1;
    CalcPageHeight();
}

void PPDocPageFormat::CalcPageHeight() {
    PPDocOperator* sheet = GetDocument()->GetOperator();
    // Scales the paper's proportions to the template's width: paper of 12000 by 18000 and a width
    // of 9000 give a height of 13500.
    auto byPrinter = [&] {
        const QSize paper = PPDocPrinting::current().defaultPageTwips();
        pageHeight_ = paper.width() > 0 ? int(double(paper.height()) / paper.width() * pageWidth_) : 0;
    };
    switch (pageType_) {
    case 0:
        byPrinter();
        break;
    case 2:
        pageHeight_ = sheet->PageHeightByBreak();
        if (pageHeight_ <= 0) {
            // Without a height from the breaks the type itself changes too, so GetPageType reports
            // 0 from here on.
            pageType_ = 0;
            byPrinter();
        }
        break;
    case 3:
        pageHeight_ = sheet->PageHeightByDesign();
        break;
    default:
        break;
    }
    availHeight_ = pageHeight_;
    if (paged_) {
        // When the repeated title and footer use up the whole page, or the height is 0, no range
        // could ever fit, so paging is switched off and everything runs on as one page.
        int body = pageHeight_;
        if (title_ && repeatTitle_)
            body -= title_->GetHeight();
        if (footer_ && repeatTitle_)
            body -= footer_->GetHeight();
        if (body <= 0)
            paged_ = false;
    }
}

void PPDocPageFormat::resetPass() {
    curRow_ = firstRow_;
    rightCol_ = lastCol_;
    pageNo_ = 0;
    // A page that counts as full makes the first PlaceRange of a paged document open page 1 by the
    // normal path; pageNo_ 0 keeps it from ending a page before that.
    usedHeight_ = pageHeight_;
}

void PPDocPageFormat::Fill() {
    PPDocOperator* sheet = GetDocument()->GetOperator();
    rootView_->PrepareData();
    bodyComplete_ = false;
    lastFooterPlaced_ = false;
    PaintOff paintOff(sheet);
    resetPass();

    counting_ = true;
    cellIDs_.FreeAll();
    rootView_->Reset(true);
    rootView_->Fill(true);
    rootView_->EndPage(true, true);

    counting_ = false;
    // The real pass has to start from the same position as the counting pass, or its pages would
    // not match the counted ones.
    resetPass();
    if (hasHeight(cover_)) {
        cover_->Fill(false);
        ++curRow_;
        sheet->AddRowPageBreak(curRow_);
    }
    rootView_->Reset(false);
    rootView_->Fill(false);
    // From here on PlaceRange opens no new page. A last footer that does not fit is still written
    // once, by the page end it sets off, and PlaceRange then returns before putting it again.
    bodyComplete_ = true;
    if (hasHeight(footer_)) {
        rootView_->EndPage(false, true);
        footer_->Fill(false);
        // Set only after the footer's own Fill: set earlier, a footer that did not fit would be
        // left out.
        lastFooterPlaced_ = true;
    }
    if (hasHeight(backCover_)) {
        // A back cover that found no room was not placed: no empty page after it.
        const int before = curRow_;
        backCover_->Fill(false);
        if (curRow_ != before) {
            ++curRow_;
            sheet->AddRowPageBreak(curRow_);
        }
    }
    // Both corners of the rectangle belong to it, and curRow_ is the next free row: with curRow_
    // at 41 the area ends at row 40.
    sheet->setPrintArea(QRect(QPoint(firstCol_, firstRow_), QPoint(rightCol_, curRow_ - 1)));
    sheet->SetDocProtected(true);
}

void PPDocPageFormat::PlaceRange(PPDocRange* range) {
    PPDocOperator* sheet = GetDocument()->GetOperator();
    if (paged_) {
        // The comparison is strict: with 900 used of 1000, a range of 100 already goes to the next
        // page. NeedPageBreak ends the page even when there is room.
        if (!(usedHeight_ + range->GetHeight() < availHeight_ && !rootView_->NeedPageBreak())) {
            // A back cover that does not fit ends the page after the last footer without
            // repeating it.
            if (footer_ && pageNo_ > 0 && !lastFooterPlaced_) {
                rootView_->EndPage(counting_, false);
                // The footer speaks of the page that ends: the last record placed on it.
                QVTable* rows = rootView_->GetDataSet() ? rootView_->GetDataSet()->GetDS() : nullptr;
                // The cursor already stands on the record about to be placed, so it steps back for
                // the footer and then forward again. On record 1 there is nothing to step back to.
                if (rows && rows->active() && rows->recNo() >= 2) {
                    rows->prior();
                    PutRange(footer_.get(), curRow_, firstCol_, false);
                    rows->next();
                } else {
                    PutRange(footer_.get(), curRow_, firstCol_, false);
                }
                // One row stays free below the footer: two footer rows placed at row 50 move
                // curRow_ to 53.
                curRow_ += footer_->GetRowCount() + 1;
            }
            if (pageNo_ > 0 && !counting_)
                sheet->AddRowPageBreak(curRow_);
            // Empty filler rows never open a page of their own, and neither does anything that
            // follows the body.
            if (rootView_->GetBlankRows() || bodyComplete_)
                return;
            rootView_->BeginPage(counting_);
            usedHeight_ = 0;
            ++pageNo_;
            if (title_ && repeatTitle_) {
                PutRange(title_.get(), curRow_, firstCol_, false);
                usedHeight_ = title_->GetHeight();
                curRow_ += title_->GetRowCount();
            }
        }
    } else if (pageNo_ == 0) {
        // Without paging this runs once, at the first range: the title is written a single time,
        // whatever REPEATTITLE says, and no page break is added here.
        rootView_->BeginPage(counting_);
        usedHeight_ = 0;
        pageNo_ = 1;
        if (title_) {
            PutRange(title_.get(), curRow_, firstCol_, false);
            usedHeight_ = title_->GetHeight();
            curRow_ += title_->GetRowCount();
        }
    }
    PutRange(range, curRow_, firstCol_, range->GetView()->GetBlankRows());
    usedHeight_ += range->GetHeight();
    curRow_ += range->GetRowCount();
    // While the root group writes empty rows, it stops when the next one and its summary would
    // no longer fit on the page.
    if (rootView_->GetBlankRows())
        if (auto* group = qobject_cast<PPDocViewGroup*>(rootView_))
            if (group->GetSummary() &&
                usedHeight_ + range->GetHeight() + group->GetSummary()->GetHeight() >= availHeight_)
                rootView_->SetBlankRows(false);
}

// Leaves curRow_ to the caller, which advances it even when nothing is written, so that counting
// moves through the same rows.
void PPDocPageFormat::PutRange(PPDocRange* range, int row, int col, bool blank) {
    if (counting_ || range->GetRowCount() == 0)
        return;
    // The target has to be set first, because FillCells takes its origin from it.
    range->SetTarget(col, row);
    GetDocument()->GetOperator()->PrepareRange(range);
    range->FillCells(blank);
}
