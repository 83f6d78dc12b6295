// History versions, pictures and attachments of the data service on the sample order, on SQLite
// and PostgreSQL, through the facade's DATA batches and the service's own calls.
#include "SampleFacade.h"
#include "tests/TestErrors.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSvr.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "core/base/PCCompressor.h"
#include "platform/PCVariant.h"

#include <QFile>
#include <QtEndian>

#include <chrono>
#include <thread>

namespace {

// A 3 x 2 JPEG: the top row red, the bottom row blue.
const char* const kRedOverBlue =
    "ffd8ffdb0043000302020302020303030304030304050805050404050a070706080c0a0c0c0b0a0b0b0d0e12100d0e110e0b0b10161011"
    "13141515150c0f171816141812141514ffdb00430103040405040509050509140d0b0d1414141414141414141414141414141414141414"
    "141414141414141414141414141414141414141414141414141414141414ffc00011080002000303011100021101031101ffc400140001"
    "00000000000000000000000000000008ffc4001b100000070100000000000000000000000000020405165593d1ffc40015010101000000"
    "00000000000000000000000309ffc4001b1100000701000000000000000000000000000306165593d204ffda000c03010002110311003f"
    "0003c85d2c966e7e8a34c449c4f35056403cd4f267dc6687ffd9";

// A file that cannot be opened reads as "<missing>", so a failed comparison tells a missing file
// from an empty one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Each test runs against a freshly prepared sample order and changes its definition or rows before
// calling the service. Calls through the facade go in batches of their own; calls on an ASDataSvr
// built over conn run on the connection the test holds, which is what lets a test keep a
// transaction open.
class ASDataSvrHistory : public SampleDataTest {
protected:
    void SetUp() override {
        SampleDataTest::SetUp();
        // The base class can leave db null, and then there is no connection to alter the table on.
        if (!db)
            return;
        // SQLite adds one column per ALTER TABLE, so every column gets a statement of its own. Its
        // loose column types also let it take the PostgreSQL type name bytea.
        for (const char* column :
             {"photo bytea", "sourceid integer", "attachname varchar(100)", "notename varchar(100)", "notetext text"})
            conn->ExeSQL(QStringLiteral("alter table t_order add ") + QLatin1String(column));
    }
    // Appends to the order's data definition before it is first read.
    void define(const QString& xml) {
        // The closing tag is replaced by itself plus the new XML, so the added elements become
        // siblings that follow TABLES. Called after the definition has been read, this would
        // change the row but not announce it to the cache; VersionDefinitionFaults shows the extra
        // step needed then.
        conn->ExeSQL(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</TABLES>', ?) "
                                    "where entityid = 2 and ecode = 'DATA'"),
                     {PCVariant(QStringLiteral("</TABLES>") + xml)});
    }
    // Takes the picture as hex digits and writes it as a binary literal, whose syntax differs by
    // engine: X'ffd8' on SQLite, decode('ffd8', 'hex') on PostgreSQL.
    void setPhoto(int orderID, const QByteArray& hex) {
        const QString literal = GetParam() == TestEngine::SQLite
                                    ? QStringLiteral("X'%1'").arg(QLatin1String(hex))
                                    : QStringLiteral("decode('%1', 'hex')").arg(QLatin1String(hex));
        conn->ExeSQL(QStringLiteral("update t_order set photo = %1 where orderid = %2").arg(literal).arg(orderID));
    }
    QString value(const QString& sql) { return conn->GetValue(sql).trimmed(); }
    // This overload hides the base class's rows(), which takes a query. That is why table() below
    // has to name SampleDataTest to reach it.
    QString rows(const char* table) { return value(QStringLiteral("select count(*) from ") + QLatin1String(table)); }
    // Gives the result as text, with columns parted by "|", rows by "; " and a null written as
    // null, so one string comparison covers values, order and nulls.
    QString table(const QString& sql) { return SampleDataTest::rows(sql); }

    const QString eri = QStringLiteral("QVDEMO.ORDER.DATA");
};

