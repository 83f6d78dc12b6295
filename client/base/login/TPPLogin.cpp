#include "client/base/login/TPPLogin.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TPPLogin::TPPLogin(QWidget* owner, int& result, PPDomainRightSvr* rights)
    : QDialog(owner), cb_Enterprise(new QComboBox(this)), ed_User(new QLineEdit(this)),
      ed_Password(new QLineEdit(this)), btn_OK(new QPushButton(QStringLiteral("登录(&L)"), this)),
      btn_Cancel(new QPushButton(QStringLiteral("取消(&C)"), this)), result_(result), rights_(rights) {
    result_ = -1;
    setWindowTitle(QStringLiteral("系统登录"));
    setModal(true);
    cb_Enterprise->setEditable(true);
    cb_Enterprise->addItems(PPEnterpriseServer::AvailableEnterprises());
    ed_Password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("企业"), cb_Enterprise);
    form->addRow(QStringLiteral("用户"), ed_User);
    form->addRow(QStringLiteral("密码"), ed_Password);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    form->addRow(buttons);
    btn_OK->setDefault(true);
    connect(btn_OK, &QPushButton::clicked, this, &TPPLogin::login);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPPLogin::login() {
    try {
        rights_->Login(cb_Enterprise->currentText(), qv::trimStr(ed_User->text()), ed_Password->text());
        result_ = 1;
        accept();
    } catch (Exception& e) {
        // The password is never part of the message: the server's error names the user only.
        Marketplace->LogException(e);
        Marketplace->ShowSysMessage(e);
    } catch (const std::exception& e) {
        Exception error(qv::messageOf(e));
        Marketplace->LogException(error);
        Marketplace->ShowSysMessage(error);
    }
}
