/*
 * Creates a database and fills it from SQL scripts, and apart from that adjusts the text of a
 * deployment file in memory. Creating runs in a fixed order: the provider is checked, kept
 * connections are dropped, an existing database is removed if the caller allows it, and then the
 * schema and after it the sample data are loaded. Each script file runs in a transaction of its
 * own. The scripts are taken from the installation if they are found there, else from the source
 * tree.
 */
#include "appserver/sample/ASSampleLoader.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASDBManager.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <pugixml.hpp>

#include <sstream>
#include <string_view>

namespace {

// Looks for the probe file in the installed folder; an empty probe asks only for the folder
// itself. The parts are joined without a separator, so GetPath has to end with one. The source
// folder is answered unchecked, and a file missing there shows up in runFile.
QString folderWith(const QString& installed, const QString& source, const QString& probe) {
    const QString inInstall = PCTools::GetPath() + installed;
    if (QFile::exists(inInstall + probe))
        return inInstall;
    return QStringLiteral(QV_SOURCE_DIR "/") + source;
}

// The encoding a file's XML declaration names, upper case; empty when it names none.
QString declaredEncoding(const QByteArray& file) {
    // Matches only at the start of the text and not past the first ">", so an encoding named
    // further down isn't taken. Latin-1 turns each byte into one character, which lets the
    // declaration be read before its encoding is known. For example, encoding='gb2312' gives
    // GB2312.
    static const QRegularExpression re(QStringLiteral("^\\s*<\\?xml[^>]*?encoding\\s*=\\s*['\"]([^'\"]*)['\"]"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(file.left(256)));
    return m.hasMatch() ? qv::upTrim(m.captured(1)) : QString();
}

bool isGB(const QString& encoding) {
    return encoding == QLatin1String("GB2312") || encoding == QLatin1String("GBK") ||
           encoding == QLatin1String("GB18030");
}

// A file that names no encoding counts as UTF-8, the default of XML.
bool isUtf8(const QString& encoding) {
    return encoding.isEmpty() || encoding == QLatin1String("UTF-8") || encoding == QLatin1String("UTF8");
}

} // namespace

// In each ENTERPRISE with the given code, the DEPLOY value of PR is copied to WS, so PR="B" and
// WS="A" end as "B" in both. If nothing differs, the text can't be parsed or its encoding is
// unknown, the input comes back byte for byte.
QByteArray ASSampleLoader::deployFileForRun(const QByteArray& deployFile, const QString& enterpriseCode) {
    // The document is edited in UTF-8 and written back in the encoding the file declares.
    static const QByteArray bom("\xEF\xBB\xBF");
    // Taken off first, as the search for the declaration expects it at the very start, and put
    // back in front of the result.
    const bool withBom = deployFile.startsWith(bom);
    const QByteArray bytes = withBom ? deployFile.mid(bom.size()) : deployFile;
    const QString encoding = declaredEncoding(bytes);
    QByteArray text;
    if (isGB(encoding)) {
        text = qv::fromGB(bytes).toUtf8();
    } else if (isUtf8(encoding)) {
        text = bytes;
    } else {
        QStringDecoder decoder(encoding.toLatin1().constData());
        if (!decoder.isValid())
            return deployFile;
        text = QString(decoder.decode(bytes)).toUtf8();
    }
    // Every node is kept as read: declaration, comments, processing instructions, white space
    // between elements, line ends and the blanks inside attribute values.
    const unsigned flags = (pugi::parse_full | pugi::parse_ws_pcdata | pugi::parse_fragment) & ~pugi::parse_eol &
                           ~pugi::parse_wconv_attribute;
    pugi::xml_document doc;
    if (!doc.load_buffer(text.constData(), size_t(text.size()), flags, pugi::encoding_utf8))
        return deployFile;
    const QString code = qv::upTrim(enterpriseCode);
    bool changed = false;
    for (pugi::xml_node root : doc.children()) {
        // Comments and the declaration are kept as nodes beside the root element and are skipped
        // here.
        if (root.type() != pugi::node_element)
            continue;
        for (pugi::xml_node enterprise : root.children("ENTERPRISE")) {
            if (qv::upTrim(QString::fromUtf8(enterprise.attribute("CODE").value())) != code)
                continue;
            // A missing PR or WS gives an empty pugixml handle, whose attribute is empty too; the
            // test below then leaves the enterprise as it is.
            const pugi::xml_attribute pr = enterprise.child("PR").attribute("DEPLOY");
            pugi::xml_attribute ws = enterprise.child("WS").attribute("DEPLOY");
            // The assignment stands left of the "or" on purpose: the other way round, it would be
            // skipped for every enterprise after the first change.
            if (pr && ws && std::string_view(pr.value()) != ws.value())
                changed = ws.set_value(pr.value()) || changed;
        }
    }
    if (!changed)
        return deployFile;
    std::ostringstream out;
    // Raw output adds no indentation, and the flag keeps pugixml from adding a declaration of its
    // own; one that was read is a node and is still written.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    const QString written = QString::fromStdString(out.str());
    QByteArray result;
    if (isGB(encoding)) {
        result = qv::toGB(written);
    } else if (isUtf8(encoding)) {
        result = written.toUtf8();
    } else {
        QStringEncoder encoder(encoding.toLatin1().constData());
        result = encoder.encode(written);
    }
    return withBom ? bom + result : result;
}

QString ASSampleLoader::schemaFolder() {
    // The build puts every engine's script there, or none.
    return folderWith(QStringLiteral("schema/"), QStringLiteral("appserver/schema/"), QString());
}

QString ASSampleLoader::sampleFolder() {
    return folderWith(QStringLiteral("samples/"), QStringLiteral("samples/"), QStringLiteral("sample.sql"));
}

// Runs a whole UTF-8 script as one text, so it takes effect entirely or not at all. A file that
// can't be opened raises before the transaction begins.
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
        // Undone first, then the same exception goes on to the caller.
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

// Without replace, an existing database raises and isn't removed; with it, the old one is deleted
// with all its data.
void ASSampleLoader::createDatabase(const QString& connectionText, bool replace) {
    ASDialect::Engine engine;
    if (!ASDialect::engineOfProvider(ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Provider")),
                                     engine))
        throw Exception(QStringLiteral("不支持的数据库提供者"));
    // No connection kept by this process may serve the database that goes.
    globleDBManager.load()->ForgetDatabase(connectionText);
    const ASDialect dialect(engine);
    const QStringList files = dialect.databaseFiles(connectionText);
    // Engines that keep a database in files name them here, and the first one decides whether the
    // database exists. An empty list means a server, which is asked by SQL instead.
    if (!files.isEmpty()) {
        if (QFile::exists(files.first())) {
            if (!replace)
                throw Exception(QStringLiteral("数据库已经存在:") + files.first());
            for (const QString& file : files)
                QFile::remove(file);
        }
    } else {
        const QString name = ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Database")).trimmed();
        // Checked before the name goes into the drop and create statements.
        if (!ASDialect::isValidName(name))
            throw Exception(QStringLiteral("错误的数据库对象名称:") + name);
        // The server's maintenance database takes the CREATE DATABASE.
        ASDBConnection admin(nullptr, dialect.maintenanceConnectionText(connectionText), 0, 0);
        // The count comes back as text; anything but "0" means that the database exists.
        const bool exists = admin.GetValue(dialect.databaseCountStatement(), {PCVariant(dialect.storedName(name))}) !=
                            QLatin1String("0");
        if (exists) {
            if (!replace)
                throw Exception(QStringLiteral("数据库已经存在:") + name);
            admin.ExeSQL(dialect.dropDatabaseStatement(name));
        }
        admin.ExeSQL(dialect.createDatabaseStatement(name));
    }
    // Opened only now, once the old database is gone and a server has created the new one. The
    // schema has to come first, since the sample rows need its tables.
    ASDBConnection con(nullptr, connectionText, 0, 0);
    loadSchema(con);
    loadSample(con);
}
