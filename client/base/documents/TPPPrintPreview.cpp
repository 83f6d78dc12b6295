/*
 * Shows a book one page at a time and lets the user turn pages, zoom, set up, print and save.
 * PaintPage is the centre: during the panel's paint it draws the page, and at other times it asks
 * for a repaint; either way it refreshes the label and the page buttons. Zooming sizes the panel
 * against the scroll box, and showing or resizing the window runs the zoom again. The book is only
 * borrowed: drawing, set-up, printing and saving do nothing without one.
 */
#include "client/base/documents/TPPPrintPreview.h"

#include "client/base/documents/PPDocOperator.h"
#include "client/base/documents/PPDocPrinting.h"
#include "client/base/documents/TPanelPrintPreview.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"
#include "wrappers/QVImport/QVSheetPainter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>

TPPPrintPreview::TPPPrintPreview(QWidget* owner) : PPWindow(owner) {
    // Comes first: the lines below connect to widgets of the form.
    openForm(this);
    onAction(cxButton1, &QPushButton::clicked, [this] { bt_PrintClick(); });
    onAction(cxButton2, &QPushButton::clicked, [this] { SpeedButton1Click(); });
    onAction(bt_PrePage, &QPushButton::clicked, [this] { bt_PrePageClick(); });
    onAction(bt_NextPage, &QPushButton::clicked, [this] { bt_NextPageClick(); });
    onAction(cxButton5, &QPushButton::clicked, [this] { Button1Click(); });
    onAction(cxButton6, &QPushButton::clicked, [this] { Button2Click(); });
    onAction(ComboBoxEx1, &QComboBox::textActivated, [this] { ComboBoxEx1Change(); });
    FormCreate();
}

TPPPrintPreview::~TPPPrintPreview() = default;

void TPPPrintPreview::FormCreate() {
    // The main window's place and size.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(top); main && main->isVisible()) {
            // The first visible main window is taken; without one the form's own geometry stays.
            setGeometry(main->geometry());
            break;
        }
    // The parent owns the panel and deletes it with the window.
    panel_ = new TPanelPrintPreview(ScrollBoxContents);
    ComboBoxEx1->setCurrentIndex(ComboBoxEx1->findText(QStringLiteral("100%")));
    // textActivated fires only for a user's choice, so the zoom set in code has to be applied by
    // hand.
    ComboBoxEx1Change();
    panel_->OnPaintPage = [this](TPanelPrintPreview* sender) { PaintPage(sender); };
    cxButton1->setText(translated(QStringLiteral("打印")) + QStringLiteral("(&P)"));
    cxButton2->setText(translated(QStringLiteral("设置")) + QStringLiteral("(&S)..."));
    bt_PrePage->setText(translated(QStringLiteral("前页")) + QStringLiteral("(&R)"));
    bt_NextPage->setText(translated(QStringLiteral("下页")) + QStringLiteral("(&N)"));
    cxButton5->setText(translated(QStringLiteral("另存")) + QStringLiteral("(S)..."));
    cxLabel1->setText(translated(QStringLiteral("显示比例")) + QStringLiteral(":"));
    cxButton6->setText(translated(QStringLiteral("关闭")) + QStringLiteral("(&C)"));
}

void TPPPrintPreview::PaintPage(TPanelPrintPreview* sender) {
    if (!isVisible() || !book_ || !panel_)
        return;
    // Built anew on each call, so the page count follows changes made by the page set-up.
    const QVSheetPainter pages(*book_);
    // The page numbers are qint16; the cap keeps a larger count from wrapping.
    pageCount_ = qint16(std::min(pages.pageCount(), 32767));
    // A painter exists only inside the panel's own paint. The page area leaves 10 pixels free
    // above and below: a panel 600 high gives 580. Otherwise update schedules a paint, which comes
    // back here with a painter.
    if (sender && sender->Painter())
        pages.paintPage(*sender->Painter(), curPage_, QRectF(0, 10, panel_->width(), panel_->height() - 20));
    else
        panel_->update();
    StaticText1->setText(QString::number(curPage_) + translated(QStringLiteral("页/共")) + QString::number(pageCount_) +
                         translated(QStringLiteral("页")));
    // On page 1 of 3 only the next button is enabled, on page 3 only the previous one.
    bt_NextPage->setEnabled(curPage_ < pageCount_);
    bt_PrePage->setEnabled(curPage_ >= 2);
}

