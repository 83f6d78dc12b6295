// The edit service: its definition (edited data sets, indexes, flags) on definitions given as
// text, and the sample order saved through "SaveEditDS" batches of the facade on SQLite and
// PostgreSQL: generated IDs reaching the lines, numbers (also a code's first use by concurrent
// saves), stamps, the status check, post actions and conditions, attachment files, and the order
// of the writes.
#include "SampleFacade.h"
#include "ServiceTestWorld.h"
#include "tests/QtWarnings.h"
#include "tests/TestErrors.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/edit/ASEditSvr.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "appserver/invoker/QVRestRequest.h"
#include "appserver/script/QVASBaseScripTypeRegister.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCCompressor.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/data/PCJsonStyled.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVLog.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <json/value.h>
#include <json/writer.h>

#include <mutex>
#include <thread>
#include <vector>

#include <thread>
#include <vector>

// ---------------------------------------------------------------------------------------------
// The definition, on definitions given as text.

class ASEditSvrDefinitionTest : public ServiceTestWorld {
protected:
    void SetUp() override {
        ServiceTestWorld::SetUp();
        // Data sets find their definitions through the process-wide hook.
        previousHook = globleVariableGetAttDef.get();
        globleVariableGetAttDef = [this](const QString& eri) { return ent->getAttDef(eri); };
        connection->ExeSQL(QStringLiteral("create table t_doc (docid integer primary key, code varchar(20))"));
    }
    void TearDown() override { globleVariableGetAttDef = previousHook; }
    PCGetAttDefFunc previousHook;
    // The data definition every entity of an edit form has.
    const QString dataDef = QStringLiteral("<ATTRIBUTE CODE='DATA' TYPE='DS'><TABLES><TABLE CODE='t_doc' "
                                           "IDCOL='docid'/></TABLES></ATTRIBUTE>");
    // ENT.DOC with a data set R over t_doc and the edit attribute EDIT of the given EDITDS content.
    std::unique_ptr<ASEditSvr> define(const QString& editDS, const QString& rest = QString()) {
        ent->addEntity(
            QStringLiteral("ENT.DOC"),
            QStringLiteral("<ENTITY CODE='DOC'><ATTRIBUTE CODE='R' TYPE='DS'><RETRIEVE><SQL>select docid, code "
                           "from t_doc where docid = :id</SQL><IDCOLS>docid</IDCOLS><UPDATE TABLE='t_doc' "
                           "WHERECOL='docid'/><COLUMNS><COL CODE='docid' DBNAME='t_doc.docid' DATATYPE='3'/>"
                           "<COL CODE='code' DBNAME='t_doc.code' DATATYPE='1' NAME='编码'/></COLUMNS><PARAMS><PARAM "
                           "CODE='id' DATATYPE='1'/></PARAMS></RETRIEVE></ATTRIBUTE>%3<ATTRIBUTE CODE='EDIT' "
                           "TYPE='ED'><DATASETS>%1%2</DATASETS></ATTRIBUTE></ENTITY>")
                .arg(editDS, rest, dataDef));
        return std::make_unique<ASEditSvr>(connection.get(), QStringLiteral("ENT.DOC.EDIT"));
    }
};

TEST_F(ASEditSvrDefinitionTest, EditedDataSetsKeepTheirPositionInTheDefinition) {
    auto svc =
        define(QStringLiteral("<EDITDS><DATASET CODE='head' ERI='.DOC.R'/><X/><DATASET CODE='cross' ERI='.DOC.R' "
                              "TYPE=' crossTable '/><DATASET CODE='LINES' ERI='.DOC.R' TYPE='PostEdit'/>"
                              "<DATASET CODE='other' ERI='.DOC.R' SAVETODB=' false '/></EDITDS>"));
    ASSERT_EQ(svc->GetDataSetCount(), 3);
    EXPECT_EQ(svc->GetEditDataSet(1)->Code, QStringLiteral("LINES"));
    EXPECT_EQ(svc->GetEditDataSet(1)->DefIndex, 2);
    EXPECT_EQ(svc->GetDataSetSvrByDefIndex(2), svc->getDataSetByIndex(1));
    EXPECT_EQ(errorText([&] { svc->GetDataSetSvrByDefIndex(1); }), QStringLiteral("错误索引1"));
    EXPECT_TRUE(svc->GetEditDataSet(0)->SaveToDB);
    EXPECT_FALSE(svc->GetEditDataSet(1)->SaveToDB);
    EXPECT_FALSE(svc->GetEditDataSet(2)->SaveToDB);
    int defIndex = 0;
    EXPECT_EQ(svc->GetDSNodeAndIndex(QStringLiteral(" Cross "), defIndex).Attributes(QStringLiteral("CODE")),
              QStringLiteral("cross"));
    EXPECT_EQ(defIndex, 1);
    EXPECT_EQ(errorText([&] { svc->GetDSNodeAndIndex(QStringLiteral("none"), defIndex); }),
              QStringLiteral("错误属性定义,编辑属性定义错误ENT.DOC.EDIT"));
    EXPECT_EQ(errorText([&] { svc->getDataSetByIndex(3); }), QStringLiteral("List index out of bounds (3)"));

    struct Case {
        const char* attribute;
        bool checkStatus;
    };
    for (const Case& c : {Case{"CHECKSTATUS=' false '", false}, Case{"CHECKSTATUS='no'", true}, Case{"", true}})
        EXPECT_EQ(
            define(
                QStringLiteral("<EDITDS %1><DATASET CODE='h' ERI='.DOC.R'/></EDITDS>").arg(QLatin1String(c.attribute)))
                ->GetCheckStatus(),
            c.checkStatus)
            << c.attribute;
    EXPECT_EQ(errorText([&] { define(QStringLiteral("<NOEDITDS/>")); }),
              QStringLiteral("错误属性定义,编辑属性定义错误ENT.DOC.EDIT"));
}

