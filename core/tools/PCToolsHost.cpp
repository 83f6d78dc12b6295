// Installation folder, settings store, deploy file, host identity and whole files.
#include "core/tools/PCTools.h"

#include "core/base/PCException.h"
#include "platform/QVHost.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const QString kProductKey = QStringLiteral("SOFTWARE/Quorvane");

const QString kClassName = QStringLiteral("PCTools");

// An empty path would come out as "/", the file system root, so GetPath rules out blank values
// before calling this.
QString withSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Empties the folder open as dirFd. Entries are examined without following links, so a link
// to a folder is removed as a link and what it points to is never touched.
void emptyFolderAt(int dirFd) {
    // closedir also closes the descriptor given to fdopendir, so the listing runs on a duplicate
    // and dirFd stays usable for the calls below.
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    // The names are gathered first because POSIX leaves open what readdir reports about entries
    // removed during the listing. Closing the listing early also leaves each nested level holding
    // just one descriptor.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                // A folder can be removed only once it is empty. If something inside stays, the
                // unlinkat below fails and the folder stays too.
                emptyFolderAt(sub);
                ::close(sub);
            }
            ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(dirFd, name.c_str(), 0); // a file that cannot go simply stays
        }
    }
}

} // namespace

// Tries the item PATH, then PATH30, then the platform's folder. A stored "/opt/qv" comes back as
// "/opt/qv/", so GetPathOfFile can append a name directly.
QString PCTools::GetPath() {
    QString path = GetRegItem(QStringLiteral("PATH"));
    if (qv::trimStr(path).isEmpty())
        path = GetRegItem(QStringLiteral("PATH30"));
    // Without either item the installation is where the platform finds it, never the root.
    if (qv::trimStr(path).isEmpty())
        return QVSettings::installFolder();
    return withSlash(path);
}

QString PCTools::GetPathOfFile(const QString& fileName) {
    return GetPath() + fileName;
}

QString PCTools::GetPathOfDeployFile() {
    // Installations copied from case-insensitive file systems spell the folder and the file in
    // any case; an existing one is found whatever its case, a new one is "SET/QV.XML".
    const QString base = GetPath();
    // Returns the spelling found on disk, since a case-sensitive file system opens no other, or an
    // empty string when nothing matches. If several names differ only in case, the first one
    // listed wins.
    auto findEntry = [](const QString& dir, const QString& name, QDir::Filters filter) {
        const QStringList entries = QDir(dir).entryList(filter | QDir::NoDotAndDotDot);
        for (const QString& e : entries)
            if (e.compare(name, Qt::CaseInsensitive) == 0)
                return e;
        return QString();
    };
    const QString folder = findEntry(base, QStringLiteral("SET"), QDir::Dirs);
    if (!folder.isEmpty()) {
        const QString file = findEntry(base + folder, QStringLiteral("QV.XML"), QDir::Files);
        // "Set" holding "qv.xml" gives base + "Set/qv.xml"; "Set" without the file gives base +
        // "Set/QV.XML", so a new file joins the existing folder.
        return base + folder + QLatin1Char('/') + (file.isEmpty() ? QStringLiteral("QV.XML") : file);
    }
    return base + QStringLiteral("SET/QV.XML");
}

// "Reports" reads the item "PathReports" and, when that is blank, falls back to "Reports" under
// the installation folder. A stored path is returned as it stands, without an added slash.
QString PCTools::GetPathOf(const QString& folderName) {
    const QString path = GetRegItem(QStringLiteral("Path") + folderName);
    if (qv::trimStr(path).isEmpty())
        return GetPathOfFile(folderName);
    return path;
}

QString PCTools::GetRegItem(const QString& itemName) {
    return GetRegItem(kProductKey, itemName);
}

// A missing item reads as an empty string, so callers cannot tell it from one stored empty;
// GetPath and GetPathOf treat both as not set.
QString PCTools::GetRegItem(const QString& keyPath, const QString& itemName) {
    return QVSettings::read(keyPath, itemName).value_or(QString());
}

