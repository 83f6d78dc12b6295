#pragma once
// One parameter row of the query-condition editor: the parameter's name and its value, typed in
// a text box (free-text mode) or chosen from a drop-down of key=text entries (list mode). The
// mode follows the text box's visibility; a new row is in free-text mode. Other parameter panels
// of the client use the row the same way. Its widgets come from the form TPPDataSetCond_Param.ui:
//   Label1    the parameter's name, right-aligned
//   MaskEdit1 the value in free-text mode; lookups and the calendar write here
//   ed_Value  the value in list mode, over the same place
//   BitBtn1   "...", hidden unless the editor shows it
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPDataSetCond_Param.h"

#include <QWidget>

#include <memory>

class PCStringList;

class TPPDataSetCond_Param : public PPWindow<QWidget>, public Ui::TPPDataSetCond_Param {
    Q_OBJECT

public:
    explicit TPPDataSetCond_Param(QWidget* owner);
    ~TPPDataSetCond_Param() override;

    // The value list as a "~"-joined text of key=text entries, trimmed. Empty: free-text mode;
    // otherwise list mode with the entries' texts offered in order and nothing shown chosen.
    void setExpression(const QString& expression);
    QString getExpression() const { return expression_; }
    // Free text: the text box's text as it stands. List mode: the chosen entry's key, or empty.
    QString getValue() const;
    // Free text: into the text box. List mode: chooses the first entry whose key matches
    // (trimmed, in any case) and empties the shown text; no match keeps the choice.
    void setValue(const QString& value);
    // Rows of a frame would take less room here; this row is as compact as it gets.
    void shortform();

private:
    std::unique_ptr<PCStringList> values_; // the entries of list mode
    QString expression_;
};
