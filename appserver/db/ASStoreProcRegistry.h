#pragma once
// Stored procedures of an engine that keeps none (the file engine): statement scripts kept in
// this process, per database and procedure name (any case). A script reads its one value as
// ":errorcontinue" and ends with a SELECT that gives its return value; it runs on the caller's
// connection, inside the caller's transaction. Nothing survives the process: the definition
// that supplies a missing procedure registers it again on the first run after a restart.
#include <QString>

#include <optional>

class ASStoreProcRegistry {
public:
    // Puts the script under the database and name, replacing one registered before.
    static void Register(const QString& database, const QString& name, const QString& script);
    static std::optional<QString> Find(const QString& database, const QString& name);
};
