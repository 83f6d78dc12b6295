// Template documents of the order list of the sample enterprise QVDEMO (SQLite, in process): the
// page definition read from the document definition, the markup of the template's cells, the
// report tokens of the views and the filled, paginated output sheet.
#include "DataSetTestWorld.h"
#include "SheetTestSupport.h"

#include "client/base/documents/PPCellID.h"
#include "client/base/documents/PPDocCell.h"
#include "client/base/documents/PPDocCellBarCode.h"
#include "client/base/documents/PPDocCellCross.h"
#include "client/base/documents/PPDocCellPicture.h"
#include "client/base/documents/PPDocCellUnknow.h"
#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocOperator_FomulaOne.h"
#include "client/base/documents/PPDocPageFormat.h"
#include "client/base/documents/PPDocRange.h"
#include "client/base/documents/PPDocView.h"
#include "client/base/documents/PPDocViewBlock.h"
#include "client/base/documents/PPDocViewGroup.h"
#include "client/base/kernel/PPServerLink.h"
#include "core/gui/QVUserInteraction.h"
#include "samples/SampleInstallation.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <memory>

namespace {

// The texts of a book's rows, row 1 first, every row as wide as the book.
QList<QStringList> rowsOf(const QVWorkbook& book) {
    QList<QStringList> out;
    for (int r = 1; r <= book.lastRow(); ++r) {
        QStringList texts;
        for (int c = 1; c <= book.lastColumn(); ++c)
            texts << book.text(c, r);
        out << texts;
    }
    return out;
}

// A template of three columns: rows of 300 twips, the cells as given (column A first).
void writeTemplate(const QString& path, const QList<QStringList>& rows) {
    QVWorkbook book;
    for (int r = 0; r < rows.size(); ++r) {
        book.setRowHeight(r + 1, 300);
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                book.setEntry(c + 1, r + 1, rows[r][c]);
    }
    QVXlsxWriter::save(book, path);
}

// A clipboard in memory: what the cells put there is read back by the operator's paste, and the
// formats it was offered in are noted.
class MemoryClipboard : public QVUserInteraction {
public:
    MemoryClipboard() { previous_ = install(this); }
    ~MemoryClipboard() override { install(previous_); }
    bool setClipboard(QMimeData* data) override {
        board.reset(data);
        formats << data->formats().value(0);
        return true;
    }
    void clearClipboard() override { board.reset(); }
    QString clipboardText() override { return board ? board->text() : QString(); }
    QImage clipboardImage() override { return board ? qvariant_cast<QImage>(board->imageData()) : QImage(); }

    std::unique_ptr<QMimeData> board;
    QStringList formats;

private:
    QVUserInteraction* previous_;
};

class TemplateDocumentWorld : public DataSetWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        reports = PPServerLink::of(QStringLiteral("QVDEMO")).GetPath() + QStringLiteral("rpt/");
        QDir().mkpath(reports);
    }
    // The order list with the template definitions T0, T1, ...: each a page element over a
    // template file of its own rows.
    struct Definition {
        QString page;
        QList<QStringList> rows;
    };
    PPDomainDataSetSvr* ordersWith(const QList<Definition>& definitions) {
        QString formats = QStringLiteral("<FORMATS>");
        for (int i = 0; i < definitions.size(); ++i) {
            writeTemplate(reports + QStringLiteral("t%1.vts").arg(i), definitions[i].rows);
            formats += QStringLiteral("<FORMAT CODE=\"T%1\" STYLE=\"FORMULA\" FILENAME=\"t%1.vts\">").arg(i) +
                       definitions[i].page + QStringLiteral("</FORMAT>");
        }
        formats += QStringLiteral("</FORMATS>");
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</RETRIEVE>', "
                            "'</RETRIEVE>%1') where attributeid = 4")
                 .arg(formats.replace(QLatin1Char('\''), QLatin1String("''"))));
        login("admin", "admin");
        PPDomainDataSetSvr* orders = service("DATA");
        orders->Retrieve();
        return orders;
    }
    PPDomainDataSetSvr* ordersWith(const QString& page, const QList<QStringList>& rows) {
        return ordersWith(QList<Definition>{{page, rows}});
    }
    QString reports;
};

const QList<QStringList> kTemplate{
    {"订单", "~[PAGENO]", ""},
    {"~[ecode]", "@[customername]", "~'[amount]"},
    {"~'[PAGECOUNT]", "~PAGESUM('amount')", "~[XH]"},
};

} // namespace

