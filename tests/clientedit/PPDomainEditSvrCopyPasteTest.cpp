// Copying the order shown into another order form and into a template file, in process on
// SQLite and through the web host on PostgreSQL (and one save in process on PostgreSQL): what a paste leaves out and
// sets, which forms may paste, the template file's first line, and the texts of the refusals.
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/kernel/PPCommand.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"
#include "platform/QVText.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Counts the field changes a data set's listeners are told of.
class ChangeCounter : public PPDataSetEventListener {
public:
    explicit ChangeCounter(PPDomainDataSetSvr* service) : PPDataSetEventListener(service, QString()) {}
    void afterFieldChange(QVField*) override { ++changes; }
    int changes = 0;
};

class CopyPasteWorld : public EditWorld {
protected:
    // The copies start from the sample's audited order 1, whose status must not travel.
    CopyPasteWorld() { keepOrderAudited = true; }
    void TearDown() override {
        forms.clear();
        EditWorld::TearDown();
    }
    // An order form of the service code (its path name is made of it).
    PPDomainEditSvr* open(const char* code = "EDITSVR") {
        forms.push_back(std::make_unique<PPDomainEditSvr>(order, QString::fromLatin1(code), nullptr));
        forms.back()->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        return forms.back().get();
    }
    static QVTable* rowsOf(PPDomainEditSvr* s, int i) { return s->getDSEditableByIndex(i)->GetDataSet(); }
    static QStringList column(PPDomainEditSvr* s, int i, const char* field) {
        QStringList out;
        QVTable* rows = rowsOf(s, i);
        for (rows->first(); !rows->eof(); rows->next())
            out << rows->fieldByName(QString::fromLatin1(field)).asString();
        return out;
    }
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    static bool enabled(PPDomainEditSvr* s, const char* verb) {
        PPCommand command(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"), QString::fromLatin1(verb));
        command.EnvService = s;
        command.DefaultEnabled = true;
        s->UpdCommand(&command);
        return command.EnabledState;
    }
    // Order 1 copied in one form and pasted as a new order into a second one, then saved there.
    void pastedOrderIsSavedAsANewOne() {
        PPDomainEditSvr* from = open();
        from->OpenRec(QStringLiteral("1"), false);
        EXPECT_FALSE(enabled(from, "EdtPast"));
        from->CopyRecord();
        PPDomainEditSvr* to = open();
        EXPECT_TRUE(enabled(to, "EdtPast"));
        to->PastRecord();
        ASSERT_EQ(to->GetEditStatus(), psNew);
        EXPECT_EQ(column(to, 0, "customerid"), QStringList{"1"});
        EXPECT_EQ(column(to, 0, "memo"), QStringList{"首单"});
        EXPECT_EQ(column(to, 1, "product"), (QStringList{"螺丝 M6", "螺母 M6"}));
        // The bill number is the new record's own; the system columns are not copied.
        EXPECT_NE(column(to, 0, "ecode"), QStringList{"SO202401-0001"});
        EXPECT_NE(column(to, 0, "createtime"), column(from, 0, "createtime"));
        EXPECT_FALSE(to->getEditDSMngr()->pasting);
        // Order 1 was audited (status 7): its copy is not.
        EXPECT_EQ(column(from, 0, "estatus"), QStringList{"7"});
        EXPECT_EQ(column(to, 0, "estatus"), QStringList{QString()});

        const QString before = value(QStringLiteral("select count(*) from t_order"));
        to->SaveRec(false);
        ASSERT_EQ(to->GetEditStatus(), psView);
        const QString id = to->GetCurID();
        ASSERT_NE(id, QStringLiteral("1"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_order")).toInt(), before.toInt() + 1);
        const QString bill = value(QStringLiteral("select ecode from t_order where orderid = ") + id);
        EXPECT_TRUE(bill.startsWith(QStringLiteral("SO"))) << qPrintable(bill);
        EXPECT_NE(bill, QStringLiteral("SO202401-0001"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline where orderid = ") + id), QStringLiteral("2"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline where orderid = 1")), QStringLiteral("2"));
    }

    std::vector<std::unique_ptr<PPDomainEditSvr>> forms;
};

class CopyPasteWorldPG : public CopyPasteWorld {
protected:
    void SetUp() override {
        start(TestEngine::PostgreSQL);
        if (IsSkipped() || HasFatalFailure())
            return;
        enter();
    }
};

// Each table runs in process on SQLite and through the web host on PostgreSQL.
using CopyPaste = OnEachRoad<CopyPasteWorld>;

} // namespace

TEST_P(CopyPaste, ACopiedOrderPastedIntoAnotherFormIsSavedAsANewOrderWithItsOwnBillNumber) {
    pastedOrderIsSavedAsANewOne();
}

TEST_F(CopyPasteWorldPG, ACopiedOrderPastedIntoAnotherFormIsSavedOnPostgreSQL) {
    pastedOrderIsSavedAsANewOne();
}

TEST_P(CopyPaste, OnlyAFormOfTheSameServiceAndRequirementMayPasteTheCopy) {
    PPDomainEditSvr* from = open();
    PPDomainEditSvr* other = open("OTHERSVR");
    EXPECT_NE(other->GetRequirement()->GetPathName(), from->GetRequirement()->GetPathName());
    EXPECT_FALSE(from->GetRequirement()->CanPast());
    // Nothing to copy without a record.
    EXPECT_EQ(failure([&] { from->CopyRecord(); }), QStringLiteral("当前状态下无记录可以输出"));
    EXPECT_FALSE(enabled(from, "EdtCopy"));
    from->OpenRec(QStringLiteral("2"), false);
    EXPECT_TRUE(enabled(from, "EdtCopy"));
    from->CopyRecord();
    EXPECT_TRUE(from->GetRequirement()->CanPast());
    EXPECT_FALSE(other->GetRequirement()->CanPast());
    EXPECT_FALSE(enabled(other, "EdtPast"));
    EXPECT_EQ(failure([&] { other->PastRecord(); }), QStringLiteral("无法导入空内容"));
    // A later copy replaces the earlier one.
    from->OpenRec(QStringLiteral("3"), false);
    from->CopyRecord();
    PPDomainEditSvr* to = open();
    to->PastRecord();
    EXPECT_EQ(column(to, 1, "product"), column(from, 1, "product"));
    EXPECT_EQ(column(to, 0, "customerid"), QStringList{"3"});
}

TEST_P(CopyPaste, TheExchangeTextHoldsEveryEditableDataSetAndAPasteSeesEventsOnlyWhenAsked) {
    PPDomainEditSvr* from = open();
    from->OpenRec(QStringLiteral("1"), false);
    const PCValueList text(from->GetRequirement()->ExportToStr());
    ASSERT_EQ(text.GetCount(), from->getEditdsCount());
    for (int i = 0; i < from->getEditdsCount(); ++i)
        EXPECT_EQ(text.GetValueNameByIndex(i), from->getDSEditableByIndex(i)->GetCode()) << i;
    from->CopyRecord();

    const struct {
        const char* name;
        bool pasteEvents;
        bool changesSeen;
    } cases[] = {{"events off", false, false}, {"PASTE EVENT", true, true}};
    for (const auto& c : cases) {
        PPDomainEditSvr* to = open();
        to->getEditDSMngr()->pasteEvents = c.pasteEvents;
        ChangeCounter counter(to->getEditDataSetByIndex(1));
        to->PastRecord();
        EXPECT_EQ(counter.changes > 0, c.changesSeen) << c.name;
        EXPECT_EQ(column(to, 1, "product"), (QStringList{"螺丝 M6", "螺母 M6"})) << c.name;
    }
}

TEST_P(CopyPaste, ATemplateFileCarriesItsFormsPathNameAndIsReadOnlyByTheSameForm) {
    QTemporaryDir dir;
    PPDomainEditSvr* from = open();
    from->OpenRec(QStringLiteral("3"), false);
    // The user's name without an extension gets ".tem".
    user.saveAnswer = dir.filePath(QStringLiteral("订单模板"));
    from->ExportTemplate();
    ASSERT_EQ(user.asked.size(), 1);
    EXPECT_TRUE(user.asked.first().endsWith(QStringLiteral("记录模板(*.TEM)"))) << qPrintable(user.asked.first());
    const QString fileName = dir.filePath(QStringLiteral("订单模板.tem"));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QString pathName = from->GetRequirement()->GetPathName();
    EXPECT_TRUE(bytes.startsWith(qv::toGB(pathName) + "\r\n"));

    // Read back into a new order that keeps its own status.
    PPDomainEditSvr* to = open();
    user.filesAnswer = QStringList{fileName};
    to->ImportTemplate();
    ASSERT_EQ(to->GetEditStatus(), psNew);
    EXPECT_EQ(column(to, 1, "product"), column(from, 1, "product"));
    EXPECT_EQ(column(to, 0, "customerid"), QStringList{"3"});

    // Files the form does not take.
    const auto writeFile = [&dir](const char* name, const QByteArray& content) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    };
    const QByteArray record = bytes.mid(bytes.indexOf('\n') + 1);
    const struct {
        const char* name;
        QString file;
        QString error;
    } cases[] = {
        {"empty", writeFile("empty.tem", QByteArray()), QStringLiteral("文件内容为空，无法导入数据")},
        {"another form", writeFile("other.tem", "QVDEMO_ORDER_OTHERSVR__QVDEMO_ORDER_EDIT\r\n" + record),
         QStringLiteral("文件内容不符合要求")},
        {"the name in other case", writeFile("case.tem", qv::toGB(pathName.toLower()) + "\r\n" + record),
         QStringLiteral("文件内容不符合要求")},
        {"the name only", writeFile("name.tem", qv::toGB(pathName) + "\r\n"), QStringLiteral("无法导入空内容")},
    };
    for (const auto& c : cases) {
        user.filesAnswer = QStringList{c.file};
        EXPECT_EQ(failure([&] { to->ImportTemplate(); }), c.error) << c.name;
        EXPECT_FALSE(to->getEditDSMngr()->pasting) << c.name;
    }
    // Without a record nothing is written; a cancelled dialog writes nothing either.
    PPDomainEditSvr* empty = open();
    EXPECT_EQ(failure([&] { empty->ExportTemplate(); }), QStringLiteral("当前状态下无记录可以输出"));
    user.saveAnswer.clear();
    user.asked.clear();
    from->ExportTemplate();
    EXPECT_EQ(user.asked.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Roads, CopyPaste, QV_ROADS);
