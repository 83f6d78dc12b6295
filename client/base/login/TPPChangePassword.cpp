/*
 * Lets the logged-in user change the password of one enterprise. The constructor normalises the
 * enterprise code, builds the form, wires the two buttons and lets FormCreate fill in the user and
 * the translated texts. A click on btLogin checks the input locally, then finds the manager's
 * session and hands the change to the enterprise's facade; errors are logged and shown in the
 * handler itself, so the dialog stays usable.
 */
#include "client/base/login/TPPChangePassword.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TPPChangePassword::TPPChangePassword(QWidget* owner, const QString& enterpriseCode)
    : PPWindow(owner), enterpriseCode_(qv::upTrim(enterpriseCode)) {
    openForm(this);
    // The form's own texts are kept before FormCreate overwrites them, so that translating again
    // starts from the source text and not from a translation.
    for (QLabel* l : {lb_UserCode, lb_UserName, lb_OldPass, lb_NewPass1, lb_NewPass2})
        labels_.append({l, l->text()});
    onAction(btLogin, &QPushButton::clicked, [this] { btLoginClick(); });
    onAction(btSet, &QPushButton::clicked, [this] { btSetClick(); });
    FormCreate();
}

void TPPChangePassword::FormCreate() {
    if (auto* manager = qobject_cast<PPMetaDataMngrCOMP*>(Marketplace->GetMetaDataMngr(enterpriseCode_)))
        if (PCLoginSession* session = manager->getSession()) {
            UserName->setText(session->getUserName());
            UserCode->setText(session->getUserCode());
        }
    setWindowTitle(translated(QStringLiteral("修改密码")));
    btLogin->setText(translated(QStringLiteral("修改")) + QStringLiteral("(&M)"));
    btSet->setText(translated(QStringLiteral("关闭")) + QStringLiteral("(&C)"));
    for (const auto& [l, text] : labels_)
        l->setText(translated(text));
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
        // Looked up again instead of being kept from FormCreate, because the manager may have been
        // closed since; without a session the exception goes to the handler below.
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
        // Wrapped so that both handlers log and show the same type.
        Exception error(qv::messageOf(e));
        Marketplace->LogException(error);
        Marketplace->ShowSysMessage(error);
    }
}

void TPPChangePassword::btSetClick() {
    close();
}
