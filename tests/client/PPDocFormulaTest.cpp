// Printing, previewing, saving and mailing the order list of the sample enterprise QVDEMO
// (SQLite, in process): the document of its rows, a grid that shows some rows in its own order,
// the files the document writes, the mail editor filled by the service and the mail settings.
#include "DataSetTestWorld.h"

#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocPrinting.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/kernel/PPServerLink.h"
#include "client/base/mail/TPPMailEditor.h"
#include "client/base/mail/TPPMailSeter.h"
#include "core/base/PCValueList.h"
#include "platform/QVSettings.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <map>

#include <zlib.h>

namespace {

// The entries of a zip package by name, inflated; a damaged entry fails the test.
std::map<QString, QByteArray> unzip(const QByteArray& zip) {
    std::map<QString, QByteArray> out;
    auto u16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8); };
    auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    qsizetype at = 0;
    while (at + 30 <= zip.size() && u32(at) == 0x04034b50) {
        const quint16 method = u16(at + 8);
        const quint32 crc = u32(at + 14), packed = u32(at + 18), size = u32(at + 22);
        const quint16 nameLength = u16(at + 26), extra = u16(at + 28);
        const QString name = QString::fromUtf8(zip.mid(at + 30, nameLength));
        const QByteArray data = zip.mid(at + 30 + nameLength + extra, packed);
        QByteArray plain(qsizetype(size), Qt::Uninitialized);
        if (method == 8) {
            z_stream zs{};
            EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
            zs.avail_in = uInt(data.size());
            zs.next_out = reinterpret_cast<Bytef*>(plain.data());
            zs.avail_out = uInt(plain.size());
            EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END) << name.toStdString();
            inflateEnd(&zs);
        } else {
            plain = data;
        }
        EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(plain.constData()), uInt(plain.size())), crc)
            << name.toStdString();
        out[name] = plain;
        at += 30 + nameLength + extra + packed;
    }
    EXPECT_GT(at, 0) << "not a zip package";
    return out;
}

// The rows of the first worksheet of a workbook file (texts of inline cells), and whether the
// sheet is protected.
struct Sheet {
    QList<QStringList> rows;
    bool isProtected = false;
};

Sheet readWorkbook(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const std::map<QString, QByteArray> parts = unzip(file.readAll());
    for (const auto& [name, xml] : parts) {
        QXmlStreamReader reader(xml);
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_FALSE(reader.hasError()) << name.toStdString() << ": " << reader.errorString().toStdString();
    }
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels"})
        EXPECT_EQ(parts.count(QString::fromLatin1(part)), 1u) << part;
    const auto sheet = parts.find(QStringLiteral("xl/worksheets/sheet1.xml"));
    if (sheet == parts.end()) {
        ADD_FAILURE() << "no worksheet";
        return {};
    }
    const QString xml = QString::fromUtf8(sheet->second);
    Sheet out;
    out.isProtected = xml.contains(QLatin1String("<sheetProtection sheet=\"1\""));
    static const QRegularExpression row(QStringLiteral("<row [^>]*>(.*?)</row>"));
    static const QRegularExpression cell(QStringLiteral("<t xml:space=\"preserve\">(.*?)</t>"));
    for (auto r = row.globalMatch(xml); r.hasNext();) {
        QStringList texts;
        const QString rowXml = r.next().captured(1);
        for (auto c = cell.globalMatch(rowXml); c.hasNext();)
            texts << c.next()
                         .captured(1)
                         .replace(QLatin1String("&lt;"), QLatin1String("<"))
                         .replace(QLatin1String("&amp;"), QLatin1String("&"));
        out.rows << texts;
    }
    return out;
}

