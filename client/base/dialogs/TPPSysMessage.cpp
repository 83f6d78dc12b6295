#include "client/base/dialogs/TPPSysMessage.h"

#include "client/base/kernel/PPMarketplace.h"
#include "core/base/PCStringList.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVSettings.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

TPPSysMessage::TPPSysMessage(QWidget* owner, const Exception& error) : TPPSysMessage(owner, QString()) {
    // An error's message is rewritten into the users' words; a plain text is shown as given.
    message_ = Rewrite(error.message());
    mm_Message->setPlainText(message_);
}

TPPSysMessage::TPPSysMessage(QWidget* owner, const QString& message) : PPWindow(owner), message_(message) {
    openForm(this);
    FormCreate();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    // Shown as plain text: a message may carry markup from a server or a peer.
    mm_Message->setPlainText(message_);
    // Enter and Esc both close.
    connect(btn_OK, &QPushButton::clicked, this, &QDialog::accept);
}

void TPPSysMessage::FormCreate() {
    setWindowTitle(translated(QStringLiteral("系统信息")));
}

QString TPPSysMessage::Rewrite(const QString& message) {
    QString text = message;
    const QString file = QVSettings::installFolder() + QStringLiteral("errorMessage.ini");
    if (QFileInfo(file).isFile()) {
        PCStringList pairs;
        pairs.SetText(PCTools::LoadTextFile(file));
        for (int i = 0; i < pairs.Count(); ++i) {
            const QString name = pairs.Names(i);
            // A name listed twice takes the value of its first line.
            if (!name.isEmpty() && text.contains(name))
                text.replace(name, pairs.Values(name));
        }
    }
    if (!text.contains(QLatin1Char('\r')))
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}
