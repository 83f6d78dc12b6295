/*
 * Turns a piece of the template into something the page can place: either a list of nested views
 * and ranges, or a list of data cells parsed from the marked texts. Fill goes down through the
 * children, and a range without any hands itself to the page's PlaceRange. The page then sets the
 * target and calls back FillCells, which writes the cells relative to it.
 */
#include "client/base/documents/PPDocRange.h"

#include "client/base/documents/PPDocCellBarCode.h"
#include "client/base/documents/PPDocCellCross.h"
#include "client/base/documents/PPDocCellPicture.h"
#include "client/base/documents/PPDocCellUnknow.h"
#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocOperator.h"
#include "client/base/documents/PPDocPageFormat.h"
#include "client/base/documents/PPDocView.h"
#include "client/base/kernel/PPException.h"
#include "platform/QVText.h"

PPDocRange::PPDocRange(QObject* owner) : PCObject(owner) {}

// The view must not be null, since page, document and operator are all reached through it. Cells
// are scanned only when the element gave no children, so a range never has both.
PPDocRange::PPDocRange(PPDocView* view, const QString& rangeText, bool serialNumbered, const XMLNode& element)
    : PCObject(nullptr), element_(element), view_(view), serialNumbered_(serialNumbered) {
    GetPage()->GetDocument()->GetOperator()->getRangeByString(rangeText, firstCol_, firstTemplateRow_, lastCol_,
                                                              lastTemplateRow_);
    loadChildren();
    if (children_.empty())
        scanCells();
}

PPDocRange::~PPDocRange() {
    while (!children_.empty())
        children_.pop_back();
    while (!cells_.empty())
        cells_.pop_back();
}

PPDocPageFormat* PPDocRange::GetPage() const {
    return view_ ? view_->GetPage() : nullptr;
}

void PPDocRange::loadChildren() {
    if (!element_)
        return;
    for (XMLNode c = element_.FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElement())
            continue;
        const QString name = qv::upTrim(c.NodeName());
        if (name == QLatin1String("VIEW")) {
            Child child;
            // The page owns the nested view, so the child keeps a plain pointer and the destructor
            // here does not delete it.
            child.view = GetPage()->CreateView(view_, c);
            children_.push_back(std::move(child));
        } else if (name == QLatin1String("RANGE")) {
            const QString text = qv::trimStr(c.Attributes(QStringLiteral("RANGE")));
            if (text.isEmpty())
                throw PPException(QStringLiteral("必须制定区域的范围"), nullptr);
            // The count follows the XH of this range's own element, not the child's.
            const bool counts = qv::upTrim(element_.Attributes(QStringLiteral("XH"))) == QLatin1String("TRUE");
            Child child;
            child.range = std::make_unique<PPDocRange>(view_, text, counts, c);
            children_.push_back(std::move(child));
        }
    }
}

void PPDocRange::scanCells() {
    height_ = 0;
    if (IsEmpty())
        return;
    PPDocOperator* sheet = GetPage()->GetDocument()->GetOperator();
    // The scan covers the page's columns, not those of the range text: a text naming columns 2 to
    // 3 on a page of columns 1 to 8 is still scanned from 1 to 8.
    const int firstCol = GetPage()->GetFirstCol();
    const int lastCol = GetPage()->GetLastCol();
    for (int r = firstTemplateRow_; r <= lastTemplateRow_; ++r) {
        height_ += sheet->GetRowHeight(r);
        for (int c = firstCol; c <= lastCol; ++c) {
            const QString text = qv::trimStr(sheet->GetCells(c, r));
            if (text.isEmpty() || !PPDocView::IsDataCellText(text))
                continue;
            // The marks are read in a fixed order: the first character, an optional apostrophe, an
            // optional kind, then the body and its options. "@'^QTY~A~B" gives repeat, asText,
            // kind ^, body "QTY" and options "A~B", as only the first tilde splits.
            const bool repeat = text.at(0) == QLatin1Char('@');
            qsizetype k = 1;
            bool asText = false;
            if (k < text.size() && text.at(k) == QLatin1Char('\'')) {
                asText = true;
                ++k;
            }
            QChar kind;
            if (k < text.size() && QStringView(u"^#$").contains(text.at(k)))
                kind = text.at(k++);
            const QString rest = text.mid(k);
            const qsizetype tilde = rest.indexOf(QLatin1Char('~'));
            const QString body = tilde < 0 ? rest : rest.left(tilde);
            const QString options = tilde < 0 ? QString() : rest.mid(tilde + 1);
            // Offsets count from the page's first column and the range's first row. With a first
            // column of 2 and a first row of 10, a mark at column 4, row 12 gets 2 and 2, and
            // lands that far from whatever target is set later.
            const int colOffset = c - firstCol;
            const int rowOffset = r - firstTemplateRow_;
            if (kind == QLatin1Char('^'))
                cells_.push_back(std::make_unique<PPDocCellCross>(this, colOffset, rowOffset, body, options, asText));
            else if (kind == QLatin1Char('#'))
                cells_.push_back(std::make_unique<PPDocCellBarCode>(this, colOffset, rowOffset, body, repeat, options));
            else if (kind == QLatin1Char('$'))
                cells_.push_back(std::make_unique<PPDocCellPicture>(this, colOffset, rowOffset, body, options));
            else
                cells_.push_back(
                    std::make_unique<PPDocCellUnknow>(this, colOffset, rowOffset, body, repeat, options, asText));
        }
    }
}

void PPDocRange::Fill(bool counting) {
    // A range with children is never placed itself and does not advance the serial number; only
    // what lies below it does.
    if (!children_.empty()) {
        for (Child& child : children_) {
            if (child.view)
                child.view->Fill(counting);
            else
                child.range->Fill(counting);
        }
        return;
    }
    // Counted before PlaceRange, which leads to the filling of the cells, so that they find the
    // new number. It advances in the counting pass too.
    if (serialNumbered_)
        view_->IncSerialNumber();
    GetPage()->PlaceRange(this);
}

void PPDocRange::FillCells(bool blank) {
    if (IsEmpty())
        return;
    // Valid only after SetTarget for this placement; the same cells are filled again at each new
    // target.
    const QPoint origin(targetCol_, targetRow_);
    for (const std::unique_ptr<PPDocCell>& cell : cells_)
        cell->Fill(blank, origin);
}
