#include "appserver/enterprise/ASEnterprise.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/market/ASSessionMngr.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <climits>
#include <mutex>

#include <stdlib.h>
#include <sys/stat.h>

namespace {

const QString kClassName = QStringLiteral("ASEnterprise");

struct Factories {
    std::mutex lock;
    ASEnterprise::CacheFactory cache;
    QHash<QString, ASEnterprise::InvokerFactory> invokers; // by deployment TYPE
    ASEnterprise::SysSvrFactory sysSvr;
    ASEnterprise::WfManagerFactory wfManager;
    ASEnterprise::WfFlowsSavedHook wfFlowsSaved;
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
        PCException::raise(kClassName, name, QStringLiteral("非法文件名") + name);
}

} // namespace

void ASEnterprise::setCacheFactory(CacheFactory factory) {
    setFactory(&Factories::cache, std::move(factory));
}

void ASEnterprise::setInvokerFactory(const QString& deployType, InvokerFactory factory) {
    Factories& f = factories();
    std::lock_guard<std::mutex> guard(f.lock);
    if (factory)
        f.invokers.insert(qv::upTrim(deployType), std::move(factory));
    else
        f.invokers.remove(qv::upTrim(deployType));
}

void ASEnterprise::setSysSvrFactory(SysSvrFactory factory) {
    setFactory(&Factories::sysSvr, std::move(factory));
}

void ASEnterprise::setWfManagerFactory(WfManagerFactory factory) {
    setFactory(&Factories::wfManager, std::move(factory));
}

void ASEnterprise::setWfFlowsSavedHook(WfFlowsSavedHook hook) {
    setFactory(&Factories::wfFlowsSaved, std::move(hook));
}

ASEnterprise::CacheFactory ASEnterprise::getCacheFactory() {
    return factoryOf(&Factories::cache);
}

ASEnterprise::InvokerFactory ASEnterprise::getInvokerFactory(const QString& deployType) {
    Factories& f = factories();
    std::lock_guard<std::mutex> guard(f.lock);
    return f.invokers.value(qv::upTrim(deployType));
}

ASEnterprise::SysSvrFactory ASEnterprise::getSysSvrFactory() {
    return factoryOf(&Factories::sysSvr);
}

ASEnterprise::WfManagerFactory ASEnterprise::getWfManagerFactory() {
    return factoryOf(&Factories::wfManager);
}

ASEnterprise::WfFlowsSavedHook ASEnterprise::getWfFlowsSavedHook() {
    return factoryOf(&Factories::wfFlowsSaved);
}

ASEnterprise* ASEnterprise::of(const ASDBConnection* connection) {
    return static_cast<ASEnterprise*>(connection->getEnterprise());
}

ASEnterprise::ASEnterprise(const QString& code) : ASDBEnterprise(nullptr, code) {}

ASEnterprise::ASEnterprise(ASMarketplace* marketplace, const QString& code)
    : ASDBEnterprise(nullptr, code), marketplace_(marketplace) {
    enterpriseNode_ = marketplace->getEnterpriseNode(code);
    editLog_ = qv::isTrueText(enterpriseNode_.Attributes(QStringLiteral("EDITLOG")));
    const QString tie = marketplace->GetTieTypeStr();
    for (XMLNode child = enterpriseNode_.FirstChild(); child; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == tie)
            compress_ = qv::isTrueText(child.Attributes(QStringLiteral("COMPRESS")));
    const XMLNode deploy = marketplace->getEnterpriseDeployNode(code);
    const QString type = qv::upTrim(deploy.Attributes(QStringLiteral("TYPE")));
    if (type != QLatin1String("DB") && type != QLatin1String("WS"))
        PCException::raise(kClassName, code,
                           QStringLiteral("错误配置文件,企业") + code + QStringLiteral("没有指定链接类型"));
    // Each invoker is its own module's; without the module the enterprise has none.
    if (InvokerFactory make = getInvokerFactory(type))
        invoker_ = make(this, deploy);
    dbInvoker_ = invoker_ && type == QLatin1String("DB");
    if (CacheFactory make = factoryOf(&Factories::cache))
        cache_ = make(this, type == QLatin1String("DB"));
}

ASEnterprise::ASEnterprise(ASMarketplace* marketplace, const QString& code, ASEnterprise* parent)
    : ASDBEnterprise(nullptr, code), marketplace_(marketplace), parent_(parent) {
    UseCacheFiles = false;
    if (SysSvrFactory make = factoryOf(&Factories::sysSvr))
        sysSvr_ = make(this, parent);
    if (CacheFactory make = factoryOf(&Factories::cache))
        cache_ = make(this, false);
    if (marketplace)
        marketplace->addEnerprise(this);
}