TEST_F(TemplateDocumentWorld, ThePageDefinitionIsReadOrRefused) {
    const struct {
        const char* page;
        const char* error; // of SetFormat, or ""
        int pageType;      // when loaded
        int pageHeight;    // -1: not checked
        bool paged;
    } cases[] = {
        {"<PAGE WIDTH=\"\"/>", "错误页面范围定义", 0, 0, false},
        {"", "错误页面范围定义", 0, 0, false},
        {"<PAGE WIDTH=\"A1:C1\" TYPE=\"CROSS\"/>", "错误格式类型定义", 0, 0, false},
        {"<PAGE WIDTH=\"A1:C1\" TYPE=\"LIST\"/>", "错误格式类型定义", 0, 0, false},
        {"<PAGE WIDTH=\"A1:C1\"><DETAIL/></PAGE>", "PPDocPage:错误属性定义,没有定义DETAIL节点", 0, 0, false},
        {"<PAGE WIDTH=\"A1:C1\"><DETAIL RANGE=\"A2:C2\"><RANGE/></DETAIL></PAGE>", "必须制定区域的范围", 0, 0, false},
        {"<PAGE WIDTH=\"A1:C1\" PAGETYPE=\"DEF,10\"/>", "", 1, 566, true},
        {"<PAGE WIDTH=\"A1:C1\" PAGETYPE=\" def , 20 \"/>", "", 1, 1133, true},
        // A title and a footer taller than the page leave one unbroken page.
        {"<PAGE WIDTH=\"A1:C1\" PAGETYPE=\"DEF,10\" TITLE=\"A1:C1\" FOOTER=\"A3:C3\"/>", "", 1, 566, false},
        // Without repeated titles the page keeps its breaks.
        {"<PAGE WIDTH=\"A1:C1\" PAGETYPE=\"DEF,10\" TITLE=\"A1:C1\" FOOTER=\"A3:C3\" REPEATTITLE=\"false\"/>", "", 1,
         566, true},
        {"<PAGE WIDTH=\"A1:C1\" NOPAGE=\"true\" PAGETYPE=\"DEF,20\"/>", "", 1, 1133, false},
        // "DEF" without its height, and no template breaks: the printer's page.
        {"<PAGE WIDTH=\"A1:C1\" PAGETYPE=\"DEF\"/>", "", 0, -1, true},
        {"<PAGE WIDTH=\"A1:C1\"/>", "", 0, -1, true},
    };
    QList<Definition> definitions;
    for (const auto& c : cases)
        definitions.append({QString::fromUtf8(c.page), kTemplate});
    PPDomainDataSetSvr* orders = ordersWith(definitions);
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        PPDocFormula document(orders);
        document.SetDataSetSvr(orders);
        const QString error = errorText([&] { document.SetFormat(QStringLiteral("T%1").arg(i++), nullptr); });
        EXPECT_EQ(error, *c.error ? QString::fromUtf8(c.error) : QStringLiteral("<no error>"));
        auto* page = qobject_cast<PPDocPageFormat*>(document.getPageFormat());
        ASSERT_EQ(page != nullptr, !*c.error);
        if (!page)
            continue;
        EXPECT_EQ(page->GetPageType(), c.pageType);
        if (c.pageHeight >= 0)
            EXPECT_EQ(page->GetPageHeight(), c.pageHeight);
        else
            EXPECT_GT(page->GetPageHeight(), 0);
        EXPECT_EQ(page->GetPaged(), c.paged);
    }
}

TEST_F(TemplateDocumentWorld, TheMarkupOfATemplateCellMakesItsDataCell) {
    const struct {
        const char* text;
        bool cell;
        const char* body;
        bool repeat;
        bool asText;
        const char* optionA;
    } cases[] = {
        {"  ~[ecode]  ", true, "[ecode]", false, false, ""},
        {"x~[ecode]", false, "", false, false, ""},
        {"@'[ecode]", true, "[ecode]", true, true, ""},
        {"~", true, "", false, false, ""},
        {"~[ecode]~a= 1~A=2~b", true, "[ecode]", false, false, "2"},
        {"plain", false, "", false, false, ""},
    };
    // The marked cell lies in column D, outside the detail's range text but inside the page.
    QList<Definition> definitions;
    for (const auto& c : cases)
        definitions.append({QStringLiteral("<PAGE WIDTH=\"A1:D1\" TYPE=\"BLOCK\" DETAIL=\"A2:C2\"/>"),
                            {{"t"}, {"", "", "", QString::fromUtf8(c.text)}}});
    PPDomainDataSetSvr* orders = ordersWith(definitions);
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PPDocFormula document(orders);
        document.SetDataSetSvr(orders);
        document.SetFormat(QStringLiteral("T%1").arg(i++), nullptr);
        auto* page = qobject_cast<PPDocPageFormat*>(document.getPageFormat());
        ASSERT_NE(page, nullptr);
        auto* block = qobject_cast<PPDocViewBlock*>(page->GetRootView());
        ASSERT_NE(block, nullptr);
        const auto& cells = block->GetDetail()->GetCells();
        ASSERT_EQ(cells.size(), c.cell ? 1u : 0u);
        if (!c.cell)
            continue;
        auto* cell = dynamic_cast<PPDocCellUnknow*>(cells.front().get());
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetBody(), QString::fromUtf8(c.body));
        EXPECT_EQ(cell->GetRepeat(), c.repeat);
        EXPECT_EQ(cell->GetAsText(), c.asText);
        EXPECT_EQ(cell->GetOption(QStringLiteral(" a ")), QString::fromUtf8(c.optionA));
        EXPECT_EQ(cell->GetColOffset(), 3);
        EXPECT_EQ(cell->GetRowOffset(), 0);
    }
}

