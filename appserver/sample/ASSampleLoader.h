#pragma once
// Builds a fresh enterprise database: the system tables of the engine (its script in schema/),
// then the sample enterprise (samples/sample.sql, then the engine's own samples/sample-<schema script>). The run
// command, the integration tests and the benchmarks start from it.
#include <QByteArray>
#include <QString>

class ASDBConnection;

class ASSampleLoader {
public:
    // Folder of the schema scripts and of the sample files: under the installation folder when
    // the build has put them there, else in the source tree.
    static QString schemaFolder();
    static QString sampleFolder();

    // Creates the database that the connection text names (a database file, or a database
    // created through the server's maintenance database) and fills it. An existing
    // database is refused unless replace is true, which drops it first.
    static void createDatabase(const QString& connectionText, bool replace = false);
    // The two steps on an open connection to an empty database, in one transaction each.
    static void loadSchema(ASDBConnection& connection);
    static void loadSample(ASDBConnection& connection);

    // A deploy file as a run installation takes it: the web-service entry (WS) of the enterprise
    // names the deployment of its client entry (PR), so the web host serves the same database.
    // Only that attribute changes: the declaration, the encoding the file declares, the line ends
    // and every other node stay as they were. A file without both entries, or one that is no
    // XML, comes back unchanged.
    static QByteArray deployFileForRun(const QByteArray& deployFile, const QString& enterpriseCode);

private:
    static void runFile(ASDBConnection& connection, const QString& fileName);
};