// The edit definition is read once per definition and shared by the services made from it: a
// changed definition (a new definition object) is what the very next service reads.
TEST_F(ASEditSvrDefinitionTest, EachServiceReadsTheDefinitionAsItStandsThen) {
    const auto describe = [](const ASEditSvr& svc) {
        QStringList sets;
        for (int i = 0; i < svc.GetDataSetCount(); ++i) {
            const ASEditDataSet* ds = svc.GetEditDataSet(i);
            QString text =
                QStringLiteral("%1@%2 %3 %4")
                    .arg(ds->Code)
                    .arg(ds->DefIndex)
                    .arg(ds->DataSetSvr->GetERI(), ds->SaveToDB ? QStringLiteral("saved") : QStringLiteral("kept"));
            for (int a = 0; a < ds->Attachments.Count(); ++a) {
                const ASEditDataSetAttachment* at = ds->Attachments.Items(a);
                text += QStringLiteral(" file:%1/%2/%3/%4%5")
                            .arg(ds->Attachments.Strings(a), at->CodeCol, at->ContentField, at->FilePathExp,
                                 at->IsImage ? QStringLiteral("/image") : QString());
            }
            for (int r = 0; r < ds->RefValues.Count(); ++r) {
                const ASEditRefValues* ref = ds->RefValues.Items(r);
                text += QStringLiteral(" ref:%1/%2<-%3@%4")
                            .arg(ds->RefValues.Strings(r), ref->ColCode, ref->RefColCode)
                            .arg(ref->SourceIndex);
            }
            sets << text;
        }
        return sets.join(QStringLiteral("; ")) + (svc.GetCheckStatus() ? QString() : QStringLiteral(" unchecked"));
    };
    struct Case {
        const char* editDS;
        const char* seen;
    };
    const Case cases[] = {
        {"<EDITDS><DATASET CODE='head' ERI='.DOC.R'/><DATASET CODE='lines' ERI='.DOC.R'/></EDITDS>",
         "head@0 ENT.DOC.R saved; lines@1 ENT.DOC.R saved"},
        {"<EDITDS CHECKSTATUS='false'><DATASET CODE='x' ERI='.DOC.R' TYPE='crosstable'/><DATASET CODE='only' "
         "ERI='ENT.DOC.R' SAVETODB='false'><ATTENDEES><X/><ATTENDEE CODECOL=' code ' BLOBFIELD='pic' "
         "FILEPATHEXP='{code}' ISIMAGE='true'/><ATTENDEE BLOBFIELD='b'/></ATTENDEES><REFCOLS><COL COLCODE='code' "
         "REFCOLCODE='docid' SOURCE='2'/><COL COLCODE='code'/></REFCOLS></DATASET></EDITDS>",
         "only@1 ENT.DOC.R kept file:1/code/pic/{code}/image ref:0/code<-docid@1 unchecked"},
        {"<EDITDS><DATASET CODE='head' ERI='.DOC.R' TYPE='PostEdit'/></EDITDS>", "head@0 ENT.DOC.R kept"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(*define(QString::fromUtf8(c.editDS))), QString::fromUtf8(c.seen)) << c.editDS;
    // Services of one definition share what was read and each gets data sets of its own.
    define(QString::fromUtf8(cases[0].editDS));
    ASEditSvr again(connection.get(), QStringLiteral("ENT.DOC.EDIT"));
    ASEditSvr third(connection.get(), QStringLiteral("ENT.DOC.EDIT"));
    EXPECT_EQ(describe(again), QString::fromUtf8(cases[0].seen));
    EXPECT_EQ(describe(third), QString::fromUtf8(cases[0].seen));
    EXPECT_NE(again.getDataSetByIndex(0), third.getDataSetByIndex(0));
}

TEST_F(ASEditSvrDefinitionTest, PacketsVerbsAndTheAnswer) {
    auto svc = define(QStringLiteral("<EDITDS><DATASET CODE='head' ERI='.DOC.R'/><DATASET CODE='cross' ERI='.DOC.R' "
                                     "TYPE='CROSSTABLE'/></EDITDS>"),
                      QStringLiteral("<IDPARAMCODE EDIT=' id '/>"));
    // The IDs of a retrieval reach every edited data set joined by ",".
    svc->Retrieve(QStringLiteral(" 12 ~ 15 "));
    EXPECT_EQ(svc->getDataSetByIndex(0)->getDataSet()->GetParams()->GetParams(QStringLiteral("id")),
              QStringLiteral("12,15"));
    // The answer names each data set by its code upper-cased, and reads back as a packet.
    connection->ExeSQL(QStringLiteral("insert into t_doc values (1, 'A')"));
    const PCValueList answer(svc->RetrieveRec(QStringLiteral("1")));
    ASSERT_EQ(answer.GetCount(), 1);
    EXPECT_EQ(answer.GetValueNameByIndex(0), QStringLiteral("HEAD"));

    PCValueList packet(answer.GetValuesStr());
    packet.SetValue(QStringLiteral("__head"), QString());
    packet.SetValue(QStringLiteral("__nullvalue__head"), QString());
    // A data set of the definition that is not edited is passed over, one of no definition is an error.
    packet.SetValue(QStringLiteral("cross"), answer.GetValueByIndex(0));
    svc->RestoreDS(packet.GetValuesStr());
    EXPECT_EQ(svc->getDataSetByIndex(0)->getClientDS()->recordCount(), 1);
    packet.SetValue(QStringLiteral("stranger"), QString());
    EXPECT_EQ(errorText([&] { svc->RestoreDS(packet.GetValuesStr()); }),
              QStringLiteral("错误属性定义,编辑属性定义错误ENT.DOC.EDIT"));

    EXPECT_EQ(errorText([&] { svc->Save(false); }), QStringLiteral("{必须指定活动代码}ENT.DOC.EDIT"));
    PCCommand other(QStringLiteral("ENT.DOC.EDIT"), QString(), QStringLiteral("Delete"));
    PCResult result(nullptr, &other);
    EXPECT_EQ(errorText([&] { svc->DoCommand(&other, &result); }), QStringLiteral("错误服务命令"));
    EXPECT_EQ(svc->GetCurCommand(), nullptr);

    // Scripts read an edited data set by position and cannot replace it.
    ASBatchContext::PrepareScript();
    QVASBaseScripTypeRegister& reg = *globleVariableQVASBaseScripTypeRegister;
    EXPECT_EQ(
        reg.ffMethodCall(svc.get(), QStringLiteral("ASEditSvr"), QStringLiteral("EDITDS.GET"), {PCVariant(0)}).object,
        svc->getDataSetByIndex(0));
    EXPECT_EQ(errorText([&] {
                  reg.ffMethodCall(svc.get(), QStringLiteral("ASEditSvr"), QStringLiteral("EDITDS.SET"),
                                   {PCVariant(0), PCVariant()});
              }),
              QStringLiteral("无法设定编辑属性数据集的值"));
}

TEST_F(ASEditSvrDefinitionTest, NumbersReachEveryDataSetThatDefinesThemAndKeepTypedOnes) {
    // The header defines no numbers; the data set after it still gets its own.
    auto svc = define(QStringLiteral("<EDITDS CHECKSTATUS='FALSE'><DATASET CODE='a' ERI='.DOC.R'/><DATASET CODE='b' "
                                     "ERI='.DOC.R'><AUTONOCOL><COL CODE='code' FORMAT=\"'N' + docid\" DEFAULT=' * '/>"
                                     "</AUTONOCOL></DATASET></EDITDS>"),
                      QStringLiteral("<IDPARAMCODE EDIT='id'/>"));
    svc->ActionCode = QStringLiteral("DEFAULT");
    svc->Retrieve(QStringLiteral("-1"));
    auto add = [&](int index, int id, const QString& code) {
        QVTable* t = svc->getDataSetByIndex(index)->getClientDS();
        t->append();
        t->fieldByName(u"docid").setValue(id);
        t->fieldByName(u"code").setValue(code);
        t->post();
    };
    add(0, 6, QStringLiteral("*"));
    add(1, 7, QStringLiteral("*"));
    add(1, 8, QStringLiteral("typed"));
    svc->Save(false);
    QVTable rows;
    connection->RetrieveDS(QStringLiteral("select code from t_doc order by docid"), rows);
    QStringList codes;
    for (rows.first(); !rows.eof(); rows.next())
        codes << rows.field(0)->asString();
    EXPECT_EQ(codes.join('~'), QStringLiteral("*~N7~typed"));
}

TEST_F(ASEditSvrDefinitionTest, StoredValuesRefuseNumbersAndDuplicates) {
    connection->ExeSQL(QStringLiteral("insert into t_doc values (1, 'A')"));
    struct Case {
        const char* dataSet; // the DATASET element's content
        const char* code;    // of the new row
        const char* error;
    };
    const Case cases[] = {
        // A number that is stored already: at once with REPEATERROR, else after the retries.
        {"<AUTONOCOL><COL CODE='code' FORMAT=\"'A'\" DISTINCT='TRUE' REPEATERROR=' true '/></AUTONOCOL>", "",
         "数据输入重复:编码 :A"},
        {"<AUTONOCOL><COL CODE='code' FORMAT=\"'A'\" DISTINCT='TRUE'/></AUTONOCOL>", "", "数据输入重复:编码 :A"},
        {"<AUTONOCOL><COL CODE='code' FORMAT=\"'A'\"/></AUTONOCOL>", "", "<no error>"},
        // A checked column: a new row may not repeat a stored value.
        {"<DISTINCTCOLSSVR> x ~ code </DISTINCTCOLSSVR>", "A", "Field 'x' not found"},
        {"<DISTINCTCOLSSVR>code</DISTINCTCOLSSVR>", "A", "数据输入重复编码 :A"},
        {"<DISTINCTCOLSSVR>code</DISTINCTCOLSSVR>", "B", "<no error>"},
    };
    int id = 10;
    for (const Case& c : cases) {
        auto svc = define(QStringLiteral("<EDITDS><DATASET CODE='h' ERI='.DOC.R'>%1</DATASET></EDITDS>")
                              .arg(QString::fromUtf8(c.dataSet)),
                          QStringLiteral("<IDPARAMCODE EDIT='id'/>"));
        svc->ActionCode = QStringLiteral("DEFAULT");
        svc->Retrieve(QStringLiteral("-1"));
        QVTable* t = svc->getDataSetByIndex(0)->getClientDS();
        t->append();
        t->fieldByName(u"docid").setValue(++id);
        t->fieldByName(u"code").setValue(QString::fromUtf8(c.code));
        t->post();
        EXPECT_EQ(errorText([&] { svc->Save(false); }), QString::fromUtf8(c.error)) << c.dataSet;
    }
    // A stored row keeps its own value: its own record does not count (the unchecked number above
    // stored a second "A", so only "B" is still unique).
    auto svc = define(QStringLiteral("<EDITDS><DATASET CODE='h' ERI='.DOC.R'><DISTINCTCOLSSVR>code</DISTINCTCOLSSVR>"
                                     "</DATASET></EDITDS>"),
                      QStringLiteral("<IDPARAMCODE EDIT='id'/>"));
    svc->ActionCode = QStringLiteral("DEFAULT");
    svc->Retrieve(QString::number(id)); // the last case's row, "B"
    ASSERT_EQ(svc->getDataSetByIndex(0)->getClientDS()->recordCount(), 1);
    EXPECT_EQ(errorText([&] { svc->Save(false); }), QStringLiteral("<no error>"));
}

TEST_F(ASEditSvrDefinitionTest, AfterSaveStepsSeeTheWrittenRecordAndPostingNeedsThePostFlag) {
    QStringList seen;
    auto record = [&](const char* step) {
        return [&seen, step, this](ASEditSvr&) {
            seen << QLatin1String(step) + ':' + connection->GetValue(QStringLiteral("select count(*) from t_doc"));
        };
    };
    // The installed steps (posting's) come back afterwards, so later tests in this process still post.
    auto installedAdapter = ASEditSvr::setAfterSaveAdapterHook(record("adapter"));
    auto installedTranJZ = ASEditSvr::setAfterSaveTranJZHook(record("posting"));
    auto svc = define(QStringLiteral("<EDITDS><DATASET CODE='h' ERI='.DOC.R'/></EDITDS>"),
                      QStringLiteral("<IDPARAMCODE EDIT='id'/>"));
    svc->ActionCode = QStringLiteral("DEFAULT");
    for (const bool post : {false, true}) {
        svc->Retrieve(QStringLiteral("-1"));
        QVTable* t = svc->getDataSetByIndex(0)->getClientDS();
        t->append();
        t->fieldByName(u"docid").setValue(post ? 2 : 1);
        t->post();
        svc->Save(post);
    }
    ASEditSvr::setAfterSaveAdapterHook(std::move(installedAdapter));
    ASEditSvr::setAfterSaveTranJZHook(std::move(installedTranJZ));
    EXPECT_EQ(seen, QStringList({"adapter:1", "adapter:2", "posting:2"}));
}

// The post action's data service is made once for a service and read again at each save: a data
// definition changed between two saves of one service is the one the second save's action uses.
TEST_F(ASEditSvrDefinitionTest, APostActionUsesTheDataDefinitionAsItStandsAtEachSave) {
    connection->ExeSQL(QStringLiteral("create table s_sysparams (paramcode varchar(100), paramvalue varchar(200))"));
    for (const char* table : {"t_sa", "t_sb"}) {
        connection->ExeSQL(QStringLiteral("create table %1 (docid integer primary key, estatus char(1), lockstatus "
                                          "char(1), closestatus char(1), auditby varchar(20), audittime varchar(30))")
                               .arg(QLatin1String(table)));
        for (const int id : {5, 6})
            connection->ExeSQL(QStringLiteral("insert into %1 (docid, estatus, lockstatus, closestatus) values (%2, "
                                              "'1', '0', '0')")
                                   .arg(QLatin1String(table))
                                   .arg(id));
    }
    // ENT.DOC whose data definition keeps the statuses in the given table.
    const auto withStatusTable = [&](const char* table) {
        ent->addEntity(
            QStringLiteral("ENT.DOC"),
            QStringLiteral("<ENTITY CODE='DOC'><ATTRIBUTE CODE='R' TYPE='DS'><RETRIEVE><SQL>select docid, code from "
                           "t_doc where docid = :id</SQL><IDCOLS>docid</IDCOLS><UPDATE TABLE='t_doc' WHERECOL='docid'/>"
                           "<COLUMNS><COL CODE='docid' DBNAME='t_doc.docid' DATATYPE='3'/><COL CODE='code' "
                           "DBNAME='t_doc.code' DATATYPE='1'/></COLUMNS><PARAMS><PARAM CODE='id' DATATYPE='1'/>"
                           "</PARAMS></RETRIEVE></ATTRIBUTE><ATTRIBUTE CODE='DATA' TYPE='DS'><TABLES><TABLE CODE='%1' "
                           "IDCOL='docid'/></TABLES></ATTRIBUTE><ATTRIBUTE CODE='EDIT' TYPE='ED'><DATASETS><EDITDS "
                           "CHECKSTATUS='FALSE'><DATASET CODE='h' ERI='.DOC.R'/><POSTSAVE><ACTIONS><LOCK ERI='.DOC' "
                           "IDDSINDEX='1' IDFIELD='docid' STATUS='7'/></ACTIONS></POSTSAVE></EDITDS><IDPARAMCODE "
                           "EDIT='id'/></DATASETS></ATTRIBUTE></ENTITY>")
                .arg(QLatin1String(table)));
    };
    withStatusTable("t_sa");
    auto svc = std::make_unique<ASEditSvr>(connection.get(), QStringLiteral("ENT.DOC.EDIT"));
    svc->ActionCode = QStringLiteral("DEFAULT");
    const auto saveNew = [&](int id) {
        svc->Retrieve(QStringLiteral("-1"));
        QVTable* t = svc->getDataSetByIndex(0)->getClientDS();
        t->append();
        t->fieldByName(u"docid").setValue(id);
        t->post();
        svc->Save(false);
    };
    saveNew(5);
    withStatusTable("t_sb"); // the same entity defined anew; the first service is kept
    saveNew(6);
    QVTable rows;
    connection->RetrieveDS(QStringLiteral("select 'a' || docid || estatus from t_sa union all select 'b' || docid || "
                                          "estatus from t_sb order by 1"),
                           rows);
    QStringList seen;
    for (rows.first(); !rows.eof(); rows.next())
        seen << rows.field(0)->asString();
    EXPECT_EQ(seen.join('~'), QStringLiteral("a57~a61~b51~b67"));
}

TEST_F(ASEditSvrDefinitionTest, SavingAWorkflowDefinitionCommitsBeforeTheFlowsAreReadAgain) {
    ent->addEntity(
        QStringLiteral("ENT.WFFLOW"),
        QStringLiteral("<ENTITY CODE='WFFLOW'><ATTRIBUTE CODE='EDIT' TYPE='ED'><DATASETS><EDITDS CHECKSTATUS="
                       "'FALSE'><DATASET CODE='h' ERI='.DOC.R'/></EDITDS><IDPARAMCODE EDIT='id'/></DATASETS>"
                       "</ATTRIBUTE>%1</ENTITY>")
            .arg(dataDef));
    define(QStringLiteral("<EDITDS/>"));
    ASEditSvr svc(connection.get(), QStringLiteral("ent.wfflow.edit"));
    svc.ActionCode = QStringLiteral("DEFAULT");
    svc.Retrieve(QStringLiteral("-1"));
    QVTable* t = svc.getDataSetByIndex(0)->getClientDS();
    t->append();
    t->fieldByName(u"docid").setValue(5);
    t->fieldByName(u"code").setValue(QStringLiteral("F"));
    t->post();
    connection->BeginTrans();
    svc.Save(false);
    connection->RollbackTrans();
    EXPECT_EQ(connection->GetValue(QStringLiteral("select code from t_doc where docid = 5")), QStringLiteral("F"));
    EXPECT_EQ(svc.GetCurCommand(), nullptr);
}

// The answer of a "get" laid out by the service itself is the text jsoncpp's styled writer makes of
// the tree the service writes otherwise, for values of every kind.
TEST_F(ASEditSvrDefinitionTest, AnswerLaidOutDirectlyIsTheTreesStyledText) {
    connection->ExeSQL(QStringLiteral("create table t_val (grp integer, a integer, b float, c varchar(80), d "
                                      "varchar(80))"));
    ent->addEntity(
        QStringLiteral("ENT.VAL"),
        QStringLiteral(
            "<ENTITY CODE='VAL'><ATTRIBUTE CODE='R' TYPE='DS'><RETRIEVE><SQL>select a, b, c, d, c as \"Z\", d as "
            "\"E\", c as \"名\", a as \"é\", d as \"a\\\\b\" from t_val where grp = :id order by a</SQL><COLUMNS><COL "
            "CODE='a' DBNAME='t_val.a' "
            "DATATYPE='3'/><COL CODE='b' DBNAME='t_val.b' DATATYPE='5'/><COL CODE='c' DBNAME='t_val.c' "
            "DATATYPE='1'/><COL CODE='d' DBNAME='t_val.d' DATATYPE='1'/></COLUMNS><PARAMS><PARAM CODE='id' "
            "DATATYPE='1'/></PARAMS></RETRIEVE></ATTRIBUTE><ATTRIBUTE CODE='NONE' TYPE='DS'><RETRIEVE><SQL>select "
            "a, c from t_val where grp = :id and a &lt; 0</SQL><PARAMS><PARAM CODE='id' DATATYPE='1'/></PARAMS>"
            "</RETRIEVE></ATTRIBUTE><ATTRIBUTE CODE='DATA' TYPE='DS'><TABLES><TABLE CODE='t_val' IDCOL='a'/>"
            "</TABLES></ATTRIBUTE><ATTRIBUTE CODE='EDIT' TYPE='ED'><DATASETS><EDITDS><DATASET CODE='head' "
            "ERI='.VAL.R'/><DATASET CODE='Lines \"x\"' ERI='.VAL.R'/><DATASET CODE='none' ERI='.VAL.NONE'/>"
            "</EDITDS><IDPARAMCODE EDIT='id'/></DATASETS></ATTRIBUTE></ENTITY>"));
    const QString insert = QStringLiteral("insert into t_val values (?, ?, ?, ?, ?)");
    const auto row = [&](int grp, const PCVariant& a, const PCVariant& b, const PCVariant& c, const PCVariant& d) {
        connection->ExeSQL(insert, {PCVariant(grp), a, b, c, d});
    };
    const PCVariant null;
    // 1: plain values; 2: texts to escape; 3: two all-null rows (on one line); 4: twelve of them
    // (one line no more); 99: no rows.
    row(1, PCVariant(1), PCVariant(2.5), PCVariant(QStringLiteral("plain")), PCVariant(QStringLiteral("")));
    row(1, PCVariant(-7), PCVariant(1e300), null, PCVariant(QStringLiteral("x")));
    row(2, PCVariant(1), PCVariant(-0.001), PCVariant(QStringLiteral("名称 \"引号\" \\ / é 😀 \u00a0")),
        PCVariant(QString::fromUtf16(u"tab\tnl\ncr\rbs\bff\f\u0001\u001f\u007f")));
    row(3, null, null, null, null);
    row(3, null, null, null, null);
    for (int i = 0; i < 12; ++i)
        row(4, null, null, null, null);

    for (const char* id : {"1", "2", "3", "4", "99"}) {
        SCOPED_TRACE(id);
        const QString params = QStringLiteral("{\"PARAM\":\"%1\"}").arg(QLatin1String(id));
        ASEditSvr byTree(connection.get(), QStringLiteral("ENT.VAL.EDIT"));
        Json::Value tree(Json::objectValue);
        byTree.exeRestfulCommandJson(QStringLiteral("get"), params, tree);
        tree["result"] = "ok";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        const std::string expected = Json::StyledWriter().write(tree);
#pragma GCC diagnostic pop

        ASEditSvr direct(connection.get(), QStringLiteral("ENT.VAL.EDIT"));
        Json::Value untouched(Json::objectValue);
        PCJsonStyledObject styled;
        direct.exeRestfulCommandJson(QStringLiteral("get"), params, untouched, &styled);
        EXPECT_TRUE(untouched.empty());
        styled.setMember("result", "\"ok\"");
        EXPECT_EQ(styled.text(), expected);
    }
}

// Data sets whose columns bear the same names, of other types, are each laid out as their own
// columns are: texts as texts, numbers as numbers.
TEST_F(ASEditSvrDefinitionTest, ColumnsOfTheSameNamesButOtherTypesAreLaidOutAsTheirOwn) {
    connection->ExeSQL(QStringLiteral("create table t_swp (grp integer, n integer, t varchar(20))"));
    connection->ExeSQL(QStringLiteral("insert into t_swp values (1, 42, 'forty-two')"));
    const QString dataSet = QStringLiteral("<ATTRIBUTE CODE='%1' TYPE='DS'><RETRIEVE><SQL>select %2 from t_swp where "
                                           "grp = :id</SQL><PARAMS><PARAM CODE='id' DATATYPE='1'/></PARAMS></RETRIEVE>"
                                           "</ATTRIBUTE>");
    ent->addEntity(
        QStringLiteral("ENT.SWP"),
        QStringLiteral("<ENTITY CODE='SWP'>") + dataSet.arg(QStringLiteral("A"), QStringLiteral("n as x, t as y")) +
            dataSet.arg(QStringLiteral("B"), QStringLiteral("t as x, n as y")) +
            QStringLiteral("<ATTRIBUTE CODE='DATA' TYPE='DS'><TABLES><TABLE CODE='t_swp' IDCOL='n'/></TABLES>"
                           "</ATTRIBUTE><ATTRIBUTE CODE='EDIT' TYPE='ED'><DATASETS><EDITDS><DATASET CODE='a' "
                           "ERI='.SWP.A'/><DATASET CODE='b' ERI='.SWP.B'/><DATASET CODE='again' ERI='.SWP.A'/>"
                           "</EDITDS><IDPARAMCODE EDIT='id'/></DATASETS></ATTRIBUTE></ENTITY>"));
    ASEditSvr svr(connection.get(), QStringLiteral("ENT.SWP.EDIT"));
    Json::Value untouched(Json::objectValue);
    PCJsonStyledObject styled;
    svr.exeRestfulCommandJson(QStringLiteral("get"), QStringLiteral("{\"PARAM\":\"1\"}"), untouched, &styled);
    const std::string text = styled.text();
    const auto rowOf = [&](const char* code) {
        const std::size_t at = text.find(std::string("\"CODE\" : \"") + code + "\"");
        const std::size_t rows = text.find("\"rows\"", at);
        return text.substr(rows, text.find('}', rows) - rows);
    };
    for (const char* code : {"a", "again"}) {
        SCOPED_TRACE(code);
        EXPECT_NE(rowOf(code).find("\"x\" : \"42\""), std::string::npos) << rowOf(code);
        EXPECT_NE(rowOf(code).find("\"y\" : \"forty-two\""), std::string::npos) << rowOf(code);
    }
    EXPECT_NE(rowOf("b").find("\"x\" : \"forty-two\""), std::string::npos) << rowOf("b");
    EXPECT_NE(rowOf("b").find("\"y\" : \"42\""), std::string::npos) << rowOf("b");
}

// ---------------------------------------------------------------------------------------------
// The sample order on both engines.

class ASEditSvrSample : public SampleDataTest {
protected:
    void SetUp() override {
        SampleDataTest::SetUp();
        if (!db)
            return;
        // Before the definitions are first read: a second edit form of the order without the status
        // check, with an incomplete post condition before the sample's and a post action that
        // audits the saved order.
        conn->ExeSQL(
            QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, "
                           "typecurver, createby, createtime, modifyby, modifytime, estatus) select 91, 2, 'EDITFREE', "
                           "'EDITFREE', replace(replace(replace(attributedef, 'CHECKSTATUS=\"TRUE\"', "
                           "'CHECKSTATUS=\"false\"'), 'STATUS=\"1\"', 'STATUS=\"7\"'), '<POSTCONS>', "
                           "'<POSTCONS><POSTCON CONDSERI=\"\"><EXPRESSION>1 == 2</EXPRESSION></POSTCON>'), '', '6.1', "
                           "createby, createtime, modifyby, modifytime, 1 from s_attribute where attributeid = 7"));
    }
    // A third form without the post actions and conditions (which read the header's ID).
    void addFormWithoutPostSave() {
        QString def = conn->GetValue(QStringLiteral("select attributedef from s_attribute where attributeid = 7"));
        const qsizetype from = def.indexOf(QStringLiteral("<POSTSAVE>"));
        const QString end = QStringLiteral("</POSTSAVE>");
        def.remove(from, def.indexOf(end) + end.size() - from);
        conn->ExeSQL(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, "
                                    "attributememo, typecurver, estatus) values (92, 2, 'EDITPLAIN', 'EDITPLAIN', ?, "
                                    "'', '6.1', 1)"),
                     {PCVariant(def)});
    }
    QString value(const QString& sql) { return conn->GetValue(sql).trimmed(); }

    // A client's editor: the record of the IDs ("-1": empty), ready to change and send.
    std::unique_ptr<ASEditSvr> editor(const QString& ids, const QString& eri = QStringLiteral("QVDEMO.ORDER.EDIT")) {
        auto e = std::make_unique<ASEditSvr>(conn.get(), eri);
        e->Retrieve(ids);
        return e;
    }
    static QVTable& rows(ASEditSvr& e, int index) { return *e.getDataSetByIndex(index)->getClientDS(); }
    static void addLine(ASEditSvr& e, const QString& orderID, int lineNo, double qty,
                        const QString& attachName = QString(), const QString& content = QString()) {
        QVTable& t = rows(e, 1);
        t.append();
        t.fieldByName(u"orderlineid").setValue(-lineNo);
        t.fieldByName(u"orderid").setValue(orderID);
        t.fieldByName(u"lineno").setValue(lineNo);
        t.fieldByName(u"product").setValue(QStringLiteral("P%1").arg(lineNo));
        t.fieldByName(u"qty").setValue(qty);
        if (!attachName.isEmpty()) {
            t.fieldByName(u"attachname").setValue(attachName);
            t.fieldByName(u"attachment").setValue(PCCompressor::CompressString(content));
        }
        t.post();
    }
    // A new order with its lines of the given quantities (an attachment on the first line when named).
    std::unique_ptr<ASEditSvr> newOrder(const QList<double>& quantities, const QString& attachName = QString()) {
        auto e = editor(QStringLiteral("-1"));
        QVTable& h = rows(*e, 0);
        h.append();
        h.fieldByName(u"orderid").setValue(-1);
        h.fieldByName(u"customerid").setValue(2);
        h.fieldByName(u"createby").setValue(QStringLiteral("someone else"));
        h.post();
        for (int i = 0; i < quantities.size(); ++i)
            addLine(*e, QStringLiteral("-1"), i + 1, quantities[i], i == 0 ? attachName : QString(),
                    QStringLiteral("内容%1").arg(i));
        return e;
    }
    QString save(ASEditSvr& e, const QString& eri = QStringLiteral("QVDEMO.ORDER.EDIT"),
                 const QString& action = QStringLiteral("NEW")) {
        return facade->SaveEditds(eri, action, e.GetAnswer(), false);
    }
    QString lines(const QString& orderID) {
        QVTable t;
        conn->RetrieveDS(
            QStringLiteral("select lineno, orderid, headid, attachment from t_orderline where orderid = ") + orderID +
                QStringLiteral(" order by lineno"),
            t);
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.field(0)->asString() + ':' + t.field(1)->asString() + ':' + t.field(2)->asString() + ':' +
                       (t.field(3)->isNull() ? QStringLiteral("null") : QStringLiteral("content"));
        return out.join('~');
    }
    QString dataFile(const QString& name) { return demo->GetPath() + QStringLiteral("data/orders/") + name; }
};