// The attribute values are padded with blanks on purpose: they must work as if trimmed. REVERSECOL
// holds a "~" list of table.column names, matched without regard to case, whose values change sign
// in the copy: the header amount 180 becomes -180 and the line quantities 20 and 5 become -20 and
// -5, while the line amounts 90, 60 and 30 stay as they are.
TEST_P(ASDataSvrHistory, VersionCopiesHeaderAndLinesUnderNewNegativeIDs) {
    define(QStringLiteral("<VERSION ERI='.ORDER.DATA' VERSIONEXP=' ecode ' SOURCEIDFIELD='sourceid' MULTIPLE=' false ' "
                          "REVERSECOL=' T_ORDERLINE.QTY ~ t_order.amount ' CLOSE='true' LOCK=' TRUE '/>"));
    setPhoto(3, kRedOverBlue);
    // A reversed column may hold null; the copy must keep it null and not turn it into 0.
    conn->ExeSQL(QStringLiteral("update t_orderline set qty = null where orderlineid = 6"));

    // The answer is the new ID, "=", and the value of VERSIONEXP for the record. Numbering starts
    // at -20 when the table has no negative ID yet.
    EXPECT_EQ(facade->SaveAsNewVersion(eri, QString(), QStringLiteral(" 3 ")), QStringLiteral("-20=SO202401-0003"));
    EXPECT_EQ(table(QStringLiteral("select orderid, ecode, customerid, amount, memo, sourceid, closestatus, lockstatus "
                                   "from t_order where orderid < 0")),
              QStringLiteral("-20|SO202401-0003|3|-180|加急|3|1|1"));
    // The picture is copied byte for byte by the database.
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order a, t_order b where a.orderid = -20 and b.orderid = 3 "
                                   "and a.photo = b.photo")),
              QStringLiteral("1"));
    // The lines are numbered downwards in line order, -20, -21, -22, and their orderid points to
    // the new header -20, not to order 3.
    EXPECT_EQ(table(QStringLiteral("select orderlineid, orderid, lineno, product, qty, amount from t_orderline "
                                   "where orderlineid < 0 order by orderlineid desc")),
              QStringLiteral("-20|-20|1|Cable 2m|-20|90; -21|-20|2|Adapter|-5|60; -22|-20|3|Box|null|30"));
    // The source stays the working record.
    EXPECT_EQ(table(QStringLiteral("select ecode, amount, sourceid, lockstatus from t_order where orderid = 3")),
              QStringLiteral("SO202401-0003|180|null|0"));

    // A second version is refused and leaves nothing behind; so is a version of the copy.
    const QString before = rows("t_order") + QLatin1Char('/') + rows("t_orderline");
    // MULTIPLE is false and -20 already names order 3 in sourceid, so order 3 cannot be versioned
    // again. The copy is refused for another reason: its own sourceid is filled, so it is no
    // original record.
    EXPECT_EQ(errorText([&] { facade->SaveAsNewVersion(eri, QString(), QStringLiteral("3")); }),
              QStringLiteral("不允许多次生成新的版本"));
    EXPECT_EQ(errorText([&] { facade->SaveAsNewVersion(eri, QString(), QStringLiteral("-20")); }),
              QStringLiteral("只能够对原始记录，生成新版本"));
    EXPECT_EQ(rows("t_order") + QLatin1Char('/') + rows("t_orderline"), before);
}

TEST_P(ASDataSvrHistory, NewIDsContinueBelowTheLowestOfEachTable) {
    // Without SOURCEIDFIELD a copy carries no link to its source, so neither the check for a
    // second version nor the one for a copy applies.
    define(QStringLiteral("<VERSION ERI='.ORDER.DATA' VERSIONEXP='memo'/>"));
    // Without a source link any number of versions, copies of copies too.
    EXPECT_EQ(facade->SaveAsNewVersion(eri, QString(), QStringLiteral("1")), QStringLiteral("-20=首单"));
    EXPECT_EQ(facade->SaveAsNewVersion(eri, QString(), QStringLiteral("1")), QStringLiteral("-21=首单"));
    // The source is itself a copy. Its memo came along with it, so the label is the same as for
    // order 1.
    EXPECT_EQ(facade->SaveAsNewVersion(eri, QString(), QStringLiteral("-21")), QStringLiteral("-22=首单"));
    // Header and line IDs are counted separately. Three versions of an order with two lines use up
    // three header IDs, -20 to -22, but six line IDs, -20 to -25.
    EXPECT_EQ(table(QStringLiteral("select orderlineid, orderid from t_orderline where orderlineid < 0 "
                                   "order by orderlineid desc")),
              QStringLiteral("-20|-20; -21|-20; -22|-21; -23|-21; -24|-22; -25|-22"));
    // An empty label; a table whose lowest ID is -1 goes on at -2, an empty copy adds no line.
    conn->ExeSQL(QStringLiteral("delete from t_order where orderid < 0"));
    conn->ExeSQL(QStringLiteral("delete from t_orderline where orderlineid < 0"));
    // Only the header is renumbered; its lines still point to order 2. Version -2 of order -1
    // therefore finds no lines to copy, and t_orderline keeps its 6 rows.
    conn->ExeSQL(QStringLiteral("update t_order set orderid = -1 where orderid = 2"));
    // With an empty label the "=" still stands, so a caller can split the answer the same way.
    EXPECT_EQ(facade->SaveAsNewVersion(eri, QString(), QStringLiteral("-1")), QStringLiteral("-2="));
    EXPECT_EQ(rows("t_orderline"), QStringLiteral("6"));
}

