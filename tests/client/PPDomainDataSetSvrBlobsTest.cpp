// The blob columns of a data set filled after each retrieval from a cache folder below the
// enterprise's folder: contents from a second data set or downloaded from the row's address, kept
// and reused, progress shown per row; names, folders and addresses confined; field files fetched
// into the enterprise's temporary folder (QVDEMO on SQLite, in process).
#include "DataSetTestWorld.h"
#include "tests/LocalHttpServer.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPFrame.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <atomic>
#include <functional>
#include <vector>

namespace {

// The main window as the marketplace's progress reaches it: every value shown is noted.
class ProgressFrame : public PPFrame {
public:
    // Publishing in the constructor and withdrawing in the destructor ties the registration to the
    // object's life, so no pointer to a destroyed frame stays behind.
    ProgressFrame() { PPFrame::publish(this); }
    ~ProgressFrame() override { PPFrame::withdraw(this); }
    void LanguageChanged() override {}
    int MDIChildCount() const override { return 0; }
    void SetStatusText(int, const QString&) override {}
    // Values are kept raw and in order, including the 101 that follows the last row and takes the
    // display away.
    void ShowProgress(int value) override { shown << value; }
    bool GetTimer() const override { return false; }
    void SetTimer(bool) override {}
    QString GetTaskName() const override { return QString(); }
    void SetTaskName(const QString&) override {}
    QString GetTaskMessage() const override { return QString(); }
    QTimer* GetMarketTimer() const override { return &timer_; }
    QList<int> shown;

private:
    // Mutable because the const getter has to hand out a pointer through which the timer can be
    // changed.
    mutable QTimer timer_;
};

// The data set that holds the contents, counting the retrievals it sends to the server.
class CountingSourceSvr : public PPDomainDataSetSvr {
public:
    using PPDomainDataSetSvr::PPDomainDataSetSvr;
    // Sent once for each row whose content has to be fetched, so the count tells how many rows
    // were not served from the cache.
    QString RetrieveDS(const QString& params) override {
        ++retrievals;
        return PPDomainDataSetSvr::RetrieveDS(params);
    }
    // Static because the data set is created by its registered name and the tests never hold it;
    // SetUp puts it back to 0.
    static inline int retrievals = 0;
};

// Files served to the URL columns; each request is counted.
class FileServer : public LocalHttpServer {
public:
    FileServer() {
        // Returns a handler for one fixed body. Only the pointer is captured, which is enough
        // because the bodies are string literals and live as long as the program.
        const auto serve = [this](const char* body) {
            return [this, body](const httplib::Request&, httplib::Response& r) {
                ++requests;
                r.set_content(body, "image/png");
            };
        };
        server().Get("/a.png", serve("PNGA"));
        server().Get("/b.png", serve("PNGB"));
        // Answers with status 200 but no bytes, whereas /none answers 404, so the two ways a
        // download can fail are both covered.
        server().Get("/empty", serve(""));
        server().Get("/none", [this](const httplib::Request&, httplib::Response& r) {
            ++requests;
            r.status = 404;
        });
        // Comes last so that the routes are in place before the first request can arrive.
        start();
    }
    // Atomic because the handlers run on the server's threads while the test resets and reads the
    // count on its own.
    std::atomic<int> requests = 0;
};

// A file that is missing or cannot be opened gives the same empty result as a file of zero bytes.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Walks the table itself, so the current record is lost and the table stands at its end
// afterwards. Null is written as <null> to keep it apart from an empty content, which gives an
// empty text; bytes come out in small hex letters, 0A as 0a.
QStringList blobColumn(PCDataSet* dataSet, const char* field) {
    QStringList out;
    QVTable& t = *dataSet->GetDS();
    for (t.first(); !t.eof(); t.next()) {
        QVField& f = t.fieldByName(QString::fromLatin1(field));
        out << (f.isNull() ? QStringLiteral("<null>") : QString::fromLatin1(f.asBytes().toHex()));
    }
    return out;
}

// Four files of the order entity: a list naming them (with an address each) and the data set
// that holds their contents; the BLOB declarations of each list are the test's.
class BlobWorld : public DataSetWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        exec(QStringLiteral("create table t_blobfile (fileid integer primary key, fname varchar(60), "
                            "furl varchar(300), content blob, pic blob, webpic blob)"));
        // The rows cover the ways a content can be had: 1 and 2 have a name and bytes, 3 has bytes
        // but no file name, 4 has a name but a null content.
        exec(QStringLiteral("insert into t_blobfile (fileid, fname, content) values (1, 'a.png', X'0A0B'), "
                            "(2, 'b.png', X'0C0D'), (3, '', X'0E'), (4, 'd.png', null)"));
        // Returns the content of a single file by its number, so filling a list costs one
        // retrieval for each row that is asked for.
        defineAttribute(QStringLiteral("BLOBSRC"), QStringLiteral("BLOBTESTSOURCESVR"),
                        QStringLiteral("<SQL>select fileid, content from t_blobfile where fileid = :fileid</SQL>"
                                       "<IDCOLS>fileid</IDCOLS><COLUMNS>"
                                       "<COL CODE=\"fileid\" DBNAME=\"t_blobfile.fileid\" DATATYPE=\"3\" NAME=\"ID\"/>"
                                       "<COL CODE=\"content\" DBNAME=\"t_blobfile.content\" DATATYPE=\"16\" "
                                       "NAME=\"内容\"/></COLUMNS><PARAMS><PARAM CODE=\"fileid\" DATATYPE=\"3\" "
                                       "NAME=\"ID\"/></PARAMS>"));
        CountingSourceSvr::retrievals = 0;
        // The handler captures this fixture, which is why TearDown takes it away before the world
        // itself is closed.
        market.DownloadHandler = [this](const QString& folder, const QString& name, const QString& url) {
            return download(folder, name, url);
        };
    }
    void TearDown() override {
        market.DownloadHandler = nullptr;
        DataSetWorld::TearDown();
    }

    // A list of the files with these BLOB declarations; defined before the login.
    void defineList(const QString& code, const QString& blobs) {
        // Tests compare whole columns as lists and rely on the order by fileid. The database never
        // receives anything in pic or webpic, so any content seen there was filled in on the
        // client.
        defineAttribute(code, QStringLiteral("PPDOMAINDATASETSVR"),
                        QStringLiteral("<SQL>select fileid, fname, furl, pic, webpic from t_blobfile order by fileid"
                                       "</SQL><IDCOLS>fileid</IDCOLS><COLUMNS>"
                                       "<COL CODE=\"fileid\" DBNAME=\"t_blobfile.fileid\" DATATYPE=\"3\" NAME=\"ID\"/>"
                                       "<COL CODE=\"fname\" DBNAME=\"t_blobfile.fname\" DATATYPE=\"1\" NAME=\"文件\"/>"
                                       "<COL CODE=\"furl\" DBNAME=\"t_blobfile.furl\" DATATYPE=\"1\" NAME=\"地址\"/>"
                                       "<COL CODE=\"pic\" DBNAME=\"t_blobfile.pic\" DATATYPE=\"16\" NAME=\"图片\"/>"
                                       "<COL CODE=\"webpic\" DBNAME=\"t_blobfile.webpic\" DATATYPE=\"16\" "
                                       "NAME=\"网图\"/></COLUMNS>") +
                            blobs);
    }
    // The row's fileid is passed to the source's parameter of the same name, and the content field
    // of the result goes into pic. An empty alias makes the declaration incomplete, which one test
    // uses.
    static QString byDataSet(const char* dir, const char* alias = "DEFAULT") {
        return QStringLiteral("<BLOB CODE=\"pic\" FILE=\"fname\" DIR=\"%1\" URL=\"\" ERI=\".ORDER.BLOBSRC\" "
                              "ALIAS=\"%2\" PARAMID=\"fileid\" PARAMVALUE=\"fileid\" BLOBFIELD=\"content\"/>")
            .arg(QString::fromUtf8(dir), QString::fromUtf8(alias));
    }
    // The counterpart for addresses: it names the column furl and leaves the parts about a data
    // set empty, and the result goes into webpic.
    static QString byURL(const char* dir) {
        return QStringLiteral("<BLOB CODE=\"webpic\" FILE=\"fname\" DIR=\"%1\" URL=\"furl\" ERI=\"\" ALIAS=\"\" "
                              "PARAMID=\"\" PARAMVALUE=\"\" BLOBFIELD=\"\"/>")
            .arg(QString::fromUtf8(dir));
    }
    // The path of the enterprise must end with a slash, as the relative part is simply appended.
    QString folder(const char* relative) const {
        return PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetPath() + QString::fromUtf8(relative);
    }
    // Hidden files are listed so that remains of an unfinished write would be noticed. The names
    // come sorted, and a folder that does not exist gives an empty list just like an empty one.
    static QStringList files(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    // Stands in for the program's download handler: a file only when bytes came, written aside
    // and renamed into place.
    QString download(const QString& folder, const QString& name, const QString& url) {
        // Noted before anything can fail, so asked also holds the names whose download came to
        // nothing.
        asked << name;
        // The client is made for the scheme, host and port alone; the path is given separately
        // with the request.
        httplib::Client client(QUrl(url).adjusted(QUrl::RemovePath).toString().toStdString());
        const httplib::Result answer = client.Get(QUrl(url).path().toStdString());
        // No connection, another status and an empty body are treated alike: an empty result and
        // no file, so the next retrieval tries again.
        if (!answer || answer->status != 200 || answer->body.empty())
            return QString();
        // Nothing appears under the final name until commit succeeds, so an early return leaves
        // neither a partial nor an empty file. The folder must end with a slash, as the name is
        // appended directly.
        QSaveFile file(folder + name);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(answer->body.data(), qint64(answer->body.size()));
        return file.commit() ? folder + name : QString();
    }

    // The contents' data set names this class; known only while a test runs, so the library's
    // own list of classes stays as it is.
    const PPClassRegistration sourceRegistration{"BLOBTESTSOURCESVR", PPMakeWithCode<CountingSourceSvr>};
    // Created with the fixture, so the frame is published before SetUp and the login run.
    ProgressFrame frame;
    QStringList asked; // file names handed to the download handler

private:
    void defineAttribute(const QString& code, const QString& className, const QString& retrieve) {
        const QString def = QStringLiteral("<ATTRIBUTE TYPE=\"DS\" PROGID=\"%1\"><RETRIEVE>%2</RETRIEVE>"
                                           "<ALIASES><ALIAS CODE=\"DEFAULT\" NAME=\"全部\"/></ALIASES></ATTRIBUTE>")
                                .arg(className, retrieve);
        // The definition becomes an SQL literal, so its single quotes are doubled, on a copy
        // because replace changes the string in place. All values go into one arg call, which
        // keeps text inserted for one marker from being searched for the next; %2 serves as both
        // code and name.
        exec(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, estatus) "
                            "values (%1, 2, '%2', '%2', '%3', 1)")
                 .arg(QString::number(nextID_++), code, QString(def).replace(QLatin1Char('\''), QStringLiteral("''"))));
    }
    // Counts up so that each attribute a test defines gets a key of its own.
    int nextID_ = 9100;
};

} // namespace

