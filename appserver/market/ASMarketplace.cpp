/*
 * Builds the process's single marketplace on the first entry call and answers lookups from it.
 * Loading walks the deploy file, makes an enterprise for each usable entry of the process's kind
 * and then installs the definition hook, which leads an ERI through the enterprise lookup to that
 * enterprise's own definitions. The deploy document stays loaded, because the node lookups read it
 * anew at each call. A process-wide lock covers making and releasing the shared pointer, but not
 * the lookups in a marketplace.
 */
#include "appserver/market/ASMarketplace.h"

#include "appserver/db/ASDBManager.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/market/ASSessionMngr.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QFileInfo>

#include <atomic>
#include <mutex>

std::shared_ptr<ASMarketplace>& globleVariableASMarket = *new std::shared_ptr<ASMarketplace>();

namespace {

const QString kClassName = QStringLiteral("ASMarketplace");

bool isEnterpriseElement(const XMLNode& node) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String("ENTERPRISE");
}

std::mutex& marketLock() {
    static std::mutex lock;
    return lock;
}

// The marketplace made last: only it hands the connection pool on when it goes, so one that
// outlives its successor (a batch held it) leaves the successor's pool alone.
std::atomic<const ASMarketplace*> gLatest{nullptr};

ASMarketplace* marketplaceOf(QVTieType tieType) {
    // Held through the whole load, so a second thread waits instead of building another
    // marketplace; code that runs during the load must not call an entry function, as the lock is
    // not recursive. The kind counts only for the call that builds: a WS call after a PR call gets
    // the PR marketplace.
    std::lock_guard<std::mutex> guard(marketLock());
    if (!globleVariableASMarket) {
        // Only a marketplace that was built completely becomes the process's.
        globleVariableASMarket = std::make_shared<ASMarketplace>(tieType);
    }
    return globleVariableASMarket.get();
}

} // namespace

ASMarketplace* GetPRMarketplace() {
    return marketplaceOf(ttPR);
}

ASMarketplace* GetWSMarketplace() {
    return marketplaceOf(ttWS);
}

void FreeMarketplace() {
    std::shared_ptr<ASMarketplace> released;
    {
        std::lock_guard<std::mutex> guard(marketLock());
        // The global is empty from here on, so the next entry call builds a new marketplace even
        // while a batch still holds this one.
        released.swap(globleVariableASMarket);
    }
    // Destroyed here, outside the lock, unless a running batch still holds it: then at the end
    // of that batch.
}

void ReleaseThreadConnections() {
    ASDBManager::ReleaseThread();
}

ASMarketplace::ASMarketplace(QVTieType tieType)
    : PCObject(nullptr), tieType_(tieType), sessionMngr_(std::make_unique<ASSessionMngr>()),
      clientValues_(std::make_unique<PCStringList>()) {
    gLatest = this;
    // No destructor runs for an object whose constructor throws, so the unloading has to be called
    // here before the error goes on.
    try {
        Load();
    } catch (...) {
        // The enterprises made so far go as UnLoad takes them down: last first, with their
        // pooled connections.
        UnLoad();
        throw;
    }
}

ASMarketplace::~ASMarketplace() {
    // The enterprises go first, so that the session manager is still there while their destructors
    // run.
    UnLoad();
    sessionMngr_.reset();
    // The pool goes with the marketplace; a batch still running keeps the old one until it ends.
    const ASMarketplace* self = this;
    // If A was made before B and goes after it was succeeded, the latest is B, the exchange fails
    // and the pool stays. The exchange overwrites its first argument on failure, hence the local
    // copy.
    if (gLatest.compare_exchange_strong(self, nullptr))
        globleDBManager.store(std::make_shared<ASDBManager>());
    // Nothing may reach a marketplace that is gone: a late call of the hook fails cleanly.
    globleVariableGetAttDef.uninstall(hook_);
}

QString ASMarketplace::DeployFilePath() {
    return PCTools::GetPathOfDeployFile();
}

void ASMarketplace::Load() {
    UnLoad();
    deployDoc_ = std::make_unique<PCXML>();
    const QString path = DeployFilePath();
    if (!QFileInfo(path).isFile())
        PCException::raise(kClassName, path, QStringLiteral("路径设置错误") + path);
    deployDoc_->LoadFromFile(path);
    const XMLNode root = rootNode();
    if (!root)
        PCException::raise(kClassName, path, QStringLiteral("配置文件错误"));
    const QString tie = GetTieTypeStr();
    for (XMLNode child = root.FirstChild(); child; child = child.NextSibling()) {
        // In a WS process an ENTERPRISE with only a PR entry is passed over, as is one with a
        // blank CODE below. Neither is an error.
        if (!isEnterpriseElement(child) || tie.isEmpty() || !child.FindNode(tie))
            continue;
        const QString code = qv::trimStr(child.Attributes(QStringLiteral("CODE")));
        if (code.isEmpty())
            continue;
        enterprises_.push_back(std::make_unique<ASEnterprise>(this, code));
    }
    // Installed last, so the hook never leads to a half-filled list of this load.
    hook_ = globleVariableGetAttDef.install([this](const QString& eri) { return GetAttDef(eri); });
}