TEST_P(ASEditSvrSample, ANewOrderTakesItsGeneratedIDNumberAndStampsIntoEveryLine) {
    auto e = newOrder({2, 3}, QStringLiteral("a.txt"));
    const PCValueList answer(save(*e));
    // The order's head and lines, and its entry row (never saved, answered empty).
    ASSERT_EQ(answer.GetCount(), 3);
    EXPECT_EQ(answer.GetValueNameByIndex(1), QStringLiteral("LINES"));
    EXPECT_EQ(answer.GetValueNameByIndex(2), QStringLiteral("ENTRY"));
    const QString id = value(QStringLiteral("select max(orderid) from t_order"));
    EXPECT_EQ(id, QStringLiteral("4"));
    // Links (RELATIONS) and the reference column (REFCOLS) hold the generated ID.
    EXPECT_EQ(lines(id), QStringLiteral("1:4:4:null~2:4:4:null"));
    // The number comes from its formula: the sample's counter of this month stood at 4.
    EXPECT_EQ(value(QStringLiteral("select ecode from t_order where orderid = 4")), QStringLiteral("SO1"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order where orderid = 4 and estatus = 1 and lockstatus = "
                                   "'0' and closestatus = '0' and xstatus = 0 and createby = '系统管理员' and "
                                   "modifyby = '系统管理员' and createtime is not null and modifytime is not null")),
              QStringLiteral("1"));
    // The answer is the stored record.
    ASEditSvr stored(conn.get(), QStringLiteral("QVDEMO.ORDER.EDIT"));
    stored.RestoreDS(answer.GetValuesStr());
    EXPECT_EQ(rows(stored, 0).fieldByName(u"orderid").asString(), id);
    EXPECT_EQ(rows(stored, 1).recordCount(), 2);
    // The attachment went to its file, not into the table.
    QFile file(dataFile(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), qv::toGB(QStringLiteral("内容0")));
}