TEST_F(BlobWorld, ContentsComeFromTheirDataSetOnceAndAreLoadedFromTheCache) {
    // The folder is written with a backslash while the files are expected below blobs/pic/, so
    // both separators have to lead to the same place.
    defineList(QStringLiteral("BLOBLIST"), byDataSet("blobs\\pic"));
    login("admin", "admin");
    WatchedDataSetSvr* list = service("BLOBLIST");
    list->Retrieve();
    const QString cache = folder("blobs/pic/");
    // A row without a file name asks nothing; one whose content is null gets no file.
    EXPECT_EQ(files(cache), (QStringList{"a.png", "b.png"}));
    EXPECT_EQ(bytesOf(cache + QStringLiteral("a.png")).toHex(), "0a0b");
    EXPECT_EQ(blobColumn(list->GetDataSet(), "pic"), (QStringList{"0a0b", "0c0d", "<null>", "<null>"}));
    // Rows 1, 2 and 4 each send one retrieval. Row 4 costs one although its content turns out to
    // be null; row 3 has no name and costs none.
    EXPECT_EQ(CountingSourceSvr::retrievals, 3);
    // Four rows make steps of 25, and the closing 101 follows the 100 of the last row.
    EXPECT_EQ(frame.shown, (QList<int>{25, 50, 75, 100, 101}));
    EXPECT_TRUE(list->GetDataSet()->GetDS()->readOnly());

    // The contents change on the server: what lies in the cache is used as it is, only the
    // missing file is asked for, and a file of zero bytes counts as missing.
    exec(QStringLiteral("update t_blobfile set content = X'FF'"));
    // The passes work on the cache the one before left, so their order matters. Row 4 now has a
    // content and gets d.png in the first pass, while rows 1 and 2 keep showing 0a0b and 0c0d
    // although the server holds ff by now.
    const struct {
        const char* name;
        std::function<void()> before;
        const char* pic;
        int retrievals;
    } passes[] = {
        {"the missing one fetched", [] {}, "0a0b 0c0d <null> ff", 1},
        {"all in the cache", [] {}, "0a0b 0c0d <null> ff", 0},
        {"an empty file fetched again",
         [&] {
             // Opening with Truncate alone cuts the file to zero bytes, and it is closed at the
             // end of the lambda, before the retrieval looks at it.
             QFile f(cache + QStringLiteral("a.png"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         },
         "ff 0c0d <null> ff", 1},
    };
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.name);
        pass.before();
        CountingSourceSvr::retrievals = 0;
        // Filling has to write into the table and afterwards restore the state it found. The first
        // retrieval ended read-only, so this one starts writable and must end that way.
        list->SetReadOnly(false);
        list->Retrieve();
        EXPECT_EQ(blobColumn(list->GetDataSet(), "pic").join(QLatin1Char(' ')), QString::fromLatin1(pass.pic));
        EXPECT_EQ(CountingSourceSvr::retrievals, pass.retrievals);
        EXPECT_FALSE(list->GetDataSet()->GetDS()->readOnly());
    }
}

