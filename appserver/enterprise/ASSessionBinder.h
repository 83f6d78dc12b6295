#pragma once
// What the invoker asks of the login sessions: binding a batch's session to its connection and
// screening the commands that need a login. The login-session manager is the one binder of a
// process; tests and benchmarks bring their own.
class ASDBConnection;
class PCCommand;
class PCCommands;

class ASSessionBinder {
public:
    virtual ~ASSessionBinder() = default;
    // Sets the connection's session from the batch's session ID, or clears it when the batch
    // carries none; a session ID that is not known raises "错误登录Session!".
    virtual void CheckCommands(PCCommands* commands, ASDBConnection* connection) = 0;
    // Refuses a command that needs a login when the connection has no session.
    virtual void CheckCommand(PCCommand* command, ASDBConnection* connection) = 0;
};