TEST_P(ASEditSvrSample, AChangedOrderWritesInsertsAndChangesBeforeItsDeletions) {
    save(*newOrder({1, 2}, QStringLiteral("b.txt")));
    ASSERT_TRUE(QFile::exists(dataFile(QStringLiteral("b.txt"))));
    auto e = editor(QStringLiteral("4"));
    QVTable& h = rows(*e, 0);
    h.edit();
    h.fieldByName(u"memo").setValue(QStringLiteral("改过"));
    h.post();
    QVTable& l = rows(*e, 1);
    ASSERT_TRUE(l.locate(QStringLiteral("lineno"), {PCVariant(1)}));
    l.deleteRecord();
    addLine(*e, QStringLiteral("4"), 3, 5);
    const PCValueList answer(save(*e, QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("MODIFY")));
    EXPECT_EQ(value(QStringLiteral("select memo from t_order where orderid = 4")), QStringLiteral("改过"));
    EXPECT_EQ(lines(QStringLiteral("4")), QStringLiteral("2:4:4:null~3:4:4:null"));
    ASEditSvr stored(conn.get(), QStringLiteral("QVDEMO.ORDER.EDIT"));
    stored.RestoreDS(answer.GetValuesStr());
    EXPECT_EQ(rows(stored, 1).recordCount(), 2);
    // The deleted line's attachment file went with it.
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("b.txt"))));

    // With a line number unique per order, a line deleted and one added under its number in the
    // same save collide: the insert runs before the delete.
    conn->ExeSQL(QStringLiteral("create unique index ux_line on t_orderline (orderid, lineno)"));
    auto again = editor(QStringLiteral("4"));
    QVTable& l2 = rows(*again, 1);
    ASSERT_TRUE(l2.locate(QStringLiteral("lineno"), {PCVariant(2)}));
    l2.deleteRecord();
    addLine(*again, QStringLiteral("4"), 2, 1);
    EXPECT_NE(errorText([&] { save(*again, QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("MODIFY")); }),
              QStringLiteral("<no error>"));
    EXPECT_EQ(lines(QStringLiteral("4")), QStringLiteral("2:4:4:null~3:4:4:null"));
}

