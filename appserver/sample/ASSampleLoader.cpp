#include "appserver/sample/ASSampleLoader.h"

#include "appserver/db/ASDBConnection.h"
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
    return folderWith(QStringLiteral("schema/"), QStringLiteral("appserver/schema/"), QStringLiteral("sqlite.sql"));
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
    const bool pg = connection.Dialect().engine() == ASDialect::PostgreSQL;
    runFile(connection, schemaFolder() + (pg ? QStringLiteral("postgresql.sql") : QStringLiteral("sqlite.sql")));
}

void ASSampleLoader::loadSample(ASDBConnection& connection) {
    runFile(connection, sampleFolder() + QStringLiteral("sample.sql"));
}

void ASSampleLoader::createDatabase(const QString& connectionText, bool replace) {
    ASDialect::Engine engine;
    if (!ASDialect::engineOfProvider(ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Provider")),
                                     engine))
        throw Exception(QStringLiteral("不支持的数据库提供者"));
    if (engine == ASDialect::SQLite) {
        const QString file = ASDBConnection::DatabaseFileOf(connectionText);
        if (QFile::exists(file)) {
            if (!replace)
                throw Exception(QStringLiteral("数据库已经存在:") + file);
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(file + QLatin1String(suffix));
        }
    } else {
        const QString name = ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Database")).trimmed();
        if (!ASDialect::isValidName(name))
            throw Exception(QStringLiteral("错误的数据库对象名称:") + name);
        // The server's maintenance database takes the CREATE DATABASE.
        QStringList items;
        for (const QString& raw : connectionText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString item = raw.trimmed();
            if (item.section(QLatin1Char('='), 0, 0).compare(QLatin1String("Database"), Qt::CaseInsensitive) != 0)
                items.append(item);
        }
        items.append(QStringLiteral("Database=postgres"));
        ASDBConnection admin(nullptr, items.join(QLatin1Char(';')), 0, 0);
        const QString quoted = admin.QuoteName(name);
        const bool exists = admin.GetValue(QStringLiteral("select count(*) from pg_database where datname = ?"),
                                           {PCVariant(name.toLower())}) != QLatin1String("0");
        if (exists) {
            if (!replace)
                throw Exception(QStringLiteral("数据库已经存在:") + name);
            admin.ExeSQL(QStringLiteral("DROP DATABASE ") + quoted + QStringLiteral(" WITH (FORCE)"));
        }
        admin.ExeSQL(QStringLiteral("CREATE DATABASE ") + quoted);
    }
    ASDBConnection con(nullptr, connectionText, 0, 0);
    loadSchema(con);
    loadSample(con);
}
