/*
 * Collects the input of one login and completes the manager it was given. FormCreate fills the
 * boxes from the deploy file and the remembered settings; a change of enterprise loads its users,
 * and a change of user picks the language. btLogin_Click checks the input, settles which
 * enterprise serves the login and calls loginStep, which signs in first and stores the preferences
 * afterwards. The outcome goes to the caller through result_, which has to be set before the
 * window closes because hideEvent reads it. A separate path requests a verification code and
 * blocks its button while Timer1 runs.
 */
#include "client/base/login/TPPLogin.h"

#include "client/base/kernel/PPDeploy.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCException.h"
#include "core/base/PCValueList.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

namespace {

// loginStep writes the last enterprise under this key and FormCreate reads it, so a changed
// spelling would lose the remembered value.
const QString kCommon = QStringLiteral("COMMONSETING");
const QString kLoginUsers = QStringLiteral("LOGINUSERS");
// The client's release as the server's login reads it.
const QString kClientRelease = QStringLiteral("V8.0-R1");
constexpr int kCountDown = 60;

bool available(const QString& enterprise) {
    for (const QString& code : PPEnterpriseServer::AvailableEnterprises())
        if (qv::upTrim(code) == enterprise)
            return true;
    return false;
}

} // namespace

TPPLogin::TPPLogin(QWidget* owner, int& result, PPMetaDataMngrCOMP* manager)
    : PPWindow(owner), Timer1(new QTimer(this)), result_(result), manager_(manager) {
    result_ = -1;
    openForm(this);
    setWindowFlag(Qt::Tool);
    lb_Language->hide();
    cb_Language->hide();
    Timer1->setInterval(1000);

    onAction(btLogin, &QPushButton::clicked, [this] { btLogin_Click(); });
    onAction(btCancel, &QPushButton::clicked, [this] { btCancel_Click(); });
    onAction(bt_getTestCode, &QPushButton::clicked, [this] { bt_getTestCodeClick(); });
    onAction(Timer1, &QTimer::timeout, [this] { Timer1Timer(); });
    // FormCreate runs before the combo boxes are connected, so filling them sets off no handlers;
    // it calls EnterpriseCode1Change itself once the remembered enterprise is in place.
    FormCreate();
    onAction(EnterpriseCode, &QComboBox::currentTextChanged, [this] { EnterpriseCode1Change(); });
    onAction(UserCode, &QComboBox::currentTextChanged, [this] { UserCodePropertiesChange(); });
    onAction(cb_Language, &QComboBox::currentTextChanged, [this] { cb_LanguagePropertiesChange(); });
}

QString TPPLogin::TestCodeGateway() {
    return qv::trimStr(PPDeploy::Attribute(QStringLiteral("SMS"), QStringLiteral("URL")));
}

void TPPLogin::FormCreate() {
    const QPixmap picture(PCTools::GetPathOfFile(QStringLiteral("pic/login.jpg")));
    if (!picture.isNull())
        Image1->setPixmap(picture);
    const QString last = Marketplace->GetLocalParam(kCommon, QStringLiteral("ENTERPRISE"));
    PPEnterpriseServer::UseUserFolder();
    homeEnterprise_ = qv::upTrim(PPDeploy::Attribute(QStringLiteral("V6"), QStringLiteral("ENTERPRISE")));
    for (const QString& code : PPEnterpriseServer::AvailableEnterprises())
        if (homeEnterprise_.isEmpty() || qv::upTrim(code) != homeEnterprise_)
            EnterpriseCode->addItem(code);
    EnterpriseCode->setCurrentIndex(-1);
    // Only a configured gateway can send a code.
    setTestCodeVisible(!TestCodeGateway().isEmpty());
    // The languages first, so that the remembered user's language can be chosen among them.
    const QStringList languages = Marketplace->getAllLanguages().split(QLatin1Char('~'), Qt::SkipEmptyParts);
    if (languages.size() > 1) {
        lb_Language->show();
        cb_Language->show();
        cb_Language->addItems(languages);
        // The language is the session's: it stays as chosen once the first login completed.
        PPMetaDataMngrPP* pp = Marketplace->GetPresentationMngr();
        cb_Language->setEnabled(!(pp && pp->AfterLoginDone()));
    }
    if (!qv::trimStr(last).isEmpty()) {
        EnterpriseCode->setCurrentText(last);
        EnterpriseCode1Change();
    }
}

void TPPLogin::setTestCodeVisible(bool visible) {
    lb_testcode->setVisible(visible);
    ed_testcode->setVisible(visible);
    bt_getTestCode->setVisible(visible);
}