TEST_F(BlobWorld, ProgressIsShownPerRowAndHiddenAtTheEnd) {
    defineList(QStringLiteral("BLOBLIST"), byDataSet("blobs"));
    login("admin", "admin");
    const struct {
        const char* list;
        int rows;
        QList<int> shown;
    } cases[] = {
        {"BLOBLIST", 4, {25, 50, 75, 100, 101}},
        {"BLOBLIST", 3, {33, 66, 100, 101}},
        {"DATA", 3, {}}, // no BLOB declarations: nothing shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // The deletions add up over the cases, so the one with four rows has to come before the
        // one with three.
        exec(QStringLiteral("delete from t_blobfile where fileid > %1").arg(c.rows));
        WatchedDataSetSvr* list = service(c.list);
        // The frame collects over the whole test and would otherwise still hold the values of the
        // case before. With three rows whole-number division gives 33, 66 and 100.
        frame.shown.clear();
        list->Retrieve();
        EXPECT_EQ(list->GetDataSet()->GetDS()->recordCount(), c.rows);
        // As standard vectors: Qt compares two empty lists with a null data pointer through memcmp.
        EXPECT_EQ(std::vector<int>(frame.shown.begin(), frame.shown.end()),
                  std::vector<int>(c.shown.begin(), c.shown.end()));
    }
}

