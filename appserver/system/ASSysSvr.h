#pragma once
// The system service "SYSTEM" (also "SYS"): the enterprise's system parameters, the definition
// cache of web-service clients (entity definitions, the directory, server files), the login
// (passed on to the rights service), the database server's time and name.
//
// Without a login session only "Login", "getEntityDefByCache", "getMetaDirByCache", "loadFile"
// and "Update" run; setting a parameter needs an administrator.
#include "appserver/base/ASService.h"

#include <QString>

class ASSysSvr : public ASService {
    Q_OBJECT

public:
    ASSysSvr(ASDBConnection* connection, const QString& eri);
    ~ASSysSvr() override;

    void ExeCommand() override;

    // The parameter's value, trimmed; empty when no row has the code (compared as passed).
    QString getSysParms(const QString& code);
    // Stores the parameter, inserting its row when the code is new.
    void setSysParams(const QString& code, const QString& value);
    // The run-time definition of the entity (a code or an ERI) as clients may see it.
    QString getEntityDefByCache(const QString& entityCode);
    QString getMetaDirByCache();
    // The compressed text of a file below the enterprise folder; without a session nothing of
    // data/ and temp/ is served.
    QString loadFile(const QString& fileName);
    // The item "Data Source" of a connection text; empty without one.
    static QString DataSourceOf(const QString& connectionText);
};
