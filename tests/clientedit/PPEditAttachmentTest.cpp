// The file columns of the sample's order form, in process on SQLite: a file imported into a
// line's attachment column and written back byte for byte, its name saved with the order; the
// popup menu's items by state; clearing; a file that cannot be read; the definition errors; a
// local-file column and a document column.
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditAttachment.h"
#include "client/edit/form/PPEditAttachmentDocFile.h"
#include "client/edit/form/PPEditAttendeeLocalFile.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "platform/QVText.h"
#include "tests/client/UserTestWorld.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// The content is nine header bytes followed by the values 0 to 255 twice and then 0 to 87, 609
// bytes in all. It holds zero bytes, line ends and bytes that are not valid UTF-8, so a step that
// handled the content as plain text or stopped at a zero would break the comparison.
QByteArray someBytes() {
    QByteArray bytes("%PDF-1.4\n");
    for (int i = 0; i < 600; ++i)
        bytes.append(char(i % 256));
    return bytes;
}

// A failed ASSERT here returns from this helper alone; the caller goes on with the failure
// recorded. The bytes are flushed when the QFile is destroyed at the end of the function.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The marker text keeps a file that was not written apart from one written empty, and makes the
// cause plain when a comparison fails.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

// The editors of a form are found among the listeners of its data set: 0 is the order's head, 1
// its lines. The first listener of type T wins, and the result is null when the definition gave
// that data set no such editor.
template <typename T> T* editorIn(PPDomainEditSvr* s, int ds) {
    PPDomainDataSetSvr* svr = s->getEditDataSetByIndex(ds);
    for (int i = 0; i < svr->GetListenerCount(); ++i)
        if (auto* e = dynamic_cast<T*>(svr->GetListener(i)))
            return e;
    return nullptr;
}

// The enabled items of a menu, "1" or "0" each, in menu order.
QString enabledItems(QMenu* menu) {
    // A separator counts as an action too and would take a place in the string. For example
    // "01000" is a menu of five entries with the second one usable.
    QString out;
    for (QAction* a : menu->actions())
        out += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

class AttachmentWorld : public EditWorld {
protected:
    void SetUp() override {
        // When the engine cannot be used, start marks the test as skipped but returns here, so
        // SetUp has to stop by itself before it runs any SQL.
        start(engine);
        if (IsSkipped())
            return;
        exec(QStringLiteral("update t_order set estatus = 1 where orderid = 1"));
        // The queued definition changes go into the database before enter() and before a form is
        // opened, so that the forms read the changed definition.
        for (const QString& sql : changes)
            exec(sql);
        enter();
        writeFile(source(), someBytes());
    }
    void TearDown() override {
        // The forms are built on the order entity and must be gone before the base world is taken
        // down; left to the member destructors, they would outlive it.
        forms.clear();
        EditWorld::TearDown();
    }
    // This only queues a textual replacement, so it has to be called before AttachmentWorld::SetUp
    // runs the list. A text that does not occur leaves the definition as it was without an error,
    // and one that occurs several times is replaced throughout. Both texts land inside SQL quotes,
    // so they must not contain a single quote.
    void change(const QString& from, const QString& to) {
        changes << QStringLiteral("update s_attribute set attributedef = replace(attributedef, '%1', '%2') "
                                  "where attributeid = 7")
                       .arg(from, to);
    }
    // Earlier forms stay alive until TearDown, so a test can hold several at once; the returned
    // pointers stay valid when the vector grows, because it moves the owning pointers and not the
    // forms.
    PPDomainEditSvr* open() {
        forms.push_back(std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr));
        forms.back()->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        return forms.back().get();
    }
    // A new order with one line, its attachment imported from the chosen file.
    PPDomainEditSvr* newOrderWithAttachment(const QString& chosen) {
        PPDomainEditSvr* s = open();
        EXPECT_EQ(s->NewRec(true), 1);
        set(s, 0, "customerid", QStringLiteral("2"));
        set(s, 1, "product", QStringLiteral("垫圈 M6"));
        set(s, 1, "qty", QStringLiteral("3"));
        // The scripted user answers the file dialog from this list, so it must be filled before
        // the import runs.
        user.filesAnswer = {chosen};
        editorIn<PPEditAttachment>(s, 1)->RunAction(PPEditAttachment::Import);
        return s;
    }
    static QVTable* rowsOf(PPDomainEditSvr* s, int i) { return s->getDSEditableByIndex(i)->GetDataSet(); }
    static QString field(PPDomainEditSvr* s, int i, const char* name) {
        return rowsOf(s, i)->fieldByName(QString::fromLatin1(name)).asString();
    }
    static void set(PPDomainEditSvr* s, int i, const char* name, const QString& text) {
        QVTable* rows = rowsOf(s, i);
        // The value goes through edit and post on the current row, so a caller that means another
        // row has to move there first.
        rows->edit();
        rows->fieldByName(QString::fromLatin1(name)).setAsString(text);
        rows->post();
    }
    // A connection of its own for the query shows what is stored in the database, independent of
    // the rows the form holds.
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    QString source() const { return folder.filePath(QStringLiteral("报价单.pdf")); }

    QStringList changes;
    // SetUp reads this when it starts the world, so a derived fixture has to choose its engine in
    // the constructor.
    TestEngine engine = TestEngine::SQLite;
    QTemporaryDir folder;
    ScriptedUserInstalled user;
    std::vector<std::unique_ptr<PPDomainEditSvr>> forms;
};

} // namespace