TEST_P(ASEditSvrSample, ADeletedOrderGoesWithItsLinesAndAnswersNoRows) {
    addFormWithoutPostSave();
    // The sample's own form has a post action and a post condition that read the header's ID:
    // with no document left there is nothing to set or check.
    for (const auto& [form, id] : {std::pair{"QVDEMO.ORDER.EDITPLAIN", "3"}, std::pair{"QVDEMO.ORDER.EDIT", "2"}}) {
        const QString eri = QLatin1String(form);
        auto e = editor(QLatin1String(id), eri);
        QVTable& l = rows(*e, 1);
        while (!l.isEmpty()) {
            l.first();
            l.deleteRecord();
        }
        rows(*e, 0).first();
        rows(*e, 0).deleteRecord();
        QString text;
        ASSERT_EQ(errorText([&] { text = save(*e, eri, QStringLiteral("MODIFY")); }), QStringLiteral("<no error>"))
            << form;
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_order where orderid = ") + QLatin1String(id)),
                  QStringLiteral("0"))
            << form;
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline where orderid = ") + QLatin1String(id)),
                  QStringLiteral("0"))
            << form;
        const PCValueList answer(text);
        ASEditSvr stored(conn.get(), eri);
        stored.RestoreDS(answer.GetValuesStr());
        EXPECT_EQ(rows(stored, 0).recordCount(), 0) << form;
        EXPECT_EQ(rows(stored, 1).recordCount(), 0) << form;
    }
}

