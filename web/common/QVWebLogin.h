#pragma once
// Logging in and off through a web front end: both front ends find the enterprise's database
// invoker, which logs in through the rights service or ends the session through the session
// registry, each on one connection without a transaction. Each front end answers in its own
// format.
#include <QString>

namespace QVWebRest {

// Logs the user in: the new session's ID; properties in/out (on return the session's values).
// Errors of the enterprise lookup (GetDBInvoker) leave as they were raised, errors of the login
// as a Failure.
QString Connect(const QString& enterpriseCode, const QString& userCode, const QString& userPass, QString& properties);

// Ends the session; a session that is not held in memory is ignored. Errors as Connect's.
void Disconnect(const QString& enterpriseCode, const QString& sessionID);

} // namespace QVWebRest