TEST_F(TemplateDocumentWorld, TheTemplateFillsPageByPageWithTitlesFootersAndPageTokens) {
    const QString title = QStringLiteral("<PAGE WIDTH=\"A1:C1\" TITLE=\"A1:C1\" FOOTER=\"A3:C3\" "
                                         "PAGETYPE=\"DEF,%1\" %2><DETAIL RANGE=\"A2:C2\"/></PAGE>");
    const QStringList e{"", "", ""};
    const QStringList t1{"订单", "1", ""}, t2{"订单", "2", ""};
    const QStringList r1{"SO202401-0001", "华北贸易有限公司", "80"};
    const QStringList r2{"SO202401-0002", "江南电子厂", "850"};
    const QStringList r3{"SO202401-0003", "O'Neil Trading", "180"};
    const struct {
        const char* name;
        QString page;
        QList<QStringList> rows;
        QList<int> breaks;
        int lastRow; // of the print area
    } cases[] = {
        // Two details to a page (1,133 twips less the title's 300): the footer of page 1 speaks of
        // its own records, a row is left before the break, and the last footer closes page 2.
        {"paged", title.arg(20).arg(QString()), {t1, r1, r2, {"2", "930", "3"}, e, t2, r3, {"2", "180", "3"}}, {6}, 8},
        // One page for all: the title once at the top.
        {"unbroken", title.arg(20).arg(QStringLiteral("NOPAGE=\"TRUE\"")), {t1, r1, r2, r3, {"1", "1110", "3"}}, {}, 5},
        // No titles on a paged document without repeated titles; the last footer no longer fits
        // the page and closes it with its page break.
        {"no titles",
         title.arg(20).arg(QStringLiteral("REPEATTITLE=\"FALSE\"")),
         {r1, r2, r3, {"1", "1110", "3"}},
         {6},
         5},
    };
    QList<Definition> definitions;
    for (const auto& c : cases)
        definitions.append({c.page, kTemplate});
    PPDomainDataSetSvr* orders = ordersWith(definitions);
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PPDocFormula document(orders);
        document.SetDataSetSvr(orders);
        document.SetFormat(QStringLiteral("T%1").arg(i++), nullptr);
        EXPECT_EQ(errorText([&] { document.PrepareDoc(); }), QStringLiteral("<no error>"));
        auto* sheet = qobject_cast<PPDocOperator_FomulaOne*>(document.GetOperator());
        QVWorkbook* book = sheet->GetOutputBook();
        EXPECT_EQ(rowsOf(*book), c.rows);
        EXPECT_EQ(QList<int>(book->rowPageBreaks().begin(), book->rowPageBreaks().end()), c.breaks);
        EXPECT_EQ(book->printArea(), QRect(QPoint(1, 1), QPoint(3, c.lastRow)));
    }
}

TEST_F(TemplateDocumentWorld, AViewAnswersItsTokensAndExpandsBracedFormulas) {
    PPDomainDataSetSvr* orders =
        ordersWith(QStringLiteral("<PAGE WIDTH=\"A1:C1\" CODE=\"main\" GROUPBY=\"ecode\"><DETAIL RANGE=\"A2:C2\"/>"
                                  "<GROUP CODE=\"sub\"><DETAIL RANGE=\"A2:C2\"/></GROUP></PAGE>"),
                   kTemplate);
    PPDocFormula document(orders);
    document.SetDataSetSvr(orders);
    document.SetFormat(QStringLiteral("T0"), nullptr);
    document.PrepareDoc();
    auto* page = qobject_cast<PPDocPageFormat*>(document.getPageFormat());
    ASSERT_NE(page, nullptr);
    PPDocView* root = page->GetRootView();
    PCDataSet* rows = root->GetDataSet();
    rows->GetDS()->first();
    rows->beginEdit();
    rows->setFieldValue(QStringLiteral("memo"), QStringLiteral("{[ecode]}"));
    rows->endEdit();
    const struct {
        const char* text;
        const char* expanded; // or the error
    } cases[] = {
        {"ab{x", "表达式没有关闭位置在3 内容是:ab{x"},
        {"A{2+3}B", "A5B"},
        {"{[ecode]}/{1}", "SO202401-0001/1"},
        // A value holding braces is written as it is, not evaluated again.
        {"<{[memo]}>", "<{[ecode]}>"},
        {"x{'{'}y{z", "表达式没有关闭位置在4 内容是:x{y{z"},
        {"{PAGESUM()}", "错误表达式:PAGESUM()SUMRANGE 函数参数错误"},
        {"{PAGESUM('amount', 1)}", "错误表达式:PAGESUM('amount', 1)SUMRANGE 函数参数错误"},
        {"{xh(' sub ')}", "1"},
        {"{XH('NONE')}", ""},
        {"{PAGENO}", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valueOrError([&] { return root->ExpandExpressions(QString::fromUtf8(c.text)); }),
                  QString::fromUtf8(c.expanded));
    }
}

TEST_F(TemplateDocumentWorld, AViewOfNoSubDataSetFailsTheFill) {
    PPDomainDataSetSvr* orders = ordersWith(
        QStringLiteral("<PAGE WIDTH=\"A1:C1\" DATASET=\"NOSUCH\"><DETAIL RANGE=\"A2:C2\"/></PAGE>"), kTemplate);
    PPDocFormula document(orders);
    document.SetDataSetSvr(orders);
    document.SetFormat(QStringLiteral("T0"), nullptr);
    EXPECT_EQ(errorText([&] { document.PrepareDoc(); }), QStringLiteral("错误数据集代码,不存在子数据集NOSUCH"));
}

