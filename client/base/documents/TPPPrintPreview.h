#pragma once
// The modal print preview of the spreadsheet operators: one page of a book at a time in a panel
// inside the scroll box, the page buttons, the zoom (30 % to 400 %, else 100 %), the page set-up,
// printing and saving. The operator sets the book, shows the window and destroys it; closing the
// window lets go of the book. Its widgets come from the form TPPPrintPreview.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPPrintPreview.h"

#include <QDialog>

class QVWorkbook;
class TPanelPrintPreview;

class TPPPrintPreview : public PPWindow<QDialog>, public Ui::TPPPrintPreview {
    Q_OBJECT

public:
    explicit TPPPrintPreview(QWidget* owner);
    ~TPPPrintPreview() override;

    QVWorkbook* GetBook() const { return book_; }
    void SetBook(QVWorkbook* book) { book_ = book; }
    qint16 GetCurPage() const { return curPage_; }
    qint16 GetPageCount() const { return pageCount_; }
    TPanelPrintPreview* GetPanel() const { return panel_; }

    // Event handlers, public for the tests that work the window.
    void FormCreate();
    void FormResize() {}
    // Draws the current page into the panel (repaints it when not called from its paint), then
    // shows the page label and enables the page buttons.
    void PaintPage(TPanelPrintPreview* sender);
    void bt_PrintClick();
    void SpeedButton1Click();
    void bt_PrePageClick();
    void bt_NextPageClick();
    void Button1Click();
    // The zoom of the combo box's text; a text that is no whole number raises the conversion
    // error and keeps zoom and page.
    void ComboBoxEx1Change();
    void Button2Click();
    void bt_PageSetupClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The first drawing comes with the window: the page label and buttons are right at once.
    void showEvent(QShowEvent* event) override;

private:
    void FormClose();
    // The page panel sized to the zoom against the scroll box as it is now, and drawn.
    void fitPage();

    QVWorkbook* book_ = nullptr; // not owned
    qint16 curPage_ = 1;
    qint16 pageCount_ = 0;
    TPanelPrintPreview* panel_ = nullptr; // a child of the scroll box's contents
};
