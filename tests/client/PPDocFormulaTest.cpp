// Printing, previewing, saving and mailing the order list of the sample enterprise QVDEMO
// (SQLite, in process): the document of its rows with its definitions, the generated sheet, a
// grid that shows some rows in its own order, the files the document writes, the mail editor
// filled by the service and the mail settings.
#include "DataSetTestWorld.h"

#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocOperator.h"
#include "client/base/documents/PPDocOperator_FomulaOneNoFormat.h"
#include "client/base/documents/PPDocPage.h"
#include "client/base/documents/PPDocPrinting.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPServerLink.h"
#include "client/base/mail/TPPMailEditor.h"
#include "client/base/mail/TPPMailSeter.h"
#include "client/base/shell/TPPMDIForm.h"
#include "core/base/PCValueList.h"
#include "core/base/XMLNode.h"
#include "platform/QVSettings.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxReader.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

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

// The rows of a workbook file and whether its sheet is protected.
struct Sheet {
    QList<QStringList> rows;
    bool isProtected = false;
};

Sheet readWorkbook(const QString& path) {
    QVWorkbook book;
    EXPECT_EQ(errorText([&] { QVXlsxReader::load(path, book); }), QStringLiteral("<no error>")) << path.toStdString();
    return {rowsOf(book), book.isProtected()};
}

// Works the modal window of class T once it shows, as onModal does; events handled before it
// shows (a document's fill lets the main window handle them) wait for it.
template <typename T> void whenShown(std::function<void(T*)> action, const QString& picture, int triesLeft = 500) {
    QTimer::singleShot(10, [action = std::move(action), picture, triesLeft]() mutable {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window) {
            if (triesLeft > 0)
                whenShown<T>(std::move(action), picture, triesLeft - 1);
            else
                ADD_FAILURE() << "the window did not show";
            return;
        }
        action(window);
        if (!picture.isEmpty()) {
            QDir().mkpath(QStringLiteral("screenshots"));
            EXPECT_TRUE(window->grab().save(QStringLiteral("screenshots/") + picture));
        }
    });
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Prints into PDF files of a temporary folder and previews nothing; keeps the rows and the set
// column widths (0: the default) of each book it was handed, noting "print:true", "print:false"
// or "preview".
class BookPrinting : public PPDocPrinting {
public:
    BookPrinting() { previous_ = PPDocPrinting::install(this); }
    ~BookPrinting() override { PPDocPrinting::install(previous_); }

    void printBook(const QVWorkbook& book, bool prompt) override {
        note(book, prompt ? "print:true" : "print:false");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        pdfs << folder_.filePath(QStringLiteral("%1.pdf").arg(pdfs.size()));
        printer.setOutputFileName(pdfs.last());
        PPDocPrinting::printPages(book, printer);
    }
    void previewBook(QVWorkbook& book) override { note(book, "preview"); }
    void setupBook(QVWorkbook&) override {}

    QStringList calls;
    QList<QList<QStringList>> sheets;
    QList<QList<int>> widths;
    QStringList pdfs;
    std::function<void()> onOutput; // looks at the world while the pages are printed

private:
    void note(const QVWorkbook& book, const char* call) {
        calls << QString::fromLatin1(call);
        if (onOutput)
            onOutput();
        sheets << rowsOf(book);
        QList<int> set;
        for (int c = 1; c <= book.lastColumn(); ++c)
            set << (book.hasCustomWidth(c) ? book.columnWidth(c) : 0);
        widths << set;
    }
    QTemporaryDir folder_;
    PPDocPrinting* previous_;
};

// An operator that notes the calls of a fill ("SetDocProtected:false", "beginFill", ...) and keeps
// the texts and widths exactly as they were handed to it.
class RecordingOperator : public PPDocOperator {
public:
    RecordingOperator(QObject* document, QStringList* log) : PPDocOperator(document), log_(log) {}
    QString GetCells(int, int) override { return QString(); }
    void SetCells(int col, int row, const QString& text) override {
        while (cells.size() < row)
            cells << QStringList();
        QStringList& line = cells[row - 1];
        while (line.size() < col)
            line << QString();
        line[col - 1] = text;
    }
    void SetColumnWidth(int col, int width) override { widths[col] = width; }
    void SetDocProtected(bool on) override { *log_ << QStringLiteral("SetDocProtected:%1").arg(on ? "true" : "false"); }
    void beginFill() override { *log_ << QStringLiteral("beginFill"); }
    void endFill() override { *log_ << QStringLiteral("endFill"); }
    void PrepareDoc() override { *log_ << QStringLiteral("PrepareDoc"); }
    void SaveAs(QString&) override { *log_ << QStringLiteral("SaveAs"); }
    void PastClipboard(int, int) override {}
    void PrintPreview() override {}
    void Print(bool) override {}
    void AddRowPageBreak(int) override {}
    void PrepareRange(PPDocRange*) override {}
    int GetRowHeight(int) override { return 0; }

    QList<QStringList> cells; // row 1 first
    QMap<int, int> widths;    // by column

private:
    QStringList* log_;
};

