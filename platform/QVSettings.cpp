/*
 * Keeps named text items in one INI file and works out the folders around the program. Reading,
 * writing and removing each open their own QSettings on storeFile(), walk down the key path with
 * enterKey() and match names through findNoCase(), so no open store is held between calls. The
 * store path comes from an environment variable or from installFolder(), and both are worked out
 * afresh on each call. After a change the file is synced at once and its status decides whether an
 * Exception is raised.
 */
#include "platform/QVSettings.h"

#include "platform/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace {

QString withSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString programFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before (or without) an application object the kernel still knows the program file.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

// Gives back the stored spelling of the first match, because QSettings must be asked under the
// name as it stands in the file. An empty result means no match.
QString findNoCase(const QStringList& names, const QString& wanted) {
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

// Enters the groups of the key path, matching existing groups without case; with create
// false a missing group ends the walk unsuccessfully.
bool enterKey(QSettings& s, const QString& keyPath, bool create) {
    // A path without groups leaves the walk at the top of the file and counts as success.
    for (const QString& g : QVSettings::keyGroups(keyPath)) {
        QString found = findNoCase(s.childGroups(), g);
        if (found.isEmpty()) {
            if (!create)
                return false;
            // A missing group takes the caller's spelling; beginGroup() alone writes nothing, the
            // group appears with its first item.
            found = g;
        }
        s.beginGroup(found);
    }
    return true;
}

} // namespace

QString QVSettings::installFolder() {
    const QString home = qEnvironmentVariable("QV_HOME");
    if (!home.trimmed().isEmpty())
        return withSlash(QDir::cleanPath(QDir::fromNativeSeparators(home)));
    QDir dir(programFolder());
    // /opt/qv/bin gives /opt/qv/, while a program outside a bin folder gives its own folder.
    if (dir.dirName() == QLatin1String("bin"))
        dir.cdUp();
    return withSlash(dir.absolutePath());
}

QString QVSettings::userProfileFolder() {
    QString folder = qEnvironmentVariable("USERPROFILE");
    if (folder.trimmed().isEmpty())
        folder = qEnvironmentVariable("HOME");
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // C:/Users/me/ becomes C:/Users/me, and a lone slash becomes an empty text.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString QVSettings::storeFile() {
    const QString file = qEnvironmentVariable("QV_REGISTRY");
    if (!file.trimmed().isEmpty())
        return QDir::fromNativeSeparators(file);
    return installFolder() + QStringLiteral("registry.ini");
}

QStringList QVSettings::keyGroups(const QString& keyPath) {
    QString p = keyPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList groups;
    for (const QString& part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Skipping empty parts does not catch a part made of blanks, so each part is trimmed and
        // tested again.
        const QString g = part.trimmed();
        if (!g.isEmpty())
            groups << g;
    }
    return groups;
}

std::optional<QString> QVSettings::read(const QString& keyPath, const QString& item) {
    QSettings s(storeFile(), QSettings::IniFormat);
    if (!enterKey(s, keyPath, false))
        return std::nullopt;
    const QString name = findNoCase(s.childKeys(), item);
    if (name.isEmpty())
        return std::nullopt;
    const QVariant v = s.value(name);
    // A hand-written value holding commas comes back from the INI reader as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void QVSettings::write(const QString& keyPath, const QString& item, const QString& value) {
    if (item.trimmed().isEmpty())
        throw Exception(QStringLiteral("设置项名称不能为空"));
    const QString file = storeFile();
    QFileInfo info(file);
    QDir().mkpath(info.absolutePath());
    QSettings s(file, QSettings::IniFormat);
    enterKey(s, keyPath, true);
    // Reusing the stored spelling keeps one entry: writing PATH over an existing Path changes that
    // item instead of adding a second.
    QString name = findNoCase(s.childKeys(), item);
    if (name.isEmpty())
        name = item;
    s.setValue(name, value);
    // setValue() changes the value in memory; without the sync a failed write would not show in
    // status() yet.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw Exception(QStringLiteral("无法写入设置文件 %1").arg(file));
}

void QVSettings::removeKey(const QString& keyPath) {
    const QStringList groups = keyGroups(keyPath);
    // Without this test groups.last() below would be called on an empty list.
    if (groups.isEmpty())
        return;
    const QString file = storeFile();
    if (!QFileInfo::exists(file))
        return;
    QSettings s(file, QSettings::IniFormat);
    // The walk stops at the parent, since remove() takes a name relative to the open group. For
    // SOFTWARE/Quorvane it enters SOFTWARE and removes Quorvane there.
    if (!enterKey(s, QStringList(groups.mid(0, groups.size() - 1)).join(QLatin1Char('/')), false))
        return;
    const QString found = findNoCase(s.childGroups(), groups.last());
    if (found.isEmpty())
        return;
    s.remove(found);
    s.sync();
    if (s.status() != QSettings::NoError)
        throw Exception(QStringLiteral("无法写入设置文件 %1").arg(file));
}