TEST_F(BlobWorld, AddressesAreDownloadedOnceAndAFailedDownloadLeavesNoFile) {
    FileServer server;
    // This folder is given with a closing slash, unlike those of the other tests; both forms have
    // to work.
    defineList(QStringLiteral("BLOBLIST"), byURL("blobs/web/"));
    // Row 3 gets a name because a row without one would be passed over, and its address with the
    // empty answer would never be asked.
    exec(QStringLiteral("update t_blobfile set fname = 'c.png' where fileid = 3"));
    exec(QStringLiteral("update t_blobfile set furl = '%1' || (case fileid when 1 then '/a.png' when 2 then "
                        "'/b.png' when 3 then '/empty' else '/none' end)")
             .arg(server.address()));
    login("admin", "admin");
    WatchedDataSetSvr* list = service("BLOBLIST");
    const QString cache = folder("blobs/web/");
    // Failures are not remembered: c.png and d.png are asked for again in each pass, while a file
    // that arrived is asked for again only after it was emptied.
    const struct {
        const char* name;
        std::function<void()> before;
        QStringList asked;
        int requests;
    } passes[] = {
        {"first", [] {}, {"a.png", "b.png", "c.png", "d.png"}, 4},
        {"again: only the failed ones", [] {}, {"c.png", "d.png"}, 2},
        {"an empty file counts as missing",
         [&] {
             QFile f(cache + QStringLiteral("b.png"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         },
         {"b.png", "c.png", "d.png"},
         3},
    };
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.name);
        pass.before();
        asked.clear();
        server.requests = 0;
        list->Retrieve();
        // asked shows what the client wanted and requests what reached the server; comparing both
        // catches a name that is tried twice or answered without a request.
        EXPECT_EQ(asked, pass.asked);
        EXPECT_EQ(server.requests, pass.requests);
        // Still only the two good files: a failed download must not leave an empty c.png or d.png
        // behind.
        EXPECT_EQ(files(cache), (QStringList{"a.png", "b.png"}));
        EXPECT_EQ(blobColumn(list->GetDataSet(), "webpic"),
                  (QStringList{QString::fromLatin1(QByteArray("PNGA").toHex()),
                               QString::fromLatin1(QByteArray("PNGB").toHex()), "<null>", "<null>"}));
        EXPECT_TRUE(list->GetDataSet()->GetDS()->readOnly());
    }
}

