#pragma once
// The one registry per process of the enterprises it serves: reads the deploy file SET/QV.XML
// of the installation folder, builds one ASEnterprise for every enterprise that has an entry
// for the process's kind ("PR" a client process, "WS" a web server), owns the login-session
// manager and keeps the deploy document for the enterprises and the client to read. It answers
// the platform core's definition hook while it lives.
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"

#include <QString>

class ASEnterprise;
class ASSessionMngr;
class PCAttributeDef;
class PCXML;

// The kind of process: 0 a client process (PR), 1 a web server (WS).
enum QVTieType : quint8 { ttPR = 0, ttWS = 1 };

class ASMarketplace : public PCObject {
    Q_OBJECT

public:
    // Builds the session manager and the client value list, then loads the deploy file; any
    // failure of the load leaves the constructor with that error.
    explicit ASMarketplace(QVTieType tieType);
    // Unloads, frees the session manager with every session it holds (their rows stay open),
    // replaces the connection pool by an empty one and clears the definition hook.
    ~ASMarketplace() override;

    // Reads the deploy file, creates the enterprises and sets the definition hook.
    void Load();
    // Destroys the enterprises (the last first), removing each one's pooled connections, and the
    // deploy document; twice does nothing.
    void UnLoad();

    QVTieType GetTieType() const { return FTieType; }
    // "PR", "WS" or empty.
    QString GetTieTypeStr() const;
    static QString GetTieTypeStr(int tieType);
    // The codes of the ENTERPRISE entries for this kind of process, joined by "~".
    QString GetAvailableEnterprises() const;
    // The enterprise of a code or an ERI (its first part); "错误ERI,没有企业代码存在" followed
    // by the argument when there is none.
    ASEnterprise* GetEnterprise(const QString& codeOrERI) const;
    ASEnterprise* GetEnterpriseOrNull(const QString& codeOrERI) const;
    int GetEnterpriseCount() const;
    ASEnterprise* GetEnterpriseByIndex(int index) const;
    // The definition of the ERI from its enterprise; the target of the definition hook.
    PCAttributeDef* GetAttDef(const QString& eri) const;
    // The first ENTERPRISE element of the code; "错误企业代码" + code + "无配置信息".
    XMLNode getEnterpriseNode(const QString& code) const;
    // The deployment ITEM the enterprise's entry for this kind of process names.
    XMLNode getEnterpriseDeployNode(const QString& code) const;
    // Appends a linked enterprise under its own code (the marketplace owns it).
    void addEnerprise(ASEnterprise* enterprise);
    ASSessionMngr* getSessionMngr() const { return FSessionMngr; }
    // The loaded deploy document; null after UnLoad.
    PCXML* GetDeployDoc() const { return FDeployDoc; }
    // Named texts of the client (never read by the server).
    PCStringList* GetClientValues() const { return FClientValues.Ptr(); }

    // Set by the client's login window: enterprises without PATH keep their files under the
    // user's profile.
    bool UseUserFolder = false;

    // The deploy file of the installation: SET/QV.XML below PCTools::GetPath (the names are
    // matched without case).
    static QString DeployFilePath();

private:
    XMLNode rootNode() const;

    PCStringList* FEnterprises = nullptr;
    PCXML* FDeployDoc = nullptr;
    QVTieType FTieType;
    ASSessionMngr* FSessionMngr = nullptr;
    PCPtr<PCStringList> FClientValues;
};

// The process's marketplace, made by the first call of either entry function with that
// function's kind, under a process-wide lock. A failed creation raises its error and leaves
// nothing behind; the next call tries again.
ASMarketplace* GetPRMarketplace();
ASMarketplace* GetWSMarketplace();
// Destroys the process's marketplace (the library going away; tests starting afresh).
void FreeMarketplace();

// Empty until the first entry call; never destroyed at exit, when the database drivers that
// its enterprises use may already be gone (FreeMarketplace before that).
extern PCPtr<ASMarketplace>& globleVariableASMarket;