TEST_P(ASDataSvrHistory, ConcurrentVersionsTakeDifferentIDs) {
    define(QStringLiteral("<VERSION ERI='.ORDER.DATA' VERSIONEXP='ecode'/>"));
    // The first batch versions order 1 and holds its transaction open while a second batch, on
    // a thread and connection of its own, versions order 2: it must wait and go on below -20.
    conn->BeginTrans();
    // The service is called directly on conn, inside the transaction opened above, so the test
    // decides when the new ID becomes visible to other connections.
    EXPECT_EQ(ASDataSvr(conn.get(), eri).SaveAsNewVersion(QStringLiteral("1")), QStringLiteral("-20=SO202401-0001"));
    QString second;
    QString secondError;
    // Errors are caught inside the thread, because an exception that leaves a std::thread function
    // ends the whole process. The text is kept and checked after the join.
    std::thread other([&] {
        secondError = errorText([&] {
            std::unique_ptr<ASDBConnection> own = demo->getInvoker()->CreateDBConnection();
            // The new connection has a batch context of its own, which is given the session before
            // the service runs on it.
            ASBatchContext::of(own.get()).setSession(session);
            own->BeginTrans();
            second = ASDataSvr(own.get(), eri).SaveAsNewVersion(QStringLiteral("2"));
            own->CommitTrans();
        });
    });
    // The pause gives the second thread time to reach its numbering while the first transaction is
    // still open. The commit that follows lets it go on, and it must then see -20 and take -21.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    conn->CommitTrans();
    // second and secondError are written by the other thread without a lock, so they may be read
    // only after the join.
    other.join();
    EXPECT_EQ(secondError, QStringLiteral("<no error>"));
    EXPECT_EQ(second, QStringLiteral("-21=SO202401-0002"));
    EXPECT_EQ(table(QStringLiteral("select orderid, ecode from t_order where orderid < 0 order by orderid desc")),
              QStringLiteral("-20|SO202401-0001; -21|SO202401-0002"));
}

