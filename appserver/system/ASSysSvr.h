#pragma once
// The system service "SYSTEM" (also "SYS"): the enterprise's system parameters, the definition
// cache of web-service clients (entity definitions, the directory, server files), the login
// (passed on to the rights service), the database server's time and name, and the update
// packages that a publishing database hands out and an enterprise applies.
//
// Without a login session only "Login", "getEntityDefByCache", "getMetaDirByCache", "loadFile"
// and "Update" run; setting a parameter and applying an update need an administrator.
#include "appserver/base/ASService.h"

#include <QString>

class XMLNode;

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

    // ---- update distribution (ASSysSvrUpdate.cpp) ----
    // Type "0": the update list of the product metaID (every product when empty); "1": the
    // packages of the updates; any other type (compared untrimmed) raises "位置更新类型".
    QString Update(const QString& metaID, const QString& updateIDs, const QString& type);
    // The latest published update of each product (the one with the greatest code, published
    // only when its status is 7), of one product when metaID is given, of the "~" IDs when given.
    QString getUpdateListXML(const QString& metaID, const QString& updateIDs);
    // The list of the updates with their files; each UPDATE carries its SIGNATURE when the
    // settings hold an update key.
    QString getUpdateByID(const QString& updateIDs);
    // Applies the first UPDATE of the package and answers its ID: its scripts run (committing at
    // each GO), its entity definitions are stored, its files placed under the enterprise folder
    // by their last name component, and the update level recorded. A package for another
    // METAID, or one whose signature does not match the update key, is refused before anything
    // is applied.
    QString ApplyUpdate(const QString& packageXML);
    // The key of update packages: the item UPDATEKEY of the settings key SOFTWARE\Quorvane;
    // empty when not configured, and then no package is signed or applied.
    static QString UpdateKey();
    // HMAC-SHA256 (hex) with the key over an UPDATE element: its attributes, and the name, type,
    // folder and decoded content of each of its FILE elements in order.
    static QString UpdateSignature(const XMLNode& update, const QString& key);

private:
    // Refuses ("无权限执行此命令") a session that is not an administrator's.
    void requireAdministrator() const;
    void applyUpdateFile(const XMLNode& file, const QString& updateCode);
    // The file of the name in the folder (relative to the enterprise folder, empty for the folder
    // itself), the folder created; "无法创建报表文件路径" when either would leave the enterprise folder.
    QString updateTarget(const QString& folder, const QString& name);
};