void TPPPrintPreview::ComboBoxEx1Change() {
    // "150%" and "150" both give 150.
    QString text = qv::trimStr(ComboBoxEx1->currentText());
    if (text.endsWith(QLatin1Char('%')))
        text.chop(1);
    bool ok = false;
    int value = text.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    // A number out of range falls back to 100 without an error, and the combo box keeps its text.
    if (value < 30 || value > 400)
        value = 100;
    // With a scroll box 800 wide, 50 gives a page 400 wide set 200 from the left, centred; 150
    // gives 1200 at the left edge.
    const int width = value * ScrollBox1->width() / 100, height = value * ScrollBox1->height() / 100;
    const int left = width < ScrollBox1->width() ? (ScrollBox1->width() - width) / 2 : 0;
    panel_->setGeometry(left, 0, width, height);
    // The contents are never smaller than the viewport; when the page is larger they grow with it
    // and the scroll box can scroll.
    ScrollBoxContents->resize(std::max(left + width, ScrollBox1->viewport()->width()),
                              std::max(height, ScrollBox1->viewport()->height()));
    PaintPage(panel_);
}

void TPPPrintPreview::bt_NextPageClick() {
    // pageCount_ is the count of the last PaintPage and 0 before the first, so there is nothing to
    // turn to until then.
    if (curPage_ < pageCount_) {
        ++curPage_;
        PaintPage(panel_);
    }
}

void TPPPrintPreview::bt_PrePageClick() {
    if (curPage_ > 1) {
        --curPage_;
        PaintPage(panel_);
    }
}

void TPPPrintPreview::bt_PrintClick() {
    if (book_)
        PPDocPrinting::current().printBook(*book_, false);
}

void TPPPrintPreview::SpeedButton1Click() {
    if (!book_)
        return;
    PPDocPrinting::current().setupBook(*book_);
    // The set-up can change how the book splits into pages, so the page, label and buttons are
    // worked out again.
    PaintPage(panel_);
}

// Prints like bt_PrintClick, but with the dialog.
void TPPPrintPreview::bt_PageSetupClick() {
    if (book_)
        PPDocPrinting::current().printBook(*book_, true);
}

void TPPPrintPreview::Button1Click() {
    if (!isVisible() || !book_)
        return;
    // The filter selected at first; the dialog's choice decides the type that WriteBook writes.
    int fileType = 1;
    const QString path = qv::trimStr(QVUserInteraction::current().saveFileName(
        translated(QStringLiteral("将当前内容另存为")), QString(), PPDocOperator::SaveFilters(), fileType));
    if (path.isEmpty())
        return;
    PPDocOperator::WriteBook(*book_, path, fileType);
}

void TPPPrintPreview::Button2Click() {
    close();
}

// The book stays alive, as it belongs to the caller; paints that still arrive stop at the check in
// PaintPage.
void TPPPrintPreview::FormClose() {
    book_ = nullptr;
}

void TPPPrintPreview::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TPPPrintPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The scroll box has its laid-out size only now: the page is sized to the zoom against it.
    fitPage();
}

// A resize can arrive before the window is shown; sizing the page is then left to showEvent.
void TPPPrintPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
    if (isVisible())
        fitPage();
}

// Runs inside Qt event handlers, which an exception must not leave, so the conversion error ends
// here.
void TPPPrintPreview::fitPage() {
    try {
        ComboBoxEx1Change();
    } catch (const Exception&) {
        // A zoom text still being typed keeps the page as it is; it is refused when chosen.
        PaintPage(panel_);
    }
}
