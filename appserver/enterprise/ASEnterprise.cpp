#include "appserver/enterprise/ASEnterprise.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/market/ASSessionMngr.h"
#include "appserver/meta/ASMetaSvr.h"
#include "core/base/PCException.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/formula/PCExpression.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

const QString kClassName = QStringLiteral("ASEnterprise");

[[noreturn]] void raise(const QString& subject, const QString& message) {
    throw PCException(etError, subject, kClassName, message);
}

struct Factories {
    std::mutex lock;
    ASEnterprise::CacheFactory cache;
    ASEnterprise::InvokerFactory wsInvoker;
    ASEnterprise::SysSvrFactory sysSvr;
    ASEnterprise::WfManagerFactory wfManager;
};

Factories& factories() {
    static Factories f;
    return f;
}

template <typename F> F factoryOf(F Factories::*member) {
    Factories& f = factories();
    std::lock_guard<std::mutex> guard(f.lock);
    return f.*member;
}

template <typename F> void setFactory(F Factories::*member, F factory) {
    Factories& f = factories();
    std::lock_guard<std::mutex> guard(f.lock);
    f.*member = std::move(factory);
}

// A file or folder name taken into an enterprise folder: one plain name, so that nothing a
// caller passes leads out of the folder.
void checkPlainName(const QString& name) {
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        raise(name, QStringLiteral("非法文件名") + name);
}

} // namespace

void ASEnterprise::setCacheFactory(CacheFactory factory) {
    setFactory(&Factories::cache, std::move(factory));
}

void ASEnterprise::setWSInvokerFactory(InvokerFactory factory) {
    setFactory(&Factories::wsInvoker, std::move(factory));
}

void ASEnterprise::setSysSvrFactory(SysSvrFactory factory) {
    setFactory(&Factories::sysSvr, std::move(factory));
}

void ASEnterprise::setWfManagerFactory(WfManagerFactory factory) {
    setFactory(&Factories::wfManager, std::move(factory));
}

ASEnterprise::CacheFactory ASEnterprise::getCacheFactory() {
    return factoryOf(&Factories::cache);
}

ASEnterprise::InvokerFactory ASEnterprise::getWSInvokerFactory() {
    return factoryOf(&Factories::wsInvoker);
}

ASEnterprise::SysSvrFactory ASEnterprise::getSysSvrFactory() {
    return factoryOf(&Factories::sysSvr);
}

ASEnterprise::WfManagerFactory ASEnterprise::getWfManagerFactory() {
    return factoryOf(&Factories::wfManager);
}

ASEnterprise::ASEnterprise(const QString& code) : PCObject(nullptr, code) {}

ASEnterprise::ASEnterprise(ASMarketplace* marketplace, const QString& code)
    : PCObject(marketplace, code), FMarketplace(marketplace) {
    FEnterpriseNode = marketplace->getEnterpriseNode(code);
    FEditLog = qv::isTrueText(FEnterpriseNode.Attributes(QStringLiteral("EDITLOG")));
    const QString tie = marketplace->GetTieTypeStr();
    for (XMLNode child = FEnterpriseNode.FirstChild(); child; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == tie)
            FCompress = qv::isTrueText(child.Attributes(QStringLiteral("COMPRESS")));
    const XMLNode deploy = marketplace->getEnterpriseDeployNode(code);
    const QString type = qv::upTrim(deploy.Attributes(QStringLiteral("TYPE")));
    bool serverCache;
    if (type == QLatin1String("DB")) {
        FInvoker = std::make_unique<QVInvokerDB>(this, deploy);
        serverCache = true;
    } else if (type == QLatin1String("WS")) {
        // The web-service invoker is its own module's; without it the enterprise has none.
        if (InvokerFactory make = factoryOf(&Factories::wsInvoker))
            FInvoker = make(this, deploy);
        serverCache = false;
    } else {
        raise(code, QStringLiteral("错误配置文件,企业") + code + QStringLiteral("没有指定链接类型"));
    }
    FDBInvoker = dynamic_cast<QVInvokerDB*>(FInvoker.get()) != nullptr;
    if (CacheFactory make = factoryOf(&Factories::cache))
        FCache = make(this, serverCache);
}

ASEnterprise::ASEnterprise(ASMarketplace* marketplace, const QString& code, ASEnterprise* parent)
    : PCObject(marketplace, code), FMarketplace(marketplace) {
    UseCacheFiles = false;
    ASAppServer* parentFacade = parent ? parent->getSysSvr() : nullptr;
    FSysSvr = std::make_shared<ASAppServer>(getCode(), this, parentFacade);
    PCLoginSession* parentSession = parentFacade ? parentFacade->GetSession() : nullptr;
    FSysSvr->setSession(parentSession ? parentSession->getEnterpriseSession(getCode()) : nullptr);
    if (CacheFactory make = factoryOf(&Factories::cache))
        FCache = make(this, false);
    if (marketplace)
        marketplace->addEnerprise(this);
}