// A page that notes its fill and fails it with "页面失败".
class FailingPage : public PPDocPage {
public:
    FailingPage(PPDocFormula* document, QStringList* log) : PPDocPage(document), log_(log) {}
    void Fill() override {
        *log_ << QStringLiteral("Fill");
        throw PPException(QStringLiteral("页面失败"), nullptr);
    }

private:
    QStringList* log_;
};

// A document whose generated sheet goes to a recording operator; its page fails when asked to.
class RecordingDocument : public PPDocFormula {
public:
    RecordingDocument(QObject* owner, bool failingPage = false) : PPDocFormula(owner), failing_(failingPage) {}
    RecordingOperator* recorder() const { return static_cast<RecordingOperator*>(GetOperator()); }
    QStringList log;

protected:
    PPDocPage* CreateNoFormatPage() override {
        return failing_ ? new FailingPage(this, &log) : PPDocFormula::CreateNoFormatPage();
    }
    PPDocOperator* CreateNoFormatOperator() override { return new RecordingOperator(this, &log); }

private:
    bool failing_;
};

// A grid as the service sees it: the record indexes it shows, in its order, and its visible
// columns.
class ShownGrid : public PPDataSetCFormat {
public:
    ShownGrid(PPDomainDataSetSvr* service, QVector<int> shown, QString visible)
        : PPDataSetCFormat(service), shown_(std::move(shown)), visible_(std::move(visible)) {}
    bool IsGridFormat() override { return true; }
    int GetKindCode() override { return 3; }
    QVector<int> GetViewRecordIndexes() override { return shown_; }
    QString getVisibleColumns() override { return visible_; }

private:
    QVector<int> shown_;
    QString visible_;
};

// The order list's document definitions: a list of four columns, other generated sheets, a
// spreadsheet and templates of the report folder.
const char* const kFormats =
    "<FORMATS><FORMAT CODE=\"LIST\" STYLE=\"STRINGGRID\"><OBJECT TYPE=\"COL\" CODE=\"ecode\" LABEL=\"订单号\"/>"
    "<OBJECT TYPE=\"COL\" CODE=\"customername\" LABEL=\"客户名称\"/><OBJECT TYPE=\"COL\" CODE=\"amount\" "
    "LABEL=\"金额\"/><OBJECT TYPE=\"COL\" CODE=\"memo\" LABEL=\"备注\"/><OBJECT TYPE=\"BUTTON\" CODE=\"ok\" "
    "LABEL=\"确定\"/></FORMAT>"
    "<FORMAT CODE=\"TWICE\" STYLE=\"CARD\"><OBJECT TYPE=\"COL\" CODE=\"ecode\" LABEL=\"订单号\"/><OBJECT "
    "TYPE=\"col\" CODE=\"memo\" LABEL=\"小写\"/><OBJECT TYPE=\"COL\" CODE=\" ECODE \" LABEL=\"编号\"/></FORMAT>"
    "<FORMAT CODE=\"SECRET\" STYLE=\"PANEL\"><OBJECT TYPE=\"COL\" CODE=\"memo\" LABEL=\"备注\" PASSWORD=\"true\"/>"
    "<OBJECT TYPE=\"COL\" CODE=\"ecode\" LABEL=\"订单号\"/></FORMAT>"
    "<FORMAT CODE=\"LOWER\" STYLE=\"formula\" FILENAME=\"a.doc\"><OBJECT TYPE=\"COL\" CODE=\"ecode\" "
    "LABEL=\"订单号\"/></FORMAT>"
    "<FORMAT CODE=\"BADCOL\" STYLE=\"STRINGGRID\"><OBJECT TYPE=\"COL\" CODE=\"nothing\" LABEL=\"无\"/></FORMAT>"
    "<FORMAT CODE=\"XLS\" STYLE=\"EXCEL\"/>"
    "<FORMAT CODE=\"TPL\" STYLE=\"FORMULA\" FILENAME=\" order.VTS \"/>"
    "<FORMAT CODE=\"DOC\" STYLE=\"FORMULA\" FILENAME=\"a.doc\"/>"
    "<FORMAT CODE=\"CLL\" STYLE=\"FORMULA\" FILENAME=\"a.cll\"/>"
    "<FORMAT CODE=\"BYFORMULA\" STYLE=\"FORMULA\" FILENAME=\" {'a.' + 'cll'} \"/>"
    "<FORMAT CODE=\"OPEN\" STYLE=\"FORMULA\" FILENAME=\"{'a.cll'\"/>"
    "<FORMAT CODE=\"MISSING\" STYLE=\"FORMULA\" FILENAME=\"none.vts\"/>"
    "<FORMAT CODE=\"UP\" STYLE=\"FORMULA\" FILENAME=\"../data/x.vts\"/>"
    "<FORMAT CODE=\"ABSOLUTE\" STYLE=\"FORMULA\" FILENAME=\"/etc/hosts\"/>"
    "<FORMAT CODE=\"CELLBOOK\" STYLE=\"FORMULA\" FILENAME=\"order.cll\"/>"
    "<FORMAT CODE=\"WORKBOOK\" STYLE=\"FORMULA\" FILENAME=\"order.xlsx\"/>"
    "<FORMAT CODE=\"OLDXLS\" STYLE=\"FORMULA\" FILENAME=\"a.xls\"/>"
    "</FORMATS>";

