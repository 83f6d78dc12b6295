#include "client/base/login/TPPChangePassword.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPPChangePassword::TPPChangePassword(QWidget* owner, const QString& enterpriseCode)
    : QDialog(owner), UserCode(new QLineEdit(this)), UserName(new QLineEdit(this)), OldPass(new QLineEdit(this)),
      NewPass1(new QLineEdit(this)), NewPass2(new QLineEdit(this)), btLogin(new QPushButton(this)),
      btSet(new QPushButton(this)), enterpriseCode_(qv::upTrim(enterpriseCode)) {
    setFixedSize(448, 281);
    UserCode->setEnabled(false);
    UserName->setEnabled(false);
    for (QLineEdit* secret : {OldPass, NewPass1, NewPass2})
        secret->setEchoMode(QLineEdit::Password);
    auto* box = new QGroupBox(this);
    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(label("用户代码"), UserCode);
    form->addRow(label("用户姓名"), UserName);
    form->addRow(label("旧密码"), OldPass);
    form->addRow(label("新密码"), NewPass1);
    form->addRow(label("确认密码"), NewPass2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btLogin);
    buttons->addWidget(btSet);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
    connect(btLogin, &QPushButton::clicked, this, PPUserAction([this] { btLoginClick(); }));
    connect(btSet, &QPushButton::clicked, this, PPUserAction([this] { btSetClick(); }));
    FormCreate();
}

QLabel* TPPChangePassword::label(const char* text) {
    auto* l = new QLabel(this);
    labels_.append({l, QString::fromUtf8(text)});
    return l;
}

void TPPChangePassword::FormCreate() {
    if (auto* manager = qobject_cast<PPMetaDataMngrCOMP*>(Marketplace->GetMetaDataMngr(enterpriseCode_)))
        if (PCLoginSession* session = manager->getSession()) {
            UserName->setText(session->getUserName());
            UserCode->setText(session->getUserCode());
        }
    const auto tr = [](const QString& text) { return Marketplace->Translate(text, QString()); };
    setWindowTitle(tr(QStringLiteral("修改密码")));
    btLogin->setText(tr(QStringLiteral("修改")) + QStringLiteral("(&M)"));
    btSet->setText(tr(QStringLiteral("关闭")) + QStringLiteral("(&C)"));
    for (const auto& [l, text] : labels_)
        l->setText(tr(text));
}

void TPPChangePassword::btLoginClick() {
    try {
        // Trimmed as the login trims the typed password, so that the new one logs in as typed.
        const QString oldPassword = qv::trimStr(OldPass->text());
        const QString newPassword = qv::trimStr(NewPass1->text());
        const QString confirmation = qv::trimStr(NewPass2->text());
        if (newPassword.toUpper() != confirmation.toUpper() || oldPassword.isEmpty() || newPassword.isEmpty()) {
            Marketplace->MessageBoxA(QStringLiteral("输入错误"), 0);
            return;
        }
        auto* manager = qobject_cast<PPMetaDataMngrCOMP*>(Marketplace->GetMetaDataMngr(enterpriseCode_));
        if (!manager || !manager->getSession())
            throw Exception(QStringLiteral("必须正确登录系统"));
        PPEnterpriseServer::of(enterpriseCode_)
            .GetFacade()
            ->ChangePassWord(manager->getSession()->getUserID(), oldPassword, newPassword);
        Marketplace->MessageBoxA(QStringLiteral("密码修改完毕"), 0);
    } catch (Exception& e) {
        Marketplace->LogException(e);
        Marketplace->ShowSysMessage(e);
    } catch (const std::exception& e) {
        Exception error(qv::messageOf(e));
        Marketplace->LogException(error);
        Marketplace->ShowSysMessage(error);
    }
}

void TPPChangePassword::btSetClick() {
    close();
}