void ASEnterprise::loadLinkedEnterpriseSessions(ASDBConnection* connection) {
    PCAttributeDef* def = getAttDef(getCode() + QStringLiteral(".ENTERPRISE.DEFAULT"));
    const XMLNode links = def ? def->getSubDefNode(QStringLiteral("LINKS")) : XMLNode();
    if (!links)
        return;
    PCLoginSession* session = connection->Session;
    if (!session)
        raise(getCode(), QStringLiteral("必须首先登录系统"));
    PCExpTkParserList resolvers{session->getTKParser()};
    PCExpression expression;
    for (XMLNode child = links.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("ENTERPRISE"))
            continue;
        const QString code = child.Attributes(QStringLiteral("CODE"));
        ASEnterprise* linked = getMarketplaceEnterprise(code);
        const QString user = expression.replaceSysValue(child.Attributes(QStringLiteral("USER")), &resolvers);
        const QString noCredentials = QStringLiteral("无法获得链接企业") + code + QStringLiteral("用户名称和密码");
        QString password;
        try {
            password = expression.replaceSysValue(child.Attributes(QStringLiteral("PASSWORD")), &resolvers);
        } catch (const Exception&) {
            // The formula error would quote the password text.
            raise(code, noCredentials);
        }
        if (qv::trimStr(user).isEmpty() || qv::trimStr(password).isEmpty())
            raise(code, noCredentials);
        // Every linked login gets LINK = "TRUE" alone: it must not log into links again, and one
        // enterprise's session text is never handed to another. A facade of its own per login,
        // because the enterprise's facade serves one call at a time and other requests use it.
        PCValueList properties;
        properties.SetValue(QStringLiteral("LINK"), QStringLiteral("TRUE"));
        QString userProperty = properties.GetValuesStr();
        std::shared_ptr<ASAppServer> facade = linked->createSysSvr();
        facade->setSession(nullptr);
        facade->Login(user, password, userProperty);
        // The session lives on as the sub-session; the facade goes without logging it off.
        facade->setSession(nullptr);
        session->setEnterpriseSession(code, new PCLoginSession(userProperty));
    }
}

ASEnterprise::~ASEnterprise() {
    // The facade logs its session off through the invoker, so it goes first.
    FSysSvr.reset();
    FInvoker.reset();
    FCache.reset();
    FWfManager.reset();
    FEnterpriseNode = XMLNode();
}

QVInvoker* ASEnterprise::getInvoker() {
    // Every batch asks; only the first ones of a database enterprise take the lock.
    if (FDBInvoker && !FWfCreated.load(std::memory_order_acquire)) {
        QMutexLocker guard(&FLock);
        if (!FWfCreated.load(std::memory_order_relaxed)) {
            if (WfManagerFactory make = factoryOf(&Factories::wfManager))
                FWfManager = make(this);
            FWfCreated.store(true, std::memory_order_release);
        }
    }
    return FInvoker.get();
}

bool ASEnterprise::getIsDBInvoker() const {
    return FDBInvoker;
}

ASWfManager* ASEnterprise::getWfManager() const {
    return FWfManager.get();
}

ASAppServer* ASEnterprise::getSysSvr() {
    QMutexLocker guard(&FLock);
    if (!FSysSvr)
        FSysSvr = createSysSvr();
    return FSysSvr.get();
}

std::shared_ptr<ASAppServer> ASEnterprise::createSysSvr() {
    SysSvrFactory make = factoryOf(&Factories::sysSvr);
    if (!make)
        raise(getCode(), QStringLiteral("客户端服务对象尚未提供,企业") + getCode());
    return make(this);
}

void ASEnterprise::setCache(std::unique_ptr<ASEnterpriseCache> cache) {
    FCache = std::move(cache);
}

PCAttributeDef* ASEnterprise::getAttDef(const QString& eri) {
    if (!FCache)
        raise(eri, QStringLiteral("定义缓存尚未建立,无法获得属性定义") + eri);
    return FCache->getAttDef(eri);
}

ASEnterprise* ASEnterprise::getMarketplaceEnterprise(const QString& code) {
    if (!FMarketplace)
        raise(code, QStringLiteral("错误ERI,没有企业代码存在") + code);
    return FMarketplace->GetEnterprise(code);
}

ASSessionBinder* ASEnterprise::getSessionBinder() {
    return FMarketplace ? FMarketplace->getSessionMngr() : nullptr;
}

