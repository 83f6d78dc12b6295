// Serial numbers on both engines: keys, first use, jumps past a column's values, the batch's
// transaction, and two threads drawing from one sequence.
#include "TestDatabases.h"
#include "tests/TestErrors.h"

#include "appserver/sample/ASSampleLoader.h"
#include "appserver/sn/ASSNSvr.h"
#include "platform/QVLog.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

class ASSNSvrTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!db)
            return;
        ASSampleLoader::createDatabase(db->connectionText(), true);
        con = db->connect();
        sn = std::make_unique<ASSNSvr>(con.get(), QStringLiteral("QVDEMO"));
    }
    QString stored(const QString& key) {
        return con->GetValue(QStringLiteral("select currentvalue from s_serialnumber where sncode = ?"), {key});
    }
    std::unique_ptr<ASDBConnection> con;
    std::unique_ptr<ASSNSvr> sn;
};

TEST(ASSNSvrKey, KeysOfEntityERIsAndCodes) {
    const struct {
        const char* eri;
        const char* code;
        const char* key;
    } cases[] = {
        {"", "TRANJZ", ".TRANJZ"},
        {"QVDEMO.ORDER", "@model_entityid", "@MODEL_ENTITYID"},
        {"M.ORDER.LIST", "A7", ".ORDER.LISTA7"},
        {" m.order ", " bill ", ".ORDERBILL"},
        {"M.ORDER", " @x", ".ORDER@X"}, // a blank before "@" makes it an ordinary code
        {"M.ORDER", "@x ", "@X"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ASSNSvr::SequenceKey(QString::fromUtf8(c.eri), QString::fromUtf8(c.code)), QLatin1String(c.key))
            << c.eri << " / " << c.code;
}

TEST_P(ASSNSvrTest, NumbersOfASequence) {
    EXPECT_EQ(sn->GetCurSN(QString(), QStringLiteral("tranjz")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral(".TRANJZ")), QStringLiteral("2"));
    EXPECT_EQ(sn->GetCurSN(QStringLiteral("X"), QStringLiteral(" TRANJZ ")), QStringLiteral("2"));
    // The sample's bill numbers carry on where the sample left them.
    EXPECT_EQ(sn->GetCurSN(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("billno")), QStringLiteral("4"));
    sn->SetCurSN(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("BILLNO"), QStringLiteral("40"));
    EXPECT_EQ(sn->GetCurSN(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("BILLNO")), QStringLiteral("40"));
    // Setting a key never used makes its row.
    sn->SetCurSN(QString(), QStringLiteral("@NEW"), QStringLiteral("7"));
    EXPECT_EQ(sn->GetCurSN(QStringLiteral("ANY.ERI"), QStringLiteral("@new")), QStringLiteral("7"));
}

TEST_P(ASSNSvrTest, ColumnNumbersSkipValuesTheColumnHolds) {
    // The sample's entity counter stands at 4, where no entity is stored.
    EXPECT_EQ(sn->GetCurSNField(QStringLiteral("s_entity"), QStringLiteral("entityid"), QVFieldType::Integer,
                                QStringLiteral("MODEL_ENTITYID")),
              QStringLiteral("4"));
    // A fresh sequence for a table holding 1 to 8, the customer lookup's 30 and the rights
    // manager's 80, 81, 82 and 84 jumps past them.
    EXPECT_EQ(
        sn->GetCurSNField(QStringLiteral("s_action"), QStringLiteral("actionid"), QVFieldType::Integer, QString()),
        QStringLiteral("85"));
    EXPECT_EQ(stored(QStringLiteral("@S_ACTION:ACTIONID")), QStringLiteral("86"));
    // A counter that two services share is pulled past the rows the other one made.
    con->ExeSQL(QStringLiteral("insert into s_role (roleid, ecode) values (3, 'R3')"));
    con->ExeSQL(QStringLiteral("insert into s_role (roleid, ecode) values (4, 'R4')"));
    EXPECT_EQ(sn->GetCurSNField(QStringLiteral("s_role"), QStringLiteral("roleid"), QVFieldType::Integer,
                                QStringLiteral("MODEL_ROLEID")),
              QStringLiteral("5"));
    EXPECT_EQ(stored(QStringLiteral("@MODEL_ROLEID")), QStringLiteral("6"));
    // Names that are not plain names never reach the statement.
    EXPECT_FALSE(errorOf([&] {
                     sn->GetCurSNField(QStringLiteral("s_role; drop table s_role"), QStringLiteral("roleid"),
                                       QVFieldType::Integer, QString());
                 }).isEmpty());
}

TEST_P(ASSNSvrTest, ARolledBackTransactionGivesItsNumbersBack) {
    con->BeginTrans();
    EXPECT_EQ(sn->GetCurSN(QString(), QStringLiteral("@MODEL_ATTID")), QStringLiteral("10"));
    EXPECT_EQ(sn->GetCurSN(QString(), QStringLiteral("@FRESH")), QStringLiteral("1"));
    con->RollbackTrans();
    EXPECT_EQ(stored(QStringLiteral("@MODEL_ATTID")), QStringLiteral("10"));
    EXPECT_EQ(stored(QStringLiteral("@FRESH")), QString());
}

TEST_P(ASSNSvrTest, TwoThreadsNeverReceiveTheSameNumber) {
    constexpr int perBatch = 20;
    constexpr int batches = 10;
    std::vector<QString> drawn[2];
    QString failures[2];
    auto draw = [&](int t) {
        try {
            auto own = db->connect();
            ASSNSvr numbers(own.get(), QStringLiteral("QVDEMO"));
            for (int b = 0; b < batches; ++b) {
                own->BeginTrans();
                for (int i = 0; i < perBatch; ++i)
                    drawn[t].push_back(numbers.GetCurSN(QString(), QStringLiteral("@SHARED")));
                own->CommitTrans();
            }
        } catch (...) {
            failures[t] = qv::caughtMessage();
        }
    };
    // The key exists, so both threads draw from one row.
    sn->SetCurSN(QString(), QStringLiteral("@SHARED"), QStringLiteral("1"));
    std::thread a(draw, 0), b(draw, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures[0], QString());
    EXPECT_EQ(failures[1], QString());
    std::set<QString> all(drawn[0].begin(), drawn[0].end());
    all.insert(drawn[1].begin(), drawn[1].end());
    EXPECT_EQ(all.size(), size_t(2 * perBatch * batches));
    EXPECT_EQ(stored(QStringLiteral("@SHARED")), QString::number(2 * perBatch * batches + 1));
}

INSTANTIATE_TEST_SUITE_P(Engines, ASSNSvrTest, QV_ENGINES);
