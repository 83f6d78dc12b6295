// Template documents of the order list of the sample enterprise QVDEMO (SQLite, in process): the
// page definition read from the document definition, the markup of the template's cells, the
// report tokens of the views and the filled, paginated output sheet.
#include "DataSetTestWorld.h"

#include "client/base/documents/PPCellID.h"
#include "client/base/documents/PPDocCell.h"
#include "client/base/documents/PPDocCellUnknow.h"
#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocOperator_FomulaOne.h"
#include "client/base/documents/PPDocPageFormat.h"
#include "client/base/documents/PPDocRange.h"
#include "client/base/documents/PPDocView.h"
#include "client/base/documents/PPDocViewBlock.h"
#include "client/base/documents/PPDocViewGroup.h"
#include "client/base/kernel/PPServerLink.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QDir>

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
