/*
 * Turns a login into a registered manager for one enterprise and then answers for it from the
 * in-process server. Logined sets the session and the code, registers the manager and opens the
 * linked enterprises, each of which passes through Logined again. Server calls find their
 * enterprise by the manager's code, so they depend on that code being set. Formula evaluation
 * serves both the brace replacement and the status line.
 */
#include "client/base/kernel/PPMetaDataMngrCOMP.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPExpTkParserMetaData.h"
#include "client/base/kernel/PPFrameSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPServerLink.h"
#include "client/base/kernel/PPSheetHost.h"
#include "client/base/kernel/QVECTools.h"
#include "core/base/PCException.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/formula/PCExpression.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

#include <QPointer>

#include <memory>

namespace {

const QString kClassName = QStringLiteral("PPMetaDataMngrCOMP");

} // namespace

PPMetaDataMngrCOMP::PPMetaDataMngrCOMP(PPMarketplace* marketplace)
    : PPMetaDataMngr(marketplace, QString()), curOpValues_(std::make_unique<PCValueList>()),
      dataAreaDoc_(std::make_unique<PCXML>(QStringLiteral("<DATAAREA/>"))) {}

PPMetaDataMngrCOMP::~PPMetaDataMngrCOMP() = default;

PPServerLink& PPMetaDataMngrCOMP::GetServer() const {
    return PPServerLink::of(GetMDMCode());
}

void PPMetaDataMngrCOMP::Logined(const QString& enterpriseCode, const QString& sessionText) {
    if (!sessionText.isEmpty()) {
        session_ = std::make_shared<PCLoginSession>(sessionText);
        // The message is only shown; the login goes on after it.
        const QString message = session_->getUserProperty(QStringLiteral("ERRORMSG"));
        if (!qv::trimStr(message).isEmpty())
            GetMarketplace()->MessageBoxA(message, 0);
    }
    // Reached without a session when the text is empty and no session was set beforehand, as
    // SubSessionLogined does for its managers.
    if (!session_)
        PCException::raise(kClassName, enterpriseCode, QStringLiteral("必须正确登录系统"));
    // The code has to be in place before the steps below: the registration, the dictionary's ERI
    // and the server access of the linked enterprises all work with it. For the code E01 the
    // dictionary is E01.ENTERPRISE.LANGUAGE.
    ObjectNo = qv::upTrim(enterpriseCode);
    GetMarketplace()->RegisterMDM(this);
    languageDictionaryERI_ = ObjectNo + QStringLiteral(".ENTERPRISE.LANGUAGE");
    const QString dataArea = qv::trimStr(session_->getDataAreaDef());
    if (!dataArea.isEmpty())
        dataAreaDoc_->LoadFromXML(dataArea);
    SubSessionLogined();
    // Comes last, when the linked managers are registered too. Each of them has already made this
    // call at the end of its own Logined.
    GetMarketplace()->InitialLang();
}

int PPMetaDataMngrCOMP::SubSessionLogined() {
    PCSet<PCLoginSession>* subs = session_ ? session_->getSubSessions() : nullptr;
    if (!subs)
        return 0;
    for (int i = 0; i < subs->Count(); ++i) {
        PCLoginSession* sub = subs->Items(i);
        const QString code = qv::upTrim(sub->getEnterpriseCode());
        // The server has to know the linked enterprise before its manager loads and logs in below.
        GetServer().OpenLinkedEnterprise(code);
        // Ours until the marketplace has registered it.
        auto made = std::make_unique<PPMetaDataMngrCOMP>(GetMarketplace());
        PPMetaDataMngrCOMP* manager = made.get();
        // The new pointer refers to the sub-session but shares the count of the parent session.
        // The parent therefore stays alive as long as a linked manager uses its part, and the
        // sub-session is never deleted on its own.
        manager->session_ = std::shared_ptr<PCLoginSession>(session_, sub);
        // Set ahead of Logined because Load runs first and may already ask for the code.
        manager->ObjectNo = code;
        try {
            manager->Load();
            // The empty text keeps the session just assigned. Logined calls this method again, so
            // sub-sessions of a sub-session get managers as well.
            manager->Logined(code, QString());
        } catch (...) {
            // Registered by then: the marketplace closes it; otherwise it goes here.
            if (GetMarketplace()->GetMetaDataMngr(code) == manager)
                GetMarketplace()->CloseMDM(made.release());
            throw;
        }
        made.release(); // the marketplace's registry holds it
    }
    return subs->Count();
}

PCAttributeDef* PPMetaDataMngrCOMP::GetAttDefs(const QString& eri) {
    return PPServerLink::of(eri).GetAttDef(eri);
}

double PPMetaDataMngrCOMP::GetHostTime() {
    return GetServer().GetFacade()->GetSysDateTime();
}

QString PPMetaDataMngrCOMP::GetHostName() {
    return GetServer().GetFacade()->GetServerName();
}

QString PPMetaDataMngrCOMP::getLoginParam(const QString& name) {
    // Without a session the parameter is asked for with an empty user ID.
    return GetServer().GetFacade()->GetLoginParam(session_ ? session_->getUserID() : QString(), name);
}

void PPMetaDataMngrCOMP::setLoginParam(const QString& name, const QString& value) {
    GetServer().GetFacade()->SetLoginParam(session_ ? session_->getUserID() : QString(), name, value);
}

QString PPMetaDataMngrCOMP::getSysParam(const QString& name) {
    return GetServer().GetFacade()->getSysParam(name);
}

void PPMetaDataMngrCOMP::setSysParam(const QString& name, const QString& value) {
    GetServer().GetFacade()->setSysParam(name, value);
}

