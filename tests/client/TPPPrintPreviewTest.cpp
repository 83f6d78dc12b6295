/*
 * Drives the print preview window through its click and change handlers and checks the page's
 * geometry, the page label, the buttons, and what is saved or printed. A fixture owns a five-page
 * book and the window, and the window works on a pointer to that book until it is closed. Tests
 * usually begin by opening a book, which also pins the scroll box to a fixed size so that zoom
 * results can be given as exact rectangles. The last test reaches the same window through the
 * document operator, which runs it modally.
 */
#include "client/base/documents/TPPPrintPreview.h"

#include "client/base/documents/PPDocOperator_FomulaOne.h"
#include "client/base/documents/TPanelPrintPreview.h"
#include "tests/client/SheetTestSupport.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxReader.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The order template filled down to five pages (breaks before rows 40, 80, 120 and 160).
QVWorkbook fivePages() {
    QVWorkbook book;
    QVXlsxReader::load(QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/documents/template.vts"), book);
    for (int r = 5; r <= 170; ++r) {
        // Zero-padded to four digits, so row 5 reads SO-0005 and row 170 reads SO-0170, the text
        // the save test looks for.
        book.setText(1, r, QStringLiteral("SO-%1").arg(r, 4, 10, QLatin1Char('0')));
        book.setText(2, r, QStringLiteral("2024-01-05"));
        book.setNumber(3, r, r * 2.5);
    }
    // Only the last two breaks are added here; those at rows 40 and 80 have to come with the
    // template.
    book.addRowPageBreak(120);
    book.addRowPageBreak(160);
    return book;
}

struct PreviewWorld : ::testing::Test {
    void open(QVWorkbook* shown) {
        preview.SetBook(shown);
        preview.show();
        // Every rectangle in the zoom test derives from this 700 by 350 box. The size must be set
        // before the events are processed, so that the layout has settled when a test reads it.
        preview.ScrollBox1->setFixedSize(700, 350);
        QApplication::processEvents();
    }
    // Sets the text and then calls the change handler directly, so the returned geometry already
    // reflects the new zoom.
    QRect zoomed(const char* text) {
        preview.ComboBoxEx1->setEditText(QString::fromLatin1(text));
        preview.ComboBoxEx1Change();
        return preview.GetPanel()->geometry();
    }

    // Declared before the preview, so it is destroyed after it and the window's pointer stays
    // valid throughout.
    QVWorkbook book = fivePages();
    TPPPrintPreview preview{nullptr};
};

TEST_F(PreviewWorld, ZoomSizesThePanelInTheScrollBox) {
    open(&book);
    // The panel is the box size times the zoom, centred horizontally when narrower: 50% gives 350
    // by 175 at x = (700 - 350) / 2 = 175. The percent sign and surrounding blanks are optional.
    // 30% is still applied, while 20% and 500% fall back to full size.
    const struct {
        const char* text;
        QRect panel;
    } cases[] = {
        {"120%", QRect(0, 0, 840, 420)}, {"50%", QRect(175, 0, 350, 175)}, {" 80 ", QRect(70, 0, 560, 280)},
        {"20%", QRect(0, 0, 700, 350)},  {"500%", QRect(0, 0, 700, 350)},  {"30%", QRect(245, 0, 210, 105)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zoomed(c.text), c.panel) << c.text;

    // Starts from a zoom and page that differ from the defaults, so the checks show that a
    // rejected text changes neither: 150% stays 1050 by 525 and page 2 stays current.
    zoomed("150%");
    preview.bt_NextPageClick();
    preview.ComboBoxEx1->setEditText(QStringLiteral("abc"));
    EXPECT_EQ(errorOf([&] { preview.ComboBoxEx1Change(); }), QStringLiteral("'abc' is not a valid integer value"));
    EXPECT_EQ(preview.GetPanel()->geometry(), QRect(0, 0, 1050, 525));
    EXPECT_EQ(preview.GetCurPage(), 2);
}

// The page is sized against the scroll box as the window shows it and as it is resized, the zoom
// kept; a zoom text still being typed leaves the page as it is.
TEST_F(PreviewWorld, ThePageFollowsTheWindowsSize) {
    // The fixture's open() is avoided here because it would fix the scroll box and hide the effect
    // of resizing the window.
    preview.SetBook(&book);
    const struct {
        QSize window;
        const char* zoom;
        int percent; // of the scroll box's size
    } cases[] = {
        {QSize(900, 640), "100%", 100},
        {QSize(700, 500), "100%", 100},
        {QSize(800, 600), "50%", 50},
        {QSize(640, 480), "abc", 50},
    };
    QRect last;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window.width());
        preview.ComboBoxEx1->setEditText(QString::fromLatin1(c.zoom));
        preview.resize(c.window);
        preview.show();
        QApplication::processEvents();
        const QSize box = preview.ScrollBox1->size();
        // The window has just shrunk to 640 by 480, yet the panel must keep the rectangle of the
        // 50% row.
        if (QLatin1String(c.zoom) == QLatin1String("abc")) {
            EXPECT_EQ(preview.GetPanel()->geometry(), last);
            continue;
        }
        // Guards against a box that was never laid out, for which the size comparison below could
        // pass trivially.
        EXPECT_GT(box.height(), 200);
        EXPECT_EQ(preview.GetPanel()->size(), QSize(c.percent * box.width() / 100, c.percent * box.height() / 100));
        last = preview.GetPanel()->geometry();
    }
}