TEST_P(ASEditSvrSample, AnAuditedOrderIsRefusedWhileTheStatusCheckIsOn) {
    struct Case {
        const char* eri;
        const char* error;
        const char* statusAfter;
    };
    // The second form has the check off and a post action that audits the saved order.
    const Case cases[] = {
        {"QVDEMO.ORDER.EDIT", "记录不符合修改条件", "7"},
        {"QVDEMO.ORDER.EDITFREE", "<no error>", "7"},
    };
    for (const Case& c : cases) {
        auto e = editor(QStringLiteral("1"), QLatin1String(c.eri));
        QVTable& h = rows(*e, 0);
        h.edit();
        h.fieldByName(u"memo").setValue(QString::fromLatin1(c.eri));
        h.post();
        EXPECT_EQ(errorText([&] { save(*e, QLatin1String(c.eri), QStringLiteral("MODIFY")); }),
                  QString::fromUtf8(c.error))
            << c.eri;
        EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 1")), QLatin1String(c.statusAfter));
    }
    EXPECT_EQ(value(QStringLiteral("select memo from t_order where orderid = 1")),
              QStringLiteral("QVDEMO.ORDER.EDITFREE"));
    // A new order through the second form is audited after its writes.
    save(*newOrder({1}), QStringLiteral("QVDEMO.ORDER.EDITFREE"));
    EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 4")), QStringLiteral("7"));
}

