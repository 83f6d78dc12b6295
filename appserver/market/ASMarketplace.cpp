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

#include <mutex>

PCPtr<ASMarketplace>& globleVariableASMarket = *new PCPtr<ASMarketplace>();

namespace {

const QString kClassName = QStringLiteral("ASMarketplace");

[[noreturn]] void raise(const QString& subject, const QString& message) {
    throw PCException(etError, subject, kClassName, message);
}

bool isEnterpriseElement(const XMLNode& node) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String("ENTERPRISE");
}

std::mutex& marketLock() {
    static std::mutex lock;
    return lock;
}

// The marketplace that the definition hook answers for, so that only it clears the hook.
const ASMarketplace* gHookOwner = nullptr;

ASMarketplace* marketplaceOf(QVTieType tieType) {
    std::lock_guard<std::mutex> guard(marketLock());
    if (!globleVariableASMarket.Ptr()) {
        // Only a marketplace that was built completely becomes the process's.
        auto* market = new ASMarketplace(tieType);
        globleVariableASMarket = market;
    }
    return globleVariableASMarket.Ptr();
}

} // namespace

ASMarketplace* GetPRMarketplace() {
    return marketplaceOf(ttPR);
}

ASMarketplace* GetWSMarketplace() {
    return marketplaceOf(ttWS);
}

void FreeMarketplace() {
    std::lock_guard<std::mutex> guard(marketLock());
    globleVariableASMarket = nullptr;
}

ASMarketplace::ASMarketplace(QVTieType tieType) : PCObject(nullptr), FTieType(tieType) {
    FSessionMngr = new ASSessionMngr();
    FClientValues = new PCStringList();
    try {
        Load();
    } catch (...) {
        UnLoad();
        delete FSessionMngr;
        FSessionMngr = nullptr;
        throw;
    }
}

ASMarketplace::~ASMarketplace() {
    UnLoad();
    delete FSessionMngr;
    FSessionMngr = nullptr;
    // The pool goes with the marketplace; a batch still running keeps the old one until it ends.
    globleDBManager.store(std::make_shared<ASDBManager>());
    // Nothing may reach a marketplace that is gone: a late call of the hook fails cleanly.
    if (gHookOwner == this) {
        globleVariableGetAttDef = nullptr;
        gHookOwner = nullptr;
    }
}

QString ASMarketplace::DeployFilePath() {
    return PCTools::GetPathOfDeployFile();
}

void ASMarketplace::Load() {
    UnLoad();
    FEnterprises = new PCStringList();
    FDeployDoc = new PCXML();
    const QString path = DeployFilePath();
    if (!QFileInfo(path).isFile())
        raise(path, QStringLiteral("路径设置错误") + path);
    FDeployDoc->LoadFromFile(path);
    const XMLNode root = rootNode();
    if (!root)
        raise(path, QStringLiteral("配置文件错误"));
    const QString tie = GetTieTypeStr();
    for (XMLNode child = root.FirstChild(); child; child = child.NextSibling()) {
        if (!isEnterpriseElement(child) || tie.isEmpty() || !child.FindNode(tie))
            continue;
        const QString code = qv::trimStr(child.Attributes(QStringLiteral("CODE")));
        if (code.isEmpty())
            continue;
        auto* enterprise = new ASEnterprise(this, code);
        FEnterprises->AddObject(code, enterprise);
    }
    globleVariableGetAttDef = [this](const QString& eri) { return GetAttDef(eri); };
    gHookOwner = this;
}

void ASMarketplace::UnLoad() {
    if (FEnterprises) {
        for (int i = FEnterprises->Count() - 1; i >= 0; --i) {
            auto* enterprise = static_cast<ASEnterprise*>(FEnterprises->Objects(i));
            FEnterprises->SetObjects(i, nullptr);
            delete enterprise;
            // After the enterprise's own last batch (the facade's log-off); the pointer is only compared.
            globleDBManager.load()->RemoveEnterprise(enterprise);
        }
        delete FEnterprises;
        FEnterprises = nullptr;
    }
    delete FDeployDoc;
    FDeployDoc = nullptr;
}

