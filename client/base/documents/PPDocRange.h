#pragma once
// One template range of a template document: the rows of the template it copies and where the
// page places them in the output sheet. The operators copy its rows (PrepareRange); the page sets
// its target before each placement.
#include "core/base/PCObject.h"

class PPDocRange : public PCObject {
    Q_OBJECT

public:
    explicit PPDocRange(QObject* owner = nullptr) : PCObject(owner) {}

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
    int firstTemplateRow_ = 0;
    int lastTemplateRow_ = 0;
    int firstCol_ = 0;
    int lastCol_ = 0;
    int targetCol_ = 0;
    int targetRow_ = 0;
};