ASEnterprise::~ASEnterprise() {
    // The facade logs its session off through the invoker, so it goes first.
    sysSvr_.reset();
    invoker_.reset();
    cache_.reset();
    wfManager_.reset();
    enterpriseNode_ = XMLNode();
}

QVInvoker* ASEnterprise::getInvoker() {
    // Every batch asks; only the first ones of a database enterprise take the lock.
    if (dbInvoker_ && !wfCreated_.load(std::memory_order_acquire)) {
        std::lock_guard guard(lock_);
        // The manager reads its flows through this invoker while it is made: that call finds it
        // being made on this thread and goes on; other threads wait for it.
        if (!wfCreated_.load(std::memory_order_relaxed) && !wfMaking_) {
            if (WfManagerFactory make = factoryOf(&Factories::wfManager)) {
                wfMaking_ = true;
                try {
                    wfManager_ = make(this);
                } catch (...) {
                    wfMaking_ = false;
                    throw;
                }
                wfMaking_ = false;
            }
            wfCreated_.store(true, std::memory_order_release);
        }
    }
    return invoker_.get();
}

bool ASEnterprise::getIsDBInvoker() const {
    return dbInvoker_;
}

ASWfManager* ASEnterprise::getWfManager() const {
    return wfManager_.get();
}

ASAppServer* ASEnterprise::getSysSvr() {
    std::lock_guard guard(lock_);
    if (!sysSvr_)
        sysSvr_ = createSysSvr();
    return sysSvr_.get();
}

ASEnterprisePart<ASAppServer> ASEnterprise::createSysSvr() {
    SysSvrFactory make = factoryOf(&Factories::sysSvr);
    if (!make)
        PCException::raise(kClassName, getCode(), QStringLiteral("客户端服务对象尚未提供,企业") + getCode());
    return make(this, parent_);
}

void ASEnterprise::setCache(std::unique_ptr<ASEnterpriseCache> cache) {
    cache_ = std::move(cache);
}

PCAttributeDef* ASEnterprise::getAttDef(const QString& eri) {
    if (!cache_)
        PCException::raise(kClassName, eri, QStringLiteral("定义缓存尚未建立,无法获得属性定义") + eri);
    return cache_->getAttDef(eri);
}

PCGetAttDefFunc ASEnterprise::definitionSource() {
    return [this](const QString& eri) -> PCAttributeDef* {
        // The enterprise code of the ERI as PCTools::ERIMDMCode gives it (the first piece between
        // the dots, trimmed, in upper case), read in place: this runs for every definition a
        // data set looks up.
        const QString e = qv::upTrim(eri);
        const qsizetype dot = e.indexOf(QLatin1Char('.'));
        QStringView code = QStringView(e).left(dot < 0 ? e.size() : dot);
        while (!code.isEmpty() && code.front().unicode() <= ' ')
            code = code.mid(1);
        while (!code.isEmpty() && code.back().unicode() <= ' ')
            code.chop(1);
        if (code.isEmpty() || code == qv::upTrim(getCode()))
            return getAttDef(eri);
        return getMarketplaceEnterprise(code.toString())->getAttDef(eri);
    };
}

ASEnterprise* ASEnterprise::getMarketplaceEnterprise(const QString& code) {
    if (!marketplace_)
        PCException::raise(kClassName, code, QStringLiteral("错误ERI,没有企业代码存在") + code);
    return marketplace_->GetEnterprise(code);
}

std::shared_ptr<ASMarketplace> ASEnterprise::holdMarketplace() const {
    return marketplace_ ? marketplace_->weak_from_this().lock() : nullptr;
}

ASSessionBinder* ASEnterprise::getSessionBinder() {
    return marketplace_ ? marketplace_->getSessionMngr() : nullptr;
}