QList<QStringList> tableOf(const PPDocTable& table) {
    return QList<QStringList>{table.headers} + table.rows;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Prints and previews into PDF files of a temporary folder and keeps each sheet it was handed,
// noting "print:true", "print:false" or "preview".
class PdfPrinting : public PPDocPrinting {
public:
    PdfPrinting() { previous_ = PPDocPrinting::install(this); }
    ~PdfPrinting() override { PPDocPrinting::install(previous_); }

    void print(const PPDocTable& table, const Paint& paint, bool prompt) override {
        toPdf(table, paint, prompt ? "print:true" : "print:false");
    }
    void preview(const PPDocTable& table, const Paint& paint) override { toPdf(table, paint, "preview"); }

    QStringList calls;
    QList<PPDocTable> tables;
    QStringList pdfs;
    std::function<void()> onOutput; // looks at the world while the pages are printed

private:
    void toPdf(const PPDocTable& table, const Paint& paint, const char* call) {
        calls << QString::fromLatin1(call);
        if (onOutput)
            onOutput();
        tables << table;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        pdfs << folder_.filePath(QStringLiteral("%1.pdf").arg(pdfs.size()));
        printer.setOutputFileName(pdfs.last());
        paint(&printer);
    }
    QTemporaryDir folder_;
    PPDocPrinting* previous_;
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

// The order list's document definitions: a list of four columns, a spreadsheet and a template.
const char* const kFormats =
    "<FORMATS><FORMAT CODE=\"LIST\" STYLE=\"STRINGGRID\"><OBJECT TYPE=\"COL\" CODE=\"ecode\" LABEL=\"订单号\"/>"
    "<OBJECT TYPE=\"COL\" CODE=\"customername\" LABEL=\"客户名称\"/><OBJECT TYPE=\"COL\" CODE=\"amount\"/>"
    "<OBJECT TYPE=\"COL\" CODE=\"memo\" LABEL=\"备注\"/><OBJECT TYPE=\"BUTTON\" CODE=\"ok\" LABEL=\"确定\"/></FORMAT>"
    "<FORMAT CODE=\"XLS\" STYLE=\"EXCEL\"/><FORMAT CODE=\"TPL\" STYLE=\"FORMULA\" FILENAME=\"order.vts\"/>"
    "</FORMATS>";

class DocumentWorld : public DataSetWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</RETRIEVE>', "
                            "'</RETRIEVE>%1') where attributeid = 4")
                 .arg(QString::fromUtf8(kFormats)));
        login("admin", "admin");
        orders = service("DATA");
    }
    PdfPrinting printing;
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

TEST_F(DocumentWorld, TheDocumentLaysOutItsDefinitionsColumns) {
    orders->Retrieve();
    const struct {
        const char* format;
        const char* visible;
        QList<QStringList> table; // or the error
        const char* error;
    } cases[] = {
        // Every COL object in definition order; a missing LABEL reads as the column's NAME.
        {"list", "", {kHeaders, kFirst, kSecond, kThird}, nullptr},
        // The visible columns in their order; a code without a COL object gives no column.
        {" LIST ",
         "AMOUNT=120~nothing~ecode",
         {{"金额", "订单号"}, {"80", "SO202401-0001"}, {"850", "SO202401-0002"}, {"180", "SO202401-0003"}},
         nullptr},
        {"NONE", "", {}, "错误属性定义"},
        {"XLS", "", {}, "当前不支持此格式"},
        {"TPL", "", {}, "当前不支持此格式"},
    };
    for (const auto& c : cases) {
        PPDocFormula document(orders);
        document.SetDataSetSvr(orders);
        document.setVisibleCols(QString::fromUtf8(c.visible));
        const QString error = errorText([&] {
            document.SetFormat(QString::fromLatin1(c.format), nullptr);
            document.PrepareDoc();
        });
        if (c.error) {
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.format;
            EXPECT_FALSE(document.IsLoaded()) << c.format;
            continue;
        }
        EXPECT_EQ(error, QStringLiteral("<no error>")) << c.format;
        EXPECT_EQ(tableOf(document.GetTable()), c.table) << c.format;
    }

    // A display text beginning with "=" is written as text; a new service unloads the definition.
    orders->SetReadOnly(false);
    PCDataSet* data = orders->GetDataSet();
    data->GetDS()->first();
    data->beginEdit();
    data->setFieldValue(QStringLiteral("memo"), QStringLiteral("=1+1"));
    data->endEdit();
    PPDocFormula document(orders);
    document.SetDataSetSvr(orders);
    document.setVisibleCols(QStringLiteral("memo"));
    document.SetFormat(QStringLiteral("LIST"), nullptr);
    document.PrepareDoc();
    EXPECT_EQ(document.GetTable().rows.first(), QStringList{QStringLiteral("'=1+1")});
    document.SetDataSetSvr(orders);
    EXPECT_FALSE(document.IsLoaded());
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

    const QString saved = folder.filePath(QStringLiteral("shown.xlsx"));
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
             QString name = saved;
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
        printing.tables.clear();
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
            const Sheet sheet = readWorkbook(saved);
            EXPECT_EQ(sheet.rows, shown) << c.what;
            EXPECT_TRUE(sheet.isProtected);
            continue;
        }
        ASSERT_EQ(printing.calls, QStringList{QString::fromLatin1(c.call)}) << c.what;
        EXPECT_EQ(tableOf(printing.tables.first()), shown) << c.what;
        EXPECT_EQ(printing.tables.first().widths, (QList<int>{90, 120})) << c.what;
        EXPECT_TRUE(fileBytes(printing.pdfs.last()).startsWith("%PDF")) << c.what;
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
    const QString saved = folder.filePath(QStringLiteral("grid.xlsx"));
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
             QString name = saved;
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
            printing.tables.clear();
            QFile::remove(saved);
            o.run();
            if (o.call) {
                ASSERT_EQ(printing.calls, QStringList{QString::fromLatin1(o.call)});
                EXPECT_EQ(tableOf(printing.tables.first()), a.shown);
                EXPECT_TRUE(fileBytes(printing.pdfs.last()).startsWith("%PDF"));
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
    EXPECT_EQ(tableOf(printing.tables.first()), (QList<QStringList>{kHeaders, kFirst, kSecond, kThird}));
    EXPECT_TRUE(orders->getEventEnabled());

    // Saved as shown, a format that is no grid keeps its controls and events as they are, and
    // the events are on afterwards.
    orders->setEventEnabled(false);
    orders->GetDataSet()->GetDS()->disableControls();
    name = folder.filePath(QStringLiteral("all.xlsx"));
    orders->SaveAs(QStringLiteral("LIST"), name, QString());
    EXPECT_EQ(readWorkbook(name).rows, (QList<QStringList>{kHeaders, kFirst, kSecond, kThird}));
    EXPECT_TRUE(orders->getEventEnabled());
    EXPECT_TRUE(orders->GetDataSet()->GetDS()->controlsDisabled());
    orders->GetDataSet()->GetDS()->enableControls();
}