QString ASEnterprise::GetPath() {
    QString folder = FEnterpriseNode ? qv::trimStr(FEnterpriseNode.Attributes(QStringLiteral("PATH"))) : QString();
    if (folder.isEmpty()) {
        if (FMarketplace && FMarketplace->UseUserFolder)
            folder = QVSettings::userProfileFolder() + QStringLiteral("/Quorvane/") + getMetaID() + QLatin1Char('/');
        else
            folder = QLatin1Char('(') + getMetaID() + QLatin1Char(')');
    }
    // Deploy files written on other systems separate folders with backslashes.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.startsWith(QLatin1Char('(')))
        folder = PCTools::GetPathOfFile(folder.mid(1, folder.size() - 2));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString ASEnterprise::ensureFolder(const QString& name, const QString& failure) {
    const QString folder = GetPath() + name;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        raise(folder, failure + folder);
    return folder + QLatin1Char('/');
}

QString ASEnterprise::GetRptPath() {
    return ensureFolder(QStringLiteral("rpt"), QStringLiteral("无法创建报表文件路径"));
}

QString ASEnterprise::getTmpFilePath(const QString& fileName) {
    checkPlainName(fileName);
    return ensureFolder(QStringLiteral("temp"), QStringLiteral("无法创建临时文件路径")) + fileName;
}

QString ASEnterprise::getCacheFilePath(const QString& fileName) {
    checkPlainName(fileName);
    return ensureFolder(QStringLiteral("cache"), QStringLiteral("无法创建缓存文件路径")) + fileName;
}

QString ASEnterprise::getDataFilePath(const QString& tableField, const QString& recordID, const QString& fileName) {
    checkPlainName(tableField);
    checkPlainName(recordID);
    checkPlainName(fileName);
    const QString failure = QStringLiteral("无法创建数据文件路径");
    const QString data = ensureFolder(QStringLiteral("data"), failure);
    const QString folder = data + tableField;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        raise(folder, failure + folder);
    return folder + QStringLiteral("/f") + recordID + QLatin1Char('_') + fileName;
}

QString ASEnterprise::definitionItem(const QString& item) {
    PCAttributeDef* def = getAttDef(getCode() + QStringLiteral(".ENTERPRISE.DEFAULT"));
    if (!def)
        return QString();
    const XMLNode node = def->getSubDefNode(item);
    return node ? qv::trimStr(node.Text()) : QString();
}

QString ASEnterprise::getMetaID() {
    return definitionItem(QStringLiteral("METAID"));
}

QString ASEnterprise::getEnterpriseName() {
    return definitionItem(QStringLiteral("NAME"));
}

int ASEnterprise::exeRestfulCommand(const QString& command, const QString& params, QString& result) {
    PCXML doc(params);
    const XMLNode eriNode = doc.DocumentElement().FindNode(QStringLiteral("ERI"));
    if (!eriNode)
        raise(command, QStringLiteral("必须指定ERI") + params);
    QString model, entity, attribute;
    PCTools::GetPartOfERI(eriNode.Text(), model, entity, attribute);
    if (entity.isEmpty())
        raise(command, QStringLiteral("必须指定实体代码") + params);
    if (qv::trimStr(command).compare(QLatin1String("metaget"), Qt::CaseInsensitive) != 0)
        raise(command, QStringLiteral("错误命令") + command);
    if (!FCache)
        raise(entity, QStringLiteral("定义缓存尚未建立,无法获得实体定义") + entity);
    // The answer goes to a client: the passwords of linked enterprises stay on the server.
    result = ASMetaSvr::StripLinkPasswords(FCache->getSourceEntityDef(entity));
    return 1;
}

void ASEnterprise::clearCache() {
    const QString folder = GetPath() + QStringLiteral("cache");
    if (QFileInfo(folder).isDir()) {
        PCTools::DeleteFolder(folder);
        return;
    }
    if (!QDir().mkpath(folder))
        raise(folder, QStringLiteral("无法创建缓存文件路径"));
}

void ASEnterprise::clearRpt() {
    if (getIsDBInvoker())
        raise(getCode(), QStringLiteral("数据连接不允许清除报表格式文件"));
    const QString folder = GetPath() + QStringLiteral("rpt");
    if (QFileInfo(folder).isDir()) {
        const QString aside = folder + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"));
        if (QFileInfo::exists(aside) || !QDir().rename(folder, aside))
            raise(folder, QStringLiteral("无法清除报表文件目录!"));
        return;
    }
    if (!QDir().mkpath(folder))
        raise(folder, QStringLiteral("无法创建报表缓存文件路径"));
}