QString ASEnterprise::ConfinedPath(const QString& root, const QString& relative) {
    QString rel = relative.trimmed();
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')) || rel.contains(QLatin1Char(':')))
        return QString();
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part == QLatin1String(".."))
            return QString();
    const QString path = QDir::cleanPath(root + parts.join(QLatin1Char('/')));
    const QString cleanRoot = QDir::cleanPath(root) + QLatin1Char('/');
    if (!path.startsWith(cleanRoot))
        return QString();
    // A link inside the folder must not lead out of it either: the deepest part of the path that
    // exists already (a link counts, even one whose target is gone) must resolve inside the root.
    // What does not exist yet below it is made later by the caller, inside. One lstat per step
    // tells whether a part is there; a name with a NUL in it is never there.
    auto present = [](const QString& p, struct stat* st) {
        return !p.contains(QChar(0)) && ::lstat(QFile::encodeName(p).constData(), st) == 0;
    };
    auto parentOf = [](const QString& p) {
        const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : p.left(slash);
    };
    struct stat st {};
    QString existing = path;
    bool found = false;
    while (existing.size() >= cleanRoot.size() && !(found = present(existing, &st)))
        existing = parentOf(existing);
    if (!found && !present(existing, &st))
        return path; // not even the root exists: nothing below it can lead out
    // Resolved as the file system sees it; empty when a part is missing, the name itself when it
    // cannot be resolved otherwise (as a link loop).
    auto canonical = [](const QString& p, bool* resolved) {
        char buffer[PATH_MAX + 1];
        if (const char* real = ::realpath(QFile::encodeName(p).constData(), buffer)) {
            *resolved = true;
            return QDir::cleanPath(QFile::decodeName(real));
        }
        *resolved = false;
        return QFileInfo(p).canonicalFilePath();
    };
    // A root written as its clean absolute self: when it is the deepest existing part and a
    // folder, not a link, it is inside itself with or without the slash, whatever its parents
    // resolve to (the lstat just went through them). Else a resolved path that lies below the
    // clean root proves the root free of links: the root resolves as itself.
    const bool plainRoot = root == cleanRoot && QDir::isAbsolutePath(root);
    if (plainRoot && S_ISDIR(st.st_mode) && existing.size() + 1 == cleanRoot.size()) // the root itself
        return path;
    bool resolved = false;
    const QString real = canonical(existing, &resolved);
    if (plainRoot && resolved && real.startsWith(cleanRoot))
        return path;
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    if (real.isEmpty() || realRoot.isEmpty() || (real != realRoot && !real.startsWith(realRoot + QLatin1Char('/'))))
        return QString();
    return path;
}

QString ASEnterprise::GetPath() {
    QString folder = enterpriseNode_ ? qv::trimStr(enterpriseNode_.Attributes(QStringLiteral("PATH"))) : QString();
    if (folder.isEmpty()) {
        if (marketplace_ && marketplace_->UseUserFolder)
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
        PCException::raise(kClassName, folder, failure + folder);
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
        PCException::raise(kClassName, folder, failure + folder);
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

void ASEnterprise::checkRestfulCommand(const QString& command) {
    if (qv::trimStr(command).compare(QLatin1String("metaget"), Qt::CaseInsensitive) != 0)
        PCException::raise(kClassName, command, QStringLiteral("错误命令") + command);
}

int ASEnterprise::exeRestfulCommand(const QString& command, const QString& params, QString& result) {
    PCXML doc(params);
    const XMLNode eriNode = doc.DocumentElement().FindNode(QStringLiteral("ERI"));
    if (!eriNode)
        PCException::raise(kClassName, command, QStringLiteral("必须指定ERI") + params);
    QString model, entity, attribute;
    PCTools::GetPartOfERI(eriNode.Text(), model, entity, attribute);
    if (entity.isEmpty())
        PCException::raise(kClassName, command, QStringLiteral("必须指定实体代码") + params);
    checkRestfulCommand(command);
    if (!cache_)
        PCException::raise(kClassName, entity, QStringLiteral("定义缓存尚未建立,无法获得实体定义") + entity);
    // The answer goes to a client: the passwords of linked enterprises stay on the server.
    result = PCEntityDef::StripLinkPasswords(cache_->getSourceEntityDef(entity));
    return 1;
}

void ASEnterprise::clearCache() {
    const QString folder = GetPath() + QStringLiteral("cache");
    if (QFileInfo(folder).isDir()) {
        PCTools::DeleteFolder(folder);
        return;
    }
    if (!QDir().mkpath(folder))
        PCException::raise(kClassName, folder, QStringLiteral("无法创建缓存文件路径"));
}

void ASEnterprise::clearRpt() {
    if (getIsDBInvoker())
        PCException::raise(kClassName, getCode(), QStringLiteral("数据连接不允许清除报表格式文件"));
    const QString folder = GetPath() + QStringLiteral("rpt");
    if (QFileInfo(folder).isDir()) {
        const QString aside = folder + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"));
        if (QFileInfo::exists(aside) || !QDir().rename(folder, aside))
            PCException::raise(kClassName, folder, QStringLiteral("无法清除报表文件目录!"));
        return;
    }
    if (!QDir().mkpath(folder))
        PCException::raise(kClassName, folder, QStringLiteral("无法创建报表缓存文件路径"));
}