TEST_F(TemplateDocumentWorld, TheKindOfAMarkedCellTakesItsBodyApart) {
    enum Kind { Expression, Cross, BarCode, Picture };
    const struct {
        const char* text;
        Kind kind;
        const char* body;
        bool repeat;
        const char* crossFormula; // of the first column, for cross-table cells
    } cases[] = {
        {"~'#[ecode]+[memo]", BarCode, "[ecode]+[memo]", false, ""},
        {"@#[ecode]+'x'", BarCode, "[ecode]+'x'", true, ""},
        {"~#", BarCode, "", false, ""},
        {"~$[memo]~HEIGHT=3", Picture, "[memo]", false, ""},
        // The "@" rule belongs to expression and barcode cells only.
        {"@$[memo]", Picture, "[memo]", false, ""},
        {"~^SUMX(AMOUNT, 'A')", Cross, "SUMX(AMOUNT, 'A')", false, "SUMX('AMOUNT',1,'A')"},
        {"~'^SUMX( amount )~SPACE=2", Cross, "SUMX( amount )", false, "SUMX('amount',1)"},
        {"~^CrossValue(\"amount\", estatus)", Cross, "CrossValue(\"amount\", estatus)", false,
         "CrossValue('amount',1,'estatus')"},
        {"~^crossexp(AMOUNT, 'F(:index)+:index')", Cross, "crossexp(AMOUNT, 'F(:index)+:index')", false, "F(1)+1"},
        {"~%[ecode]", Expression, "%[ecode]", false, ""},
    };
    QList<Definition> definitions;
    for (const auto& c : cases)
        definitions.append({QStringLiteral("<PAGE WIDTH=\"A1:B1\" TYPE=\"BLOCK\" DETAIL=\"A2:B2\"/>"),
                            {{"t"}, {"", QString::fromUtf8(c.text)}}});
    PPDomainDataSetSvr* orders = ordersWith(definitions);
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PPDocFormula document(orders);
        document.SetDataSetSvr(orders);
        document.SetFormat(QStringLiteral("T%1").arg(i++), nullptr);
        auto* page = qobject_cast<PPDocPageFormat*>(document.getPageFormat());
        ASSERT_NE(page, nullptr);
        const auto& cells = qobject_cast<PPDocViewBlock*>(page->GetRootView())->GetDetail()->GetCells();
        ASSERT_EQ(cells.size(), 1u);
        PPDocCell* cell = cells.front().get();
        const Kind kind = dynamic_cast<PPDocCellCross*>(cell)     ? Cross
                          : dynamic_cast<PPDocCellBarCode*>(cell) ? BarCode
                          : dynamic_cast<PPDocCellPicture*>(cell) ? Picture
                          : dynamic_cast<PPDocCellUnknow*>(cell)  ? Expression
                                                                  : Kind(-1);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(cell->GetBody(), QString::fromUtf8(c.body));
        EXPECT_EQ(cell->GetRepeat(), c.repeat);
        if (auto* cross = dynamic_cast<PPDocCellCross*>(cell)) {
            EXPECT_EQ(cross->FormulaOf(1), QString::fromUtf8(c.crossFormula));
        }
    }
}

TEST_F(TemplateDocumentWorld, BarcodeAndPictureCellsPasteTheirPicturesInPlaceOfTheirMarkup) {
    QTemporaryDir folder;
    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(Qt::red);
    const QString jpg = folder.filePath(QStringLiteral("p.jpg"));
    ASSERT_TRUE(photo.save(jpg, "JPEG"));
    const struct {
        QString text;
        int pictures;
        int shape;     // of the pictures: 1 wider than tall, 0 square, -1 not checked
        QRectF anchor; // of the first picture, when not null: corners in columns and rows from 0
        const char* error;
    } cases[] = {
        {"~#[ecode]+'x,1,2,40,3'", 3, 1, {}, ""},
        // A QR code on the template's book, though the type goes to the vector barcode unchanged.
        {"~#[ecode]+'x,2,3,80,-1'", 3, 0, {}, ""},
        // A repeated value leaves the cell without a picture.
        {"@#'SO'+'x,1,2,40'", 1, 1, {}, ""},
        {"~'#[ecode]+'x'", 3, 1, {}, ""},
        // No value, no drawing: the parameters are not even read.
        {"~#''", 0, -1, {}, ""},
        {"~#", 0, -1, {}, "List index out of bounds (0)"},
        {"~#[ecode]", 0, -1, {}, "List index out of bounds (1)"},
        {"~#[ecode]+'x,wide'", 0, -1, {}, "'wide' is not a valid integer value"},
        {"~$'0.jpg'", 0, -1, {}, ""},
        {"~$''", 0, -1, {}, ""},
        {"~$'" + folder.filePath(QStringLiteral("none.jpg")) + "'", 0, -1, {}, ""},
        // At its own size from the top left of the cell (column B, row 1) ...
        // (its right edge -1: 450 twips into the column)
        {"~$'" + jpg + "'~HEIGHT=3", 3, 1, QRectF(QPointF(1, 0), QPointF(-1, 1)), ""},
        // ... or where the width and height put it.
        {"~$'" + jpg + ",3,2'", 3, -1, QRectF(QPointF(2, 1), QPointF(3, 2)), ""},
        {"~$'" + jpg + ",x'", 0, -1, {}, "'x' is not a valid integer value"},
    };
    QList<Definition> definitions;
    for (const auto& c : cases)
        definitions.append(
            {QStringLiteral("<PAGE WIDTH=\"A1:B1\" TYPE=\"BLOCK\" DETAIL=\"A2:B2\"/>"), {{"t"}, {"~[ecode]", c.text}}});
    PPDomainDataSetSvr* orders = ordersWith(definitions);
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        MemoryClipboard clipboard;
        PPDocFormula document(orders);
        document.SetDataSetSvr(orders);
        document.SetFormat(QStringLiteral("T%1").arg(i++), nullptr);
        EXPECT_EQ(errorText([&] { document.PrepareDoc(); }),
                  *c.error ? QString::fromUtf8(c.error) : QStringLiteral("<no error>"));
        if (*c.error)
            continue;
        QVWorkbook* book = qobject_cast<PPDocOperator_FomulaOne*>(document.GetOperator())->GetOutputBook();
        // The details start at the top: the pictures, not their markup, stand in column B.
        for (int row = 1; row <= 3; ++row) {
            EXPECT_EQ(book->text(1, row), QStringLiteral("SO202401-000%1").arg(row));
            EXPECT_EQ(book->text(2, row), QString());
        }
        ASSERT_EQ(book->pictures().size(), c.pictures);
        for (const QVPicture& picture : book->pictures()) {
            const QImage image = QImage::fromData(picture.data);
            ASSERT_FALSE(image.isNull());
            if (c.shape == 1) {
                EXPECT_GT(image.width(), image.height());
            } else if (c.shape == 0) {
                EXPECT_EQ(image.width(), image.height());
            }
        }
        if (!c.anchor.isNull() && c.pictures > 0) {
            const QVPicture& first = book->pictures().first();
            EXPECT_DOUBLE_EQ(first.x1, c.anchor.left());
            EXPECT_DOUBLE_EQ(first.y1, c.anchor.top());
            const double right = c.anchor.right() >= 0 ? c.anchor.right() : 1 + 450.0 / book->columnWidthTwips(2);
            EXPECT_NEAR(first.x2, right, 0.01);
            EXPECT_NEAR(first.y2, c.anchor.bottom(), 0.01);
        }
        // Barcodes reach the clipboard as vector pictures, as they always have.
        if (c.text.contains(QLatin1Char('#')) && c.pictures > 0) {
            EXPECT_TRUE(clipboard.formats.contains(QStringLiteral("image/svg+xml")));
        }
    }
}