QString PPMetaDataMngrCOMP::GetActionsOfAtt(const QString& eri) const {
    return session_ ? session_->actionsOfERI(eri) : QString();
}

PCVariant PPMetaDataMngrCOMP::getValueOfExp(const QString& formula) {
    PCExpTkParserList resolvers;
    if (const std::shared_ptr<PCLoginSession> session = GetServer().GetFacade()->GetSession())
        resolvers << session->getTKParser();
    resolvers << GetTKParser();
    PCExpression expression;
    return expression.GetValueOfExp(formula, &resolvers);
}

QString PPMetaDataMngrCOMP::replaceSysValue(const QString& text) {
    // Read once from left to right: a value that holds braces itself is not evaluated again, so a
    // value that reproduces its formula cannot make the replacement loop.
    QString current = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = current.indexOf(QLatin1Char('{'), from);
        if (open < 0)
            return current;
        // The first closing brace ends the formula, so formulas cannot be nested: "{a{b}"
        // evaluates "a{b".
        const qsizetype close = current.indexOf(QLatin1Char('}'), open + 1);
        // Position and text in the message refer to the current state, with earlier formulas
        // already replaced, and the position counts from 1.
        if (close < 0)
            PCException::raise(kClassName, text,
                               QStringLiteral("表达式没有关闭位置在") + QString::number(open + 1) +
                                   QStringLiteral(" 内容是:") + current);
        const QString value = VariantToStr(getValueOfExp(current.mid(open + 1, close - open - 1)));
        current = current.left(open) + value + current.mid(close + 1);
        // Continues behind the inserted value. In "A{x}B{y}" with x giving 12, the brace is at 1,
        // the text becomes "A12B{y}" and the search goes on at 3, finding the next brace at 4.
        from = open + value.size();
    }
}

void PPMetaDataMngrCOMP::ShowLoginInfo() {
    static const char16_t* const weekdays[] = {u"(*星期日*)", u"(*星期一*)", u"(*星期二*)", u"(*星期三*)",
                                               u"(*星期四*)", u"(*星期五*)", u"(*星期六*)"};
    const QDateTime host = qv::fromSerial(GetHostTime());
    // Qt counts Monday as 1 up to Sunday as 7, while the table starts with Sunday. The remainder
    // by 7 turns 7 into 0 and leaves the other days in place, so Wednesday stays 3.
    QString date =
        host.toString(QStringLiteral("yyyy.MM.dd  ")) + QString::fromUtf16(weekdays[host.date().dayOfWeek() % 7]);
    if (GetServer().GetCompress())
        date += QStringLiteral("(*压缩*)");
    PPMarketplace* market = GetMarketplace();
    market->SetStatusMsg(3, market->Translate(date, QString()));

    QString user;
    const XMLNode info =
        GetAttDefs(GetMDMCode() + QStringLiteral(".ENTERPRISE.DEFAULT"))->getSubDefNode(QStringLiteral("LOGININFO"));
    // The text of LOGININFO is a formula, not a fixed label. With neither a formula nor a session
    // the panel is cleared.
    if (info && !qv::trimStr(info.Text()).isEmpty())
        user = VariantToStr(getValueOfExp(info.Text()));
    else if (session_)
        user = QLatin1Char('[') + session_->getUserCode() + QLatin1Char(']') + session_->getUserName();
    market->SetStatusMsg(2, user);
}

void PPMetaDataMngrCOMP::CheckValid() {
    ShowLoginInfo();
}

void PPMetaDataMngrCOMP::BroadcastMsg(PPDataPack* packet) {
    PPMetaDataMngrPP* pp = GetMarketplace()->GetPresentationMngr();
    PPFrameSvr* frame = pp ? pp->MDIFrmSvr : nullptr;
    // Without the frame service there is no list of sheets, and the packet is dropped.
    if (!frame)
        return;
    // The open sheets are listed once; a sheet that a receiver closes meanwhile is passed over.
    QList<QPointer<PPSheetHost>> sheets;
    for (PPSheetHost* sheet : frame->GetSheetSvrs())
        sheets << sheet;
    for (const QPointer<PPSheetHost>& sheet : sheets)
        if (sheet)
            sheet->BroadcastMsg(packet);
}

QString PPMetaDataMngrCOMP::getLoginFirstCommand() {
    QString command = session_ ? qv::trimStr(session_->getDefaultCommand()) : QString();
    if (command.isEmpty())
        command = QStringLiteral("<COMMANDS/>");
    PCXML doc(command);
    // Only the presence of children is tested. An empty default command becomes "<COMMANDS/>", has
    // none, and so leads to the start view.
    if (doc.DocumentElement().HasChildNodes())
        return command;
    // The start view's definitions are loaded before the command that opens it is handed out.
    GetAttDefs(GetMDMCode() + QStringLiteral(".ENTERPRISE.VIEW"));
    // The domain begins with a dot because it carries no MDM code. ExeGlobleCommand completes it
    // with the code of the sheet it runs on.
    return QStringLiteral("<COMMANDS>\t\t\t\t<CMD VERB='BrsOpenView' PARAM='' DOMAIN='.ENTERPRISE.VIEW' "
                          "ACTION=''/>\t\t  </COMMANDS>");
}

QString PPMetaDataMngrCOMP::GetCurRecDataOfOp(const QString& eri) const {
    // Values are kept per entity ERI, so ERIs that reduce to the same entity read and overwrite
    // one common value.
    return curOpValues_->GetPropValue(PCTools::EntityERI(eri));
}

void PPMetaDataMngrCOMP::SetCurRecDataOfOp(const QString& eri, const QString& value) {
    curOpValues_->SetValue(PCTools::EntityERI(eri), value);
}
