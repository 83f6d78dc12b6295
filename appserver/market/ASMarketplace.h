#pragma once
// The one registry per process of the enterprises it serves: reads the deploy file SET/QV.XML
// of the installation folder, builds one ASEnterprise for every enterprise that has an entry
// for the process's kind ("PR" a client process, "WS" a web server), owns the login-session
// manager and keeps the deploy document for the enterprises and the client to read. It answers
// the platform core's definition hook while it lives.
//
// The process's marketplace is shared-owned: a batch running in one of its enterprises holds it
// (ASEnterprise::holdMarketplace), so FreeMarketplace on another thread lets it go only when the
// last such batch has ended.
#include "core/base/PCObject.h"
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ASEnterprise;
class ASSessionMngr;
class PCAttributeDef;
class PCXML;

// The kind of process: 0 a client process (PR), 1 a web server (WS).
enum QVTieType : quint8 { ttPR = 0, ttWS = 1 };

class ASMarketplace : public PCObject, public std::enable_shared_from_this<ASMarketplace> {
    Q_OBJECT

public:
    // Builds the session manager and the client value list, then loads the deploy file; any
    // failure of the load leaves the constructor with that error.
    explicit ASMarketplace(QVTieType tieType);
    // Unloads, frees the session manager with every session it holds (their rows stay open),
    // replaces the connection pool by an empty one (unless a newer marketplace has been made
    // meanwhile) and clears the definition hook it set.
    ~ASMarketplace() override;

    // Reads the deploy file, creates the enterprises and sets the definition hook.
    void Load();
    // Destroys the enterprises (the last first), removing each one's pooled connections, and the
    // deploy document; twice does nothing.
    void UnLoad();

    QVTieType GetTieType() const { return tieType_; }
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
    // Appends a linked enterprise under its own code; the marketplace owns it from then on.
    void addEnerprise(ASEnterprise* enterprise);
    ASSessionMngr* getSessionMngr() const { return sessionMngr_.get(); }
    // The loaded deploy document; null after UnLoad.
    PCXML* GetDeployDoc() const { return deployDoc_.get(); }
    // Named texts of the client (never read by the server).
    PCStringList* GetClientValues() const { return clientValues_.get(); }

    // Set by the client's login window: enterprises without PATH keep their files under the
    // user's profile.
    bool UseUserFolder = false;

    // The deploy file of the installation: SET/QV.XML below PCTools::GetPath (the names are
    // matched without case).
    static QString DeployFilePath();

private:
    XMLNode rootNode() const;

    // The document before the enterprises, which keep nodes of it: members go in reverse order.
    std::unique_ptr<PCXML> deployDoc_;
    std::vector<std::unique_ptr<ASEnterprise>> enterprises_;
    QVTieType tieType_;
    std::unique_ptr<ASSessionMngr> sessionMngr_;
    std::unique_ptr<PCStringList> clientValues_;
    // The definition hook as this marketplace set it, so that only it clears it.
    std::shared_ptr<const std::function<PCAttributeDef*(const QString&)>> hook_;
};

// The process's marketplace, made by the first call of either entry function with that
// function's kind, under a process-wide lock. A failed creation raises its error and leaves
// nothing behind; the next call tries again.
ASMarketplace* GetPRMarketplace();
ASMarketplace* GetWSMarketplace();
// Destroys the process's marketplace (the library going away; tests starting afresh).
void FreeMarketplace();
// Closes the calling thread's pooled database connections while the thread is still whole: a
// thread that served batches calls it before it ends, rather than leaving them to the end of the
// thread, when the database library may already have let go of the thread.
void ReleaseThreadConnections();

// Empty until the first entry call; never destroyed at exit, when the database drivers that
// its enterprises use may already be gone (FreeMarketplace before that). Read and written under
// the entry functions' lock.
extern std::shared_ptr<ASMarketplace>& globleVariableASMarket;