TEST_F(TemplateDocumentWorld, ACrossTableCellWritesOneValueForEachColumnOfItsField) {
    // The orders by customer across their status: customer 1 has one audited order (7) of 80,
    // customers 2 and 3 one order each in status 1.
    const QString page = QStringLiteral("<PAGE WIDTH=\"A1:E1\" TYPE=\"BLOCK\" DETAIL=\"A2:E2\">"
                                        "<CROSSTABLE ROWIDFIELDS=\"customerid\" COLIDFIELDS=\"estatus\" "
                                        "VALUEFIELDS=\"amount\" ROWSORT=\"customerid\" COLSORT=\"estatus\"/></PAGE>");
    const struct {
        const char* cell;
        QList<QStringList> detail; // columns A to E of the three detail rows
    } cases[] = {
        {"~^CrossValue(amount)", {{"1", "", "80", "k", ""}, {"2", "850", "", "k", ""}, {"3", "180", "", "k", ""}}},
        // Two columns apart: the template cell is copied to the second place before its value.
        {"~^CrossValue(amount)~SPACE=2",
         {{"1", "", "c", "80", ""}, {"2", "850", "c", "", ""}, {"3", "180", "c", "", ""}}},
        // Written as text: the sheet keeps "1", not the number 1.
        {"~'^CrossValue(amount, 'estatus')",
         {{"1", "1", "7", "k", ""}, {"2", "1", "7", "k", ""}, {"3", "1", "7", "k", ""}}},
        {"~^CrossExp(amount, ':index * 10')",
         {{"1", "10", "20", "k", ""}, {"2", "10", "20", "k", ""}, {"3", "10", "20", "k", ""}}},
        // No column of that field: the copied markup stays.
        {"~^CrossValue(memo)",
         {{"1", "~^CrossValue(memo)", "c", "k", ""},
          {"2", "~^CrossValue(memo)", "c", "k", ""},
          {"3", "~^CrossValue(memo)", "c", "k", ""}}},
    };
    QList<Definition> definitions;
    for (const auto& c : cases)
        definitions.append({page, {{}, {"~[customerid]", c.cell, "c", "k"}}});
    PPDomainDataSetSvr* orders = ordersWith(definitions);
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        PPDocFormula document(orders);
        document.SetDataSetSvr(orders);
        document.SetFormat(QStringLiteral("T%1").arg(i++), nullptr);
        EXPECT_EQ(errorText([&] { document.PrepareDoc(); }), QStringLiteral("<no error>"));
        QVWorkbook* book = qobject_cast<PPDocOperator_FomulaOne*>(document.GetOperator())->GetOutputBook();
        QList<QStringList> rows = rowsOf(*book);
        ASSERT_EQ(rows.size(), 3);
        for (QStringList& row : rows)
            while (row.size() < 5)
                row << QString();
        EXPECT_EQ(rows, c.detail);
    }
}

namespace {

// The rows of the filled document and its page breaks, or the error of the fill.
struct Filled {
    QList<QStringList> rows;
    QList<int> breaks;
    QRect printArea;
};

Filled fillOf(PPDomainDataSetSvr* orders, const QString& code) {
    PPDocFormula document(orders);
    document.SetDataSetSvr(orders);
    document.SetFormat(code, nullptr);
    EXPECT_EQ(errorText([&] { document.PrepareDoc(); }), QStringLiteral("<no error>"));
    QVWorkbook* book = qobject_cast<PPDocOperator_FomulaOne*>(document.GetOperator())->GetOutputBook();
    return {rowsOf(*book), QList<int>(book->rowPageBreaks().begin(), book->rowPageBreaks().end()), book->printArea()};
}

} // namespace

