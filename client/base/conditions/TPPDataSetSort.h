#pragma once
// The sort-order window "数据排序" of a data-set service: one row per sort column, each a column
// list of the format's columns and an "升序" box, stacked in a scroll box; rows are added at the
// end, inserted before the current row and deleted. "确定(&O)" sorts the service by the rows in
// order (column code "=" "A" or "D", "~"-joined) and closes the window. Its widgets come from the
// form TPPDataSetSort.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPDataSetSort.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <exception>

class PPDomainDataSetSvr;
class QCheckBox;
class QComboBox;
class TPPDataSetSort;

// One row of the sort window: the column to sort by and whether it goes up.
class TPPDataSetSort_Col : public QWidget {
    Q_OBJECT

public:
    explicit TPPDataSetSort_Col(TPPDataSetSort* owner);

    QComboBox* ComboBox1; // the column captions; none chosen at start
    QCheckBox* CheckBox1; // "升序", checked at start
};

class TPPDataSetSort : public PPWindow<QDialog>, public Ui::TPPDataSetSort {
    Q_OBJECT

public:
    // The service to sort (not owned); its format's columns are offered. A service without a
    // format offers none.
    explicit TPPDataSetSort(PPDomainDataSetSvr* service);
    ~TPPDataSetSort() override;

    // The modal run. Qt's event loop carries no exception: an error of the sort ends the run
    // and is raised again here, to the window's caller.
    int exec() override;
    // Ends the run; the rows go first (FormClose).
    void done(int result) override;

    // Captions of the buttons and the window, translated.
    void FormCreate();
    // Frees the rows, the last first.
    void FormClose();
    // "插入(&I)": a new row before the current one.
    void Button1Click();
    // "添加(&A)": a new row at the end.
    void Button2Click();
    // "删除(&D)": the current row goes; the one now at its place, or the last, becomes current.
    void Button3Click();
    // "确定(&O)": sorts the service by the rows that name a column (also by none), then closes.
    void Button4Click();
    // "关闭(&C)": closes without sorting.
    void Button5Click();
    // A row's column list or box was entered: its row becomes the current one.
    void PPDataSetSort_Col1Enter(QObject* sender);

    // The rows in display order and the current one (-1: none).
    int GetRowCount() const { return int(rows_.size()); }
    TPPDataSetSort_Col* GetRow(int index) const { return rows_.value(index); }
    int GetCurRow() const { return curRow_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A new row at the index (negative: 0; the row count or more: at the end), made current.
    void addRow(int index);
    // Row i at left 10, top i × 23 + 8; the tab order follows the rows, then the buttons.
    void layoutRows();
    // Runs a click handler; an error ends the modal run and is kept for exec.
    void handle(void (TPPDataSetSort::*handler)());

    QList<TPPDataSetSort_Col*> rows_; // in display order; children of the scroll box's area
    QStringList colCaptions_;         // the sortable columns' captions, in format order
    QStringList colCodes_;            // their codes at the same positions
    PPDomainDataSetSvr* service_;     // not owned
    int curRow_ = -1;
    int rowCounter_ = 0; // rows made so far; names each new one
    std::exception_ptr error_;
};