TEST_F(BlobWorld, NamesFoldersAndAddressesThatLeaveTheirPlaceAreRefused) {
    FileServer server;
    defineList(QStringLiteral("BYDS"), byDataSet("blobs"));
    defineList(QStringLiteral("BYURL"), byURL("web"));
    defineList(QStringLiteral("UP"), byDataSet("..\\outside"));
    defineList(QStringLiteral("ROOTED"), byURL("/tmp/qvblobs"));
    // Names up the tree, with folders or drives, then plain names with addresses of other schemes.
    exec(QStringLiteral("update t_blobfile set content = X'0A', "
                        "fname = case fileid when 1 then '../up.png' when 2 then 'sub/x.png' "
                        "when 3 then 'C:x.png' else '..' end, "
                        "furl = '%1/a.png'")
             .arg(server.address()));
    // These two rows turn the case round: the names are fine and only the addresses are not.
    // Filled from the data set they must still work, since that way does not look at furl.
    exec(QStringLiteral("insert into t_blobfile (fileid, fname, furl, content) values "
                        "(5, 'f.png', 'file:///etc/hostname', X'0A'), (6, 'g.png', 'ftp://127.0.0.1/a.png', X'0A')"));
    login("admin", "admin");
    WatchedDataSetSvr* byDataSet = service("BYDS");
    byDataSet->Retrieve();
    EXPECT_EQ(blobColumn(byDataSet->GetDataSet(), "pic"),
              (QStringList{"<null>", "<null>", "<null>", "<null>", "0a", "0a"}));
    // Only rows 5 and 6 reach the server. The names of the first four are refused before a
    // retrieval is sent.
    EXPECT_EQ(CountingSourceSvr::retrievals, 2);
    EXPECT_EQ(files(folder("blobs")), (QStringList{"f.png", "g.png"}));
    // Where ../up.png would land when joined to the blobs folder; the next check does the same for
    // the subfolder of sub/x.png.
    EXPECT_FALSE(QFileInfo::exists(folder("up.png")));
    EXPECT_FALSE(QFileInfo::exists(folder("blobs/sub")));

    WatchedDataSetSvr* byURL = service("BYURL");
    byURL->Retrieve();
    // Rows 1 to 4 fail by name although their address is good, rows 5 and 6 by scheme although
    // their name is good, so all six stay null.
    EXPECT_EQ(blobColumn(byURL->GetDataSet(), "webpic"), QStringList(6, QStringLiteral("<null>")));
    // The refusal comes before the download handler is called, so it does not depend on the
    // handler to turn such rows down.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(server.requests, 0);
    EXPECT_EQ(files(folder("web")), QStringList());
    EXPECT_TRUE(byURL->GetDataSet()->GetDS()->readOnly());

    // Folders that would leave the enterprise's folder are refused before anything is fetched.
    const struct {
        const char* list;
        const char* error;
    } folders[] = {
        {"UP", "无法创建二进制字段pic内容的缓存路径%1../outside"},
        {"ROOTED", "无法创建二进制字段webpic内容的缓存路径%1/tmp/qvblobs"},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.list);
        WatchedDataSetSvr* list = service(f.list);
        // The message shows the folder as it was put together, with the backslash of the
        // declaration already turned into a slash. A leading slash does not make the path
        // absolute; it is appended to the enterprise's folder like any other text.
        EXPECT_EQ(errorText([&] { list->Retrieve(); }), QString::fromUtf8(f.error).arg(folder("")));
        // The read-only state has to be restored on the way out of an error as well.
        EXPECT_TRUE(list->GetDataSet()->GetDS()->readOnly());
    }
    EXPECT_FALSE(QFileInfo::exists(folder("../outside")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/qvblobs")));
}

TEST_F(BlobWorld, AnIncompleteDeclarationEndsTheRetrievalAfterTheEarlierOnes) {
    // Both declarations fill the same column, but the second has no alias. The first is complete
    // and is carried out before the second ends the retrieval.
    defineList(QStringLiteral("BLOBLIST"), byDataSet("blobs") + byDataSet("other", ""));
    login("admin", "admin");
    WatchedDataSetSvr* list = service("BLOBLIST");
    EXPECT_EQ(errorText([&] { list->Retrieve(); }), QStringLiteral("配置不完整"));
    // What the earlier declaration filled in stays in the rows although the retrieval ended with
    // an error.
    EXPECT_EQ(blobColumn(list->GetDataSet(), "pic"), (QStringList{"0a0b", "0c0d", "<null>", "<null>"}));
    EXPECT_TRUE(list->GetDataSet()->GetDS()->readOnly());
    // The declaration is checked for completeness before its folder is made, so nothing of the
    // second one reaches the disk.
    EXPECT_FALSE(QFileInfo::exists(folder("other")));
}

TEST_F(BlobWorld, FieldFilesComeIntoTheTemporaryFolderUnderNamesOfTheirOwn) {
    // No BLOB declarations are needed here, because loadFieldFile is called directly with a path.
    defineList(QStringLiteral("BLOBLIST"), QString());
    profile.writeHomeFile(QStringLiteral("ent/orders/note.txt"), QStringLiteral("附件"));
    login("admin", "admin");
    WatchedDataSetSvr* list = service("BLOBLIST");
    const QString temp = folder("temp/");

    // A blank path asks nothing: no number is taken, no folder made.
    const int before = PPMarketplace::GetSerialNumber();
    EXPECT_EQ(list->loadFieldFile(QStringLiteral("  ")), QString());
    // Reading the number advances it by one, so before + 1 means that the blank path took none.
    // For example, after reading 7 the next reading gives 8 only if nobody else asked in between.
    EXPECT_EQ(PPMarketplace::GetSerialNumber(), before + 1);

    const QString first = list->loadFieldFile(QStringLiteral("orders\\note.txt"));
    const QString second = list->loadFieldFile(QStringLiteral("orders/note.txt"));
    // Both spellings name the same file, yet each call gets a copy under its own name, so a later
    // one never overwrites a copy that is still in use.
    EXPECT_NE(first, second);
    for (const QString& path : {first, second}) {
        EXPECT_EQ(QFileInfo(path).path() + QLatin1Char('/'), temp);
        // The name starts with f and keeps the original file name at its end, and with it the
        // extension; the part between makes it unique.
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QLatin1Char('f')));
        EXPECT_TRUE(QFileInfo(path).fileName().endsWith(QLatin1String("note.txt")));
        EXPECT_EQ(TestProfile::readFile(path), QStringLiteral("附件"));
    }
    // The server has nothing for a missing file or a path outside the enterprise's folder.
    for (const char* path : {"orders/none.txt", "..\\..\\etc\\hostname", "/etc/hostname"}) {
        // A refused path gives an empty result, not an error, just like a file that is simply
        // missing.
        EXPECT_EQ(list->loadFieldFile(QString::fromLatin1(path)), QString()) << path;
    }
    // Just the two good copies: neither the blank path nor the three failed ones left a file
    // behind.
    EXPECT_EQ(files(temp).size(), 2);
}
