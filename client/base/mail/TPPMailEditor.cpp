#include "client/base/mail/TPPMailEditor.h"

#include "client/base/kernel/PPMailEditorLink.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/mail/TPPMailSeter.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

TPPMailEditor::TPPMailEditor(QWidget* owner, const QString& mdmCode)
    : QDialog(owner), Panel1(new QWidget(this)), Label1(new QLabel(QStringLiteral("接收者："))),
      Label2(new QLabel(QStringLiteral("抄送给："))), Label3(new QLabel(QStringLiteral("暗送给："))),
      Label4(new QLabel(QStringLiteral("主    题："))), Label5(new QLabel(QStringLiteral("附    件："))),
      ed_Receiver(new QLineEdit), ed_CopyTo(new QLineEdit), ed_BCopyTo(new QLineEdit), ed_Subject(new QLineEdit),
      ed_Attachment(new QLineEdit), Button1(new QPushButton(QStringLiteral("..."))), mem_Content(new QPlainTextEdit),
      cb_Send(new QPushButton(QStringLiteral("发送(&S)"))), cb_Set(new QPushButton(QStringLiteral("设置(&T)"))),
      cb_Close(new QPushButton(QStringLiteral("关闭(&C)"))), mdmCode_(mdmCode) {
    setWindowTitle(QStringLiteral("发送邮件"));
    resize(677, 424);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto* boxes = new QGridLayout;
    const QList<QPair<QLabel*, QLineEdit*>> rows{{Label1, ed_Receiver},
                                                 {Label2, ed_CopyTo},
                                                 {Label3, ed_BCopyTo},
                                                 {Label4, ed_Subject},
                                                 {Label5, ed_Attachment}};
    for (int i = 0; i < rows.size(); ++i) {
        boxes->addWidget(rows.at(i).first, i, 0);
        boxes->addWidget(rows.at(i).second, i, 1);
        rows.at(i).first->setBuddy(rows.at(i).second);
    }
    Button1->setFixedWidth(28);
    boxes->addWidget(Button1, 4, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cb_Send);
    buttons->addWidget(cb_Set);
    buttons->addWidget(cb_Close);
    buttons->addStretch();
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(0, 0, 0, 0);
    top->addLayout(boxes, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(mem_Content, 1);
    cb_Send->setDefault(true);

    connect(Button1, &QPushButton::clicked, this, PPUserAction([this] { Button1Click(); }));
    connect(cb_Send, &QPushButton::clicked, this, PPUserAction([this] { cb_SendClick(); }));
    connect(cb_Set, &QPushButton::clicked, this, PPUserAction([this] { cb_SetClick(); }));
    connect(cb_Close, &QPushButton::clicked, this, PPUserAction([this] { cb_CloseClick(); }));
}

TPPMailEditor::~TPPMailEditor() = default;

void TPPMailEditor::Button1Click() {
    const QString text = qv::trimStr(ed_Attachment->text());
    QStringList files = text.isEmpty() ? QStringList() : text.split(QLatin1Char(';'));
    files += QVUserInteraction::current().openFiles(windowTitle(), files.isEmpty() ? QString() : files.first(), true);
    ed_Attachment->setText(files.join(QLatin1Char(';')));
}

void TPPMailEditor::cb_SendClick() {}

void TPPMailEditor::cb_SetClick() {
    const std::unique_ptr<TPPMailSeter> settings = std::make_unique<TPPMailSeter>(this, mdmCode_);
    settings->exec();
}

namespace {

void showEditor(QWidget* parent, const QString& mdmCode, const PPMailMessage& message) {
    TPPMailEditor editor(parent, mdmCode);
    editor.ed_Receiver->setText(message.receivers);
    editor.ed_CopyTo->setText(message.copyTo);
    editor.ed_BCopyTo->setText(message.blindCopyTo);
    editor.ed_Subject->setText(message.subject);
    editor.ed_Attachment->setText(message.attachment);
    editor.mem_Content->setPlainText(message.content);
    editor.exec();
}

struct InstallEditor {
    InstallEditor() { PPMailEditorLink::install(showEditor); }
} installEditor;

} // namespace