TEST_P(ASDataSvrHistory, VersionDefinitionFaults) {
    struct Case {
        const char* version;
        const char* id;
        const char* error;
    };
    // In order: no VERSION element; a blank VERSIONEXP, which counts as no definition; an ID
    // without a record; an ID that is no number; and an ALIAS the data definition does not know.
    // The last text is compared by its beginning, since details may follow it.
    const Case cases[] = {
        {"", "1", "不存在版本定义信息"},
        {"<VERSION VERSIONEXP='   '/>", "1", "不存在版本定义信息"},
        {"<VERSION ERI='.ORDER.DATA' VERSIONEXP='ecode'/>", "99", "没有数据可生成"},
        {"<VERSION ERI='.ORDER.DATA' VERSIONEXP='ecode'/>", "x", "<conversion>"},
        {"<VERSION ERI='.ORDER.DATA' VERSIONEXP='ecode' ALIAS='NOSUCH'/>", "1", "错误数据集语法"},
    };
    // Every round starts from this text, so the VERSION elements of earlier cases do not pile up
    // in the definition.
    const QString original = value(QStringLiteral("select attributedef from s_attribute where attributeid = 4"));
    int version = 1;
    for (const Case& c : cases) {
        QString changed = original;
        changed.replace(QStringLiteral("</TABLES>"), QStringLiteral("</TABLES>") + QString::fromUtf8(c.version));
        conn->ExeSQL(QStringLiteral("update s_attribute set attributedef = ? where attributeid = 4"),
                     {PCVariant(changed)});
        // The definition has been read by the second round at the latest, so a changed row alone
        // is not enough. Each round announces a new version number, from 6.2 for the first case to
        // 6.6 for the fifth, before the service is built.
        demo->getCache()->EntityDefUpdated(QStringLiteral("ORDER"), QStringLiteral("6.%1").arg(++version));
        ASDataSvr svc(conn.get(), eri);
        const QString error = errorText([&] { svc.SaveAsNewVersion(QLatin1String(c.id)); });
        // "<conversion>" is a marker of this table, not a message: the wording of a failed number
        // conversion is left open and any error will do.
        if (QLatin1String(c.error) == QLatin1String("<conversion>"))
            EXPECT_NE(error, QStringLiteral("<no error>"));
        else
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << c.version << " " << c.id << ": " << s(error);
    }
    // None of the failed calls may leave a row behind: still 3 orders and 6 lines.
    EXPECT_EQ(rows("t_order") + QLatin1Char('/') + rows("t_orderline"), QStringLiteral("3/6"));
}

TEST_P(ASDataSvrHistory, PicturesTravelAsStoredOrAsBitmaps) {
    setPhoto(2, kRedOverBlue);
    setPhoto(1, "ffd8ffe000104a464946"); // ten bytes: a picture, though no JPEG
    const QByteArray jpeg = QByteArray::fromHex(kRedOverBlue);

    // The file name is built from table, column and ID, with the requested format as its
    // extension. The folder is not fixed here, so the test compares the end of the path.
    const QString stored =
        facade->getGraphFieldContent(eri, QStringLiteral("t_order.photo"), QStringLiteral("2"), QStringLiteral("jpeg"));
    EXPECT_TRUE(stored.endsWith(QStringLiteral("/t_order_photo_2.jpeg"))) << s(stored);
    EXPECT_EQ(readFile(stored), jpeg);

    // The second form of reference names a key column after the colon. The file name then starts
    // with the part after the colon, and the blanks around the format are dropped before it is
    // compared and used as extension.
    const QString bitmap = facade->getGraphFieldContent(eri, QStringLiteral("t_order:orderid.photo"),
                                                        QStringLiteral("2"), QStringLiteral(" bmp "));
    EXPECT_TRUE(bitmap.endsWith(QStringLiteral("/orderid.photo_2.bmp"))) << s(bitmap);
    const QByteArray bmp = readFile(bitmap);
    // A BMP starts with 54 bytes of headers. A row of 3 pixels takes 9 bytes and is padded to a
    // multiple of 4, so 12; two rows make 24. The assertion stops the test here because the reads
    // below would otherwise pass the end of the buffer.
    ASSERT_GE(bmp.size(), 54 + 2 * 12);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    // Width and height stand at offsets 18 and 22 as little-endian 32-bit numbers. A positive
    // height means that the rows are stored from the bottom up.
    EXPECT_EQ(qFromLittleEndian<qint32>(bmp.constData() + 18), 3);
    EXPECT_EQ(qFromLittleEndian<qint32>(bmp.constData() + 22), 2);
    // Rows bottom first, blue-green-red: the first row stored is the blue one.
    const auto pixel = [&](int row) { return bmp.mid(54 + row * 12, 3); };
    // JPEG is lossy, so the colours are compared with wide limits and not with 255 and 0. The cast
    // to quint8 matters because char may be signed, and a byte of 255 would then compare as -1.
    EXPECT_GT(quint8(pixel(0)[0]), 200);
    EXPECT_LT(quint8(pixel(0)[2]), 60);
    EXPECT_GT(quint8(pixel(1)[2]), 200);
    EXPECT_LT(quint8(pixel(1)[0]), 60);

    EXPECT_EQ(
        readFile(facade->getGraphFieldContent(eri, QStringLiteral("t_order.photo"), QStringLiteral("1"), QString())),
        QByteArray::fromHex("ffd8ffe000104a464946"));
    // One byte less than before: with nine bytes the value no longer counts as a picture, and the
    // answer is empty instead of a file.
    setPhoto(1, "ffd8ffe000104a4649");
    ASDataSvr svc(conn.get(), eri);
    // The old text shows that the call clears the output name when there is no picture. Order 3,
    // asked below, has none stored.
    QString fileName = QStringLiteral("old");
    EXPECT_EQ(svc.getGraphFieldContent(QStringLiteral("t_order.photo"), QStringLiteral("1"), QString(), fileName),
              QString());
    EXPECT_EQ(fileName, QString());
    EXPECT_EQ(svc.getGraphFieldContent(QStringLiteral("t_order.photo"), QStringLiteral("3"), QString(), fileName),
              QString());
    EXPECT_FALSE(errorText([&] {
                     svc.getGraphFieldContent(QStringLiteral("t_order.photo"), QStringLiteral("1"),
                                              QStringLiteral("BMP"), fileName);
                 }).isEmpty());
}