void TPPLogin::EnterpriseCode1Change() {
    const QString code = qv::upTrim(EnterpriseCode->currentText());
    if (code.isEmpty())
        return;
    const QStringList users = Marketplace->GetLocalParam(code, kLoginUsers).split(QLatin1Char('~'), Qt::SkipEmptyParts);
    if (!users.isEmpty()) {
        // The blocker keeps clear and addItems from running UserCodePropertiesChange for passing
        // states; it is called once at the end instead.
        const QSignalBlocker quiet(UserCode);
        UserCode->clear();
        UserCode->addItems(users);
    }
    // The last name is the latest user, as loginStep appends it: "ANN~BOB" selects BOB at index 1.
    if (UserCode->count() > 0) {
        const QSignalBlocker quiet(UserCode);
        UserCode->setCurrentIndex(UserCode->count() - 1);
    }
    cbx_UseCache->setChecked(qv::upTrim(Marketplace->GetLocalParam(code, QStringLiteral("USECACHE"))) ==
                             QLatin1String("TRUE"));
    UserCodePropertiesChange();
    setTestCodeVisible(false);
}

void TPPLogin::UserCodePropertiesChange() {
    const QString enterprise = qv::trimStr(EnterpriseCode->currentText());
    const QString user = qv::trimStr(UserCode->currentText());
    const QString language = enterprise.isEmpty() || user.isEmpty()
                                 ? QStringLiteral("CN")
                                 : Marketplace->GetLocalParam(enterprise, QStringLiteral("lang") + user);
    // Matches without regard to case. An unknown language gives -1 and falls back to the first
    // entry; an empty box is left alone.
    const int index = cb_Language->findText(qv::trimStr(language), Qt::MatchFixedString);
    if (cb_Language->count() > 0)
        cb_Language->setCurrentIndex(index >= 0 ? index : 0);
}

void TPPLogin::cb_LanguagePropertiesChange() {
    Marketplace->setLanguage(cb_Language->currentText());
    // The local tr hides QObject::tr, so these texts come from the marketplace's dictionaries; the
    // language is set before the first of them is translated.
    const auto tr = [](const char* text) { return Marketplace->Translate(QString::fromUtf8(text), QString()); };
    setWindowTitle(tr("欢迎使用"));
    lb_EnterpriseCode->setText(tr("企业账号"));
    lb_UserCode->setText(tr("个人账号"));
    lb_UserPass->setText(tr("密码"));
    lb_Language->setText(tr("登录语言"));
    btLogin->setText(tr("(*确认*)(&O)"));
    btCancel->setText(tr("(*取消*)(&C)"));
}

void TPPLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Marketplace->CloseSplash();
    if (!qv::trimStr(UserCode->currentText()).isEmpty())
        UserPass->setFocus();
}

// A cancelled login brings no splash. The guard keeps an error of ShowSplash from leaving the
// event handler, where Qt does not support exceptions.
void TPPLogin::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // The client loads the enterprise behind the splash.
    if (result_ != 0)
        PPRunUserAction([] { Marketplace->ShowSplash(); });
}

// Escape and the close box also end here. Only an undecided -1 becomes 0, and this happens before
// QDialog::reject hides the window and so runs hideEvent.
void TPPLogin::reject() {
    if (result_ == -1)
        result_ = 0;
    QDialog::reject();
}

void TPPLogin::btCancel_Click() {
    result_ = 0;
    reject();
}

void TPPLogin::btLogin_Click() {
    // The guard is inside, so that a direct call shows its errors as a click does. An exception
    // skips the last two steps and leaves the window open for another try.
    PPRunUserAction([this] {
        QString enterprise = qv::upTrim(EnterpriseCode->currentText());
        QString user = qv::trimStr(UserCode->currentText());
        // Trimmed as the change of password trims it, so that a changed password logs in.
        const QString password = qv::trimStr(UserPass->text());
        if (!enterprise.isEmpty() && Marketplace->GetMetaDataMngr(enterprise))
            throw PCException(3, enterprise, QStringLiteral("TPPLogin"), QStringLiteral("不能重复登录同一企业"));
        if (enterprise.isEmpty() || user.isEmpty() || password.isEmpty())
            throw PCException(3, QString(), QStringLiteral("TPPLogin"), QStringLiteral("内容输入不完全"));
        // The names as typed are kept before they may be rewritten below, because the remembered
        // settings belong to them.
        enterpriseCode_ = enterprise;
        userCode_ = user;
        // With HQ as home enterprise and BRANCH not available, user ann logs into HQ as
        // "BRANCH:ann", while the settings are still stored under BRANCH and ann.
        if (!homeEnterprise_.isEmpty() && !available(enterprise)) {
            // An organisation of the home enterprise logs in there.
            user = enterprise + QLatin1Char(':') + user;
            enterprise = homeEnterprise_;
        }
        loginStep(enterprise, user, password);
        result_ = 1;
        accept();
    });
}