void ASMarketplace::UnLoad() {
    while (!enterprises_.empty()) {
        // Taken out of the list before it is destroyed, so a lookup made during its destructor no
        // longer finds it.
        std::unique_ptr<ASEnterprise> enterprise = std::move(enterprises_.back());
        enterprises_.pop_back();
        ASEnterprise* gone = enterprise.get();
        enterprise.reset();
        // After the enterprise's own last batch (the facade's log-off); the pointer is only compared.
        globleDBManager.load()->RemoveEnterprise(gone);
    }
    deployDoc_.reset();
}

QString ASMarketplace::GetTieTypeStr(int tieType) {
    switch (tieType) {
    case ttPR:
        return QStringLiteral("PR");
    case ttWS:
        return QStringLiteral("WS");
    default:
        // An empty text matches no entry: callers test for it before they search a node by this
        // name.
        return QString();
    }
}

QString ASMarketplace::GetTieTypeStr() const {
    return GetTieTypeStr(tieType_);
}

XMLNode ASMarketplace::rootNode() const {
    return deployDoc_ ? deployDoc_->DocumentElement() : XMLNode();
}

QString ASMarketplace::GetAvailableEnterprises() const {
    const XMLNode root = rootNode();
    if (!root)
        PCException::raise(kClassName, QString(), QStringLiteral("无法获得企业代码"));
    // Read from the document, not from the built enterprises, so one added by addEnerprise is not
    // listed on that account.
    const QString tie = GetTieTypeStr();
    PCStringList codes;
    for (XMLNode child = root.FirstChild(); child; child = child.NextSibling())
        if (isEnterpriseElement(child) && !tie.isEmpty() && child.FindNode(tie))
            codes.Add(qv::trimStr(child.Attributes(QStringLiteral("CODE"))));
    return codes.GetSeparatorString();
}

ASEnterprise* ASMarketplace::GetEnterpriseOrNull(const QString& codeOrERI) const {
    // An ERI is cut to its enterprise part here, whereas getEnterpriseNode compares its whole
    // argument and so needs the bare code. If two enterprises share a code, the first in the list
    // answers.
    const QString key = qv::trimStr(PCTools::ERIMDMCode(codeOrERI));
    for (const std::unique_ptr<ASEnterprise>& enterprise : enterprises_)
        if (enterprise->getCode().compare(key, Qt::CaseInsensitive) == 0)
            return enterprise.get();
    return nullptr;
}

ASEnterprise* ASMarketplace::GetEnterprise(const QString& codeOrERI) const {
    ASEnterprise* enterprise = GetEnterpriseOrNull(codeOrERI);
    if (!enterprise)
        PCException::raise(kClassName, codeOrERI, QStringLiteral("错误ERI,没有企业代码存在") + codeOrERI);
    return enterprise;
}

int ASMarketplace::GetEnterpriseCount() const {
    return int(enterprises_.size());
}

ASEnterprise* ASMarketplace::GetEnterpriseByIndex(int index) const {
    if (index < 0 || size_t(index) >= enterprises_.size())
        throw ListIndexError(index);
    return enterprises_[size_t(index)].get();
}

PCAttributeDef* ASMarketplace::GetAttDef(const QString& eri) const {
    return GetEnterprise(eri)->getAttDef(eri);
}

XMLNode ASMarketplace::getEnterpriseNode(const QString& code) const {
    const QString key = qv::upTrim(code);
    const XMLNode root = rootNode();
    if (root)
        for (XMLNode child = root.FirstChild(); child; child = child.NextSibling())
            if (isEnterpriseElement(child) && qv::upTrim(child.Attributes(QStringLiteral("CODE"))) == key)
                return child;
    PCException::raise(kClassName, code, QStringLiteral("错误企业代码") + code + QStringLiteral("无配置信息"));
}

XMLNode ASMarketplace::getEnterpriseDeployNode(const QString& code) const {
    const XMLNode node = getEnterpriseNode(code);
    // Follows two steps: in a WS process, the WS entry of the enterprise with DEPLOY "main" leads
    // to the ITEM with CODE "MAIN" under the root's DEPLOYMENTS, which all enterprises share. A
    // missing entry or ITEM raises "错误配置文件", an empty DEPLOY or missing DEPLOYMENTS "配置文件错误".
    const QString tie = GetTieTypeStr();
    const XMLNode entry = tie.isEmpty() ? XMLNode() : node.FindNode(tie);
    if (!entry)
        PCException::raise(kClassName, code, QStringLiteral("错误配置文件"));
    const QString deploy = qv::upTrim(entry.Attributes(QStringLiteral("DEPLOY")));
    if (deploy.isEmpty())
        PCException::raise(kClassName, code, QStringLiteral("配置文件错误"));
    const XMLNode deployments = rootNode().FindNode(QStringLiteral("DEPLOYMENTS"));
    if (!deployments)
        PCException::raise(kClassName, code, QStringLiteral("配置文件错误"));
    for (XMLNode item = deployments.FirstChild(); item; item = item.NextSibling())
        if (item.IsElement() && qv::upTrim(item.NodeName()) == QLatin1String("ITEM") &&
            qv::upTrim(item.Attributes(QStringLiteral("CODE"))) == deploy)
            return item;
    PCException::raise(kClassName, code, QStringLiteral("错误配置文件"));
}

void ASMarketplace::addEnerprise(ASEnterprise* enterprise) {
    // The pointer must come from new and have no other owner. Null is ignored, and the list has no
    // lock, so no other thread may be searching it meanwhile.
    if (enterprise)
        enterprises_.emplace_back(enterprise);
}