TEST_F(TemplateDocumentWorld, GroupsWriteHeadersSummariesEmptyRowsAndPageBreaks) {
    // Grouped by status: the orders 2 and 3 (status 1), then order 1 (status 7).
    const QString page = QStringLiteral("<PAGE WIDTH=\"A1:B1\" GROUPBY=\"estatus\" %1><GROUP HEADER=\"A1:B1\" "
                                        "SUMARY=\"A3:B3\" %2><DETAIL RANGE=\"A2:B2\" %3/></GROUP></PAGE>");
    const QList<QStringList> rows{{"H", "~[estatus]"}, {"~[ecode]", "~[XH]"}, {"S", "~[estatus]"}};
    const QStringList h1{"H", "1"}, s1{"S", "1"}, h7{"H", "7"}, s7{"S", "7"}, blank{"", ""};
    const QStringList o2{"SO202401-0002", "1"}, o3{"SO202401-0003", "2"}, o1{"SO202401-0001", "1"};
    const struct {
        const char* name;
        QString page;
        QList<QStringList> rows;
        QList<int> breaks;
    } cases[] = {
        {"empty rows up to five a group",
         page.arg("NOPAGE=\"TRUE\"", "ROWPERGROUP=\"5\" FILLPAGE=\"TRUE\"", ""),
         {h1, o2, o3, blank, blank, blank, s1, h7, o1, blank, blank, blank, blank, s7},
         {}},
        // A page ends after each detail row of a group, also before its summary.
        {"one row a group and page",
         page.arg("PAGETYPE=\"DEF,200\"", "ROWPERGROUP=\"1\"", ""),
         {h1, o2, o3, s1, h7, o1, s7},
         {3, 4, 7}},
        {"five rows a group without filling",
         page.arg("PAGETYPE=\"DEF,200\"", "ROWPERGROUP=\"5\"", ""),
         {h1, o2, o3, s1, h7, o1, s7},
         {}},
        // Every group but the last ends its page.
        {"a page a group",
         page.arg("PAGETYPE=\"DEF,200\"", "BREAKPAGE=\" true \"", ""),
         {h1, o2, o3, s1, h7, o1, s7},
         {5}},
        {"details not counted",
         page.arg("NOPAGE=\"TRUE\"", "", "XH=\"false\""),
         {h1, {"SO202401-0002", "0"}, {"SO202401-0003", "0"}, s1, h7, {"SO202401-0001", "0"}, s7},
         {}},
    };
    QList<Definition> definitions;
    for (const auto& c : cases)
        definitions.append({c.page, rows});
    PPDomainDataSetSvr* orders = ordersWith(definitions);
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Filled filled = fillOf(orders, QStringLiteral("T%1").arg(i++));
        EXPECT_EQ(filled.rows, c.rows);
        EXPECT_EQ(filled.breaks, c.breaks);
    }
}

TEST_F(TemplateDocumentWorld, ARepeatedValueIsBlankedExceptAtAPageOrGroupStart) {
    const struct {
        const char* name;
        QString page;
        QList<QStringList> rows; // of the template
        QStringList column;      // column B of the filled rows
    } cases[] = {
        // Status 7, 1, 1 in record order.
        {"one page",
         "<PAGE WIDTH=\"A1:B1\" TYPE=\"BLOCK\" DETAIL=\"A1:B1\" NOPAGE=\"TRUE\"/>",
         {{"~[ecode]", "@[estatus]"}},
         {"7", "1", ""}},
        // Two records a page: the second page starts with its value again.
        {"two pages",
         "<PAGE WIDTH=\"A1:B1\" TYPE=\"BLOCK\" TITLE=\"A1:B1\" FOOTER=\"A3:B3\" PAGETYPE=\"DEF,20\" DETAIL=\"A2:B2\"/>",
         {{"T", "t"}, {"~[ecode]", "@[estatus]"}, {"F", "f"}},
         {"t", "7", "1", "f", "", "t", "1", "f"}},
        // The same value for every order: each group's first detail writes it.
        {"groups",
         "<PAGE WIDTH=\"A1:B1\" GROUPBY=\"estatus\" NOPAGE=\"TRUE\"><GROUP><DETAIL RANGE=\"A1:B1\"/></GROUP></PAGE>",
         {{"~[ecode]", "@1"}},
         {"1", "", "1"}},
        {"no repeat rule",
         "<PAGE WIDTH=\"A1:B1\" GROUPBY=\"estatus\" NOPAGE=\"TRUE\"><GROUP><DETAIL RANGE=\"A1:B1\"/></GROUP></PAGE>",
         {{"~[ecode]", "~1"}},
         {"1", "1", "1"}},
    };
    QList<Definition> definitions;
    for (const auto& c : cases)
        definitions.append({c.page, c.rows});
    PPDomainDataSetSvr* orders = ordersWith(definitions);
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Filled filled = fillOf(orders, QStringLiteral("T%1").arg(i++));
        QStringList column;
        for (const QStringList& row : filled.rows)
            column << row.value(1);
        EXPECT_EQ(column, c.column);
    }
}