TEST_F(AttachmentWorld, AnImportedFileIsSavedWithTheOrderAndWrittenBackByteForByte) {
    PPDomainEditSvr* s = newOrderWithAttachment(source());
    EXPECT_EQ(field(s, 1, "attachname"), QStringLiteral("报价单.pdf"));
    EXPECT_NE(qv::trimStr(field(s, 1, "attachment")), QString());
    auto* editor = editorIn<PPEditAttachment>(s, 1);
    ASSERT_NE(editor, nullptr);
    // A name typed without an extension gets the attachment's: "copy" ends up as copy.pdf. A name
    // that has one is kept, so "copy2.bin" stays as it is.
    const struct {
        const char* typed;   // the name given in the save dialog
        const char* written; // the file that then holds the bytes
    } saves[] = {{"copy", "copy.pdf"}, {"copy2.bin", "copy2.bin"}};
    for (const auto& c : saves) {
        user.saveAnswer = folder.filePath(QString::fromUtf8(c.typed));
        editor->RunAction(PPEditAttachment::SaveToFile);
        EXPECT_EQ(readFile(folder.filePath(QString::fromUtf8(c.written))), someBytes()) << c.typed;
    }
    s->SaveRec(false);
    const QString id = s->GetCurID();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(value(QStringLiteral("select attachname from t_orderline where orderid = ") + id),
              QStringLiteral("报价单.pdf"));
    // The last question comes from the second save. It shows that the dialog proposes the
    // attachment's own name and filters by its extension, under the form's caption.
    EXPECT_EQ(user.asked.last(), QStringLiteral("save:%1:报价单.pdf:保存文件为 (*.pdf)").arg(s->GetCaption()));
}

TEST_F(AttachmentWorld, TheMenuFollowsContentAndStateAndAClearedAttachmentWritesNothing) {
    PPDomainEditSvr* s = open();
    ASSERT_EQ(s->NewRec(true), 1);
    auto* editor = editorIn<PPEditAttachment>(s, 1);
    ASSERT_NE(editor, nullptr);
    editor->UpdateMenu();
    EXPECT_EQ(enabledItems(editor->GetPopupMenu()), QStringLiteral("01000")) << "new, nothing attached";
    user.filesAnswer = {source()};
    editor->RunAction(PPEditAttachment::Import);
    editor->UpdateMenu();
    EXPECT_EQ(enabledItems(editor->GetPopupMenu()), QStringLiteral("11111")) << "new, attached";

    editor->RunAction(PPEditAttachment::Clear);
    // Both fields are trimmed before the comparison, so a value of blanks counts as cleared as
    // well.
    EXPECT_EQ(qv::trimStr(field(s, 1, "attachname")), QString());
    EXPECT_EQ(qv::trimStr(field(s, 1, "attachment")), QString());
    editor->UpdateMenu();
    EXPECT_EQ(enabledItems(editor->GetPopupMenu()), QStringLiteral("01000")) << "cleared";
    // Save offers nothing for a cleared attachment; even a forced one writes no file.
    user.saveAnswer = folder.filePath(QStringLiteral("never.pdf"));
    // The number of questions so far is kept so that the forced save can be shown to end before
    // the dialog, not merely to write nothing after it.
    const int asked = user.asked.size();
    editor->RunAction(PPEditAttachment::SaveToFile);
    EXPECT_EQ(user.asked.size(), asked);
    EXPECT_FALSE(QFile::exists(user.saveAnswer));
    EXPECT_EQ(editor->TemporaryCopy().isEmpty(), true);
}