TEST_P(ASEditSvrSample, AFailingPostConditionRollsTheWholeSaveBack) {
    for (const char* eri : {"QVDEMO.ORDER.EDIT", "QVDEMO.ORDER.EDITFREE"}) {
        EXPECT_EQ(errorText([&] {
                      save(*newOrder({1, 0, -2}, QStringLiteral("c.txt")), QLatin1String(eri));
                  }),
                  QStringLiteral("数据不符合条件,原因是:数量不大于零的明细行数:2"))
            << eri;
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_order")), QStringLiteral("3"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline")), QStringLiteral("6"));
    }
}

TEST_P(ASEditSvrSample, AttachmentPathsStayInsideTheDataFolder) {
    const QString outside = folder.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(demo->GetPath() + QStringLiteral("data/orders")));
    ASSERT_TRUE(QFile::link(outside, dataFile(QStringLiteral("out"))));
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"../x.txt", "无法创建数据文件路径orders/.."},
        {"sub/../../../x.txt", "无法创建数据文件路径orders/sub/../../.."},
        {"out/x.txt", "无法创建数据文件路径orders/out"},
        {"sub/y.txt", "<no error>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { save(*newOrder({1}, QLatin1String(c.name))); }), QString::fromUtf8(c.error))
            << c.name;
    }
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("sub/y.txt"))));
}

// A deleted line takes its attachment file with it, but never through a link: the link stays, and
// so does the file it leads to.
TEST_P(ASEditSvrSample, ADeletedLineRemovesItsAttachmentFileButNotALinkInItsPlace) {
    auto e = editor(QStringLiteral("-1"));
    QVTable& h = rows(*e, 0);
    h.append();
    h.fieldByName(u"orderid").setValue(-1);
    h.fieldByName(u"customerid").setValue(2);
    h.post();
    addLine(*e, QStringLiteral("-1"), 1, 1, QStringLiteral("plain.txt"), QStringLiteral("p"));
    addLine(*e, QStringLiteral("-1"), 2, 1, QStringLiteral("linked.txt"), QStringLiteral("l"));
    save(*e);
    ASSERT_TRUE(QFile::rename(dataFile(QStringLiteral("linked.txt")), dataFile(QStringLiteral("target.txt"))));
    ASSERT_TRUE(QFile::link(dataFile(QStringLiteral("target.txt")), dataFile(QStringLiteral("linked.txt"))));
    ASSERT_TRUE(QFile::exists(dataFile(QStringLiteral("plain.txt"))));

    auto change = editor(QStringLiteral("4"));
    QVTable& l = rows(*change, 1);
    while (!l.isEmpty()) {
        l.first();
        l.deleteRecord();
    }
    EXPECT_EQ(errorText([&] { save(*change, QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("MODIFY")); }),
              QStringLiteral("<no error>"));
    EXPECT_EQ(lines(QStringLiteral("4")), QString());
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("plain.txt"))));
    EXPECT_TRUE(QFileInfo(dataFile(QStringLiteral("linked.txt"))).isSymLink());
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("target.txt"))));
}

// Qt's warnings about objects and threads (a child made for a parent of another thread, an object
// moved or used from a thread not its own).
bool crossThreadWarning(const QMessageLogContext&, const QString& message) {
    return message.contains(QLatin1String("thread"), Qt::CaseInsensitive);
}

