#include "samples/SampleInstallation.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/rights/ASRightSvr.h"
#include "appserver/sample/ASSampleLoader.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <pugixml.hpp>

#include <sstream>

namespace {

void writeFile(const QString& target, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush())
        throw Exception(QStringLiteral("无法写入文件:") + target);
}

QByteArray readFile(const QString& source) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("文件不存在:") + source);
    return in.readAll();
}

// The files of one folder of the sample's sources (their names as they are).
QStringList filesOf(const QString& folder, const QStringList& patterns) {
    const QDir dir(SampleInstallation::sourceFolder() + folder);
    const QStringList names = dir.entryList(patterns, QDir::Files, QDir::Name);
    if (names.isEmpty())
        throw Exception(QStringLiteral("文件不存在:") + dir.path());
    return names;
}

QString sampleDeployFile() {
    for (const QString& candidate : {ASSampleLoader::sampleFolder() + QStringLiteral("SET/QV.XML"),
                                     QStringLiteral(QV_SOURCE_DIR "/samples/SET/QV.XML")})
        if (QFileInfo::exists(candidate))
            return candidate;
    throw Exception(QStringLiteral("文件不存在:SET/QV.XML"));
}

void tell(void (*report)(const QString&), const QString& text) {
    if (report)
        report(text);
}

// Builds the enterprise's database unless it is there already (or always with replace); true
// when it was built.
bool ensureDatabase(const QString& connectionText, bool replace) {
    if (!replace) {
        try {
            ASSampleLoader::createDatabase(connectionText, false);
        } catch (const Exception& e) {
            if (e.message().startsWith(QStringLiteral("数据库已经存在")))
                return false;
            throw;
        }
    } else {
        ASSampleLoader::createDatabase(connectionText, true);
    }
    return true;
}

} // namespace

QString SampleInstallation::sourceFolder() {
    const QString built = ASSampleLoader::sampleFolder();
    if (QFileInfo(built + QStringLiteral("XML")).isDir())
        return built;
    return QStringLiteral(QV_SOURCE_DIR "/samples/");
}

void SampleInstallation::writePresentationFiles(const QString& home, bool replace) {
    const QString source = sourceFolder() + QStringLiteral("XML/");
    for (const QString& name : filesOf(QStringLiteral("XML"), {QStringLiteral("*.xml")})) {
        const QString target = home + QStringLiteral("XML/") + name;
        if (!replace && QFileInfo::exists(target))
            continue;
        // The sources are UTF-8 without a declaration; the program reads such a file in its code page.
        writeFile(target, qv::toGB(QString::fromUtf8(readFile(source + name))));
    }
}

void SampleInstallation::writePictures(const QString& home, bool replace) {
    const QString source = sourceFolder() + QStringLiteral("pic/");
    for (const QString& name : filesOf(QStringLiteral("pic"), {QStringLiteral("*.png"), QStringLiteral("*.jpg"),
                                                               QStringLiteral("*.bmp"), QStringLiteral("*.wav")})) {
        const QString target = home + QStringLiteral("pic/") + name;
        if (!replace && QFileInfo::exists(target))
            continue;
        writeFile(target, readFile(source + name));
    }
}

void SampleInstallation::writeReportFiles(const QString& enterpriseFolder, bool replace) {
    const QString source = sourceFolder() + QStringLiteral("rpt/");
    for (const QString& name : filesOf(QStringLiteral("rpt"), {QStringLiteral("*.vts"), QStringLiteral("*.cll")})) {
        const QString target = enterpriseFolder + QStringLiteral("rpt/") + name;
        if (!replace && QFileInfo::exists(target))
            continue;
        writeFile(target, readFile(source + name));
    }
}

void SampleInstallation::writeClientFiles(const QString& home, bool replace) {
    writePresentationFiles(home, replace);
    writePictures(home, replace);
}

bool SampleInstallation::ensureDeployFile(const QString& enterpriseCode) {
    const QString target = PCTools::GetPathOfDeployFile();
    if (QFileInfo::exists(target))
        return false;
    // The run installation's web server serves the same SQLite database as its client entry.
    writeFile(target, ASSampleLoader::deployFileForRun(readFile(sampleDeployFile()), enterpriseCode));
    return true;
}

QString SampleInstallation::soapAddress(const QString& address) {
    const QUrl url(qv::trimStr(address), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty())
        throw Exception(QStringLiteral("错误的服务器地址:") + address);
    if (url.path().isEmpty() || url.path() == QLatin1String("/"))
        return url.toString(QUrl::StripTrailingSlash) + QStringLiteral("/QVWebLib6/soap/IQVWebInvokerModual");
    return url.toString();
}

