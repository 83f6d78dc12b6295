// The two format files of the data-set page's "其它格式": a sheet of the order data set DESIGNDS's
// columns written where the user chooses and read back, its name kept in the format; and the
// development cloud's report template (a local server playing the cloud) saved as ".jrxml".
#include "tests/TestErrors.h"
#include "tests/clientmodel/CloudTestWorld.h"

#include "client/model/designer/PPDomainModelItemDataSet.h"
#include "client/model/designer/TPPFrameDomainModelViewItemDataSet.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

const QString kCols = QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.COLUMNS");
const QString kFormats = QStringLiteral("DEF.ATTRIBUTE.FORMATS");

// The scripted user, whose sheet dialog (the one with filters) answers a name and a filter number
// and is noted as "sheet:caption:filter".
class FileUser : public ScriptedUser {
public:
    using ScriptedUser::saveFileName;
    QString saveFileName(const QString& caption, const QString&, const QString& filter, int& filterIndex) override {
        asked << QStringLiteral("sheet:") + caption + QLatin1Char(':') + filter;
        filterIndex = sheetIndex;
        return sheetAnswer;
    }
    QString sheetAnswer; // empty: cancelled
    int sheetIndex = 1;
};
using FileUserInstalled = Installed<FileUser>;

// The page of DESIGNDS, with a spreadsheet format SHEET (FILENAME "old.cll") and a format whose
// CODE abc is stored in lower case beside the sample's CARD (panel) and LINES (grid).
class FormatFilesTest : public SrpWorld {
protected:
    void open() {
        svr = opened();
        ASSERT_NE(svr, nullptr);
        PPDomainModelItem* sales = child(svr->RootItem.get(), QStringLiteral("SALES"));
        ASSERT_NE(sales, nullptr);
        expand(sales);
        PPDomainModelItem* order = child(sales, QStringLiteral("ORDER"));
        ASSERT_NE(order, nullptr);
        expand(order);
        item = qobject_cast<PPDomainModelItemDataSet*>(child(order, QStringLiteral("DESIGNDS")));
        ASSERT_NE(item, nullptr);
        svr->OpenItem(item);
        frame = item->Frame();
        ASSERT_NE(frame, nullptr);
        const XMLNode formats = item->XML->GetSubNode(kFormats);
        PCXML::AddNode(formats, QStringLiteral(R"(<FORMAT STYLE="FORMULA" CODE="SHEET" NAME="表" FILENAME="old.cll">)"
                                               R"(<PAGE TITLE="4,4"><DETAIL RANGE="5,5"/></PAGE></FORMAT>)"));
        PCXML::AddNode(formats, QStringLiteral(R"(<FORMAT STYLE="PANEL" CODE="abc" NAME="小写"/>)"));
        frame->Button1Click();
    }
    void columns(const QString& cols) {
        PCXML::ReplaceNode(item->XML->GetSubNode(kCols),
                           QStringLiteral("<COLUMNS>") + cols + QStringLiteral("</COLUMNS>"));
    }
    XMLNode format(const QString& code) const {
        for (XMLNode f = item->XML->GetSubNode(kFormats).FirstChild(); f; f = f.NextSibling())
            if (f.IsElement() && f.Attributes(QStringLiteral("CODE")) == code)
                return f;
        return {};
    }
    QString fileName(const QString& code) const { return format(code).Attributes(QStringLiteral("FILENAME")); }
    QString definition() const { return item->XML->DocumentElement().XML(); }
    bool modified() const { return frame->Memo_DefContent->document()->isModified(); }
    void typeCode(const QString& code) { frame->ed_FormatCode->setEditText(code); }

    QTemporaryDir dir;
    PPDomainModelSvr* svr = nullptr;
    PPDomainModelItemDataSet* item = nullptr;
    TPPFrameDomainModelViewItemDataSet* frame = nullptr;
};

// Without development-cloud settings on the enterprise.
class FormatFilesWithoutCloudTest : public FormatFilesTest {
protected:
    void prepare() override {}
};

// The cloud's answer carrying the text as its return value.
QString answerOf(const QString& text) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")},
                                                       {QStringLiteral("returnvalue"), text}})
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

