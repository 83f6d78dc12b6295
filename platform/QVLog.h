#pragma once
// The one way the system writes a log line: every module logs through a category of its own
// (qv.platform, qv.core.…, qv.appserver.…, qv.devices) with the macros below, which pass the
// text through maskSecrets first, so no call site can leak a password or a connection text.
#include <QLoggingCategory>
#include <QString>

namespace qv {

// A name of a value that holds a password or the like (…PASSWORD, …PASSWD, …PWD, …PASS),
// compared without case and blanks.
bool isPasswordName(const QString& name);
// A name whose value must never be written out: a password-like name or CONSTR (a
// connection text).
bool isSecretName(const QString& name);
// The text with the value of every secret name replaced by "***", in the forms the system
// writes: elements of a values text (also escaped inside another message, or as CDATA),
// XML attributes, JSON members, and key=value items of a connection text.
QString maskSecrets(const QString& text);
// Inside a catch block: the message of the exception being handled, for the line that says
// an error was dropped.
QString caughtMessage();

} // namespace qv

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

// Debug lines are off unless QT_LOGGING_RULES turns them on; info and warnings are written.
#define qvDebug(category, text) qCDebug(category).noquote() << qv::maskSecrets(text)
#define qvInfo(category, text) qCInfo(category).noquote() << qv::maskSecrets(text)
#define qvWarning(category, text) qCWarning(category).noquote() << qv::maskSecrets(text)
