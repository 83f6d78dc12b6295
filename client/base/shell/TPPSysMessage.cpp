/*
 * Shows an error text in a modal window with a read-only box and one OK button. The error
 * constructor hands its message to the text constructor, which passes it through Rewrite and keeps
 * the result in message_ as well as displaying it.
 */
#include "client/base/shell/TPPSysMessage.h"

#include "core/base/PCStringList.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVSettings.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPPSysMessage::TPPSysMessage(QWidget* owner, const Exception& error) : TPPSysMessage(owner, error.message()) {}

TPPSysMessage::TPPSysMessage(QWidget* owner, const QString& message)
    : QDialog(owner), mm_Message(new QPlainTextEdit(this)), btn_OK(new QPushButton(QStringLiteral("确定(&O)"), this)) {
    setWindowTitle(QStringLiteral("系统信息"));
    setModal(true);
    mm_Message->setReadOnly(true);
    // Shown as plain text: a message may carry markup from a server or a peer.
    message_ = Rewrite(message);
    mm_Message->setPlainText(message_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_OK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mm_Message);
    layout->addLayout(buttons);
    btn_OK->setDefault(true);
    connect(btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 240);
}

QString TPPSysMessage::Rewrite(const QString& message) {
    QString text = message;
    const QString file = QVSettings::installFolder() + QStringLiteral("errorMessage.ini");
    if (QFileInfo(file).isFile()) {
        PCStringList pairs;
        pairs.SetText(PCTools::LoadTextFile(file));
        for (int i = 0; i < pairs.Count(); ++i) {
            const QString name = pairs.Names(i);
            // An empty name is skipped because replacing an empty text would insert the value
            // between all characters. Pairs apply in file order, so a later one also sees what
            // earlier ones put in.
            if (!name.isEmpty())
                text.replace(name, pairs.ValueFromIndex(i));
        }
    }
    // A text that holds a carriage return anywhere is left as it is; otherwise "a\nb" becomes
    // "a\r\nb".
    if (!text.contains(QLatin1Char('\r')))
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}