TEST_F(TemplateDocumentWorld, CoversAreFilledInTheRealPassAndABackCoverThatDoesNotFitIsLeftOut) {
    const QString page = QStringLiteral("<PAGE WIDTH=\"A1:B1\" TYPE=\"BLOCK\" TITLE=\"A2:B2\" COVER=\"A1:B1\" "
                                        "DETAIL=\"A4:B4\" FOOTER=\"A5:B5\" BACKCOVER=\"A6:B6\" PAGETYPE=\"DEF,%1\"/>");
    // The output starts at the cover's row; the title comes first on page 1. Row 3 is the empty
    // row between the cover and its page break.
    const QList<QStringList> rows{{"封面", "~[PAGECOUNT]"},  {"T", "~[PAGENO]"}, {},
                                  {"~[ecode]", "~[PAGENO]"}, {"F", "~[PAGENO]"}, {"封底", "~[PAGECOUNT]"}};
    const QStringList t1{"T", "1"}, cover{"封面", "1"}, empty{"", ""}, f1{"F", "1"}, back{"封底", "1"};
    const QStringList o1{"SO202401-0001", "1"}, o2{"SO202401-0002", "1"};
    const struct {
        const char* name;
        int millimetres;
        QList<QStringList> rows;
        QList<int> breaks;
        int lastRow; // of the print area
    } cases[] = {
        {"all on one page", 40, {t1, cover, empty, o1, o2, {"SO202401-0003", "1"}, f1, back}, {4, 10}, 9},
        // The counting pass paginated without the cover: one page, though the cover pushes the
        // last order to a second one.
        {"the cover takes room",
         25,
         {t1, cover, empty, o1, o2, f1, empty, {"T", "2"}, {"SO202401-0003", "2"}, {"F", "2"}, back},
         {4, 8, 13},
         12},
        // The last footer ends the page; the back cover is not placed, nor the footer again.
        {"no room for the back cover", 30, {t1, cover, empty, o1, o2, {"SO202401-0003", "1"}, f1}, {4, 9}, 8},
    };
    QList<Definition> definitions;
    for (const auto& c : cases)
        definitions.append({page.arg(c.millimetres), rows});
    PPDomainDataSetSvr* orders = ordersWith(definitions);
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Filled filled = fillOf(orders, QStringLiteral("T%1").arg(i++));
        EXPECT_EQ(filled.rows, c.rows);
        EXPECT_EQ(filled.breaks, c.breaks);
        EXPECT_EQ(filled.printArea, QRect(QPoint(1, 1), QPoint(2, c.lastRow)));
    }
}

TEST_F(TemplateDocumentWorld, TheSampleInvoicePrintsTheOrdersGroupedByStatus) {
    SampleInstallation::writeReportFiles(PPServerLink::of(QStringLiteral("QVDEMO")).GetPath());
    login("admin", "admin");
    PPDomainDataSetSvr* orders = service("BROWSEDS");
    orders->Retrieve();
    MemoryClipboard clipboard;
    PPDocFormula document(orders);
    document.SetDataSetSvr(orders);
    document.SetFormat(QStringLiteral("INVOICE"), nullptr);
    ASSERT_EQ(errorText([&] { document.PrepareDoc(); }), QStringLiteral("<no error>"));
    QVWorkbook* book = qobject_cast<PPDocOperator_FomulaOne*>(document.GetOperator())->GetOutputBook();
    auto* page = qobject_cast<PPDocPageFormat*>(document.getPageFormat());
    ASSERT_NE(page, nullptr);

    const QStringList blank{"", "", "", "", "", ""};
    // Status 1: orders 2 and 3 and an empty row; status 7: order 1 and two empty rows.
    const QList<QStringList> rows{{"销售订单单据", "", "", "", "页码", "1"},
                                  {"序号", "订单号", "状态", "金额", "条码", "二维码"},
                                  {"状态", "1", "", "", "", ""},
                                  {"1", "SO202401-0002", "1", "850", "", ""},
                                  {"2", "SO202401-0003", "", "180", "", ""},
                                  blank,
                                  {"小计", "", "1", "", "", ""},
                                  {"状态", "7", "", "", "", ""},
                                  {"1", "SO202401-0001", "7", "80", "", ""},
                                  blank,
                                  blank,
                                  {"小计", "", "7", "", "", ""},
                                  {"本页合计", "", "", "1110", "页数", "1"}};
    QList<QStringList> filled;
    for (int r = 1; r <= book->lastRow(); ++r) {
        QStringList texts;
        for (int c = 1; c <= 6; ++c)
            texts << book->text(c, r);
        filled << texts;
    }
    EXPECT_EQ(filled, rows);
    EXPECT_TRUE(book->rowPageBreaks().empty());
    EXPECT_EQ(book->printArea(), QRect(QPoint(1, 1), QPoint(6, 13)));
    for (int r : {4, 5, 6, 9, 10, 11})
        EXPECT_EQ(book->rowHeight(r), 900) << r;

    // A barcode and a QR code of each order, at the top left of columns E and F of its row.
    const struct {
        double x1, y1;
        bool square;
    } pictures[] = {{4, 3, false}, {5, 3, true}, {4, 4, false}, {5, 4, true}, {4, 8, false}, {5, 8, true}};
    ASSERT_EQ(book->pictures().size(), qsizetype(std::size(pictures)));
    for (size_t i = 0; i < std::size(pictures); ++i) {
        SCOPED_TRACE(i);
        const QVPicture& picture = book->pictures().at(qsizetype(i));
        EXPECT_DOUBLE_EQ(picture.x1, pictures[i].x1);
        EXPECT_DOUBLE_EQ(picture.y1, pictures[i].y1);
        const QImage image = QImage::fromData(picture.data);
        EXPECT_EQ(image.width() == image.height(), pictures[i].square);
    }

    // Each order number opens its order.
    const struct {
        const char* key;
        const char* id;
    } links[] = {{"2,4", "2"}, {"2,5", "3"}, {"2,9", "1"}};
    EXPECT_EQ(page->GetCellIDs().Count(), int(std::size(links)));
    for (const auto& link : links) {
        SCOPED_TRACE(link.key);
        PPCellID* id = page->GetCellIDs().Find(QString::fromLatin1(link.key));
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->GetID(), QString::fromLatin1(link.id));
        EXPECT_EQ(id->GetERI(), QStringLiteral("QVDEMO.ORDER.EDIT"));
    }
}

