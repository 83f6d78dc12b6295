#pragma once
// An enterprise the process serves: its invoker (in-process against the database, or through
// the web service), its definition cache, its client facade, its workflow manager and its local
// folders. The marketplace builds one for each enterprise of the deploy file that has an entry
// for the process's kind. The invoker, the connection and the services reach the other
// enterprises of the process and the login-session manager through it.
//
// The invoker, the definition cache, the facade and the workflow manager are made by factories
// that their own modules install when their library loads (the invoker's keyed by the
// deployment TYPE); until one is installed the enterprise goes without that part and says so
// when it is asked for it.
#include "appserver/db/ASDBEnterprise.h"
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/XMLNode.h"
#include "core/meta/PCAttributeDef.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class ASAppServer;
class ASDBConnection;
class ASEnterpriseCache;
class ASMarketplace;
class ASSessionBinder;
class ASWfManager;
class PCAttributeDef;
class QVInvoker;

// A part of the enterprise that a module above this one makes (its invoker, its facade, its
// workflow manager): the enterprise owns it alone and destroys it with the deleter the making
// module gave, so this module needs no more of the part than its name.
template <typename T> using ASEnterprisePart = PCOwnedPtr<T>;
template <typename T, typename Made> ASEnterprisePart<T> makeEnterprisePart(std::unique_ptr<Made> made) {
    return makeOwnedPtr<T>(std::move(made));
}

class ASEnterprise : public ASDBEnterprise {
    Q_OBJECT

public:
    // The enterprise the connection serves; none for a connection made without one.
    static ASEnterprise* of(const ASDBConnection* connection);
    // serverCache: the enterprise runs against the database (a server cache); otherwise it is
    // reached through the web service or through a parent enterprise (a client cache).
    using CacheFactory = std::function<std::unique_ptr<ASEnterpriseCache>(ASEnterprise* enterprise, bool serverCache)>;
    using InvokerFactory =
        std::function<ASEnterprisePart<QVInvoker>(ASEnterprise* enterprise, const XMLNode& deployNode)>;
    // parent: the enterprise whose facade a linked enterprise's facade sends through; none for
    // an enterprise of the deploy file.
    using SysSvrFactory = std::function<ASEnterprisePart<ASAppServer>(ASEnterprise* enterprise, ASEnterprise* parent)>;
    using WfManagerFactory = std::function<ASEnterprisePart<ASWfManager>(ASEnterprise* enterprise)>;
    // Called by the edit service after a save through the flow-definition edit form (ERI: the
    // enterprise code followed by ".WFFLOW.EDIT") has committed and begun a new transaction, when
    // the enterprise has a workflow manager: ids are the saved flows' IDs joined by "~". The
    // workflow engine installs it (it reloads those flows); the edit service sits below it.
    using WfFlowsSavedHook =
        std::function<void(ASEnterprise& enterprise, ASDBConnection& connection, const QString& ids)>;
    // Installed by the modules that build these parts; an empty factory removes one.
    static void setCacheFactory(CacheFactory factory);
    // The invoker of a deployment TYPE ("DB", "WS"; trimmed, any case).
    static void setInvokerFactory(const QString& deployType, InvokerFactory factory);
    static void setSysSvrFactory(SysSvrFactory factory);
    static void setWfManagerFactory(WfManagerFactory factory);
    // An empty hook removes it.
    static void setWfFlowsSavedHook(WfFlowsSavedHook hook);
    static CacheFactory getCacheFactory();
    static InvokerFactory getInvokerFactory(const QString& deployType);
    static SysSvrFactory getSysSvrFactory();
    static WfManagerFactory getWfManagerFactory();
    static WfFlowsSavedHook getWfFlowsSavedHook();

    // An enterprise of the deploy file: its node and deployment are the marketplace's, which owns
    // it. A deployment TYPE other than DB and WS raises "错误配置文件,企业" + code +
    // "没有指定链接类型".
    ASEnterprise(ASMarketplace* marketplace, const QString& code);
    // A linked enterprise: no deploy entry and no invoker; its facade (from the facade factory)
    // sends its batches through the parent's facade's invoker under the parent session's
    // sub-session of this code. The marketplace takes it over.
    ASEnterprise(ASMarketplace* marketplace, const QString& code, ASEnterprise* parent);
    ~ASEnterprise() override;

    QString getCode() const { return ObjectNo; }
    // The marketplace that owns the enterprise (none for one made by hand).
    ASMarketplace* getMarketplace() const { return marketplace_; }
    // A hold on the marketplace for the length of a batch, so that it (and this enterprise) is
    // not freed under the batch; none when the process does not share its marketplace.
    std::shared_ptr<ASMarketplace> holdMarketplace() const;
    // The ENTERPRISE element of the deploy document; null for an enterprise without one.
    XMLNode getEnterpriseNode() const { return enterpriseNode_; }

