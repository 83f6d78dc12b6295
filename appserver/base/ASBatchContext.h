#pragma once
// What a batch carries beside its connection: its login session, the services it keeps, its
// scripts and formulas, the state of a client data-set write-back and the edited data set of a
// save. The connection (db/) holds only SQL, transactions, the catalogue and the dialect; it keeps
// the context in a slot of its own and frees it first when it ends, but calls nothing of it.
// The invoker hands the context to each service it makes (ASService::batchContext), and services
// hand it on to those they make for their work; scripts see only the connection as "DB" and read
// the session as "DB.Session", which the connection answers through the source the context
// installs.
#include "appserver/base/ASNewIDReceiver.h"
#include "appserver/db/ASDBConnectionPart.h"
#include "core/base/PCPtr.h"
#include "platform/PCVariant.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ASDBConnection;
class ASService;
class PCLoginSession;
class PCResult;
class PCScripts;
class XMLNode;
template <typename T> class PCSet;

class ASBatchContext : public ASDBConnectionPart {
public:
    // The context of the connection's batch, made on the first call and kept by the connection.
    static ASBatchContext& of(ASDBConnection* connection);
    // The connection's context, none before the first `of`.
    static ASBatchContext* find(const ASDBConnection* connection);
    ~ASBatchContext() override;
    ASBatchContext(const ASBatchContext&) = delete;
    ASBatchContext& operator=(const ASBatchContext&) = delete;

    ASDBConnection* connection() const { return connection_; }

    // ---- the login session ----
    // The login session bound to the batch, shared with the session manager: a log-off on another
    // thread never frees the session under a running batch. The invoker binds the session its
    // binder names for the batch's session ID (none for a batch without one), a login binds the
    // new session for the rest of its batch; it goes with the context when the connection ends.
    std::shared_ptr<PCLoginSession> Session;
    // Binds the session; none unbinds.
    void setSession(std::shared_ptr<PCLoginSession> session) { Session = std::move(session); }
    // The session bound to the connection's batch; none without a connection, a context or a
    // bound session. Reading makes no context (a context going away reads as none).
    static const std::shared_ptr<PCLoginSession>& sessionOf(const ASDBConnection* connection);

    // ---- services (ASBatchContextServices.cpp) ----
    // A service of the name's factory for the ERI completed with the enterprise's code; kept by
    // the context and freed when the connection ends. An unknown name raises "无法创建服务对象".
    ASService* CreateServiceA(const QString& serviceName, const QString& eri);
    // A service chosen by the kind of the ERI's definition (TYPE "DS" a data set, "ED" an edit
    // form, else the data service of an attribute DATA), for the ERI completed with the
    // enterprise's code; owned by the caller. "(*错误ERI*)", "(*非公开属性*)" or "不支持的类型"
    // with the ERI when it cannot be made.
    std::unique_ptr<ASService> CreateServiceA(const QString& eri);
    // The same for scripts ("DB.CreateService"): the context keeps the service and frees it at
    // the connection's end, so nothing a script makes outlives the batch.
    ASService* CreateService(const QString& eri);
    // The context keeps the service and frees it at the connection's end.
    ASService* KeepService(std::unique_ptr<ASService> service);
    int GetServiceCount() const;

    // ---- scripts and formulas (ASBatchContextScripts.cpp) ----
    // Makes both script type registers, the platform core's and the server's, exactly once per
    // process, whatever the threads that open their first connections at the same time. Every
    // connection asks for it as it opens (installed as the connection's opening step).
    static void PrepareScript();
    static std::atomic<bool> fScriptTypePrepared;
    // The maker of the server's script type register, installed by its module when the library
    // loads (this folder sits below the classes that register describes).
    static void setScriptTypeRegisterMaker(void (*maker)());
    // A script object for the ERI and script node that sees the connection as "DB", owned by the
    // caller; none when it cannot be made.
    std::unique_ptr<PCScripts> CreateScript(const QString& eri, const XMLNode& node);
    // The batch's own script object (the enterprise's code as its ERI, no node), made on the
    // first call and kept; none when it cannot be made, and the next call tries again.
    PCScripts* getScripts();
    // Runs the text in the batch's own script object; a blank text does nothing. A value below 0
    // (true counts as -1) raises the script's message; no script object raises
    // "无法创建脚本对象:" with the enterprise's code.
    void runScript(const QString& text);
    // A formula and the system values of a text, over the token resolver of the session bound at
    // the first call of either (kept for the batch, and the session with it). Without a bound
    // session: "数据库连接没有绑定登录会话,无法计算公式".
    PCVariant GetValueOfExp(const QString& formula);
    QString replaceSysValue(const QString& text);

    // ---- client data-set write-back ----
    // The write-back's state (data/ASClientDSUpdate), made by the data services, freed here.
    std::unique_ptr<ASDBConnectionPart>& clientDSUpdate() { return clientDSUpdate_; }
    // The edited data set of a save (the editing service's), or none; not owned.
    void setEditDataSet(ASNewIDReceiver* editDataSet) { editDataSet_ = editDataSet; }
    ASNewIDReceiver* getEditDataSet() const { return editDataSet_; }

    // ---- answers made after the transaction ----
    // On a database with one writer, the batch keeps the writer's place from its first statement
    // to its commit. A command whose answer only formats what it has already read may leave that
    // formatting until the transaction has ended: the invoker names the result of the command it
    // runs (none between commands), and only that result's value may wait.
    void setDeferrableResult(PCResult* result) { deferrableResult_ = result; }
    bool isDeferrable(const PCResult* result) const { return result && result == deferrableResult_; }
    // The step that writes the value of the named result; it owns what it formats.
    void deferAnswer(std::function<void()> step) { deferredAnswers_.push_back(std::move(step)); }
    // Runs the waiting steps in the order they came, each once, before the results text is
    // written: after the commit, or after a failure before the roll-back, so the text is the
    // same either way.
    void finishAnswers();

private:
    explicit ASBatchContext(ASDBConnection* connection);

    struct ScriptState;
    ScriptState& scriptState();

    ASDBConnection* connection_;
    // Freed in this order when the connection ends: services (they may still hold queries and be
    // reached from scripts), then scripts, then the write-back state.
    std::unique_ptr<ASDBConnectionPart> clientDSUpdate_;
    std::unique_ptr<ScriptState> scriptState_;
    std::unique_ptr<PCSet<ASService>> services_;
    ASNewIDReceiver* editDataSet_ = nullptr;
    PCResult* deferrableResult_ = nullptr;
    std::vector<std::function<void()>> deferredAnswers_;
};
