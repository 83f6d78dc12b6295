#include "appserver/sample/ASSampleLoader.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASDBManager.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>

namespace {

QString folderWith(const QString& installed, const QString& source, const QString& probe) {
    const QString inInstall = PCTools::GetPath() + installed;
    if (QFile::exists(inInstall + probe))
        return inInstall;
    return QStringLiteral(QV_SOURCE_DIR "/") + source;
}

} // namespace

QString ASSampleLoader::schemaFolder() {
    // The build puts every engine's script there, or none.
    return folderWith(QStringLiteral("schema/"), QStringLiteral("appserver/schema/"), QString());
}

QString ASSampleLoader::sampleFolder() {
    return folderWith(QStringLiteral("samples/"), QStringLiteral("samples/"), QStringLiteral("sample.sql"));
}

void ASSampleLoader::runFile(ASDBConnection& connection, const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("文件不存在:") + fileName);
    const QString text = QString::fromUtf8(f.readAll());
    connection.BeginTrans();
    try {
        connection.ExeSQLInTran(text);
        connection.CommitTrans();
    } catch (...) {
        connection.RollbackTrans();
        throw;
    }
}

void ASSampleLoader::loadSchema(ASDBConnection& connection) {
    runFile(connection, schemaFolder() + connection.Dialect().schemaScript());
}

void ASSampleLoader::loadSample(ASDBConnection& connection) {
    runFile(connection, sampleFolder() + QStringLiteral("sample.sql"));
    // What only the engine's own SQL can say (its procedures) follows in the engine's sample file.
    const QString engineSample = sampleFolder() + QStringLiteral("sample-") + connection.Dialect().schemaScript();
    if (QFile::exists(engineSample))
        runFile(connection, engineSample);
}

void ASSampleLoader::createDatabase(const QString& connectionText, bool replace) {
    ASDialect::Engine engine;
    if (!ASDialect::engineOfProvider(ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Provider")),
                                     engine))
        throw Exception(QStringLiteral("不支持的数据库提供者"));
    // No connection kept by this process may serve the database that goes.
    globleDBManager.load()->ForgetDatabase(connectionText);
    const ASDialect dialect(engine);
    const QStringList files = dialect.databaseFiles(connectionText);
    if (!files.isEmpty()) {
        if (QFile::exists(files.first())) {
            if (!replace)
                throw Exception(QStringLiteral("数据库已经存在:") + files.first());
            for (const QString& file : files)
                QFile::remove(file);
        }
    } else {
        const QString name = ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Database")).trimmed();
        if (!ASDialect::isValidName(name))
            throw Exception(QStringLiteral("错误的数据库对象名称:") + name);
        // The server's maintenance database takes the CREATE DATABASE.
        ASDBConnection admin(nullptr, dialect.maintenanceConnectionText(connectionText), 0, 0);
        const bool exists = admin.GetValue(dialect.databaseCountStatement(), {PCVariant(dialect.storedName(name))}) !=
                            QLatin1String("0");
        if (exists) {
            if (!replace)
                throw Exception(QStringLiteral("数据库已经存在:") + name);
            admin.ExeSQL(dialect.dropDatabaseStatement(name));
        }
        admin.ExeSQL(dialect.createDatabaseStatement(name));
    }
    ASDBConnection con(nullptr, connectionText, 0, 0);
    loadSchema(con);
    loadSample(con);
}