// Batches of request threads share the enterprise's cached definition of the form, and with it
// the definitions of its actions, which the first save of an action makes.
TEST_P(ASEditSvrSample, SixteenThreadsSaveThroughOneCachedDefinition) {
    // One order first through a form without actions, so the numbering is in use before the threads
    // draw from it; the form of the threads is read (and cached) here as well.
    addFormWithoutPostSave();
    const QString order = newOrder({1})->GetAnswer();
    save(*newOrder({1}), QStringLiteral("QVDEMO.ORDER.EDITPLAIN"));
    const int before = value(QStringLiteral("select count(*) from t_order")).toInt();
    constexpr int kThreads = 16;
    QtWarnings warnings(crossThreadWarning);
    std::mutex lock;
    QStringList errors;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            PCCommands commands;
            commands.SetERI(QStringLiteral("QVDEMO"));
            commands.SessionID = session->getSessionID();
            PCCommand* command =
                commands.AddItem(-1, QStringLiteral("EDIT"), QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("NEW"),
                                 QStringLiteral("SaveEditDS"), QString(), QString());
            command->SetParams(QStringLiteral("asClientDS"), order);
            command->SetParams(QStringLiteral("abPost"), QStringLiteral("FALSE"));
            QString results;
            const QString error = errorText([&] { demo->getInvoker()->ExecuteCommands(commands.GetStr(), results); });
            if (error != QStringLiteral("<no error>")) {
                std::lock_guard<std::mutex> guard(lock);
                errors << error;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(warnings.taken(), QStringList());
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order")).toInt(), before + kThreads);
    EXPECT_EQ(value(QStringLiteral("select count(distinct ecode) from t_order where orderid > 3")).toInt(),
              kThreads + 1);
    // One definition of the action, whichever thread made it, living with its form.
    PCAttributeDef* form = demo->getAttDef(QStringLiteral("QVDEMO.ORDER.EDIT"));
    PCActionDef* action = form->GetActionDef(QStringLiteral("new"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetAttDef(), form);
    EXPECT_EQ(action->thread(), form->thread());
}

// Six clients save new orders at once while the code of the bill number has no counter yet: its
// first row is made once, every save succeeds, and the numbers follow one another.
TEST_P(ASEditSvrSample, ConcurrentSavesOnAFreshNumberingCodeAllSucceed) {
    conn->ExeSQL(QStringLiteral("delete from s_serialnumber where sncode like '%BILLNO%'"));
    constexpr int clients = 6;
    QStringList packets;
    for (int i = 0; i < clients; ++i)
        packets << newOrder({1})->GetAnswer();
    QString failures[clients];
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            PCCommands batch;
            batch.SetERI(QStringLiteral("QVDEMO"));
            batch.SessionID = session->getSessionID();
            PCCommand* cmd = batch.AddItem(-1, QStringLiteral("EDIT"), QStringLiteral("QVDEMO.ORDER.EDIT"),
                                           QStringLiteral("NEW"), QStringLiteral("SaveEditDS"), QString(), QString());
            cmd->SetParams(QStringLiteral("asClientDS"), packets[i]);
            cmd->SetParams(QStringLiteral("abPost"), QStringLiteral("FALSE"));
            QString results;
            try {
                demo->getInvoker()->ExecuteCommands(batch.GetStr(), results);
            } catch (...) {
                failures[i] = qv::caughtMessage();
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < clients; ++i)
        EXPECT_EQ(failures[i], QString()) << i;
    EXPECT_EQ(SampleDataTest::rows(QStringLiteral("select ecode from t_order where orderid > 3 order by ecode")),
              QStringLiteral("SO1; SO2; SO3; SO4; SO5; SO6"));
}

// A batch's saves answer with their records as the transaction read them back, whether the batch
// commits or fails after them: each save of a batch with two has its own record, as an editor
// reading the stored record writes it, and a batch that fails after its saves stores nothing yet
// hands its failure back with the saves' answers in place.
TEST_P(ASEditSvrSample, BatchSavesAnswerTheirOwnRecordsWhetherTheBatchCommitsOrFails) {
    struct Case {
        const char* name;
        bool failAtEnd;
        const char* error;
    };
    const Case cases[] = {
        {"commits", false, "<no error>"},
        {"fails after its saves", true, "错误服务命令"},
    };
    const QList<QList<double>> orders = {{1, 2}, {3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PCCommands batch;
        batch.SetERI(QStringLiteral("QVDEMO"));
        batch.SessionID = session->getSessionID();
        for (const QList<double>& quantities : orders) {
            PCCommand* command =
                batch.AddItem(-1, QStringLiteral("EDIT"), QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("NEW"),
                              QStringLiteral("SaveEditDS"), QString(), QString());
            command->SetParams(QStringLiteral("asClientDS"), newOrder(quantities)->GetAnswer());
            command->SetParams(QStringLiteral("abPost"), QStringLiteral("FALSE"));
        }
        if (c.failAtEnd)
            batch.AddItem(-1, QStringLiteral("EDIT"), QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("NEW"),
                          QStringLiteral("NoSuchVerb"), QString(), QString());
        QString resultsText;
        const QString error = errorText([&] { demo->getInvoker()->ExecuteCommands(batch.GetStr(), resultsText); });
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        const QString stored =
            SampleDataTest::rows(QStringLiteral("select orderid from t_order where orderid > 3 order by 1"));
        EXPECT_EQ(stored.isEmpty(), c.failAtEnd) << stored.toStdString();
        const PCResults results(resultsText, &batch);
        ASSERT_EQ(results.GetCount(), c.failAtEnd ? 3 : 2);
        QStringList answeredIDs;
        for (int i = 0; i < 2; ++i) {
            const QString answer = results.GetItemsByIndex(i)->ReturnValue;
            ASEditSvr answered(conn.get(), QStringLiteral("QVDEMO.ORDER.EDIT"));
            answered.RestoreDS(answer);
            answeredIDs << rows(answered, 0).fieldByName(u"orderid").asString();
            EXPECT_EQ(rows(answered, 1).recordCount(), orders[i].size()) << i;
            // A stored record answers byte for byte as an editor reading it writes it.
            if (!c.failAtEnd) {
                EXPECT_EQ(answer, editor(answeredIDs.last())->GetAnswer()) << i;
            }
        }
        EXPECT_NE(answeredIDs[0], answeredIDs[1]);
        EXPECT_GT(answeredIDs[0].toInt(), 3);
        if (!c.failAtEnd) {
            EXPECT_EQ(answeredIDs.join(QStringLiteral("; ")), stored);
        }
        conn->ExeSQL(QStringLiteral("delete from t_orderline where orderid > 3"));
        conn->ExeSQL(QStringLiteral("delete from t_order where orderid > 3"));
    }
}

// A REST JSON "add" or "set" whose data sets are of a shape the edit verbs do not take is refused
// with the request's text and writes nothing, where it once answered "ok" with what it could
// read of it saved, or with nothing saved.
TEST_P(ASEditSvrSample, RestJsonOfAnotherShapeIsRefusedAndWritesNothing) {
    auto* invoker = static_cast<QVInvokerDB*>(demo->getInvoker());
    const auto run = [&](const char* operation, const QString& params) {
        Json::Value json;
        invoker->ExecuteRestful(QVRestFrontEnd::Http,
                                {session->getSessionID(), QStringLiteral("QVDEMO.ORDER.EDIT"), QLatin1String(operation),
                                 params, QString(), QString()},
                                &json, nullptr);
        return json;
    };
    const auto stored = [&] {
        return SampleDataTest::rows(QStringLiteral("select orderid, memo from t_order order by orderid")) + " / " +
               SampleDataTest::rows(QStringLiteral("select count(*) from t_orderline"));
    };
    const QString before = stored();
    const QString header = QStringLiteral(R"({"CODE":"DATA","DATA":[{"__OPERATION":"add","customerid":"2"}]})");
    const struct {
        const char* operation;
        QString params;
    } cases[] = {
        {"add", QStringLiteral(R"({"DATASETS":{"CODE":"DATA"}})")},
        {"add", QStringLiteral(R"({"DATASETS":"DATA"})")},
        {"add", QStringLiteral(R"({"DATASETS":[%1,"LINES"]})").arg(header)},
        {"add", QStringLiteral(R"({"DATASETS":[%1,{"DATA":[]}]})").arg(header)},
        {"add", QStringLiteral(R"({"DATASETS":[%1,{"CODE":["LINES"],"DATA":[]}]})").arg(header)},
        {"add", QStringLiteral(R"({"DATASETS":[{"CODE":"DATA","DATA":{"__OPERATION":"add","customerid":"2"}}]})")},
        {"add", QStringLiteral(R"({"DATASETS":[%1,{"CODE":"LINES","DATA":[["add"]]}]})").arg(header)},
        {"add", QStringLiteral(R"({"DATASETS":[{"CODE":"DATA","DATA":[{"__OPERATION":"add","customerid":"2",)"
                               R"("memo":{"TEXT":"x"}}]}]})")},
        {"add", QStringLiteral(R"({"DATASETS":[{"CODE":"DATA","DATA":[{"__OPERATION":"add","customerid":"2",)"
                               R"("amount":["1"]}]}]})")},
        {"set", QStringLiteral(R"({"PARAM":"1","DATASETS":[{"CODE":"DATA","DATA":[{"__OPERATION":"set",)"
                               R"("orderid":"1","memo":"changed"}]},{"CODE":"LINES","DATA":"none"}]})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.toStdString());
        const QString error = errorText([&] { run(c.operation, c.params); });
        EXPECT_EQ(error, QStringLiteral("错误参数格式") + c.params);
        EXPECT_EQ(stored(), before);
    }
    // The shapes the verbs take still save.
    EXPECT_EQ(run("add", QStringLiteral(R"({"DATASETS":[%1,{"CODE":"LINES","DATA":null}]})").arg(header))["result"]
                  .asString(),
              "ok");
    EXPECT_NE(stored(), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, ASEditSvrSample, QV_ENGINES);