void TPPLogin::loginStep(const QString& enterprise, const QString& user, const QString& password) {
    const QString code = qv::upTrim(enterprise);
    PCValueList values;
    values.SetValue(QStringLiteral("HOSTADD"), PCTools::GetLocalMac());
    values.SetValue(QStringLiteral("HOSTNAME"), PCTools::GetLocalHostName());
    values.SetValue(QStringLiteral("CLIENTRELEASE"), kClientRelease);
    // The code as typed; the gateway's code is never kept here, the server judges the login.
    values.SetValue(QStringLiteral("TESTCODE"), qv::trimStr(ed_testcode->text()));
    PPDomainRightSvr::LoginStep(manager_, code, user, password, values.GetValuesStr());
    Marketplace->setLanguage(cb_Language->currentText());
    PPEnterpriseServer& server = PPEnterpriseServer::of(code);
    if (cbx_UseCache->isChecked())
        server.SetUseCacheFiles(false);
    if (cbx_clearCache->isChecked())
        server.ClearCaches();
    if (chk_keepLoginInfo->isChecked()) {
        // Removing before appending keeps the name once and puts it last: with "ANN~BOB" stored, a
        // login of ANN gives "BOB~ANN".
        QStringList users =
            Marketplace->GetLocalParam(enterpriseCode_, kLoginUsers).split(QLatin1Char('~'), Qt::SkipEmptyParts);
        users.removeAll(userCode_);
        users << userCode_;
        Marketplace->SetLocalParam(enterpriseCode_, kLoginUsers, users.join(QLatin1Char('~')));
        Marketplace->SetLocalParam(enterpriseCode_, QStringLiteral("USECACHE"),
                                   cbx_UseCache->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
        Marketplace->SetLocalParam(kCommon, QStringLiteral("ENTERPRISE"), enterpriseCode_);
    } else {
        // Clears the remembered users of the whole enterprise, not just this one; USECACHE and the
        // last enterprise are not written here.
        Marketplace->SetLocalParam(enterpriseCode_, kLoginUsers, QString());
    }
}

void TPPLogin::bt_getTestCodeClick() {
    const QString user = qv::trimStr(UserCode->currentText());
    if (user.isEmpty())
        return;
    // Only asked to send: the code reaches the user's phone and is typed in from there.
    requestTestCode(user, true);
    // Reached only when the request did not throw, so after an error the button stays enabled and
    // can be pressed again.
    counter_ = 0;
    Timer1->start();
    bt_getTestCode->setEnabled(false);
}

void TPPLogin::Timer1Timer() {
    // Ticks 1 to 60 show their number on the button; tick 61 enables it again and restores its
    // text, about 61 seconds after the start.
    ++counter_;
    if (counter_ <= kCountDown) {
        bt_getTestCode->setText(QString::number(counter_));
        return;
    }
    bt_getTestCode->setEnabled(true);
    Timer1->stop();
    bt_getTestCode->setText(QStringLiteral("获取"));
}

QString TPPLogin::requestTestCode(const QString& user, bool send) {
    try {
        QString gateway = TestCodeGateway();
        if (gateway.isEmpty())
            throw Exception(QStringLiteral("没有配置短信网关"));
        // Trailing slashes are cut, so that the path appended below is joined by exactly one.
        while (gateway.endsWith(QLatin1Char('/')))
            gateway.chop(1);
        // The conditional yields a temporary copy of the chosen function, which the const
        // reference keeps alive; an empty HttpClient could not be called.
        const PPHttpClient& client = HttpClient ? HttpClient : PPHttpClient(&PPDomainRightSvr::PostForm);
        const QString reply = client(
            gateway + QStringLiteral("/SMSSender/sender"),
            {QStringLiteral("param=") + user, send ? QStringLiteral("send=true") : QStringLiteral("send=false")});
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8(), &error);
        // A reply that is no JSON object is taken as the error text and raised, cut to 2000
        // characters.
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            throw Exception(qv::trimStr(reply).left(2000));
        // Through QVariant a number also becomes text, so 1234 gives "1234"; a missing member
        // gives an empty string.
        return doc.object().value(QStringLiteral("testcode")).toVariant().toString();
    } catch (const std::exception& e) {
        Marketplace->MessageBoxA(qv::messageOf(e), 0);
        throw;
    }
}