// The printed invoice is compared with its reference picture at 150 by 212 pixels a page: at most
// one pixel in two hundred may differ in grey by more than a quarter of the scale.
TEST_F(TemplateDocumentWorld, TheSampleInvoicePrintsAsItsReferencePicture) {
    SampleInstallation::writeReportFiles(PPServerLink::of(QStringLiteral("QVDEMO")).GetPath());
    login("admin", "admin");
    PPDomainDataSetSvr* orders = service("BROWSEDS");
    orders->Retrieve();
    MemoryClipboard clipboard;
    PdfBookPrinting printing;
    PPDocFormula document(orders);
    document.SetDataSetSvr(orders);
    document.SetFormat(QStringLiteral("INVOICE"), nullptr);
    ASSERT_EQ(errorText([&] { document.Print(false); }), QStringLiteral("<no error>"));
    ASSERT_EQ(printing.pdfs.size(), 1);
    const QList<QImage> pages = pdfPages(printing.pdfs.first());
    // Three orders fill one page: it is the first and the last.
    ASSERT_EQ(pages.size(), 1);
    const QImage printed = pages.first();
    const QString name = QStringLiteral("invoice-page1.png");
    const QImage reference(QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/documents/") + name);
    const QString written = QDir::temp().filePath(name);
    ASSERT_FALSE(reference.isNull()) << "no reference picture; this run's page is " << written.toStdString()
                                     << (printed.save(written) ? "" : " (not written)");
    ASSERT_EQ(reference.size(), printed.size());
    qint64 differing = 0;
    for (int y = 0; y < printed.height(); ++y)
        for (int x = 0; x < printed.width(); ++x)
            differing += std::abs(qGray(printed.pixel(x, y)) - qGray(reference.pixel(x, y))) > 64;
    EXPECT_LE(differing, printed.width() * printed.height() / 200)
        << "this run's page is " << written.toStdString() << (printed.save(written) ? "" : " (not written)");
}

TEST_F(TemplateDocumentWorld, AnExpressionCellSetsItsRowHeightAndLinksItsRecord) {
    // Orders 1, 2 and 3 in record order; HEIGHT gives -500, 0 and 500 twips.
    const struct {
        const char* cell;
        QStringList column; // column B of the three rows
        QList<int> heights; // of the three rows
        QStringList links;  // "key=ERI:ID" of the page's cell links
    } cases[] = {
        {"~[ecode]~HEIGHT=[orderid] * 500 - 1000",
         {"SO202401-0001", "SO202401-0002", "SO202401-0003"},
         {300, 300, 500},
         {}},
        // The height is set also where the repeat rule blanks the value.
        {"@1~HEIGHT=[orderid] * 500 - 1000", {"1", "", ""}, {300, 300, 500}, {}},
        {"~[ecode]~ERI=SALEORDER~ID=[orderid]",
         {"SO202401-0001", "SO202401-0002", "SO202401-0003"},
         {300, 300, 300},
         {"2,1=QVDEMO.SALEORDER.EDIT:1", "2,2=QVDEMO.SALEORDER.EDIT:2", "2,3=QVDEMO.SALEORDER.EDIT:3"}},
        {"~[ecode]~ERI=.SALEORDER.VIEW~ID=[orderid]",
         {"SO202401-0001", "SO202401-0002", "SO202401-0003"},
         {300, 300, 300},
         {"2,1=QVDEMO.SALEORDER.VIEW:1", "2,2=QVDEMO.SALEORDER.VIEW:2", "2,3=QVDEMO.SALEORDER.VIEW:3"}},
        // Without an ID no link is made; a repeated value makes none either.
        {"~[ecode]~ERI=SALEORDER", {"SO202401-0001", "SO202401-0002", "SO202401-0003"}, {300, 300, 300}, {}},
        {"@1~ERI=ORDER~ID=[orderid]", {"1", "", ""}, {300, 300, 300}, {"2,1=QVDEMO.ORDER.EDIT:1"}},
    };
    QList<Definition> definitions;
    for (const auto& c : cases)
        definitions.append(
            {QStringLiteral("<PAGE WIDTH=\"A1:B1\" TYPE=\"BLOCK\" DETAIL=\"A1:B1\"/>"), {{"~[ecode]", c.cell}}});
    PPDomainDataSetSvr* orders = ordersWith(definitions);
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        PPDocFormula document(orders);
        document.SetDataSetSvr(orders);
        document.SetFormat(QStringLiteral("T%1").arg(i++), nullptr);
        ASSERT_EQ(errorText([&] { document.PrepareDoc(); }), QStringLiteral("<no error>"));
        QVWorkbook* book = qobject_cast<PPDocOperator_FomulaOne*>(document.GetOperator())->GetOutputBook();
        QStringList column;
        QList<int> heights;
        for (int row = 1; row <= 3; ++row) {
            column << book->text(2, row);
            heights << book->rowHeight(row);
        }
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(heights, c.heights);
        auto* page = qobject_cast<PPDocPageFormat*>(document.getPageFormat());
        QStringList links;
        for (int k = 0; k < page->GetCellIDs().Count(); ++k) {
            PPCellID* link = page->GetCellIDs().Items(k);
            links << page->GetCellIDs().Strings(k) + QLatin1Char('=') + link->GetERI() + QLatin1Char(':') +
                         link->GetID();
        }
        EXPECT_EQ(links, c.links);
    }
}