TEST_P(ASDataSvrHistory, PictureReferencesOutsideTheDefinitionOrWithUnsafeNamesAreRefused) {
    // Order 2 gets a picture so that the cases on it fail for their reference or ID and not
    // because nothing is stored.
    setPhoto(2, kRedOverBlue);
    ASDataSvr svc(conn.get(), eri);
    struct Case {
        const char* reference;
        const char* id;
        const char* error;
    };
    // The reference is checked against the tables of the data definition, then the names and the
    // ID for characters they may not hold. IDs and column names become part of a file name, as in
    // t_order_photo_2.jpeg, so "/" and ":" are refused in an ID. A blank after a column name is
    // not trimmed away but reported, and a text column is no picture even though it exists.
    const Case cases[] = {
        {"photo", "2", "错误图形字段定义"},
        {"t_customer.ename", "1", "错误图形字段定义"},
        {"t_customer:customerid.ename", "1", "错误图形字段定义"},
        {"s_employee:employeeid.loginpassword", "1", "错误图形字段定义"},
        {"t_order.photo", "  ", "必须提供图形字段对应记录ID"},
        {"t_order.photo;drop", "2", "错误的字段名称:photo;drop"},
        {"t_order:orderid .photo", "2", "错误的字段名称:orderid "},
        {"t_order.photo", "2/..", "错误的记录ID:2/.."},
        {"t_order.photo", "c:2", "错误的记录ID:c:2"},
        {"t_order.memo", "2", "图形字段不是二进制字段:t_order.memo"},
    };
    for (const Case& c : cases) {
        QString fileName;
        EXPECT_EQ(errorText([&] {
                      svc.getGraphFieldContent(QLatin1String(c.reference), QLatin1String(c.id), QString(), fileName);
                  }),
                  QString::fromUtf8(c.error))
            << c.reference;
    }
}

