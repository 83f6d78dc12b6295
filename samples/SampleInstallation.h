#pragma once
// The sample installation's files, written by one set-up for the run command, the desktop program
// and the tests: the deploy file, the client's presentation definitions (kept in UTF-8 under
// samples/XML/, installed in the client's code page, as the program reads them) and the pictures
// of its windows (samples/pic/); the enterprise's report templates (samples/rpt/).
#include <QByteArray>
#include <QString>

class SampleInstallation {
public:
    // Where the sample's client files come from (samples/ of the source tree, or of the build).
    static QString sourceFolder();

    // Writes the presentation definitions into XML/ of the installation folder (ending with "/")
    // in GB18030; a file already there is kept unless replace is true.
    static void writePresentationFiles(const QString& home, bool replace = true);
    // Copies the pictures into pic/; a picture already there is kept unless replace is true.
    static void writePictures(const QString& home, bool replace = true);
    // Both of the above.
    static void writeClientFiles(const QString& home, bool replace);
    // Copies the report templates (samples/rpt/) into rpt/ of the enterprise's folder (ending with
    // "/"), where the server serves them; a template already there is kept unless replace is true.
    static void writeReportFiles(const QString& enterpriseFolder, bool replace = true);

    // The deploy file of the run installation (the sample's, its web server on the client's
    // deployment) when the installation has none; false when one was there already.
    static bool ensureDeployFile(const QString& enterpriseCode);

    // The whole run installation in the folder the environment names (PCTools::GetPath): the
    // deploy file, the client's files, a maintenance code in the settings and the enterprise's
    // database, each when missing (replace: the database and the client's files afresh). Each
    // step done is told to the reporter, when one is given. The server's marketplace of this
    // process has read the deploy file afterwards.
    static void setUp(const QString& enterpriseCode, bool replace, void (*report)(const QString&) = nullptr);
    // A client of the web host at the address in the folder the environment names: the deploy
    // file names the host alone (written afresh each time), the client's files when missing
    // (replace: afresh). A deploy file with a database deployment belongs to another installation
    // and is never replaced.
    static void setUpWebClient(const QString& enterpriseCode, const QString& address, bool replace,
                               void (*report)(const QString&) = nullptr);

    // A client's deploy file whose enterprise reaches a web host over the web service at the
    // address (a host's base address gets the SOAP path of the web library), with the sample's
    // presentation settings (SYSTEM). GB18030 bytes under a GB2312 declaration.
    static QByteArray webServiceDeployFile(const QString& enterpriseCode, const QString& address);
    // The SOAP address of a web host's base address; an address with a path stays as it is.
    static QString soapAddress(const QString& address);
};