TEST_F(PreviewWorld, PagesForwardAndBack) {
    open(&book);
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("PPPrintPreview"));
    EXPECT_EQ(preview.cxButton1->text(), QStringLiteral("打印(&P)"));
    EXPECT_EQ(preview.StaticText1->text(), QStringLiteral("1页/共5页"));
    EXPECT_FALSE(preview.bt_PrePage->isEnabled());
    EXPECT_TRUE(preview.bt_NextPage->isEnabled());
    preview.bt_NextPageClick();
    EXPECT_EQ(preview.StaticText1->text(), QStringLiteral("2页/共5页"));
    EXPECT_TRUE(preview.bt_PrePage->isEnabled());
    EXPECT_TRUE(preview.bt_NextPage->isEnabled());
    zoomed("100%");
    QApplication::processEvents();
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(preview.grab().save(QStringLiteral("screenshots/print-preview-page2.png")));
    // From page 2 three clicks reach page 5; the two left over must not run past the end.
    for (int i = 0; i < 5; ++i)
        preview.bt_NextPageClick();
    EXPECT_EQ(preview.StaticText1->text(), QStringLiteral("5页/共5页"));
    EXPECT_FALSE(preview.bt_NextPage->isEnabled());
    preview.bt_PrePageClick();
    EXPECT_EQ(preview.GetCurPage(), 4);

    preview.Button2Click();
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(preview.GetBook(), nullptr);
}

TEST_F(PreviewWorld, AOnePageBookDisablesBothPageButtons) {
    QVWorkbook one;
    one.setText(1, 1, QStringLiteral("x"));
    open(&one);
    EXPECT_EQ(preview.StaticText1->text(), QStringLiteral("1页/共1页"));
    EXPECT_FALSE(preview.bt_PrePage->isEnabled());
    EXPECT_FALSE(preview.bt_NextPage->isEnabled());
}

TEST_F(PreviewWorld, SavesOnlyWhatTheDialogChose) {
    QTemporaryDir dir;
    SaveDialogAnswer dialog;
    open(&book);
    preview.Button1Click();
    EXPECT_EQ(dialog.asked.size(), 1);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    // The first click was asked for a name but got none, so the folder stayed empty; from here the
    // dialog answers with a path.
    dialog.answer = dir.filePath(QStringLiteral("saved.xlsx"));
    preview.Button1Click();
    QVWorkbook back;
    QVXlsxReader::load(dialog.answer, back);
    // Row 170 is the last one filled, so finding it shows that the saved book reaches to its end.
    EXPECT_EQ(back.text(1, 170), QStringLiteral("SO-0170"));
}

TEST_F(PreviewWorld, PrintsWithoutTheDialogAndSetsUpThePage) {
    PdfBookPrinting printing;
    open(&book);
    preview.bt_PrintClick();
    preview.SpeedButton1Click();
    preview.bt_PageSetupClick();
    EXPECT_EQ(printing.calls, QStringList({"print:false", "setup", "print:true"}));
    EXPECT_EQ(pdfPages(printing.pdfs.first()).size(), 5);
}

// The operator shows its output book in the modal preview and lets go of it when it closes.
TEST(PPDocOperatorPreview, TheOperatorShowsItsBookModally) {
    PPDocOperator_FomulaOne op(nullptr, nullptr,
                               QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/documents/template.vts"));
    QString label;
    QVWorkbook* shown = nullptr;
    // PrintPreview() blocks in its modal loop, so the check is queued beforehand and runs inside
    // that loop. It must end by closing the window, or the call would never return.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<TPPPrintPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        // Book and label are copied out before Button2Click(), since closing makes the preview
        // drop its book.
        shown = preview->GetBook();
        label = preview->StaticText1->text();
        preview->Button2Click();
    });
    op.PrintPreview();
    EXPECT_EQ(shown, op.GetOutputBook());
    EXPECT_EQ(label, QStringLiteral("1页/共1页"));
}

} // namespace
