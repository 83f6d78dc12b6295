#include "client/program/PPUpgrader.h"

#include "client/program/PPHttpGet.h"
#include "client/program/QVEC70Logging.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QSaveFile>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace {

const QString kInfoFile = QStringLiteral("qv70upgrade.inf");
constexpr qint64 kMaxInfo = 1 << 20;

// A relative path that stays below the program's folder.
bool confined(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return false;
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// Plain http only to this machine: anything farther must be https with its certificate checked.
bool allowedAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    const QString host = url.host().toLower();
    return scheme == QLatin1String("http") &&
           (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1"));
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

PPUpgrader::PPUpgrader() : ProgramFolder(QCoreApplication::applicationDirPath() + QLatin1Char('/')) {}

PPUpgrader::~PPUpgrader() = default;

QByteArray PPUpgrader::Hmac(const QByteArray& key, const QByteArray& data) {
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256).toHex();
}

QByteArray PPUpgrader::Key() {
    return QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("UPGRADEKEY"))
        .value_or(QString())
        .toUtf8();
}

bool PPUpgrader::IsNewer(const QString& published, const QString& installed) {
    const QStringList a = qv::trimStr(published).split(QLatin1Char('.'));
    const QStringList b = qv::trimStr(installed).split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const qlonglong x = a.value(i).toLongLong();
        const qlonglong y = b.value(i).toLongLong();
        if (x != y)
            return x > y;
    }
    return false;
}

void PPUpgrader::tell(const QString& text) const {
    qvWarning(lcEC70, text);
    if (OnMessage)
        OnMessage(text);
}

void PPUpgrader::end() const {
    if (OnEndUpgrade)
        OnEndUpgrade();
}

bool PPUpgrader::fetch(const QString& address, QByteArray& body) const {
    const QUrl url(address);
    if (!allowedAddress(url))
        return false;
    body.clear();
    return PPHttpGet(url, [&](const char* data, size_t length) {
        body.append(data, qsizetype(length));
        return body.size() <= kMaxInfo * 1024; // no file of an upgrade is that large
    });
}

void PPUpgrader::CheckUpdate() {
    staged_ = false;
    files_.clear();
    const QByteArray key = Key();
    QByteArray info;
    if (!fetch(InfoFileURL, info) || info.size() > kMaxInfo) {
        tell(QStringLiteral("无法获得升级信息文件") + InfoFileURL);
        return;
    }
    // The signature line closes the file and covers every byte before it.
    const qsizetype mark = info.lastIndexOf("#hmac=");
    const bool signedInfo = mark >= 0 && (mark == 0 || info.at(mark - 1) == '\n');
    if (key.isEmpty() || !signedInfo || Hmac(key, info.left(mark)) != info.mid(mark + 6).trimmed().toLower()) {
        tell(QStringLiteral("升级信息文件校验失败,没有更新任何文件"));
        return;
    }
    QString published;
    QString message;
    for (QString line : QString::fromUtf8(info.left(mark)).split(QLatin1Char('\n'))) {
        line = qv::trimStr(line);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq).toLower();
        QString value = line.mid(eq + 1);
        if (name == QLatin1String("#version")) {
            published = qv::trimStr(value);
        } else if (name == QLatin1String("#message")) {
            message = value.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
        } else if (name == QLatin1String("file")) {
            const qsizetype bar = value.lastIndexOf(QLatin1Char('|'));
            const QString file = qv::trimStr(value.left(bar));
            if (bar < 0 || !confined(file)) {
                tell(QStringLiteral("升级信息文件错误:") + value);
                return;
            }
            files_.append({file, qv::trimStr(value.mid(bar + 1)).toLower().toLatin1()});
        }
    }
    if (!IsNewer(published, VersionNumber))
        return;
    if (OnBeginUpgrade && !OnBeginUpgrade(message))
        return;
    const QString staging = StagingFolder();
    QDir(staging).removeRecursively();
    QDir().mkpath(staging);
    QString base = InfoFileURL.left(InfoFileURL.lastIndexOf(QLatin1Char('/')) + 1);
    QList<File> taken;
    for (qsizetype i = 0; i < files_.size(); ++i) {
        const File& file = files_[i];
        const QString address = base + file.name;
        if (OnFileStart && !OnFileStart(address))
            continue;
        if (OnProgress)
            OnProgress(address, 0, int(i * 100 / files_.size()));
        QByteArray body;
        const bool fetched = fetch(address, body);
        if (!fetched || Hmac(key, body) != file.hmac) {
            QDir(staging).removeRecursively();
            end();
            tell(
                (fetched ? QStringLiteral("升级文件校验失败,没有更新任何文件:") : QStringLiteral("无法获得升级文件:")) +
                file.name);
            return;
        }
        const QString path = staging + file.name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit()) {
            QDir(staging).removeRecursively();
            end();
            tell(QStringLiteral("无法写入文件") + path);
            return;
        }
        taken.append(file);
        if (OnProgress)
            OnProgress(address, 100, int((i + 1) * 100 / files_.size()));
    }
    files_ = taken;
    info_ = info;
    end();
    staged_ = true;
    if (OnDoOwnCloseAppMethod)
        OnDoOwnCloseAppMethod();
}

bool PPUpgrader::Apply() {
    if (!staged_)
        return false;
    const QByteArray key = Key();
    const QString staging = StagingFolder();
    // Checked again: the staging folder may have been touched since.
    for (const File& file : files_)
        if (key.isEmpty() || Hmac(key, fileBytes(staging + file.name)) != file.hmac) {
            QDir(staging).removeRecursively();
            staged_ = false;
            tell(QStringLiteral("升级文件校验失败,没有更新任何文件:") + file.name);
            return false;
        }
    for (const File& file : files_) {
        const QString target = ProgramFolder + file.name;
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QString source = staging + file.name;
        if (QFileInfo::exists(target))
            QFile::setPermissions(source, QFile::permissions(target));
        std::error_code error;
        // A rename replaces the file in one step; a running program keeps the file it started from.
        std::filesystem::rename(source.toStdString(), target.toStdString(), error);
        if (error) {
            tell(QStringLiteral("无法更新文件") + target + QLatin1Char(':') + QString::fromStdString(error.message()));
            return false;
        }
    }
    QSaveFile local(ProgramFolder + kInfoFile);
    if (local.open(QIODevice::WriteOnly) && local.write(info_) == info_.size())
        local.commit();
    QDir(staging).removeRecursively();
    staged_ = false;
    return true;
}
