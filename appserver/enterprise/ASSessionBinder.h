#pragma once
// What the invoker asks of the login sessions: the session a batch runs under, and screening the
// commands that need a login. The invoker binds the session named here to the batch's context
// (base/ASBatchContext). The login-session manager is the one binder of a process; tests and
// benchmarks bring their own.
#include <memory>

class ASDBConnection;
class PCCommand;
class PCCommands;
class PCLoginSession;

class ASSessionBinder {
public:
    virtual ~ASSessionBinder() = default;
    // The session of the batch's session ID (read on the batch's connection where it must be),
    // none when the batch carries no ID; a session ID that is not known raises "错误登录Session!".
    virtual std::shared_ptr<PCLoginSession> CheckCommands(PCCommands* commands, ASDBConnection* connection) = 0;
    // Refuses a command that needs a login when the batch has no session.
    virtual void CheckCommand(PCCommand* command, const PCLoginSession* session) = 0;
};