class DocumentWorld : public DataSetWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</RETRIEVE>', "
                            "'</RETRIEVE>%1') where attributeid = 4")
                 .arg(QString::fromUtf8(kFormats).replace(QLatin1Char('\''), QLatin1String("''"))));
        login("admin", "admin");
        orders = service("DATA");
    }
    BookPrinting printing;
    WatchedDataSetSvr* orders = nullptr;
    QTemporaryDir folder;
};

const QStringList kHeaders{QStringLiteral("订单号"), QStringLiteral("客户名称"), QStringLiteral("金额"),
                           QStringLiteral("备注")};
const QStringList kFirst{QStringLiteral("SO202401-0001"), QStringLiteral("华北贸易有限公司"), QStringLiteral("80"),
                         QStringLiteral("首单")};
const QStringList kSecond{QStringLiteral("SO202401-0002"), QStringLiteral("江南电子厂"), QStringLiteral("850"),
                          QString()};
const QStringList kThird{QStringLiteral("SO202401-0003"), QStringLiteral("O'Neil Trading"), QStringLiteral("180"),
                         QStringLiteral("加急")};

} // namespace

TEST_F(DocumentWorld, TheDefinitionChoosesTheSheetOrIsRefused) {
    TPPMDIForm form; // the status line
    Marketplace = &market;
    const QString reports = PPServerLink::of(QStringLiteral("QVDEMO")).GetPath() + QStringLiteral("rpt/");
    QDir().mkpath(reports);
    for (const char* name : {"a.doc", "a.cll", "a.xls"}) {
        QFile file(reports + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("template");
    }
    QVXlsxWriter::save(QVWorkbook(), reports + QStringLiteral("order.VTS"));
    QVXlsxWriter::save(QVWorkbook(), reports + QStringLiteral("order.cll"));
    QVXlsxWriter::save(QVWorkbook(), reports + QStringLiteral("order.xlsx"));
    orders->Retrieve();

    const struct {
        const char* code;
        const char* error;  // or "" when loaded
        const char* status; // the status line's first panel afterwards
    } cases[] = {
        {" list ", "", ""},
        {"LOWER", "", ""}, // STYLE is compared exactly: "formula" is no template
        {"", "", ""},      // nothing to load
        {"NONE", "错误属性定义", ""},
        {"XLS", "当前不支持此格式", ""},
        // Templates: the report folder's file is found, its kind chooses the operator; a template
        // page needs its PAGE element with WIDTH.
        {"TPL", "错误页面范围定义", "格式文件:order.VTS"},
        {"DOC", "当前不支持此格式", "格式文件:a.doc"},
        {"CLL", "当前不支持此格式", "格式文件:a.cll"},
        {"BYFORMULA", "当前不支持此格式", "格式文件:a.cll"},
        {"OPEN", "错误格式文件公式{'a.cll'", ""},
        {"MISSING", "服务器文件不存在{rpt}none.vts", "格式文件:none.vts"},
        {"UP", "服务器文件不存在{rpt}../data/x.vts", "格式文件:../data/x.vts"},
        {"ABSOLUTE", "服务器文件不存在{rpt}/etc/hosts", "格式文件:/etc/hosts"},
        // Cell and workbook templates are read when they are workbook packages; a binary ".xls"
        // is not.
        {"CELLBOOK", "错误页面范围定义", "格式文件:order.cll"},
        {"WORKBOOK", "错误页面范围定义", "格式文件:order.xlsx"},
        {"OLDXLS", "当前不支持此格式", "格式文件:a.xls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        form.ShowStatusMsg(0, QString());
        PPDocFormula document(orders);
        document.SetDataSetSvr(orders);
        // A loaded definition is dropped by the next one, also by one that fails.
        document.SetFormat(QStringLiteral("LIST"), nullptr);
        ASSERT_NE(document.GetOperator(), nullptr);
        const QString error = errorText([&] { document.SetFormat(QString::fromLatin1(c.code), nullptr); });
        const bool loaded = !*c.error && *c.code;
        EXPECT_EQ(error, *c.error ? QString::fromUtf8(c.error).replace(QStringLiteral("{rpt}"), reports)
                                  : QStringLiteral("<no error>"));
        EXPECT_EQ(document.GetOperator() != nullptr, loaded);
        EXPECT_EQ(document.getPageFormat() != nullptr, loaded);
        if (loaded) {
            EXPECT_NE(qobject_cast<PPDocOperator_FomulaOneNoFormat*>(document.GetOperator()), nullptr);
        }
        EXPECT_EQ(form.GetStatusText(0), QString::fromUtf8(c.status));
        // A new service leaves the document empty.
        document.SetFormat(QStringLiteral("LIST"), nullptr);
        document.SetDataSetSvr(orders);
        EXPECT_EQ(document.GetOperator(), nullptr);
        EXPECT_EQ(document.getPageFormat(), nullptr);
    }
    // A workbook template cannot be shown in a host window.
    QWidget host;
    PPDocFormula document(orders);
    document.SetDataSetSvr(orders);
    EXPECT_EQ(errorText([&] { document.SetFormat(QStringLiteral("WORKBOOK"), &host); }),
              QStringLiteral("当前不支持此格式"));
    EXPECT_EQ(document.GetOperator(), nullptr);
}

TEST_F(DocumentWorld, TheGeneratedSheetWritesTheLabelsAndTheRowsDisplayTexts) {
    orders->Retrieve();
    orders->SetReadOnly(false);
    PCDataSet* data = orders->GetDataSet();
    data->GetDS()->setRecNo(3);
    data->beginEdit();
    data->setFieldValue(QStringLiteral("memo"), QStringLiteral("=1+1"));
    data->endEdit();
    data->GetDS()->setRecNo(2);
    auto* watching = new WatchingFormat(orders);
    orders->SetCurFormat(watching);
    watching->log.clear();
    WatchedDataSetSvr* unread = service("DATA");
    const QStringList third{"SO202401-0003", "O'Neil Trading", "180", "'=1+1"};

    const struct {
        const char* what;
        PPDomainDataSetSvr* service;
        const char* format;
        const char* visible;
        QList<QStringList> cells;
        QMap<int, int> widths;
    } cases[] = {
        {"every COL in element order", orders, "LIST", "", {kHeaders, kFirst, kSecond, third}, {}},
        {"the visible columns in their order, with their widths",
         orders,
         "LIST",
         "AMOUNT=120~nothing~ ecode ~memo= 40 ",
         {{"金额", "订单号", "备注"},
          {"80", "SO202401-0001", "首单"},
          {"850", "SO202401-0002", ""},
          {"180", "SO202401-0003", "'=1+1"}},
         {{1, 120}, {3, 40}}},
        {"two COLs of one code both print; TYPE is compared exactly",
         orders,
         "TWICE",
         "ecode=50~memo",
         {{"订单号", "编号"},
          {"SO202401-0001", "SO202401-0001"},
          {"SO202401-0002", "SO202401-0002"},
          {"SO202401-0003", "SO202401-0003"}},
         {{1, 50}, {2, 50}}},
        {"a password column is masked",
         orders,
         "SECRET",
         "",
         {{"备注", "订单号"}, {"**", "SO202401-0001"}, {"", "SO202401-0002"}, {"****", "SO202401-0003"}},
         {}},
        {"no records: the header alone", unread, "LIST", "", {kHeaders}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDocument document(c.service);
        document.SetDataSetSvr(c.service);
        document.setVisibleCols(QString::fromUtf8(c.visible));
        document.SetFormat(QString::fromLatin1(c.format), nullptr);
        EXPECT_EQ(errorText([&] { document.PrepareDoc(); }), QStringLiteral("<no error>"));
        EXPECT_EQ(document.recorder()->cells, c.cells);
        EXPECT_EQ(document.recorder()->widths, c.widths);
    }
    // The service's own cursor, rows and listeners did not move.
    EXPECT_EQ(data->GetDS()->recNo(), 2);
    EXPECT_EQ(data->GetDS()->recordCount(), 3);
    EXPECT_EQ(watching->log, QStringList());
    EXPECT_FALSE(data->GetDS()->controlsDisabled());
}

TEST_F(DocumentWorld, TheFillRunsInTheOperatorsFillModeAndEndsItAlsoAfterAnError) {
    orders->Retrieve();
    const PCSet<PPAttribute>* live = orders->GetEntity()->getAttributes();
    const int services = live->Count();
    const QStringList around{"SetDocProtected:false", "beginFill", "FreshMDIForm", "PrepareDoc"};
    const QStringList after{"endFill", "SetDocProtected:true"};
    const struct {
        const char* what;
        const char* format;
        const char* visible;
        bool failingPage;
        const char* error;
        QStringList filled; // what the page leaves in the log
    } cases[] = {
        {"a fill", "LIST", "", false, "<no error>", {}},
        {"a page that fails", "LIST", "", true, "页面失败", {"Fill"}},
        {"a width that is no integer", "LIST", "ecode=abc", false, "'abc' is not a valid integer value", {}},
        {"a CODE naming no field", "BADCOL", "", false, "Field 'nothing' not found", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDocument document(orders, c.failingPage);
        document.SetDataSetSvr(orders);
        document.setVisibleCols(QString::fromLatin1(c.visible));
        document.SetFormat(QString::fromLatin1(c.format), nullptr);
        document.log.clear();
        // Handled when the document lets the main window handle its pending events.
        QMetaObject::invokeMethod(
            qApp, [&document] { document.log << QStringLiteral("FreshMDIForm"); }, Qt::QueuedConnection);
        EXPECT_EQ(errorText([&] { document.PrepareDoc(); }), QString::fromUtf8(c.error));
        EXPECT_EQ(document.log, around + c.filled + after);
        // The service copy is gone, the controls are on.
        EXPECT_EQ(live->Count(), services);
        EXPECT_FALSE(orders->GetDataSet()->GetDS()->controlsDisabled());
    }

    // A save prepares the sheet and protects it once more before the operator saves it.
    RecordingDocument document(orders);
    document.SetDataSetSvr(orders);
    document.SetFormat(QStringLiteral("LIST"), nullptr);
    QString name;
    document.SaveAs(name);
    EXPECT_EQ(document.log.mid(document.log.size() - 3),
              (QStringList{"SetDocProtected:true", "SetDocProtected:true", "SaveAs"}));
}

TEST_F(DocumentWorld, AGridPrintsPreviewsAndSavesOnlyItsShownRowsInShownOrder) {
    orders->Retrieve();
    // The user filtered out the second order and sorted by amount, descending; two columns show.
    auto* grid = new ShownGrid(orders, {2, 0}, QStringLiteral("amount=90~ecode=120"));
    orders->SetCurFormat(grid);
    orders->GetDataSet()->GetDS()->setRecNo(2);
    const QList<QStringList> shown{{"金额", "订单号"}, {"180", "SO202401-0003"}, {"80", "SO202401-0001"}};

    // While the pages are printed, the list's controls and events are off.
    QStringList during;
    printing.onOutput = [&] {
        during << QStringLiteral("events %1, controls %2")
                      .arg(orders->getEventEnabled() ? "on" : "off",
                           orders->GetDataSet()->GetDS()->controlsDisabled() ? "off" : "on");
    };

    // A save asks for the file: the user names a workbook without its ".xls".
    const QString saved = folder.filePath(QStringLiteral("shown.xls"));
    user.saveAnswer = folder.filePath(QStringLiteral("shown"));
    const struct {
        const char* what;
        std::function<void()> run;
        const char* call; // what the printing heard, none for a save or an error
    } cases[] = {
        {"print", [&] { orders->Print(QStringLiteral("LIST"), true); }, "print:true"},
        {"print at once", [&] { orders->Print(QStringLiteral("LIST"), false); }, "print:false"},
        {"preview", [&] { orders->PrintPreview(QStringLiteral("LIST")); }, "preview"},
        {"save",
         [&] {
             QString name;
             orders->SaveAs(QStringLiteral("LIST"), name, QStringLiteral("unused"));
         },
         nullptr},
        // The document's error leaves after the controls and events are back.
        {"error",
         [&] {
             EXPECT_EQ(errorText([&] { orders->Print(QStringLiteral("NONE"), true); }), QStringLiteral("错误属性定义"));
         },
         nullptr},
    };
    for (const auto& c : cases) {
        printing.calls.clear();
        printing.sheets.clear();
        printing.widths.clear();
        // Events switched off before are on afterwards; the controls are on again.
        orders->setEventEnabled(false);
        c.run();
        EXPECT_TRUE(orders->getEventEnabled()) << c.what;
        EXPECT_FALSE(orders->GetDataSet()->GetDS()->controlsDisabled()) << c.what;
        EXPECT_EQ(orders->GetDataSet()->GetDS()->recNo(), 2) << c.what;
        EXPECT_EQ(orders->GetDataSet()->GetDS()->recordCount(), 3) << c.what;
        if (!c.call && QLatin1String(c.what) == QLatin1String("error")) {
            EXPECT_TRUE(printing.calls.isEmpty());
            continue;
        }
        if (!c.call) {
            EXPECT_EQ(readWorkbook(saved).rows, shown) << c.what;
            continue;
        }
        ASSERT_EQ(printing.calls, QStringList{QString::fromLatin1(c.call)}) << c.what;
        EXPECT_EQ(printing.sheets.first(), shown) << c.what;
        // The widths of the visible columns, in the book's unit.
        EXPECT_EQ(printing.widths.first(), (QList<int>{90 * 35, 120 * 35})) << c.what;
        if (QLatin1String(c.call).startsWith(QLatin1String("print"))) {
            EXPECT_TRUE(fileBytes(printing.pdfs.last()).startsWith("%PDF")) << c.what;
        }
    }
    EXPECT_EQ(during, QStringList(3, QStringLiteral("events off, controls off")));
}

TEST_F(DocumentWorld, TheListsGridPrintsPreviewsAndSavesWhatTheUserSorted) {
    orders->Retrieve();
    // The service makes its grid from the format text and puts it into the host.
    QWidget host;
    host.setProperty("qvHostKind", QStringLiteral("TcxGrid"));
    host.resize(640, 240);
    orders->SetFormat(QStringLiteral("<FORMAT STYLE='STRINGGRID' CODE='SHOWN'>"
                                     "<OBJECT TYPE='COL' CODE='ecode' LABEL='订单号'/>"
                                     "<OBJECT TYPE='COL' CODE='customername' LABEL='客户名称'/>"
                                     "<OBJECT TYPE='COL' CODE='amount' LABEL='金额'/>"
                                     "<OBJECT TYPE='COL' CODE='memo' LABEL='备注'/>"
                                     "<OBJECT TYPE='COL' CODE='estatus' LABEL='状态'/></FORMAT>"));
    orders->SetControl(&host);
    host.show();
    QCoreApplication::processEvents();
    auto* grid = qobject_cast<PPDataSetCFormatEQGrid*>(dynamic_cast<PPDataSetCFormat*>(orders->GetFormat()));
    ASSERT_NE(grid, nullptr);
    QTableView* view = grid->GetGridView();
    QHeaderView* titles = view->horizontalHeader();

    const struct {
        const char* what;
        std::function<void()> arrange;
        QList<QStringList> shown;
    } arrangements[] = {
        // A click on the amount title sorts ascending; the filter keeps the new orders; the
        // customer's and the status's columns are hidden and the amount moved to the front.
        {"title click, filtered",
         [&] {
             const QPoint title(titles->sectionViewportPosition(2) + 10, titles->height() / 2);
             QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier, title);
             ASSERT_EQ(titles->sortIndicatorSection(), 2);
             ASSERT_EQ(titles->sortIndicatorOrder(), Qt::AscendingOrder);
             orders->SetFormatFilter(QStringLiteral("estatus=1"));
             titles->hideSection(1);
             titles->hideSection(4);
             titles->moveSection(titles->visualIndex(2), 0);
         },
         {{"金额", "订单号", "备注"}, {"180", "SO202401-0003", "加急"}, {"850", "SO202401-0002", ""}}},
        // The view sorted by order number, descending; the filter cleared; the customer's
        // column back where it was.
        {"the view's sort, unfiltered",
         [&] {
             view->sortByColumn(0, Qt::DescendingOrder);
             orders->SetFormatFilter(QString());
             titles->showSection(1);
             titles->moveSection(titles->visualIndex(2), 2);
         },
         {kHeaders, kThird, kSecond, kFirst}},
    };
    const QString saved = folder.filePath(QStringLiteral("grid.xls"));
    user.saveAnswer = saved;
    const struct {
        const char* what;
        std::function<void()> run;
        const char* call; // none for a save
    } outputs[] = {
        {"print", [&] { orders->Print(QStringLiteral("LIST"), true); }, "print:true"},
        {"print at once", [&] { orders->Print(QStringLiteral("LIST"), false); }, "print:false"},
        {"preview", [&] { orders->PrintPreview(QStringLiteral("LIST")); }, "preview"},
        {"save",
         [&] {
             QString name;
             orders->SaveAs(QStringLiteral("LIST"), name, QString());
         },
         nullptr},
    };
    for (const auto& a : arrangements) {
        a.arrange();
        const QVector<int> indexes = grid->GetViewRecordIndexes();
        const QString columns = grid->getVisibleColumns();
        for (const auto& o : outputs) {
            SCOPED_TRACE(std::string(a.what) + " / " + o.what);
            printing.calls.clear();
            printing.sheets.clear();
            QFile::remove(saved);
            o.run();
            if (o.call) {
                ASSERT_EQ(printing.calls, QStringList{QString::fromLatin1(o.call)});
                EXPECT_EQ(printing.sheets.first(), a.shown);
            } else {
                EXPECT_EQ(readWorkbook(saved).rows, a.shown);
            }
            // The list shows as before.
            EXPECT_EQ(grid->GetViewRecordIndexes(), indexes);
            EXPECT_EQ(grid->getVisibleColumns(), columns);
        }
    }
}

TEST_F(DocumentWorld, AnotherFormatPrintsAllRowsAndNothingIsMadeWithoutRowsOrCode) {
    // No rows yet, or no code: nothing is printed and the events are not touched.
    orders->setEventEnabled(false);
    orders->Print(QStringLiteral("LIST"), true);
    orders->Retrieve();
    orders->Print(QStringLiteral("  "), true);
    QString name = folder.filePath(QStringLiteral("none.xlsx"));
    orders->SaveAs(QString(), name);
    EXPECT_TRUE(printing.calls.isEmpty());
    EXPECT_FALSE(orders->getEventEnabled());
    EXPECT_FALSE(QFile::exists(name));

    // A format that is no grid: all rows in stored order, every column of the definition.
    orders->SetCurFormat(new PPDataSetCFormat(orders));
    orders->PrintPreview(QStringLiteral("LIST"));
    ASSERT_EQ(printing.calls, QStringList{QStringLiteral("preview")});
    EXPECT_EQ(printing.sheets.first(), (QList<QStringList>{kHeaders, kFirst, kSecond, kThird}));
    EXPECT_TRUE(orders->getEventEnabled());

    // Saved as shown, a format that is no grid keeps its controls and events as they are, and
    // the events are on afterwards.
    orders->setEventEnabled(false);
    orders->GetDataSet()->GetDS()->disableControls();
    name.clear();
    user.saveAnswer = folder.filePath(QStringLiteral("all.xls"));
    orders->SaveAs(QStringLiteral("LIST"), name, QString());
    name = user.saveAnswer;
    EXPECT_EQ(readWorkbook(name).rows, (QList<QStringList>{kHeaders, kFirst, kSecond, kThird}));
    EXPECT_TRUE(orders->getEventEnabled());
    EXPECT_TRUE(orders->GetDataSet()->GetDS()->controlsDisabled());
    orders->GetDataSet()->GetDS()->enableControls();
}

TEST_F(DocumentWorld, SavingAsksForTheWorkbookAndWritesNothingUnasked) {
    orders->Retrieve();
    const QList<QStringList> all{kHeaders, kFirst, kSecond, kThird};
    const struct {
        const char* given;   // the name the caller hands over
        const char* answer;  // the user's choice in the dialog, or none (not asked, or cancelled)
        const char* written; // the file that holds the rows, or none
    } cases[] = {
        // A name handed over is not written to, and nobody is asked.
        {"given.xls", nullptr, nullptr},    {"", "", nullptr}, // cancelled
        {"", "chosen", "chosen.xls"},                          // ".xls" appended
        {"", "LIST.XLS", "LIST.XLS"},                          // kept as chosen
        {"", "list.xlsx", "list.xlsx.xls"},                    // any other ending gets ".xls"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.given) + " / " + (c.answer ? c.answer : "-"));
        user.asked.clear();
        user.saveAnswer = c.answer && *c.answer ? folder.filePath(QString::fromUtf8(c.answer)) : QString();
        QString name = *c.given ? folder.filePath(QString::fromUtf8(c.given)) : QString();
        const QString before = name;
        orders->SaveAs(QStringLiteral("LIST"), name);
        EXPECT_EQ(name, before);
        EXPECT_EQ(user.asked, *c.given
                                  ? QStringList()
                                  : QStringList{QStringLiteral("save:将当前内容另存为::Excel 电子表格文件(*.xls)")});
        if (c.written) {
            EXPECT_EQ(readWorkbook(folder.filePath(QString::fromUtf8(c.written))).rows, all);
        }
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), c.written ? 1 : 0);
        for (const QString& file : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(folder.filePath(file));
    }
}

TEST_F(DocumentWorld, MailToFillsTheEditorWithTheListAsAttachment) {
    orders->Retrieve();
    const QString temp = PPServerLink::of(QStringLiteral("QVDEMO")).GetPath() + QStringLiteral("temp/");
    const struct {
        const char* attachment;
        const char* shown; // the attachment box; a file of the rows lies there
        const char* error;
        const char* picture;
    } cases[] = {
        {" 订单{ecode}.xlsx ", "订单SO202401-0001.xlsx", nullptr, "MailEditor.png"},
        {"", "", nullptr, nullptr},
        {"../{ecode}.xlsx", nullptr, "错误的文件名称:../SO202401-0001.xlsx", nullptr},
    };
    for (const auto& c : cases) {
        QStringList boxes;
        bool shown = false;
        if (!c.error)
            whenShown<TPPMailEditor>(
                [&](TPPMailEditor* editor) {
                    shown = true;
                    boxes = QStringList{editor->windowTitle(),         editor->GetMDMCode(),
                                        editor->ed_Receiver->text(),   editor->ed_CopyTo->text(),
                                        editor->ed_BCopyTo->text(),    editor->ed_Subject->text(),
                                        editor->ed_Attachment->text(), editor->mem_Content->toPlainText()};
                    editor->cb_CloseClick();
                },
                c.picture ? QString::fromLatin1(c.picture) : QString());
        const QString error = errorText([&] {
            orders->MailTo(QStringLiteral(" a@example.com "), QStringLiteral("b@example.com"), QString(),
                           QStringLiteral("订单{ecode}"), QString::fromUtf8(c.attachment),
                           QStringLiteral("金额:{amount}\n谢谢"), QStringLiteral("LIST"));
        });
        if (c.error) {
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.attachment;
            EXPECT_FALSE(shown);
            continue;
        }
        EXPECT_EQ(error, QStringLiteral("<no error>")) << c.attachment;
        const QString attachment = *c.shown ? temp + QString::fromUtf8(c.shown) : QString();
        EXPECT_EQ(boxes, (QStringList{"发送邮件", "QVDEMO", "a@example.com", "b@example.com", "", "订单SO202401-0001",
                                      attachment, "金额:80\n谢谢"}))
            << c.attachment;
        if (!attachment.isEmpty()) {
            EXPECT_EQ(readWorkbook(attachment).rows, (QList<QStringList>{kHeaders, kFirst, kSecond, kThird}));
        }
    }
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList{QStringLiteral("订单SO202401-0001.xlsx")});
}

TEST_F(DocumentWorld, TheEditorsAttachmentButtonAddsTheChosenFiles) {
    const struct {
        const char* before;
        QStringList chosen; // none: cancelled
        const char* preset;
        const char* after;
    } cases[] = {
        {"/a/one.txt;/b/two.txt", {"/c/three.txt"}, "/a/one.txt", "/a/one.txt;/b/two.txt;/c/three.txt"},
        {"  /a/one.txt  ", {}, "/a/one.txt", "/a/one.txt"},
        {"", {"/x.txt", "/y.txt"}, "", "/x.txt;/y.txt"},
    };
    for (const auto& c : cases) {
        TPPMailEditor editor(nullptr, QStringLiteral("QVDEMO"));
        editor.ed_Attachment->setText(QString::fromUtf8(c.before));
        user.asked.clear();
        user.filesAnswer = c.chosen;
        editor.Button1->click();
        EXPECT_EQ(editor.ed_Attachment->text(), QString::fromUtf8(c.after)) << c.before;
        EXPECT_EQ(user.asked,
                  QStringList{QStringLiteral("files:发送邮件:%1:several").arg(QString::fromUtf8(c.preset))});
    }

    // The settings button opens the settings of the editor's enterprise, modally; send does nothing.
    TPPMailEditor editor(nullptr, QStringLiteral("QVDEMO"));
    QString title;
    onModal<TPPMailSeter>([&](TPPMailSeter* settings) {
        title = settings->windowTitle();
        settings->Button2->click();
    });
    editor.cb_Set->click();
    EXPECT_EQ(title, QStringLiteral("邮件设定"));
    user.asked.clear();
    editor.cb_Send->click();
    EXPECT_TRUE(user.asked.isEmpty());
}

TEST_F(DocumentWorld, MailSettingsRoundTripWithTheirPasswordProtected) {
    PPMetaDataMngrCOMP* manager = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"));
    const QStringList typed{" smtp.example.com ", "mailer", " s3cret ", "张三", "zs@example.com", ""};
    {
        TPPMailSeter settings(nullptr, QStringLiteral("QVDEMO"));
        QLineEdit* edits[] = {settings.Edit1, settings.Edit2, settings.Edit3,
                              settings.Edit4, settings.Edit5, settings.Edit6};
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(edits[i]->text().isEmpty());
            edits[i]->setText(typed.at(i));
        }
        EXPECT_EQ(settings.Edit3->echoMode(), QLineEdit::Password);
        EXPECT_EQ(settings.Label4->text(), QStringLiteral("发件人："));
        settings.Button1->click();
    }
    EXPECT_EQ(market.messages, QStringList{QStringLiteral("保存完毕")});
    EXPECT_EQ(market.GetErrorLog()->Text(), QString());

    // Stored trimmed under the keys; the password only in protected form, under a key kept in
    // the settings.
    const PCValueList stored(manager->getLoginParam(QStringLiteral("MAIL_SETTING")));
    const QStringList keys{"HOST", "USERID", "PASSWORD", "FROMADD", "FROMNAME", "REPLAYTO"};
    EXPECT_EQ(stored.GetCount(), 6);
    const QStringList plain{"smtp.example.com", "mailer", "s3cret", "张三", "zs@example.com", ""};
    for (int i = 0; i < 6; ++i)
        if (keys.at(i) != QLatin1String("PASSWORD")) {
            EXPECT_EQ(stored.GetPropValue(keys.at(i)), plain.at(i)) << keys.at(i).toStdString();
        }
    const QString password = stored.GetPropValue(QStringLiteral("PASSWORD"));
    EXPECT_TRUE(password.startsWith(QStringLiteral("QVAES1:"))) << password.toStdString();
    EXPECT_FALSE(password.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(QByteArray::fromBase64(password.mid(7).toLatin1()).contains("s3cret"));
    EXPECT_EQ(
        QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("MAILKEY")).value_or(QString()).size(),
        64);

    const struct {
        const char* what;
        std::function<void()> store; // nothing: what was saved above
        QStringList shown;
    } cases[] = {
        {"saved", [] {}, plain},
        {"an old clear password",
         [&] {
             PCValueList old;
             old.SetValue(QStringLiteral("HOST"), QStringLiteral("h"));
             old.SetValue(QStringLiteral("PASSWORD"), QStringLiteral("clear"));
             manager->setLoginParam(QStringLiteral("MAIL_SETTING"), old.GetValuesStr());
         },
         {"h", "", "clear", "", "", ""}},
        {"a password protected under another key",
         [&] {
             PCValueList other;
             other.SetValue(QStringLiteral("PASSWORD"), TPPMailSeter::ProtectPassword(QStringLiteral("x")));
             QVSettings::write(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("MAILKEY"), QStringLiteral("k2"));
             manager->setLoginParam(QStringLiteral("MAIL_SETTING"), other.GetValuesStr());
             QVSettings::write(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("MAILKEY"), QStringLiteral("k3"));
         },
         {"", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        c.store();
        TPPMailSeter settings(nullptr, QStringLiteral("QVDEMO"));
        EXPECT_EQ((QStringList{settings.Edit1->text(), settings.Edit2->text(), settings.Edit3->text(),
                               settings.Edit4->text(), settings.Edit5->text(), settings.Edit6->text()}),
                  c.shown)
            << c.what;
    }

    // Every box empty: six empty elements, shown as six empty boxes.
    {
        TPPMailSeter settings(nullptr, QStringLiteral("QVDEMO"));
        for (QLineEdit* e :
             {settings.Edit1, settings.Edit2, settings.Edit3, settings.Edit4, settings.Edit5, settings.Edit6})
            e->setText(QStringLiteral("  "));
        settings.Button1Click();
    }
    const PCValueList empty(manager->getLoginParam(QStringLiteral("MAIL_SETTING")));
    EXPECT_EQ(empty.GetCount(), 6);
    for (const QString& key : keys)
        EXPECT_TRUE(empty.ExistName(key) && empty.GetPropValue(key).isEmpty()) << key.toStdString();
}
