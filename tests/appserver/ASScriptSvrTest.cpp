// The script service: the client command's scripts of an attribute and its action, run on the
// server before and after the command, on definitions given as text and on the sample enterprise
// through the facade.
#include "SampleFacade.h"
#include "ServiceTestWorld.h"

#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/script/ASScriptSvr.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "tests/TestApplication.h"
#include "tests/TestErrors.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A client-command script that names itself and the record it sees and returns `value`.
QString psScript(const QString& element, const QString& tag, const QString& value) {
    return QStringLiteral("<%1><CONTENT><![CDATA[Script.Message = '%2' + Script.Params.Values['EntityID'] + '/' + "
                          "Script.Params.Values['SubEntityID'] + ';'; Script.ReturnValue = %3;]]></CONTENT></%1>")
        .arg(element, tag, value);
}

} // namespace

class ASScriptSvrTest : public ServiceTestWorld {
protected:
    // ENT.ORDER.EDIT: the client command AUDIT has scripts A (before) and C (after) on the
    // attribute, B and D on its action AUDIT; the attribute's return attValue, the action's actValue.
    void define(const QString& attValue, const QString& actValue) {
        ent->addEntity(QStringLiteral("ENT.ORDER"),
                       QStringLiteral("<ENTITY CODE='ORDER'><ATTRIBUTE CODE='EDIT' TYPE='PS'>"
                                      "<COMMANDS><PS><AUDIT>%1%2</AUDIT></PS></COMMANDS>"
                                      "<ACTIONS><ACTION CODE='AUDIT'><COMMANDS><PS><AUDIT>%3%4</AUDIT></PS></COMMANDS>"
                                      "</ACTION><ACTION CODE='PLAIN'/></ACTIONS></ATTRIBUTE></ENTITY>")
                           .arg(psScript(QStringLiteral("BEF"), QStringLiteral("A"), attValue),
                                psScript(QStringLiteral("AFT"), QStringLiteral("C"), attValue),
                                psScript(QStringLiteral("BEF"), QStringLiteral("B"), actValue),
                                psScript(QStringLiteral("AFT"), QStringLiteral("D"), actValue)));
    }

    // Runs one command of the script service: its answer, or "!" and the error's message.
    QString run(const QString& eri, const QString& verb, const QString& action, const QString& ids,
                const QString& clientCommand) {
        PCCommand* command = batch.AddItem(-1, QStringLiteral("SCRIPT"), eri, action, verb, ids, QString());
        command->SetParams(QStringLiteral("VERB"), clientCommand);
        PCResults results(&batch);
        PCResult* result = results.AddItem(-1, command);
        std::unique_ptr<ASService> service(ASServiceRegistry::Create(QStringLiteral("SCRIPT"), connection.get(), eri));
        if (!dynamic_cast<ASScriptSvr*>(service.get()))
            return QStringLiteral("! no script service");
        try {
            service->DoCommand(command, result);
        } catch (const Exception& e) {
            return QLatin1Char('!') + e.message();
        }
        return result->ReturnValue;
    }
};

TEST_F(ASScriptSvrTest, ScriptsOfTheAttributeThenItsActionAnswerTheirMessages) {
    struct Case {
        const char* verb;
        const char* action;
        const char* ids;
        const char* command;
        const char* attValue;
        const char* actValue;
        const char* answer;
    };
    const Case cases[] = {
        {"BeforePrCMD", "AUDIT", "12.3", "AUDIT", "0", "0", "A12/3;B12/3;"},
        {" beforeprcmd ", "AUDIT", "12~13", "audit", "false", "1", "A12~13/;B12~13/;"},
        {"BeforePrCMD", "", "7", "AUDIT", "0", "0", "A7/;"},
        {"BeforePrCMD", "PLAIN", "7", "AUDIT", "0", "0", "A7/;"},
        {"BeforePrCMD", "AUDIT", "7", "SAVE", "true", "true", ""},
        {"BeforePrCMD", "AUDIT", "1", "AUDIT", "true", "true", "!条件不满足:A1/;"},
        {"BeforePrCMD", "AUDIT", "1", "AUDIT", "0", "-1", "!条件不满足:B1/;"},
        {"AfterPrCMD", "AUDIT", "5.6", "AUDIT", "0", "0", "C5/6;D5/6;"},
        {"AfterPrCMD", "AUDIT", "5", "AUDIT", "'-3'", "0", "!无法完成操作:C5/;"},
        {"AfterPrCMD", "AUDIT", "5", "AUDIT", "0", "true", "!无法完成操作:D5/;"},
        {"Run", "AUDIT", "5", "AUDIT", "0", "0", "!错误服务命令，脚本对象"},
    };
    for (const Case& c : cases) {
        define(QLatin1String(c.attValue), QLatin1String(c.actValue));
        EXPECT_EQ(run(QStringLiteral("ENT.ORDER.EDIT"), QString::fromUtf8(c.verb), QLatin1String(c.action),
                      QLatin1String(c.ids), QLatin1String(c.command)),
                  QString::fromUtf8(c.answer))
            << c.verb << " " << c.action << " " << c.ids << " " << c.attValue << " " << c.actValue;
    }
    EXPECT_EQ(run(QStringLiteral("ENT.ORDER.NONE"), QStringLiteral("BeforePrCMD"), QString(), QStringLiteral("1"),
                  QStringLiteral("AUDIT")),
              QStringLiteral("!属性定义不存在ENT.ORDER.NONE"));
}

// The sample enterprise's order form carries scripts for its client command AUDIT (see samples/).
using ASScriptSvrSampleTest = SampleFacadeTest;

TEST_P(ASScriptSvrSampleTest, TheOrderFormsAuditScriptsRunThroughTheFacade) {
    const QString form = QStringLiteral("QVDEMO.ORDER.EDIT");
    const QString audit = QStringLiteral("AUDIT");
    // Order 2 is not audited and has one line; order 1 is audited.
    EXPECT_EQ(facade->BeforeInstCommand(form, audit, QStringLiteral("2"), audit),
              QStringLiteral("订单SO202401-0002;明细1行"));
    EXPECT_EQ(errorText([&] { facade->BeforeInstCommand(form, audit, QStringLiteral("1"), audit); }),
              QStringLiteral("条件不满足:订单已审核"));
    EXPECT_EQ(errorText([&] { facade->AfterInstCommand(form, audit, QStringLiteral("2"), audit); }),
              QStringLiteral("无法完成操作:订单未审核"));
    EXPECT_EQ(facade->AfterInstCommand(form, audit, QStringLiteral("1"), audit), QStringLiteral("订单已审核"));
    // A client command without scripts answers nothing.
    EXPECT_EQ(facade->BeforeInstCommand(form, QStringLiteral("MODIFY"), QStringLiteral("2"), QStringLiteral("SAVE")),
              QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, ASScriptSvrSampleTest, QV_ENGINES);
