/*
 * Opening and printing share one gate: confirmed() lets ordinary files pass and asks about those
 * that runsAsProgram() picks out. Only after a yes is the path turned into a local file URL or
 * handed to the print program.
 */
#include "client/edit/form/PPEditFileOpening.h"

#include "core/gui/QVUserInteraction.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace {

bool confirmed(const QString& path) {
    if (!PPEditFileOpening::runsAsProgram(path))
        return true;
    return QVUserInteraction::current().message(QStringLiteral("文件 ") + path +
                                                    QStringLiteral(" 是可执行程序,确定要打开吗?"),
                                                QStringLiteral("打开文件"), true) == QVUserInteraction::Yes;
}

} // namespace

bool PPEditFileOpening::runsAsProgram(const QString& path) {
    static const QStringList run = {QStringLiteral("exe"),      QStringLiteral("com"), QStringLiteral("bat"),
                                    QStringLiteral("cmd"),      QStringLiteral("msi"), QStringLiteral("ps1"),
                                    QStringLiteral("vbs"),      QStringLiteral("sh"),  QStringLiteral("desktop"),
                                    QStringLiteral("appimage"), QStringLiteral("run"), QStringLiteral("jar")};
    // Either sign is enough. The suffix is the text after the last dot, compared in lower case, so
    // "a.txt.SH" counts as "sh" even without execute permission.
    const QFileInfo info(path);
    return info.isExecutable() || run.contains(info.suffix().toLower());
}

bool PPEditFileOpening::open(const QString& path) {
    return confirmed(path) && QVUserInteraction::current().openUrl(QUrl::fromLocalFile(path));
}

bool PPEditFileOpening::print(const QString& path) {
    // The question is asked once, here, and its answer also covers the fallback that opens the
    // file.
    if (!confirmed(path))
        return false;
    QVUserInteraction& user = QVUserInteraction::current();
    if (user.startProgram(QStringLiteral("lp"), {path}))
        return true;
    user.message(QStringLiteral("无法打印,已打开文件:") + path, QStringLiteral("打印文档"), false);
    return user.openUrl(QUrl::fromLocalFile(path));
}