QString ASMarketplace::GetTieTypeStr(int tieType) {
    switch (tieType) {
    case ttPR:
        return QStringLiteral("PR");
    case ttWS:
        return QStringLiteral("WS");
    default:
        return QString();
    }
}

QString ASMarketplace::GetTieTypeStr() const {
    return GetTieTypeStr(FTieType);
}

XMLNode ASMarketplace::rootNode() const {
    return FDeployDoc ? FDeployDoc->DocumentElement() : XMLNode();
}

QString ASMarketplace::GetAvailableEnterprises() const {
    const XMLNode root = rootNode();
    if (!root)
        raise(QString(), QStringLiteral("无法获得企业代码"));
    const QString tie = GetTieTypeStr();
    PCStringList codes;
    for (XMLNode child = root.FirstChild(); child; child = child.NextSibling())
        if (isEnterpriseElement(child) && !tie.isEmpty() && child.FindNode(tie))
            codes.Add(qv::trimStr(child.Attributes(QStringLiteral("CODE"))));
    return codes.GetSeparatorString();
}

ASEnterprise* ASMarketplace::GetEnterpriseOrNull(const QString& codeOrERI) const {
    if (!FEnterprises)
        return nullptr;
    const QString key = qv::trimStr(PCTools::ERIMDMCode(codeOrERI));
    const int i = FEnterprises->IndexOf(key);
    return i < 0 ? nullptr : static_cast<ASEnterprise*>(FEnterprises->Objects(i));
}

ASEnterprise* ASMarketplace::GetEnterprise(const QString& codeOrERI) const {
    ASEnterprise* enterprise = GetEnterpriseOrNull(codeOrERI);
    if (!enterprise)
        raise(codeOrERI, QStringLiteral("错误ERI,没有企业代码存在") + codeOrERI);
    return enterprise;
}

int ASMarketplace::GetEnterpriseCount() const {
    return FEnterprises ? FEnterprises->Count() : 0;
}

ASEnterprise* ASMarketplace::GetEnterpriseByIndex(int index) const {
    if (!FEnterprises)
        throw ListIndexError(index);
    return static_cast<ASEnterprise*>(FEnterprises->Objects(index));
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
    raise(code, QStringLiteral("错误企业代码") + code + QStringLiteral("无配置信息"));
}

XMLNode ASMarketplace::getEnterpriseDeployNode(const QString& code) const {
    const XMLNode node = getEnterpriseNode(code);
    const QString tie = GetTieTypeStr();
    const XMLNode entry = tie.isEmpty() ? XMLNode() : node.FindNode(tie);
    if (!entry)
        raise(code, QStringLiteral("错误配置文件"));
    const QString deploy = qv::upTrim(entry.Attributes(QStringLiteral("DEPLOY")));
    if (deploy.isEmpty())
        raise(code, QStringLiteral("配置文件错误"));
    const XMLNode deployments = rootNode().FindNode(QStringLiteral("DEPLOYMENTS"));
    if (!deployments)
        raise(code, QStringLiteral("配置文件错误"));
    for (XMLNode item = deployments.FirstChild(); item; item = item.NextSibling())
        if (item.IsElement() && qv::upTrim(item.NodeName()) == QLatin1String("ITEM") &&
            qv::upTrim(item.Attributes(QStringLiteral("CODE"))) == deploy)
            return item;
    raise(code, QStringLiteral("错误配置文件"));
}

void ASMarketplace::addEnerprise(ASEnterprise* enterprise) {
    if (!enterprise)
        return;
    if (!FEnterprises)
        FEnterprises = new PCStringList();
    enterprise->setParent(this);
    FEnterprises->AddObject(qv::upTrim(enterprise->getCode()), enterprise);
}
