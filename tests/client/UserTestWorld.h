#pragma once
// The user's side for the client tests: presentation files copied into the test's XML folder, a
// scripted user-interaction seam, the real widget seam, and a hook that works a modal window
// once it is shown and keeps its picture.
#include "ClientTestWorld.h"

#include "client/base/shell/TPPUserInteraction.h"
#include "core/gui/QVUserInteraction.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

inline void copyPresentationFiles(const TestProfile& profile) {
    profile.writePresentation();
}

// Installs an interaction while it lives.
template <typename T> class Installed : public T {
public:
    Installed() { previous_ = QVUserInteraction::install(this); }
    ~Installed() override { QVUserInteraction::install(previous_); }

private:
    QVUserInteraction* previous_ = nullptr;
};

// A user whose answers are scripted; every question is noted as "kind:caption:text".
class ScriptedUser : public QVUserInteraction {
public:
    int messageBox(const QString& text, const QString& caption, int flags) override {
        asked << QStringLiteral("box:%1:%2:%3").arg(caption, text).arg(flags);
        return boxAnswers.isEmpty() ? boxAnswer : boxAnswers.takeFirst();
    }
    bool lineInput(const QString& caption, QString& text) override {
        asked << QStringLiteral("line:") + caption + QLatin1Char(':') + text;
        if (!lineAnswer)
            return false;
        text = *lineAnswer;
        return true;
    }
    QString select(const QString& caption, const QString& choices, bool freeEntry) override {
        asked << QStringLiteral("select:%1:%2:%3").arg(caption, choices, freeEntry ? "free" : "fixed");
        return selectAnswer;
    }
    QString pickDate() override {
        asked << QStringLiteral("date");
        return dateAnswer;
    }
    void sysMessage(const QString& text) override {
        asked << QStringLiteral("sys:") + text;
        if (onSysMessage)
            onSysMessage();
    }
    void webPage(const QString& caption, const QString& address, int height, int width) override {
        asked << QStringLiteral("web:%1:%2:%3x%4").arg(caption, address).arg(height).arg(width);
    }
    bool openUrl(const QUrl& url) override {
        asked << QStringLiteral("open:") + url.toString();
        return true;
    }
    // The launcher records the program and each argument, "|" between them.
    bool startProgram(const QString& program, const QStringList& arguments) override {
        asked << QStringLiteral("start:") + (QStringList{program} + arguments).join(QLatin1Char('|'));
        return true;
    }

    QStringList openFiles(const QString& caption, const QString& fileName, bool several) override {
        asked << QStringLiteral("files:%1:%2:%3").arg(caption, fileName, several ? "several" : "one");
        return filesAnswer;
    }
    QString saveFileName(const QString& caption, const QString& fileName, const QString& filter) override {
        asked << QStringLiteral("save:%1:%2:%3").arg(caption, fileName, filter);
        return saveAnswer;
    }

    bool promptForValue(const QString& caption, const QString& label, const QStringList&, bool,
                        QString& text) override {
        asked << QStringLiteral("prompt:") + caption + QLatin1Char(':') + label;
        if (!promptAnswer)
            return false;
        text = *promptAnswer;
        return true;
    }

    // Sounds are noted as "play:path" and "stop", apart from the questions.
    void playSound(const QString& path) override { sounds << QStringLiteral("play:") + path; }
    void stopSound() override { sounds << QStringLiteral("stop"); }
    void beep() override { sounds << QStringLiteral("beep"); }

    QStringList asked;
    QStringList sounds;
    QStringList filesAnswer; // the files chosen in a file dialog; none: cancelled
    QString saveAnswer;      // the name chosen in a save dialog; empty: cancelled
    int boxAnswer = 1;
    QList<int> boxAnswers;              // answered first, one per box, before boxAnswer
    std::function<void()> onSysMessage; // looks at the world while a system message shows
    std::optional<QString> lineAnswer;
    QString selectAnswer;
    QString dateAnswer;                  // the day picked in the calendar; empty: none
    std::optional<QString> promptAnswer; // the value typed into a value prompt; none: cancelled
};

using ScriptedUserInstalled = Installed<ScriptedUser>;
using WidgetUserInstalled = Installed<TPPUserInteraction>;

// Works the modal window of class T once it is shown, then saves its picture (when named) as
// screenshots/<picture> in the test's folder.
template <typename T> void onModal(const std::function<void(T*)>& action, const QString& picture = QString()) {
    QTimer::singleShot(0, [action, picture] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        action(window);
        if (!picture.isEmpty()) {
            QDir().mkpath(QStringLiteral("screenshots"));
            EXPECT_TRUE(window->grab().save(QStringLiteral("screenshots/") + picture));
        }
    });
}

// Points the sample's enterprise view (attribute 48) at the test's browser service _PP.TST.SVRBRS
// and grants both roles an action on it: the login-first command names no action of its own, so
// a user needs one granted on the view for it to run. The administrator's own first commands
// (the order's period closing after the view) are dropped, so that every login opens the view.
inline void useTestBrowserForTheEnterpriseView(QSqlQuery& q) {
    ASSERT_TRUE(q.exec(QStringLiteral("update s_employee set longinfirstcommand = '' where employeeid = 1")));
    ASSERT_TRUE(q.exec(QStringLiteral("update s_attribute set attributedef = '<ATTRIBUTE TYPE=\"PS\" "
                                      "PROGID=\"PPBROWSERSVR\" SVRERI=\"_PP.TST.SVRBRS\"/>' where attributeid = 48")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, "
                                      "actionright, estatus) values (9, 48, 'BROWSE', '浏览', '<ACTION "
                                      "RIGHT=\"TRUE\" DISABLECMDS=\"\"/>', '1', 1)")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into s_roleaction (roleid, actionid) values (1, 9), (2, 9)")));
}