TEST_P(ASDataSvrHistory, AttachmentsReadBackUnchangedFromFileAndColumn) {
    // The two definitions cover both places of storage: without CONTENTFIELD the content goes into
    // a file, with it into that column. NAMEFIELD holds the file name in both cases.
    define(QStringLiteral("<ATTACHMENT NAMEFIELD=' t_order.attachname '/>"
                          "<ATTACHMENT NAMEFIELD='t_order.notename' CONTENTFIELD=' notetext '/>"));
    conn->ExeSQL(
        QStringLiteral("update t_order set attachname = ' spec.bin ', notename = 'note.txt' where orderid = 2"));
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    const QByteArray bytes("\x00\x01\xff binary \r\n content", 20);
    // Contents travel as compressed text, so this is the form the setter expects.
    const QString content = QString::fromLatin1(PCCompressor::compressBytes(bytes));
    const QString local = folder.path() + QStringLiteral("/local.bin");

    for (const char* field : {"t_order.attachname", "t_order.notename"}) {
        const QString ref = QLatin1String(field);
        facade->setBlobleFileContent(eri, ref, QStringLiteral("2"), content);
        // The second round writes to the same local path; without the removal it could pass on the
        // file left by the first.
        QFile::remove(local);
        EXPECT_EQ(facade->getBlobFieldContent(eri, ref, QStringLiteral("2"), local), local) << field;
        EXPECT_EQ(readFile(local), bytes) << field;
    }
    // The path is made of the reference, then "f", the record ID, "_" and the stored name without
    // its blanks. The file holds the plain bytes, whereas the column below keeps the compressed
    // text as it was sent.
    const QString stored = demo->GetPath() + QStringLiteral("data/t_order.attachname/f2_spec.bin");
    EXPECT_EQ(readFile(stored), bytes);
    EXPECT_EQ(value(QStringLiteral("select notetext from t_order where orderid = 2")), content.trimmed());

    // An empty content removes the file, and stores an empty text in a column.
    ASDataSvr svc(conn.get(), eri);
    svc.setBlobleFileContent(QStringLiteral("t_order.attachname"), QStringLiteral("2"), QString());
    EXPECT_FALSE(QFile::exists(stored));
    svc.setBlobleFileContent(QStringLiteral("t_order.notename"), QStringLiteral("2"), QString());
    // table() writes a null as null, so the empty answer stands for an empty text.
    EXPECT_EQ(table(QStringLiteral("select notetext from t_order where orderid = 2")), QString());
    QString fileName;
    // An empty content does not hide the attachment's name: the call still returns note.txt.
    EXPECT_EQ(svc.getBlobleFieldContent(QStringLiteral("t_order.notename"), QStringLiteral("2"), fileName), QString());
    EXPECT_EQ(fileName, QStringLiteral("note.txt"));
}

TEST_P(ASDataSvrHistory, AttachmentFaults) {
    define(QStringLiteral("<ATTACHMENT NAMEFIELD='t_order.attachname'/>"));
    conn->ExeSQL(QStringLiteral("update t_order set attachname = '../escape.txt' where orderid = 3"));
    // notename has a value but no ATTACHMENT element in this test, so reading it must fail for the
    // missing definition and not for a missing name.
    conn->ExeSQL(QStringLiteral("update t_order set notename = 'n.txt' where orderid = 3"));
    const QString content = QString::fromLatin1(PCCompressor::compressBytes("x"));
    ASDataSvr svc(conn.get(), eri);
    QString fileName = QStringLiteral("old");
    // No file name: nothing to read, and nothing may be written.
    EXPECT_EQ(svc.getBlobleFieldContent(QStringLiteral("t_order.attachname"), QStringLiteral("1"), fileName),
              QString());
    EXPECT_EQ(fileName, QString());
    struct Case {
        bool write;
        const char* reference;
        const char* id;
        const char* error;
    };
    // Order 1 has no file name: the read above answers empty, but a write is an error. The form
    // with a key column, which pictures accept, is refused for attachments. A stored name that
    // leads out of the folder is refused for reading as well as for writing, and so is a backslash
    // in the ID.
    const Case cases[] = {
        {true, "t_order.attachname", "1", "没有指定文件名称t_order.attachname"},
        {true, "t_order:orderid.attachname", "3", "错误附件字段定义"},
        {false, "t_order.notename", "3", "没有发现附件定义标记"},
        {false, "s_employee:employeeid.loginpassword", "1", "错误附件字段定义"},
        {false, "t_order.attachname", "3", "错误的附件文件名称:../escape.txt"},
        {true, "t_order.attachname", "3", "错误的附件文件名称:../escape.txt"},
        {true, "t_order.attachname", "..\\3", "错误的记录ID:..\\3"},
        {false, "t_order.attach name", "3", "错误的字段名称:attach name"},
    };
    for (const Case& c : cases) {
        const QString error = errorText([&] {
            if (c.write)
                svc.setBlobleFileContent(QLatin1String(c.reference), QLatin1String(c.id), content);
            else
                svc.getBlobleFieldContent(QLatin1String(c.reference), QLatin1String(c.id), fileName);
        });
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.reference << " " << c.id;
    }
    // Files of this field belong in data/t_order.attachname, and the stored name points one level
    // above that, so this is where to look for a stray file.
    EXPECT_FALSE(QFile::exists(demo->GetPath() + QStringLiteral("data/escape.txt")));
}

// Runs every test of the fixture once per engine in QV_ENGINES; the engine is what GetParam()
// returns in setPhoto.
INSTANTIATE_TEST_SUITE_P(Engines, ASDataSvrHistory, QV_ENGINES);
