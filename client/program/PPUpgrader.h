#pragma once
// The program's upgrader. The published information file "qv70upgrade.inf" holds name=value
// lines: "#version" (the published version), "#message" (what is new), one "file=<name>|<HMAC>"
// per file (a path relative to the program's folder, its HMAC-SHA256 in hexadecimal) and, as the
// last line, "#hmac=<HMAC>" over all the bytes before that line. The key is the settings item
// UPGRADEKEY of SOFTWARE\Quorvane. Files come over https (plain http only from this machine),
// are staged beside the program and checked before anything is replaced; a file or information
// file that does not match its HMAC stops the upgrade with nothing replaced.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class PPUpgrader {
public:
    // The installed program's folder (the running program's, ending with "/").
    PPUpgrader();
    virtual ~PPUpgrader();

    QString ProgramFolder;
    // The address of the published information file.
    QString InfoFileURL;
    // The installed version; "1" when the local information file gives none.
    QString VersionNumber = QStringLiteral("1");

    // The decisions and reports of an upgrade, in the order they come.
    std::function<bool(const QString& message)> OnBeginUpgrade; // false: no upgrade
    std::function<bool(const QString& address)> OnFileStart;    // false: the file is skipped
    std::function<void(const QString& address, int filePercent, int totalPercent)> OnProgress;
    std::function<void()> OnEndUpgrade;
    std::function<void()> OnDoOwnCloseAppMethod; // all files staged: the program may restart
    // The upgrader's own messages (missing information file, lost file, failed check).
    std::function<void(const QString& text)> OnMessage;

    // Fetches and checks the information file; when the published version is newer and the user
    // agrees, stages each file and checks it.
    void CheckUpdate();
    // Whether a checked upgrade waits in the staging folder.
    bool Staged() const { return staged_; }
    QString StagingFolder() const { return ProgramFolder + QStringLiteral("upgrade/"); }
    // Puts the staged files in place (each checked again first); false and nothing replaced when
    // one no longer matches, or when one cannot be put in place: every file already replaced is
    // then put back, and the user is told.
    bool Apply();

    // "a.b.c" numerically, missing parts as 0: whether published is newer than installed.
    static bool IsNewer(const QString& published, const QString& installed);
    static QByteArray Hmac(const QByteArray& key, const QByteArray& data);
    // The key of the settings; empty when none is set.
    static QByteArray Key();

private:
    struct File {
        QString name;
        QByteArray hmac; // hexadecimal, lower case
    };
    void tell(const QString& text) const;
    void end() const;
    bool fetch(const QString& address, QByteArray& body) const;

    QList<File> files_;
    QByteArray info_;
    bool staged_ = false;
};
