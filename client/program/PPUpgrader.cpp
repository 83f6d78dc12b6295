/*
 * Upgrades the program in two stages that share files_, info_ and staged_. CheckUpdate fetches the
 * information file, verifies its HMAC before reading any entry, then downloads the files into the
 * staging folder and verifies each one. Apply does nothing unless that run reached its end; it
 * verifies the staged files again and swaps them in, with an undo for a failure halfway. Both
 * stages read the key from the settings anew, so a key changed in between makes the second check
 * of a file fail.
 */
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
#include <vector>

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
    // QUrl gives an IPv6 host without its brackets, hence the bare "::1" below.
    const QString host = url.host().toLower();
    return scheme == QLatin1String("http") &&
           (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1"));
}

// An unreadable file gives the same empty bytes as an empty one, so the result alone does not
// reveal a failure.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The closing slash is needed: file names and the staging folder are appended to this string
// directly.
PPUpgrader::PPUpgrader() : ProgramFolder(QCoreApplication::applicationDirPath() + QLatin1Char('/')) {}

PPUpgrader::~PPUpgrader() = default;

QByteArray PPUpgrader::Hmac(const QByteArray& key, const QByteArray& data) {
    // Qt takes the message first and the key second, the reverse of this method. toHex writes
    // lower case, so published values are lowered before they are compared.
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
        // value(i) beyond the end gives an empty string, which converts to 0, as does a part that
        // is not a number. So 1.10 is newer than 1.9, and 1.2.0 is not newer than 1.2.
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

// Called on success and failure alike once OnBeginUpgrade has let the upgrade start, and not on
// the returns before that.
void PPUpgrader::end() const {
    if (OnEndUpgrade)
        OnEndUpgrade();
}

bool PPUpgrader::fetch(const QString& address, QByteArray& body) const {
    const QUrl url(address);
    if (!allowedAddress(url))
        return false;
    // The body is cleared only for an allowed address, and after a failed transfer it may hold a
    // part of the file.
    body.clear();
    return PPHttpGet(url, [&](const char* data, size_t length) {
        body.append(data, qsizetype(length));
        // The limit is 1 GiB (1 MiB times 1024); the smaller limit for the information file is
        // checked by CheckUpdate.
        return body.size() <= kMaxInfo * 1024; // no file of an upgrade is that large
    });
}

void PPUpgrader::CheckUpdate() {
    // Reset first, so that a check that ends early leaves nothing for Apply to install.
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
    // The mark counts only at the start of a line, not inside a message text.
    const bool signedInfo = mark >= 0 && (mark == 0 || info.at(mark - 1) == '\n');
    // 6 is the length of "#hmac=". Apart from surrounding blanks, anything after the signature
    // makes the comparison fail, and an empty key is refused outright.
    if (key.isEmpty() || !signedInfo || Hmac(key, info.left(mark)) != info.mid(mark + 6).trimmed().toLower()) {
        tell(QStringLiteral("升级信息文件校验失败,没有更新任何文件"));
        return;
    }
    QString published;
    QString message;
    // Only the bytes covered by the signature are read. Trimming each line also removes the
    // carriage return of a Windows line end.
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
            // A message is a single line in the file, so its line breaks are written as a
            // backslash and an n.
            message = value.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
        } else if (name == QLatin1String("file")) {
            // The last bar divides name from HMAC: "bin/a.dll|AB12" gives "bin/a.dll" and "ab12".
            // Without a bar, left(-1) returns the whole value, and the test of bar below refuses
            // it.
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
    // Leftovers of an earlier run must not mix with the files staged now.
    QDir(staging).removeRecursively();
    QDir().mkpath(staging);
    // The files lie beside the information file: the address is cut after its last slash and each
    // name is appended.
    QString base = InfoFileURL.left(InfoFileURL.lastIndexOf(QLatin1Char('/')) + 1);
    QList<File> taken;
    for (qsizetype i = 0; i < files_.size(); ++i) {
        const File& file = files_[i];
        const QString address = base + file.name;
        // A skipped file is left out of taken, so Apply neither checks nor installs it.
        if (OnFileStart && !OnFileStart(address))
            continue;
        // With four files, the second starts at a total of 25 and ends at 50.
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
        // QSaveFile writes to a temporary file and renames it on commit, so a broken write leaves
        // no partial file under the final name.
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
    // From here files_ lists just what lies in the staging folder, as Apply expects.
    files_ = taken;
    info_ = info;
    end();
    // Set before the callback below, so that a handler may call Apply at once; OnEndUpgrade has
    // already run and still sees Staged() as false.
    staged_ = true;
    if (OnDoOwnCloseAppMethod)
        OnDoOwnCloseAppMethod();
}

bool PPUpgrader::Apply() {
    if (!staged_)
        return false;
    // All staged files are checked before the first one is moved, so a mismatch leaves the
    // program's folder untouched.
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
    // Every new file is first put beside the file it replaces, so that each swap is a rename in
    // one folder; only then are they swapped, each old file kept under a second name until all
    // are in place. A step that fails puts every old file back: the program stays as it was.
    struct Swap {
        // For "a.dll", fresh is "a.dll.qvnew" and old is "a.dll.qvold", both in the target's
        // folder. existed and swapped tell undo whether to rename the old file back, delete a
        // newly added one or leave the target alone.
        std::filesystem::path target;
        std::filesystem::path fresh;
        std::filesystem::path old;
        bool existed = false;
        bool swapped = false;
    };
    std::vector<Swap> swaps;
    // Folders the upgrade made for files of its own; taken away again when they stay empty.
    QStringList made;
    // Works from the flags, so it can run after a failure in either loop below. Errors are ignored
    // so that one file that cannot be restored does not keep the others from being restored.
    const auto undo = [&swaps, &made] {
        std::error_code ignored;
        for (auto swap = swaps.rbegin(); swap != swaps.rend(); ++swap) {
            std::filesystem::remove(swap->fresh, ignored);
            // The old file's second name goes away by its rename back; should that fail, it stays
            // for whoever mends the folder.
            if (swap->swapped && swap->existed) {
                std::filesystem::rename(swap->old, swap->target, ignored);
                continue;
            }
            if (swap->swapped)
                std::filesystem::remove(swap->target, ignored);
            std::filesystem::remove(swap->old, ignored);
        }
        // Folders made later come first in the list, so a nested folder goes before its parent;
        // rmpath leaves folders that are not empty.
        for (const QString& folder : made)
            QDir().rmpath(folder);
    };
    const auto fail = [&](const std::filesystem::path& target, const std::error_code& error) {
        // Undo deletes the fresh files instead of moving them back to staging, so the upgrade
        // cannot be retried from there and must be staged again.
        undo();
        QDir(staging).removeRecursively();
        staged_ = false;
        tell(QStringLiteral("无法更新文件") + QString::fromStdString(target.string()) + QLatin1Char(':') +
             QString::fromStdString(error.message()));
        return false;
    };
    // The first pass only prepares: a full disk or a missing right shows up here, while the old
    // files are still in place.
    for (const File& file : files_) {
        const QString target = ProgramFolder + file.name;
        const QString folder = QFileInfo(target).absolutePath();
        if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
            made.prepend(folder);
        Swap swap{target.toStdString(), (target + QStringLiteral(".qvnew")).toStdString(),
                  (target + QStringLiteral(".qvold")).toStdString()};
        std::error_code error;
        // An interrupted run may have left these names behind, and an existing second name would
        // make the hard link below fail.
        std::filesystem::remove(swap.fresh, error);
        std::filesystem::remove(swap.old, error);
        const std::filesystem::path source = (staging + file.name).toStdString();
        error.clear();
        std::filesystem::rename(source, swap.fresh, error);
        if (error) {
            // A rename fails across file systems, for example when the target's folder is a mount
            // of its own; a copy still works there.
            error.clear();
            std::filesystem::copy_file(source, swap.fresh, error);
        }
        // Recorded before the error is tested, so that undo also removes a partly copied fresh
        // file.
        swaps.push_back(swap);
        if (error)
            return fail(swap.target, error);
        // The staged file was newly created, so it takes over the old file's permissions, such as
        // the right to execute.
        if (QFileInfo::exists(target))
            QFile::setPermissions(QString::fromStdString(swap.fresh.string()), QFile::permissions(target));
    }
    for (Swap& swap : swaps) {
        std::error_code error;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // existing and is kept for undo.
        swap.existed = std::filesystem::exists(std::filesystem::symlink_status(swap.target, error));
        // A second name for the old file, so that its name never stands empty: the rename below
        // replaces the file in one step (a running program keeps the file it started from).
        if (swap.existed) {
            error.clear();
            std::filesystem::create_hard_link(swap.target, swap.old, error);
            std::error_code kind;
            // Some file systems have no hard links, so a regular file is copied instead. For
            // anything else, such as a folder, the error stands and the upgrade is undone.
            if (error && std::filesystem::is_regular_file(swap.target, kind)) {
                error.clear();
                std::filesystem::copy_file(swap.target, swap.old, error);
            }
            if (error)
                return fail(swap.target, error);
        }
        std::filesystem::rename(swap.fresh, swap.target, error);
        if (error)
            return fail(swap.target, error);
        // Set only after the rename succeeded; until then the target is still the old file and
        // undo must not touch it.
        swap.swapped = true;
    }
    // The old files go only when no swap can fail any more, since undo depends on them. One that
    // cannot be removed does not fail the upgrade.
    for (const Swap& swap : swaps) {
        std::error_code ignored;
        std::filesystem::remove(swap.old, ignored);
    }
    // Written last, so that the local information file describes the new version only once its
    // files are in place. A failed write leaves the previous one and does not change the result.
    QSaveFile local(ProgramFolder + kInfoFile);
    if (local.open(QIODevice::WriteOnly) && local.write(info_) == info_.size())
        local.commit();
    QDir(staging).removeRecursively();
    staged_ = false;
    return true;
}