// Each COL child of COLUMNS gives its NAME in row 4 and its data reference in row 5 of the sheet
// column its place among all children gives (from 2): another child leaves its column empty.
// The sheet goes to the name and kind chosen, reads back with those cells, and the name written
// becomes the format's FILENAME, whatever the format's style, shown after "刷新" and unmarked.
TEST_F(FormatFilesTest, TheSheetListsTheColumnsAndItsNameGoesIntoTheFormat) {
    FileUserInstalled user;
    open();
    const struct {
        const char* format;
        const char* cols;
        const char* chosen;
        int filter;
        const char* written;
        QList<std::pair<std::pair<int, int>, const char*>> cells; // (column, row) -> text
    } cases[] = {
        {"CARD",
         R"(<COL CODE="A" NAME="甲"/><COL CODE="B" NAME="乙"/>)",
         "plain",
         1,
         "plain.xls",
         {{{2, 4}, "甲"}, {{2, 5}, "~[A]"}, {{3, 4}, "乙"}, {{3, 5}, "~[B]"}, {{4, 4}, ""}, {{1, 4}, ""}}},
        {"LINES",
         R"(<COL CODE="A" NAME="甲"/><EXPR CODE="X" NAME="式"/><col CODE="c" NAME="丙"/>)",
         "gap",
         3,
         "gap.cll",
         {{{2, 4}, "甲"}, {{3, 4}, ""}, {{3, 5}, ""}, {{4, 4}, "丙"}, {{4, 5}, "~[c]"}}},
        {"SHEET", "", "empty.CLL", 3, "empty.CLL", {{{2, 4}, ""}, {{2, 5}, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        columns(QString::fromUtf8(c.cols));
        typeCode(QString::fromLatin1(c.format).toLower() + QStringLiteral("  "));
        user.asked.clear();
        // Blanks around the name chosen are dropped.
        user.sheetAnswer = QStringLiteral(" ") + dir.filePath(QString::fromLatin1(c.chosen)) + QStringLiteral(" ");
        user.sheetIndex = c.filter;
        frame->Button8Click();
        EXPECT_EQ(user.asked, QStringList{QStringLiteral("sheet:将当前内容另存为:电子表格文件(*.xls);;PDF文档(*.pdf);;"
                                                         "内部格式文件(*.cll)")});
        const QString written = QDir(dir.path()).filePath(QString::fromLatin1(c.written));
        ASSERT_TRUE(QFileInfo::exists(written)) << c.written;
        QVWorkbook book;
        QVXlsxReader::load(written, book);
        for (const auto& [at, text] : c.cells)
            EXPECT_EQ(book.text(at.first, at.second), QString::fromUtf8(text)) << at.first << "," << at.second;
        EXPECT_EQ(fileName(QString::fromLatin1(c.format)), written);
        EXPECT_FALSE(modified());
        EXPECT_FALSE(frame->Memo_DefContent->toPlainText().contains(written));
        frame->Button1Click();
        EXPECT_TRUE(frame->Memo_DefContent->toPlainText().contains(written));
        EXPECT_FALSE(modified());
    }
}

// A dialog cancelled writes nothing and keeps FILENAME; the refusals leave the definition as it
// was, and the code is taken exactly as stored once upper-cased.
TEST_F(FormatFilesTest, RefusalsAndACancelledSheetLeaveTheDefinition) {
    FileUserInstalled user;
    open();
    const struct {
        const char* code;
        const char* chosen; // empty: cancelled
        int filter;
        const char* error; // empty: none
    } cases[] = {
        {"SHEET", "", 1, ""},
        {"  ", "never", 1, "格式代码,名称和类型不能为空"},
        {"NOPE", "never", 1, "格式不存在,请先建立之"},
        {"abc", "never", 1, "格式不存在,请先建立之"},
        {"SHEET", "bad.doc", 5, "错误格式类型,无法保存文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + c.chosen);
        const QString before = definition();
        typeCode(QString::fromLatin1(c.code));
        user.sheetAnswer = *c.chosen ? dir.filePath(QString::fromLatin1(c.chosen)) : QString();
        user.sheetIndex = c.filter;
        user.asked.clear();
        EXPECT_EQ(errorOf([&] { frame->Button8Click(); }), QString::fromUtf8(c.error));
        EXPECT_EQ(definition(), before);
        EXPECT_EQ(fileName(QStringLiteral("SHEET")), QStringLiteral("old.cll"));
        EXPECT_FALSE(modified());
        // The format is checked before a sheet is made or a dialog shown.
        EXPECT_EQ(user.asked.size(), QString::fromUtf8(c.error).startsWith(QStringLiteral("格式")) ? 0 : 1);
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// The cloud's template of the data set ORDER.DESIGNDS and the format typed is saved under the name
// chosen, ".jrxml" added to one without an extension; its document type is skipped, no entity is
// read from outside, and the definition stays as it was.
TEST_F(FormatFilesTest, TheCloudsTemplateIsSavedAsTheChosenFile) {
    ScriptedUserInstalled user;
    open();
    const QString before = definition();
    const struct {
        const char* code;
        const char* chosen;
        const char* written;
    } cases[] = {{"CARD", "order", "order.jrxml"}, {" lines ", "other.jrxml", "other.jrxml"}};
    cloud.answer(answerOf(
        QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       R"(<!DOCTYPE jasperReport [<!ENTITY outside SYSTEM "file:///etc/passwd">]>)"
                       R"(<jasperReport name="订单"><field name="ecode"/><title>&outside;</title></jasperReport>)")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        typeCode(QString::fromLatin1(c.code));
        user.saveAnswer = QStringLiteral(" ") + dir.filePath(QString::fromLatin1(c.chosen)) + QStringLiteral(" ");
        frame->Button9Click();
        const QString written = dir.filePath(QString::fromLatin1(c.written));
        ASSERT_TRUE(QFileInfo::exists(written));
        PCXML saved;
        saved.LoadFromFile(written);
        EXPECT_EQ(saved.DocumentElement().NodeName(), QStringLiteral("jasperReport"));
        EXPECT_EQ(saved.DocumentElement().Attributes(QStringLiteral("name")), QStringLiteral("订单"));
        EXPECT_TRUE(saved.GetSubNode(QStringLiteral("field")));
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("root:"));
    }
    EXPECT_EQ(cloud.codes(), (QStringList{QStringLiteral("ORDER.DESIGNDS"), QStringLiteral("ORDER.DESIGNDS")}));
    EXPECT_EQ(user.asked.first(), QStringLiteral("save:保存Jasper格式文件::Jasper格式文件(*.jrxml)"));
    EXPECT_EQ(definition(), before);
    EXPECT_FALSE(modified());
}

// A cancelled dialog and the refusals call no server and write nothing; a blank name is refused;
// an answer that is no document is refused before a file is made.
TEST_F(FormatFilesTest, NoServerIsCalledWithoutAFileOrAFormat) {
    ScriptedUserInstalled user;
    open();
    cloud.answer(answerOf(QStringLiteral("no document")));
    const QString before = definition();
    const struct {
        const char* code;
        const char* chosen; // null: cancelled
        const char* error;
        int calls;
    } cases[] = {
        {"CARD", nullptr, "", 0},
        {"CARD", "   ", "必须提供文件名", 0},
        {"", "never", "格式代码,名称和类型不能为空", 0},
        {"abc", "never", "格式不存在,请先建立之", 0},
        {"CARD", "broken", "XML解析错误", 1},
    };
    int calls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        typeCode(QString::fromLatin1(c.code));
        user.saveAnswer = !c.chosen                               ? QString()
                          : QString(c.chosen).trimmed().isEmpty() ? QString::fromLatin1(c.chosen)
                                                                  : dir.filePath(QString::fromLatin1(c.chosen));
        const QString error = errorOf([&] { frame->Button9Click(); });
        if (*c.error)
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
        else
            EXPECT_EQ(error, QString());
        calls += c.calls;
        EXPECT_EQ(cloud.codes().size(), calls);
        EXPECT_EQ(definition(), before);
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Without cloud settings the dialog's file is not written and nothing is shown.
TEST_F(FormatFilesWithoutCloudTest, NoTemplateWithoutCloudSettings) {
    ScriptedUserInstalled user;
    open();
    typeCode(QStringLiteral("CARD"));
    user.saveAnswer = dir.filePath(QStringLiteral("order"));
    frame->Button9Click();
    EXPECT_EQ(user.asked, QStringList{QStringLiteral("save:保存Jasper格式文件::Jasper格式文件(*.jrxml)")});
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(cloud.codes().isEmpty());
}