TEST_F(DocumentWorld, SavingChoosesTheFormByTheNamesExtension) {
    orders->Retrieve();
    const struct {
        const char* name;
        const char* written; // the name the call gives back
        const char* begins;  // the file's first bytes
        const char* holds;   // and a text it holds
    } cases[] = {
        {"list.pdf", "list.pdf", "%PDF", ""},
        {"list.csv", "list.csv", "\xEF\xBB\xBF订单号,客户名称,金额,备注\r\n",
         "SO202401-0003,O'Neil Trading,180,加急\r\n"},
        {"list.HTML", "list.HTML", "<html>", "<td>O'Neil Trading</td>"},
        {"list.xlsx", "list.xlsx", "PK", ""},
        {"list.xls", "list.xls.xlsx", "PK", ""},
    };
    for (const auto& c : cases) {
        QString name = folder.filePath(QString::fromUtf8(c.name));
        orders->SaveAs(QStringLiteral("LIST"), name);
        EXPECT_EQ(name, folder.filePath(QString::fromUtf8(c.written))) << c.name;
        const QByteArray bytes = fileBytes(name);
        EXPECT_TRUE(bytes.startsWith(QByteArray(c.begins))) << c.name;
        EXPECT_TRUE(bytes.contains(QByteArray(c.holds))) << c.name;
        if (name.endsWith(QLatin1String(".xlsx"))) {
            const Sheet sheet = readWorkbook(name);
            EXPECT_EQ(sheet.rows, (QList<QStringList>{kHeaders, kFirst, kSecond, kThird})) << c.name;
            EXPECT_TRUE(sheet.isProtected) << c.name;
        }
    }

    // Without a name the user is asked; cancelled, nothing is written and the name stays empty.
    QString name;
    orders->SaveAs(QStringLiteral("LIST"), name);
    EXPECT_TRUE(name.isEmpty());
    ASSERT_EQ(user.asked.size(), 1);
    EXPECT_TRUE(user.asked.first().startsWith(QStringLiteral("save:将当前内容另存为:")))
        << user.asked.first().toStdString();
    user.saveAnswer = folder.filePath(QStringLiteral("chosen"));
    orders->SaveAs(QStringLiteral("LIST"), name);
    EXPECT_EQ(name, folder.filePath(QStringLiteral("chosen.xlsx")));
    EXPECT_TRUE(QFile::exists(name));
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
            onModal<TPPMailEditor>(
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
