#pragma once
// One template range of a template document: the rows of the template it copies and where the
// page places them in the output sheet. Built on a range text of its view's page, it finds its
// marked cells (one data cell each) or, when its element holds VIEW or RANGE children, nested
// views and ranges that it fills in turn. The operators copy its rows (PrepareRange); the page
// sets its target before each placement.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <memory>
#include <vector>

class PPDocCell;
class PPDocPageFormat;
class PPDocView;

class PPDocRange : public PCObject {
    Q_OBJECT

public:
    // A bare range of rows, as the operators see one.
    explicit PPDocRange(QObject* owner = nullptr);
    // The range of the text (parsed by the document's operator) in the view's template;
    // serialNumbered: each placement counts the view's serial number. "必须制定区域的范围" for a
    // RANGE child without its range text.
    PPDocRange(PPDocView* view, const QString& rangeText, bool serialNumbered, const XMLNode& element);
    ~PPDocRange() override;

    // Outputs the range once: its children in order, or itself placed by the page.
    void Fill(bool counting);
    // Fills every data cell at the target; blank: every data cell empty.
    void FillCells(bool blank);
    int GetRowCount() const { return IsEmpty() ? 0 : lastTemplateRow_ - firstTemplateRow_ + 1; }
    PPDocPageFormat* GetPage() const;
    PPDocView* GetView() const { return view_; }
    // The sum of the template heights of its rows; 0 for a range with children.
    int GetHeight() const { return height_; }
    bool GetSerialNumbered() const { return serialNumbered_; }
    bool GetGroupStart() const { return groupStart_; }
    void SetGroupStart(bool start) { groupStart_ = start; }
    const std::vector<std::unique_ptr<PPDocCell>>& GetCells() const { return cells_; }
    bool HasChildren() const { return !children_.empty(); }

    // Rows of the range in the template, counted from 1; a range whose first or last row is 0,
    // or whose last row is before its first, has no rows.
    int GetFirstTemplateRow() const { return firstTemplateRow_; }
    int GetLastTemplateRow() const { return lastTemplateRow_; }
    void SetTemplateRows(int first, int last) {
        firstTemplateRow_ = first;
        lastTemplateRow_ = last;
    }
    bool IsEmpty() const {
        return firstTemplateRow_ <= 0 || lastTemplateRow_ <= 0 || lastTemplateRow_ < firstTemplateRow_;
    }
    // Columns of the range text, kept for the operators.
    int GetFirstCol() const { return firstCol_; }
    int GetLastCol() const { return lastCol_; }
    void SetCols(int first, int last) {
        firstCol_ = first;
        lastCol_ = last;
    }
    // Where the current placement puts the range in the output sheet.
    int GetTargetCol() const { return targetCol_; }
    int GetTargetRow() const { return targetRow_; }
    void SetTarget(int col, int row) {
        targetCol_ = col;
        targetRow_ = row;
    }

private:
    void loadChildren();
    void scanCells();

    // A nested view (the page's, not owned here) or a nested range (owned).
    struct Child {
        PPDocView* view = nullptr;
        std::unique_ptr<PPDocRange> range;
    };
    std::vector<Child> children_;
    std::vector<std::unique_ptr<PPDocCell>> cells_;
    XMLNode element_;
    PPDocView* view_ = nullptr;
    int firstTemplateRow_ = 0;
    int lastTemplateRow_ = 0;
    int firstCol_ = 0;
    int lastCol_ = 0;
    int targetCol_ = 0;
    int targetRow_ = 0;
    int height_ = 0;
    bool serialNumbered_ = false;
    bool groupStart_ = false;
};