    // The invoker; none for an enterprise reached only through another's. The first call for a
    // database enterprise also makes the workflow manager.
    virtual QVInvoker* getInvoker();
    bool getIsDBInvoker() const;
    // The attribute definition of the ERI from the definition cache, owned by the cache.
    virtual PCAttributeDef* getAttDef(const QString& eri);
    // The definitions as the enterprise's services read them: an ERI of this enterprise from its
    // cache, one of another enterprise from that enterprise (as the process-wide hook answers).
    // Handed to the data sets and scripts the services make; valid while the enterprise lives.
    PCGetAttDefFunc definitionSource();
    // The enterprise of the code (or ERI) among those of the process; "错误ERI,没有企业代码存在"
    // followed by the argument for a code it does not know.
    virtual ASEnterprise* getMarketplaceEnterprise(const QString& code);
    // The process's login-session manager.
    virtual ASSessionBinder* getSessionBinder();

    // The facade, made on the first call (once, whatever the threads).
    ASAppServer* getSysSvr();
    // A further facade of the same kind for the caller.
    ASEnterprisePart<ASAppServer> createSysSvr();
    ASWfManager* getWfManager() const;
    ASEnterpriseCache* getCache() const { return cache_.get(); }
    // Replaces the definition cache (the enterprise owns it).
    void setCache(std::unique_ptr<ASEnterpriseCache> cache);

    // The enterprise folder, ending with "/": PATH of the deploy entry (a name in parentheses is
    // a folder below the installation folder), else the model's METAID folder under the user's
    // profile once the client's login window has opened, else below the installation folder.
    // Neither checked nor created.
    QString GetPath();
    // A path inside the folder, or empty when the relative path would leave it: no absolute
    // path, no drive form, no "..", backslashes read as separators, no link leading out.
    static QString ConfinedPath(const QString& root, const QString& relative);
    // The folders below it, created when missing; names that would leave them are refused.
    QString GetRptPath();
    QString getTmpFilePath(const QString& fileName);
    QString getCacheFilePath(const QString& fileName);
    // folder + "data/" + table-and-field + "/f" + record ID + "_" + file name.
    QString getDataFilePath(const QString& tableField, const QString& recordID, const QString& fileName);

    // METAID and NAME of the enterprise definition (code + ".ENTERPRISE.DEFAULT"); empty without.
    QString getMetaID();
    QString getEnterpriseName();

    // The REST entry point: "metaget" (trimmed, any case) gives the entity definition of the ERI
    // in the parameter XML straight from the cache's source. 1 on success.
    int exeRestfulCommand(const QString& command, const QString& params, QString& result);
    // Raises "错误命令" + command unless the REST command is "metaget" (trimmed, any case).
    static void checkRestfulCommand(const QString& command);
    // Empties the cache folder (the folder stays).
    void clearCache();
    // Sets the report folder aside (renamed with the current minute) so reports are fetched
    // again; refused for a database enterprise.
    void clearRpt();

    bool getCompress() const { return compress_; }
    bool getEditLog() const { return editLog_; }
    bool getWfCreated() const { return wfCreated_; }
    // Set by the model designer when it opens the enterprise; not read by the server.
    bool DesignerFlag = false;
    // While set, entity definitions are kept in files of the cache folder.
    bool UseCacheFiles = true;

protected:
    // An enterprise without deploy entry, invoker or cache: hand-made servers and tests.
    explicit ASEnterprise(const QString& code);

private:
    QString ensureFolder(const QString& name, const QString& failure);
    QString definitionItem(const QString& item);

    ASMarketplace* marketplace_ = nullptr; // not owned
    ASEnterprise* parent_ = nullptr;       // not owned: the marketplace's, and it outlives this
    ASEnterprisePart<QVInvoker> invoker_{nullptr, nullptr};
    std::unique_ptr<ASEnterpriseCache> cache_;
    ASEnterprisePart<ASAppServer> sysSvr_{nullptr, nullptr};
    XMLNode enterpriseNode_;
    bool compress_ = false;
    ASEnterprisePart<ASWfManager> wfManager_{nullptr, nullptr};
    std::atomic<bool> wfCreated_{false};
    bool wfMaking_ = false; // guarded by lock_
    bool editLog_ = false;
    bool dbInvoker_ = false;
    std::recursive_mutex lock_; // the facade and the workflow manager are made once (a factory may call back)
};
