#pragma once
// The cross-table cell of a template: NAME(value field) or NAME(value field, argument). It writes
// one value for each cross-table column of that value field, in their order: the first at the
// cell, the next SPACE columns further right each (the template cell copied there first).
// NAME "CrossExp" takes a formula in which :index stands for the column's number.
#include "client/base/documents/PPDocCell.h"

class PPDocCellCross : public PPDocCell {
public:
    PPDocCellCross(PPDocRange* range, int colOffset, int rowOffset, const QString& body, const QString& options,
                   bool asText);

    bool Fill(bool blank, const QPoint& origin) override;
    // The formula of the index-th matching column (counted from 1).
    QString FormulaOf(int index) const;

    bool GetAsText() const { return asText_; }
    QString GetFunctionName() const { return functionName_; }
    QString GetValueField() const { return valueField_; }
    QString GetArgument() const { return argument_; }

private:
    bool asText_;
    QString functionName_;
    QString valueField_;
    QString argument_;
};