TEST_F(AttachmentWorld, ACancelledOrUnreadableImportLeavesNameAndContentAsTheyWere) {
    PPDomainEditSvr* s = newOrderWithAttachment(source());
    const QString name = field(s, 1, "attachname");
    const QString content = field(s, 1, "attachment");
    auto* editor = editorIn<PPEditAttachment>(s, 1);
    // An empty list stands for a dialog that was cancelled, which must pass silently; a path that
    // cannot be read as a file must raise an error. In all three cases the earlier attachment has
    // to survive, so the cases can share one form.
    const struct {
        const char* name;
        QStringList chosen;
        bool fails;
    } cases[] = {
        {"cancelled", {}, false},
        {"missing file", {folder.filePath(QStringLiteral("gone.pdf"))}, true},
        {"a folder", {folder.path()}, true},
    };
    for (const auto& c : cases) {
        user.filesAnswer = c.chosen;
        // Both sides are booleans: failure gives "<no error>" when the action raised nothing, so
        // the check covers whether an error came and not its wording.
        EXPECT_EQ(failure([&] { editor->RunAction(PPEditAttachment::Import); }) != QStringLiteral("<no error>"),
                  c.fails)
            << c.name;
        EXPECT_EQ(field(s, 1, "attachname"), name) << c.name;
        EXPECT_EQ(field(s, 1, "attachment"), content) << c.name;
    }
}

// The order is saved, then read anew by a form of its own: the line's attachment comes back from
// the server with its content, so it writes the imported bytes again, and a saved line with a
// cleared attachment reads back with none.
class AttachmentRoundTrip : public AttachmentWorld, public ::testing::WithParamInterface<TestEngine> {
protected:
    AttachmentRoundTrip() { engine = GetParam(); }
    // The line's attachment of the order read anew, written through the save dialog.
    QByteArray savedAgain(const QString& id, const QString& name) {
        // A new form has none of the saving form's rows, so the bytes written here must have come
        // through the database.
        PPDomainEditSvr* s = open();
        EXPECT_TRUE(s->OpenRec(id, false));
        rowsOf(s, 1)->first();
        user.saveAnswer = folder.filePath(name);
        editorIn<PPEditAttachment>(s, 1)->RunAction(PPEditAttachment::SaveToFile);
        return readFile(user.saveAnswer);
    }
};

TEST_P(AttachmentRoundTrip, ASavedAttachmentComesBackWithItsContent) {
    PPDomainEditSvr* s = newOrderWithAttachment(source());
    s->SaveRec(false);
    ASSERT_EQ(s->GetEditStatus(), psView);
    const QString id = s->GetCurID();
    ASSERT_FALSE(id.isEmpty());
    // The answer of the save and a new read both hold the content.
    EXPECT_NE(qv::trimStr(field(s, 1, "attachment")), QString());
    EXPECT_EQ(savedAgain(id, QStringLiteral("again.pdf")), someBytes());

    // Changed and saved again without touching the attachment, the line keeps it.
    PPDomainEditSvr* changed = open();
    // Opened with true the record can be changed, which the status check below confirms;
    // savedAgain passes false because it just reads.
    ASSERT_TRUE(changed->OpenRec(id, true));
    ASSERT_EQ(changed->GetEditStatus(), psModify);
    set(changed, 1, "qty", QStringLiteral("4"));
    changed->SaveRec(false);
    ASSERT_EQ(changed->GetEditStatus(), psView);
    EXPECT_EQ(savedAgain(id, QStringLiteral("changed.pdf")), someBytes());

    // Cleared and saved, the line reads back without an attachment.
    PPDomainEditSvr* cleared = open();
    ASSERT_TRUE(cleared->OpenRec(id, true));
    // The line is made current before its attachment is cleared, as the editor works on the data
    // set and is not told a row.
    rowsOf(cleared, 1)->first();
    editorIn<PPEditAttachment>(cleared, 1)->RunAction(PPEditAttachment::Clear);
    cleared->SaveRec(false);
    ASSERT_EQ(cleared->GetEditStatus(), psView);
    PPDomainEditSvr* read = open();
    ASSERT_TRUE(read->OpenRec(id, false));
    rowsOf(read, 1)->first();
    EXPECT_EQ(qv::trimStr(field(read, 1, "attachname")), QString());
    EXPECT_EQ(qv::trimStr(field(read, 1, "attachment")), QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, AttachmentRoundTrip, QV_ENGINES);

struct BadDefinition {
    const char* attributes; // in place of BLOBFIELD="attachment"
    const char* error;
};

class BadAttachmentWorld : public AttachmentWorld, public ::testing::WithParamInterface<BadDefinition> {
protected:
    void SetUp() override {
        // The change must be queued before the base SetUp, which applies the list. It swaps the
        // BLOBFIELD attribute for the parameter's text and leaves the rest of the element alone.
        change(QStringLiteral("<ATTENDEE CODECOL=\"attachname\" BLOBFIELD=\"attachment\""),
               QStringLiteral("<ATTENDEE CODECOL=\"attachname\" ") + QString::fromUtf8(GetParam().attributes));
        AttachmentWorld::SetUp();
    }
};

TEST_P(BadAttachmentWorld, AnAttachmentWithoutItsContentFieldIsADefinitionError) {
    // The error is raised while the form is opened, before any record exists.
    const QString error = failure([&] { open(); });
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().error))) << error.toStdString();
}

