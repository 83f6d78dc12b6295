#pragma once
// The page of a template document: it reads the PAGE element of the document definition (WIDTH,
// NOPAGE, REPEATTITLE, PAGETYPE, COVER, BACKCOVER, TITLE, FOOTER and the root view), and fills
// the template in two passes: a counting pass that only paginates, so that every view knows its
// page count and the records of each page, and a real pass that copies the template ranges to
// the next free row of the output sheet and fills their cells, ending each printed page with the
// footer, a page break and the title of the next one.
#include "client/base/documents/PPDocPage.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"

#include <memory>
#include <vector>

#include "client/base/documents/PPCellID.h"
class PPDocRange;
class PPDocView;

class PPDocPageFormat : public PPDocPage {
    Q_OBJECT

public:
    // Reads the page definition at once: "错误页面范围定义" without WIDTH, "错误格式类型定义" for a
    // view TYPE other than GROUP, BLOCK or empty.
    PPDocPageFormat(PPDocFormula* document, const XMLNode& page);
    ~PPDocPageFormat() override;

    void Fill() override;
    // Places a range at the next free row, ending the page first when it does not fit.
    void PlaceRange(PPDocRange* range);
    // Copies the range's template rows to (col, row) and fills its cells (not while counting).
    void PutRange(PPDocRange* range, int row, int col, bool blank);
    // A view of the element's TYPE, kept by the page and registered with the parent.
    PPDocView* CreateView(PPDocView* parent, const XMLNode& element);

    PPDocView* GetRootView() const { return rootView_; }
    int GetPageNo() const { return pageNo_; }
    int GetFirstCol() const { return firstCol_; }
    int GetLastCol() const { return lastCol_; }
    int GetFirstRow() const { return firstRow_; }
    int GetCurRow() const { return curRow_; }
    int GetPageType() const { return pageType_; }
    int GetPageHeight() const { return pageHeight_; }
    int GetPageWidth() const { return pageWidth_; }
    bool GetPaged() const { return paged_; }
    bool GetRepeatTitle() const { return repeatTitle_; }
    bool GetCounting() const { return counting_; }
    PPDocRange* GetTitle() const { return title_.get(); }
    PPDocRange* GetFooter() const { return footer_.get(); }
    PPDocRange* GetCover() const { return cover_.get(); }
    PPDocRange* GetBackCover() const { return backCover_.get(); }
    // The links of the filled cells, keyed "column,row".
    PCSet<PPCellID>& GetCellIDs() { return cellIDs_; }

private:
    void LoadPage();
    void CalcPageHeight();
    void resetPass();

    XMLNode page_;
    std::unique_ptr<PPDocRange> cover_;
    std::unique_ptr<PPDocRange> backCover_;
    std::unique_ptr<PPDocRange> title_;
    std::unique_ptr<PPDocRange> footer_;
    // Every view of the page, the root first; deleted last to first.
    std::vector<std::unique_ptr<PPDocView>> views_;
    PPDocView* rootView_ = nullptr;
    int pageType_ = 2;
    int firstCol_ = 0;
    int lastCol_ = 0;
    int firstRow_ = 1;
    int curRow_ = 1;
    int rightCol_ = 0;
    int pageNo_ = 0;
    int usedHeight_ = 0;
    int pageHeight_ = 0;
    int pageWidth_ = 0;
    int availHeight_ = 0;
    bool counting_ = false;
    bool paged_ = true;
    bool repeatTitle_ = true;
    bool bodyComplete_ = false;
    // The last footer is out: a page end after it adds no second footer.
    bool lastFooterPlaced_ = false;
    PCSet<PPCellID> cellIDs_{true};
};