void PCTools::SetRegItem(const QString& itemName, const QString& value) {
    SetRegItem(kProductKey, itemName, value);
}

void PCTools::SetRegItem(const QString& keyPath, const QString& itemName, const QString& value) {
    try {
        QVSettings::write(keyPath, itemName, value);
    } catch (const PCException&) {
        throw;
    } catch (const Exception& e) {
        PCException::raise(kClassName, itemName, e.message());
    }
}

void PCTools::createQVXML(bool overwrite) {
    const QString file = GetPathOfDeployFile();
    if (!overwrite && QFileInfo::exists(file))
        return;
    // QFile does not create folders, so the folder must exist before SaveTextFile opens the file.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // SaveTextFile converts with qv::toGB, so that conversion and the encoding named in this
    // declaration have to stay in step.
    SaveTextFile(file, QStringLiteral("<?xml version='1.0' encoding='GB2312'?>"
                                      "<ENTERPRISES APPNAME='Quorvane'>"
                                      "\t<PREFERENCE/>"
                                      "\t<SYSTEM APPNAME='Quorvane' APPICON='app.ico'/>"
                                      "\t<DEPLOYMENTS>\t\t</DEPLOYMENTS>"
                                      "</ENTERPRISES>\n"));
}

QString PCTools::GetLocalHostName() {
    const QString name = QVHost::hostName();
    if (name.isEmpty())
        PCException::raise(kClassName, QString(), QStringLiteral("无法获得计算机名称"));
    return name;
}

QString PCTools::GetLocalIP() {
    return QVHost::firstIPv4(QVHost::hostName());
}

// Bytes 00 1A 2B 3C 4D 5E become "00-1A-2B-3C-4D-5E"; several adapters are joined with "~", and
// none gives an empty string.
QString PCTools::GetLocalMac() {
    QStringList cards;
    for (const QByteArray& address : QVHost::adapterAddresses())
        cards << QString::fromLatin1(address.left(6).toHex('-').toUpper());
    return cards.join(QLatin1Char('~'));
}

// The digits carry no dashes, unlike those of GetLocalMac, so the two results do not compare equal
// as text.
QString PCTools::GetMacByIP(const QString& ip) {
    return QString::fromLatin1(QVHost::arpLookup(ip).toHex().toUpper());
}

QString PCTools::LoadTextFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        PCException::raise(kClassName, fileName, QStringLiteral("无法打开文件 %1: %2").arg(fileName, f.errorString()));
    QByteArray bytes = f.readAll();
    // The text ends at the first zero byte: "AB", a zero and "CD" load as "AB".
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return qv::fromGB(bytes);
}

void PCTools::SaveTextFile(const QString& fileName, const QString& text) {
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        PCException::raise(kClassName, fileName, QStringLiteral("无法创建文件 %1: %2").arg(fileName, f.errorString()));
    const QByteArray bytes = qv::toGB(text);
    // QFile buffers its writes, so a full disk may show only at the flush; closing in the
    // destructor would not report it.
    if (f.write(bytes) != bytes.size() || !f.flush())
        PCException::raise(kClassName, fileName, QStringLiteral("无法写入文件 %1: %2").arg(fileName, f.errorString()));
}

// Empties the folder but leaves the folder itself in place. True means that it could be opened;
// entries that could not be removed do not change the result.
bool PCTools::DeleteFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    QString p = QDir::fromNativeSeparators(path);
    // A trailing "/" would make the system follow a link named by the path itself.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p == QLatin1String("/"))
        return false; // never empty the whole file system
    // O_NOFOLLOW makes a path that names a link fail here, so its target is not emptied.
    const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    emptyFolderAt(fd);
    ::close(fd);
    return true;
}

void PCTools::CreateShortCut(const QString&, int, const QString&, const QString&) {}

void PCTools::CreateDeskTopShortCut(const QString& target, const QString& text1, const QString& text2) {
    CreateShortCut(target, 16, text1, text2);
}

void PCTools::CreateStartMenuShortCut(const QString& target, const QString& text1, const QString& text2) {
    CreateShortCut(target, 11, text1, text2);
}