// The two cases give different messages: a BLOBFIELD of blanks counts as not given, while a name
// that is given but matches no field is reported as not found.
INSTANTIATE_TEST_SUITE_P(Definitions, BadAttachmentWorld,
                         ::testing::Values(BadDefinition{"ATTACHMENT=\"TRUE\" BLOBFIELD=\" \"",
                                                         "附件定义错误,必须制定文件存放的字段"},
                                           BadDefinition{"BLOBFIELD=\"nosuchfield\"", "没有发现文件内容字段"}));

class LocalFileWorld : public AttachmentWorld {
protected:
    void SetUp() override {
        // The replaced text has to match the stored definition character for character. The
        // customer lookup is kept, and the head gains a local-file column on memo and a document
        // column on ecode.
        change(QStringLiteral("<ATTENDEE CODECOL=\"customerid\" ERI=\".CUSTOMER.ATTENDEE\" ACTION=\"DEFAULT\" "
                              "ATTCODE=\"customerid\"/>"),
               QStringLiteral("<ATTENDEE CODECOL=\"customerid\" ERI=\".CUSTOMER.ATTENDEE\" ACTION=\"DEFAULT\" "
                              "ATTCODE=\"customerid\"/><ATTENDEE CODECOL=\"memo\" TYPE=\"LOCALFILE\"/>"
                              "<ATTENDEE CODECOL=\"ecode\" TYPE=\"DOCFILE\" FILEPATHEXP=\"ecode\"/>"));
        AttachmentWorld::SetUp();
    }
};

TEST_F(LocalFileWorld, ALocalFileColumnKeepsTheFullPathAndOpensOnlyAFileThatExists) {
    PPDomainEditSvr* s = open();
    ASSERT_EQ(s->NewRec(true), 1);
    auto* local = editorIn<PPEditAttendeeLocalFile>(s, 0);
    ASSERT_NE(local, nullptr);
    local->UpdateMenu();
    EXPECT_EQ(enabledItems(local->GetPopupMenu()), QStringLiteral("100"));
    user.filesAnswer = {source()};
    local->RunAction(1);
    // Unlike the attachment column, which keeps the bare file name, this one stores the whole
    // path.
    EXPECT_EQ(field(s, 0, "memo"), source());
    local->UpdateMenu();
    EXPECT_EQ(enabledItems(local->GetPopupMenu()), QStringLiteral("111"));
    // Opening hands the path over as a file URL, while printing starts the lp command, so the
    // expected texts fit a platform with that command.
    const struct {
        const char* name;
        QString path;
        int action;
        const char* asked; // the start of the last thing the user was asked or shown
    } cases[] = {
        {"open", source(), 4, "open:file://"},
        {"print", source(), 5, "start:lp|"},
    };
    for (const auto& c : cases) {
        set(s, 0, "memo", c.path);
        // Clearing the record makes sure that the last entry belongs to this action and not to the
        // import or the case before.
        user.asked.clear();
        local->RunAction(c.action);
        ASSERT_FALSE(user.asked.isEmpty()) << c.name;
        EXPECT_TRUE(user.asked.last().startsWith(QString::fromLatin1(c.asked)))
            << c.name << user.asked.last().toStdString();
    }
    // A document of an order not yet saved (no ID) is not fetched.
    auto* doc = editorIn<PPEditAttachmentDocFile>(s, 0);
    ASSERT_NE(doc, nullptr);
    user.asked.clear();
    doc->dblClickRecord(&rowsOf(s, 0)->fieldByName(u"ecode"));
    EXPECT_TRUE(user.asked.isEmpty());
}
