#pragma once
// What the invoker asks of the rights service when a web front end logs a user in: the service
// that the registry makes under "RIGHT" offers it, so the invoker needs no more of it than this.
#include <QString>

class ASLoginService {
public:
    virtual ~ASLoginService() = default;
    // Logs the user in and answers the new session's ID; userProperty (a values text of login
    // properties) comes back as the session's values text. Every failure raises.
    virtual QString LoginNew(const QString& loginCode, const QString& password, QString& userProperty) = 0;
};
