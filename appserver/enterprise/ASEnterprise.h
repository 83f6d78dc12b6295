#pragma once
// An enterprise the process serves, as the invoker, the connection and the services see it:
// its code, its invoker, its attribute definitions, and the two neighbours a batch needs (the
// other enterprises of the process and the login-session manager). The marketplace builds
// the real enterprises on this class; tests build small ones.
#include "core/base/PCObject.h"

#include <QString>

class ASDBConnection;
class PCAttributeDef;
class PCCommand;
class PCCommands;
class QVInvoker;

// Binds a batch's login session to its connection and screens commands that need a login.
// The login-session manager is one; tests use their own.
class ASSessionBinder {
public:
    virtual ~ASSessionBinder() = default;
    // Sets the connection's session from the batch's session ID, or clears it when the batch
    // carries none; a session ID that is not known raises "错误登录Session!".
    virtual void CheckCommands(PCCommands* commands, ASDBConnection* connection) = 0;
    // Refuses a command that needs a login when the connection has no session.
    virtual void CheckCommand(PCCommand* command, ASDBConnection* connection) = 0;
};

class ASEnterprise : public PCObject {
    Q_OBJECT

public:
    // The code is kept trimmed and upper-cased (the object's code).
    ASEnterprise(QObject* owner, const QString& code);
    ~ASEnterprise() override;

    QString getCode() const { return ObjectNo; }

    // The enterprise's invoker; none for an enterprise reached only through another's.
    virtual QVInvoker* getInvoker() = 0;
    // The attribute definition of the ERI from the enterprise's definitions, or none. It stays
    // owned by the enterprise.
    virtual PCAttributeDef* getAttDef(const QString& eri) = 0;
    // The enterprise of the code (or ERI) among those of this process; the lookup raises its
    // own error for a code it does not know and may give none.
    virtual ASEnterprise* getMarketplaceEnterprise(const QString& code) = 0;
    // The process's login-session manager.
    virtual ASSessionBinder* getSessionBinder() = 0;
};