QByteArray SampleInstallation::webServiceDeployFile(const QString& enterpriseCode, const QString& address) {
    const QString soap = soapAddress(address);
    // The sample's presentation settings, so that this client looks as the one on the database does.
    pugi::xml_document sample;
    const QByteArray sampleText = qv::fromGB(readFile(sampleDeployFile())).toUtf8();
    sample.load_buffer(sampleText.constData(), size_t(sampleText.size()), pugi::parse_default, pugi::encoding_utf8);
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("ENTERPRISES");
    root.append_attribute("APPNAME") = "Quorvane";
    pugi::xml_node enterprise = root.append_child("ENTERPRISE");
    enterprise.append_attribute("CODE") = qv::upTrim(enterpriseCode).toUtf8().constData();
    enterprise.append_child("PR").append_attribute("DEPLOY") = "WS";
    pugi::xml_node item = root.append_child("DEPLOYMENTS").append_child("ITEM");
    item.append_attribute("CODE") = "WS";
    item.append_attribute("TYPE") = "WS";
    // Written by the XML writer: the address cannot close the attribute or add elements.
    item.append_attribute("URL") = soap.toUtf8().constData();
    if (pugi::xml_node system = sample.child("ENTERPRISES").child("SYSTEM"))
        root.append_copy(system);
    else
        root.append_child("SYSTEM");
    root.append_child("PREFERENCE");
    root.append_child("UPGRADE").append_attribute("URL") = "";
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return qv::toGB(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n") +
                    QString::fromStdString(out.str()));
}

void SampleInstallation::setUp(const QString& enterpriseCode, bool replace, void (*report)(const QString&)) {
    if (ensureDeployFile(enterpriseCode))
        tell(report, QStringLiteral("deploy file: ") + PCTools::GetPathOfDeployFile());
    writeClientFiles(PCTools::GetPath(), replace);
    ASRightSvr::EnsureMaintenanceCode();
    ASMarketplace* market = GetPRMarketplace();
    ASEnterprise* enterprise = market->GetEnterprise(enterpriseCode);
    if (!enterprise || !enterprise->getIsDBInvoker())
        throw Exception(QStringLiteral("企业") + enterpriseCode + QStringLiteral("没有数据库部署"));
    // Before the invoker's first call, which makes the workflow manager and reads the flows.
    if (ensureDatabase(
            qv::trimStr(market->getEnterpriseDeployNode(enterpriseCode).Attributes(QStringLiteral("CONSTR"))), replace))
        tell(report, QStringLiteral("sample enterprise ") + enterpriseCode + QStringLiteral(" created"));
    // The deploy file's other account sets on SQLite databases of their own (the exchange between
    // account sets has a counterpart to work with) are built from the same sample.
    const QString ownConnection =
        qv::trimStr(market->getEnterpriseDeployNode(enterpriseCode).Attributes(QStringLiteral("CONSTR")));
    for (const QString& code : market->GetAvailableEnterprises().split(QLatin1Char('~'), Qt::SkipEmptyParts)) {
        QString connection;
        try {
            connection = qv::trimStr(market->getEnterpriseDeployNode(code).Attributes(QStringLiteral("CONSTR")));
        } catch (const Exception&) {
            continue; // not deployed for this process
        }
        if (qv::upTrim(code) == qv::upTrim(enterpriseCode) || connection == ownConnection ||
            !connection.startsWith(QStringLiteral("Provider=SQLite;"), Qt::CaseInsensitive))
            continue;
        if (ensureDatabase(connection, replace))
            tell(report, QStringLiteral("sample enterprise ") + code + QStringLiteral(" created"));
    }
    // The enterprise's folder comes from its metadata, which the database now holds. An enterprise
    // without a PATH of its own moves to the user's folder once the desktop client's login window
    // shows: the templates go to both places, so that a host and the in-process server find them.
    const QString folder = enterprise->GetPath();
    writeReportFiles(folder, replace);
    const bool userFolder = market->UseUserFolder;
    market->UseUserFolder = !userFolder;
    const QString other = enterprise->GetPath();
    market->UseUserFolder = userFolder;
    if (other != folder)
        writeReportFiles(other, replace);
}

void SampleInstallation::setUpWebClient(const QString& enterpriseCode, const QString& address, bool replace,
                                        void (*report)(const QString&)) {
    const QString target = PCTools::GetPathOfDeployFile();
    const QByteArray deploy = webServiceDeployFile(enterpriseCode, address);
    QFile old(target);
    const QByteArray existing = old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
    if (existing.contains("TYPE=\"DB\"") || existing.contains("TYPE='DB'"))
        throw Exception(QStringLiteral("安装目录已有数据库部署,请用另一个 --home:") + PCTools::GetPath());
    writeFile(target, deploy);
    tell(report,
         QStringLiteral("deploy file: ") + target + QStringLiteral(" (") + soapAddress(address) + QLatin1Char(')'));
    writeClientFiles(PCTools::GetPath(), replace);
}
