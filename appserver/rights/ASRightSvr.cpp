/*
 * Logs users in, answers the rights commands and moves stored passwords to the hash form. A login
 * runs from LoginNew through getOrgEmployeeID, which picks the employee table or an organisation
 * data set, then collects roles and actions and ends in AddSesison, which builds and registers the
 * session. Commands enter at ExeCommand, where the check of the caller comes before the work;
 * GetLoginParam and SetLoginParam, for example, test no rights themselves, so another caller must
 * check first. The methods share the batch's session and the database connection.
 */
#include "appserver/rights/ASRightSvr.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/cache/ASSysCache.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASIDList.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASEnterpriseLinkedLogins.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/market/ASSessionMngr.h"
#include "appserver/meta/ASMetaSvr.h"
#include "appserver/rights/ASPasswordHash.h"
#include "core/base/PCCommand.h"
#include "core/base/PCException.h"
#include "core/base/PCResult.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVDateTime.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QRandomGenerator>
#include <QSet>

#include <mutex>
#include <optional>
#include <utility>

namespace {

ASServiceRegistration registration(QStringLiteral("RIGHT"), ASServiceFactoryOf<ASRightSvr>());

// The META service's conversion of stored passwords, which is this service's UpdatePass.
struct UpdateRightAttInstaller {
    // The hook is set while static objects are built and taken out when this one is destroyed, so
    // the META service is not left holding a call into this service.
    UpdateRightAttInstaller() {
        ASMetaSvr::setUpdateRightAttHook([](ASDBConnection* connection, const QString& eri) {
            ASRightSvr(connection, eri).UpdatePass(ASRightSvr::MaintenanceCode());
        });
    }
    ~UpdateRightAttInstaller() { ASMetaSvr::setUpdateRightAttHook({}); }
} updateRightAttInstaller;

const QString kClassName = QStringLiteral("ASRightSvr");

// Whether the organisation data set of the ERI is defined in the enterprise's cache.
bool dataSetDefined(ASEnterprise* enterprise, const QString& fullERI) {
    // Without an enterprise, or with a cache of another type, the answer is simply no; callers
    // then raise their own error or skip the optional data set.
    auto* cache = enterprise ? dynamic_cast<ASSysCache*>(enterprise->getCache()) : nullptr;
    if (!cache)
        return false;
    try {
        return cache->attDefExists(fullERI);
    } catch (const Exception& e) {
        // The cache raises for an entity it cannot find: then the enterprise has no such data set.
        qvDebug(lcASRight, QStringLiteral("no data set %1: %2").arg(fullERI, e.message()));
        return false;
    }
}

// A text written as a text: an empty one stays empty, where a null one would be bound as NULL.
PCVariant text(const QString& value) {
    return PCVariant(value.isNull() ? QStringLiteral("") : value);
}

// The text of the row's column of that name (any case); empty without one.
QString columnText(const ASDataSetRows::Row& row, const QString& name) {
    for (const auto& [column, value] : row)
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

} // namespace

// The session property that tells an organisation login ("ORG") from an enterprise one. LoginNew
// sets it, AddSesison copies it into the session, and ChangePassWord chooses its path by it.
const char* const ASRightSvr::kLoginKindValue = "__LOGINKIND";

ASRightSvr::ASRightSvr(ASDBConnection* connection, const QString& eri) : ASService(connection, eri) {}

ASRightSvr::~ASRightSvr() = default;

// Gives the first column of the first row. No row gives an empty text, so a caller cannot tell a
// missing row from an empty value.
QString ASRightSvr::firstValue(const QString& sql, const ASParams& params) {
    ASQuery q(dbConnection_);
    q.SQL = sql;
    q.Params = params;
    q.Open();
    return q.Eof() ? QString() : q.AsString(0);
}

// A borrowed pointer: the batch's shared pointer owns the session. It is null before a login, so
// the callers test it, and it should not be kept across a change of the batch's session.
PCLoginSession* ASRightSvr::session() const {
    return batchSession().get();
}

QString ASRightSvr::MaintenanceCode() {
    return QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("UPDATEPASSCODE")).value_or(QString());
}

// Writes a code only where none, or a blank one, is set, so calling it again keeps the code in
// use.
void ASRightSvr::EnsureMaintenanceCode() {
    if (!qv::trimStr(MaintenanceCode()).isEmpty())
        return;
    static const char digits[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString code;
    // The size of the array counts its closing zero, so 33 - 1 = 32 is the bound; bounded excludes
    // it, and the index runs from 0 to 31.
    for (int i = 0; i < 4; ++i)
        code += QLatin1Char(digits[QRandomGenerator::system()->bounded(int(sizeof digits) - 1)]);
    QVSettings::write(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("UPDATEPASSCODE"), code);
}

// The code is compared trimmed and in any case, so " admin" counts as ADMIN. Users who pass here
// skip the action, own-user and role checks below.
bool ASRightSvr::isAdministrator(const QString& userCode) {
    const QString code = qv::upTrim(userCode);
    return code == QLatin1String("ADMIN") || code == QLatin1String("MADMIN") || PCLoginSession::isAdmin(userCode);
}

// The exact reason goes to the log only; the user gets one general message. The callers rely on
// the raise to leave: nothing after a refusal may run.
void ASRightSvr::refuse(const QString& why) const {
    PCLoginSession* s = session();
    qvInfo(lcASRight, QStringLiteral("refused: %1 %2 for user %3")
                          .arg(curCommand_ ? curCommand_->Verb : QString(), why, s ? s->getUserCode() : QString()));
    PCException::raise(kClassName, FERI, QStringLiteral("无权限执行此命令"));
}

// Either action is enough when orAction is given; null means there is no alternative. The rights
// are asked of the session, not read from the tables again.
void ASRightSvr::requireRightAction(const char* action, const char* orAction) const {
    PCLoginSession* s = session();
    if (!s)
        PCException::raise(kClassName, FERI, QStringLiteral("必须正确登录系统"));
    if (isAdministrator(s->getUserCode()))
        return;
    // Rights management is one entity attribute of the model the service's own ERI belongs to, so
    // the same action code in another model does not count.
    const QString eri = PCTools::ERIMDMCode(FERI) + QStringLiteral(".ENTERPRISE.RIGHT");
    if (s->hasRight(eri, QLatin1String(action)) || (orAction && s->hasRight(eri, QLatin1String(orAction))))
        return;
    refuse(QStringLiteral("without ") + QLatin1String(action));
}

void ASRightSvr::requireOwnUser(const QString& employeeID) const {
    PCLoginSession* s = session();
    if (!s)
        PCException::raise(kClassName, FERI, QStringLiteral("必须正确登录系统"));
    // The IDs are compared as trimmed texts, not as numbers: "07" and "7" would be different users
    // here.
    if (qv::trimStr(employeeID) != qv::trimStr(s->getUserID()) && !isAdministrator(s->getUserCode()))
        refuse(QStringLiteral("another user's"));
}

// Keeps a rights manager from handing out more than he has. He may leave or take away roles the
// target holds and add roles he holds himself. With target roles 3 and 5 and own roles 5 and 8,
// the list "3~8" passes and "3~9" is refused for 9. It only reads, so it has to run before
// SetLoginInfo.
void ASRightSvr::requireNoEscalation(const QString& employeeID, const QString& loginInfo) {
    PCLoginSession* s = session();
    if (!s)
        PCException::raise(kClassName, FERI, QStringLiteral("必须正确登录系统"));
    if (isAdministrator(s->getUserCode()))
        return;
    // The same converted number serves both queries on the target, so the administrator test and
    // the role list concern the same employee.
    const PCVariant target(ASIDList::wholeNumber(employeeID));
    if (isAdministrator(firstValue(QStringLiteral("select ecode from s_employee where employeeid = ?"), {target})))
        refuse(QStringLiteral("an administrator's login"));
    auto rolesOf = [this](const PCVariant& employee) {
        ASQuery q(dbConnection_);
        q.SQL = QStringLiteral("select roleid from s_employeerole where employeeid = ?");
        q.Params = {employee};
        q.Open();
        QSet<QString> roles;
        for (; !q.Eof(); q.Next())
            roles.insert(qv::trimStr(q.AsString(0)));
        // Trimmed texts in a set: duplicate role rows do no harm, and an employee without roles
        // gives an empty set.
        return roles;
    };
    const QSet<QString> held = rolesOf(target);
    const QSet<QString> own = rolesOf(PCVariant(ASIDList::wholeNumber(s->getUserID())));
    const PCXML doc(loginInfo);
    const XMLNode roles = doc.DocumentElement().FindNode(QStringLiteral("ROLES"));
    // A missing ROLES node gives an empty text, which splits into one empty item and is skipped
    // below: then no role is being added.
    for (const QString& item : (roles ? roles.Text() : QString()).split(QLatin1Char('~'))) {
        const QString role = qv::trimStr(item);
        if (role.isEmpty() || held.contains(role))
            continue;
        // Compared as numbers, as the role rows store them.
        const QString number = QString::number(ASIDList::wholeNumber(role));
        if (!held.contains(number) && !own.contains(number))
            refuse(QStringLiteral("a role not held: ") + role);
    }
}

// ---- login ----

namespace {

// Guards only the variable below, not the run of the hook.
std::mutex passwordCheckHookLock;
ASRightSvr::PasswordCheckHook passwordCheckHook;

// The password matches the stored value: the slow hash of the check.
bool passwordMatches(const QString& password, const QString& stored) {
    ASRightSvr::PasswordCheckHook hook;
    {
        std::lock_guard<std::mutex> guard(passwordCheckHookLock);
        // Copied under the lock and called after it is released. A hook that itself calls
        // setPasswordCheckHook would otherwise wait on a mutex its own thread holds.
        hook = passwordCheckHook;
    }
    if (hook)
        hook();
    return ASPasswordHash::verify(password, stored);
}

// The slow hash of a password check runs before the batch's transaction begins: where the process
// queues the writers of a file, the first statement in the transaction takes the writer's turn, and
// every save and every login of the process on the file would wait out the hash. So the stored
// value is read first, and checked, on the connection outside its owed transaction: a statement of
// its own, which takes no turn. A second pooled connection would do the same at the price of one
// more connection held, or opened, per check. Nothing but the outcome and the value it was for is
// kept, and only for the call. Without an owed begin (no transaction, or one whose first statement
// ran already) there is nothing to gain: the check runs on the transaction's row alone.
class PasswordCheckedAhead {
public:
    // The value in the column of the statement's first row, checked against the password.
    PasswordCheckedAhead(ASDBConnection* connection, const QString& sql, const ASParams& params, int column,
                         const QString& password) {
        ASQuery ahead(connection);
        ahead.SQL = sql;
        ahead.Params = params;
        // If the early read is not possible, or finds no row, checked_ stays empty and matches
        // does the whole check later on the row read in the transaction.
        if (connection->OpenBeforeOwedBegin(ahead) && !ahead.Eof()) {
            // Kept exactly as read, without trimming, because matches compares it with the later
            // read character for character.
            checked_ = ahead.AsString(column);
            matches_ = passwordMatches(password, *checked_);
        }
    }
    // Whether the password matches the value stored now, read in the transaction: the check ahead
    // counts only for exactly that value, another (the password changed meanwhile) is checked now.
    bool matches(const QString& password, const QString& current) const {
        // If the early read gave value A and the transaction reads A, the early result stands and
        // no second hash is run. If it reads B, the password is checked against B, whatever came
        // out for A.
        return checked_ && *checked_ == current ? matches_ : passwordMatches(password, current);
    }
    // False also when no check ran ahead, so a false here does not yet mean a wrong password; only
    // matches decides that.
    bool matchedAhead() const { return matches_; }

private:
    // Empty means that no check ran, which is different from a stored password that is an empty
    // text.
    std::optional<QString> checked_;
    bool matches_ = false;
};

} // namespace

// Hands back the hook it replaces, so a caller can put it back afterwards.
ASRightSvr::PasswordCheckHook ASRightSvr::setPasswordCheckHook(PasswordCheckHook hook) {
    std::lock_guard<std::mutex> guard(passwordCheckHookLock);
    return std::exchange(passwordCheckHook, std::move(hook));
}

// Gives the trimmed employee ID or raises. The statement runs twice: once ahead for the slow check
// and once in the normal course, and the second read decides. Only rows with loginstatus '1' are
// found, so a user in another status is treated like an unknown one.
QString ASRightSvr::LoginToEnterprise(const QString& userCode, const QString& password) {
    const QString sql =
        QStringLiteral("select employeeid, loginpassword from s_employee where ecode = ? and loginstatus = '1'");
    const PasswordCheckedAhead ahead(dbConnection_, sql, {PCVariant(userCode)}, 1, password);
    ASQuery q(dbConnection_);
    q.SQL = sql;
    q.Params = {PCVariant(userCode)};
    q.Open();
    if (q.Eof()) {
        qvInfo(lcASRight, QStringLiteral("login refused: no user %1").arg(userCode));
        PCException::raise(kClassName, userCode, QStringLiteral("错误用户名或密码"));
    }
    const QString id = qv::trimStr(q.AsString(0));
    // The untrimmed text must go to matches: it has to equal the value read ahead. A trimmed copy
    // of a padded column would differ and cost a second slow hash.
    const QString current = q.AsString(1);
    const QString stored = qv::trimStr(current);
    if (!ahead.matches(password, current)) {
        qvInfo(lcASRight, QStringLiteral("login refused: wrong password of %1").arg(userCode));
        PCException::raise(kClassName, userCode, QStringLiteral("错误用户名\r\n或密码"));
    }
    // An older stored form is replaced by the hash at once.
    if (!ASPasswordHash::isHashed(stored))
        dbConnection_->ExeSQL(QStringLiteral("update s_employee set loginpassword = ? where employeeid = ?"),
                              {PCVariant(ASPasswordHash::hash(password)), PCVariant(id)});
    return id;
}

// The service exists only for this call and owns the object dataSet points to, so that pointer
// must not leave the method. A service that is no data set is an error, not an empty result.
QList<ASDataSetRows::Row> ASRightSvr::dataSetRows(const QString& eri, const ASDataSetRows::Row& params) {
    const std::unique_ptr<ASService> service = batchContext().CreateServiceA(eri);
    auto* dataSet = dynamic_cast<ASDataSetRows*>(service.get());
    if (!dataSet)
        PCException::raise(kClassName, eri, QStringLiteral("不支持的类型") + eri);
    return dataSet->retrieveRows(QStringLiteral("DEFAULT"), params);
}

// The stored password is not read here: the data set receives the typed one and signals success by
// its row count. No row and two rows are both a refusal.
QString ASRightSvr::LoginToOrg(const QString& orgCode, const QString& userCode, const QString& password) {
    const QString eri = PCTools::GetFullERI(PCTools::ERIMDMCode(FERI), QStringLiteral(".ENTERPRISE.USERLOGIN"));
    if (!dataSetDefined(enterprise_, eri))
        PCException::raise(kClassName, eri, QStringLiteral("不存在组织登录数据集"));
    // The data set checks the password itself: exactly one row names the employee.
    const QList<ASDataSetRows::Row> rows = dataSetRows(eri, {{QStringLiteral("usercode"), userCode},
                                                             {QStringLiteral("orgcode"), orgCode},
                                                             {QStringLiteral("password"), password}});
    if (rows.size() != 1) {
        qvInfo(lcASRight, QStringLiteral("login refused: organisation user %1:%2").arg(orgCode, userCode));
        PCException::raise(kClassName, orgCode + QLatin1Char(':') + userCode, QStringLiteral("登录者错误!"));
    }
    return qv::trimStr(columnText(rows.first(), QStringLiteral("employeeid")));
}

// "north:ann" gives organisation north and user ann and goes to LoginToOrg. "ann" has no second
// part, so the user code stands in org, which is why org is passed as the user code to
// LoginToEnterprise.
QString ASRightSvr::getOrgEmployeeID(const QString& loginCode, const QString& password) {
    QString org, user;
    PCTools::SeparateStr(loginCode, QLatin1Char(':'), org, user);
    if (qv::trimStr(user).isEmpty())
        return LoginToEnterprise(org, password);
    return LoginToOrg(org, user, password);
}

// Checks the password, reads the employee, roles and actions, and only then builds the session;
// any refusal before that leaves no session behind. userProperty goes in as the client's values
// and comes back as the session's. The return value is the session ID.
QString ASRightSvr::LoginNew(const QString& loginCode, const QString& password, QString& userProperty) {
    QString org, user;
    PCTools::SeparateStr(loginCode, QLatin1Char(':'), org, user);
    // Must follow the same rule as getOrgEmployeeID, since it decides which way a later password
    // change goes.
    const bool orgUser = !qv::trimStr(user).isEmpty();
    const QString employeeID = getOrgEmployeeID(loginCode, password);

    ASQuery employee(dbConnection_);
    // The status is tested again because an organisation login got its ID from a data set, not
    // from the query in LoginToEnterprise. The outer join keeps an employee who has no data area.
    employee.SQL = QStringLiteral(
        "select s_employee.employeeid, s_employee.ename, s_employee.longinfirstcommand, s_dataarea.dataareadef"
        " from s_employee left outer join s_dataarea on s_employee.dataareaid = s_dataarea.dataareaid"
        " where s_employee.employeeid = ? and s_employee.loginstatus = '1'");
    employee.Params = {PCVariant(employeeID)};
    employee.Open();
    if (employee.Eof())
        PCException::raise(kClassName, loginCode, QStringLiteral("错误用户名或密码"));
    const QString userName = qv::trimStr(employee.AsString(1));
    const QString defaultCommand = qv::trimStr(employee.AsString(2));
    const QString dataAreaDef = qv::trimStr(employee.AsString(3));

    PCValueList properties(userProperty);

    ASQuery roles(dbConnection_);
    roles.SQL = QStringLiteral("select roleid, employeeid from s_employeerole where employeeid = ?");
    roles.Params = {PCVariant(employeeID)};
    roles.Open();
    // A right password is not enough: an employee without any role cannot log in.
    if (roles.Eof())
        PCException::raise(kClassName, loginCode, QStringLiteral("用户拥有的权限不足以登录系统"));
    QStringList roleIDs;
    for (; !roles.Eof(); roles.Next())
        roleIDs << qv::trimStr(roles.AsString(0));

    // A client that sends NOACTIONS=TRUE spares the join over the rights tables; its session is
    // then built with an empty action list.
    const QString actions = properties.GetPropValue(QStringLiteral("NOACTIONS")) == QLatin1String("TRUE")
                                ? QString()
                                : GetLoginActions(employeeID, QString());

    PCValueList* props = &properties;
    // The kind is the server's finding, whatever the client sent under that name.
    properties.SetValue(QLatin1String(kLoginKindValue), orgUser ? QStringLiteral("ORG") : QString());
    // Many of these arguments are texts in a row, so the order matters: HOSTNAME goes to the host
    // name, HOSTADD to hostMac, and the empty text after them is the host IP.
    const std::shared_ptr<PCLoginSession> session = AddSesison(
        PCTools::ERIMDMCode(FERI), employeeID, loginCode, userName, properties.GetPropValue(QStringLiteral("HOSTNAME")),
        properties.GetPropValue(QStringLiteral("HOSTADD")), QString(), dataAreaDef, defaultCommand,
        roleIDs.join(QLatin1Char('~')), actions, props);
    // The session is registered by now. If the rest fails, the client never learns its ID, so it
    // is logged off here before the error goes on.
    try {
        session->setUserProperty(QStringLiteral("CLIENTRELEASE"),
                                 properties.GetPropValue(QStringLiteral("CLIENTRELEASE")));
        userProperty = session->getValueStr();
    } catch (...) {
        enterprise_->getMarketplace()->getSessionMngr()->LogOff(session->getSessionID(), dbConnection_);
        throw;
    }
    // The session ID is the session's key: it is not written out.
    qvInfo(lcASRight, QStringLiteral("login of %1").arg(loginCode));
    return session->getSessionID();
}

// Builds the session, puts it into the batch, fills it and registers it last. When a step fails,
// the batch gets its previous session back and the error goes on to the caller. The linked
// enterprises are the exception: their failure is only noted in the session.
std::shared_ptr<PCLoginSession> ASRightSvr::AddSesison(const QString& enterpriseCode, const QString& employeeID,
                                                       const QString& userCode, const QString& userName,
                                                       const QString& hostName, const QString& hostMac,
                                                       const QString& hostIP, const QString& dataAreaDef,
                                                       const QString& defaultCommand, const QString& roleIDs,
                                                       const QString& actions, PCValueList* userProperties) {
    ASMarketplace* market = enterprise_ ? enterprise_->getMarketplace() : nullptr;
    ASSessionMngr* sessions = market ? market->getSessionMngr() : nullptr;
    if (!sessions)
        PCException::raise(kClassName, enterpriseCode, QStringLiteral("无法获得会话管理器"));
    // Taken from the database connection, not from this machine's clock; the session gets it for
    // both of its time values.
    const double now = qv::toSerial(dbConnection_->GetNow());
    auto session =
        std::make_shared<PCLoginSession>(enterpriseCode, PCTools::GetGUIDStr(), employeeID, userCode, userName, hostIP,
                                         hostName, hostMac, dataAreaDef, now, now, defaultCommand, roleIDs, actions);
    const std::shared_ptr<PCLoginSession> previous = batchSession();
    // Set before the steps below because dataSetRows creates its service through this batch
    // context, which should already carry the user who is logging in.
    batchContext().setSession(session);
    try {
        if (userProperties && userProperties->GetPropValue(QLatin1String(kLoginKindValue)) == QLatin1String("ORG"))
            session->setUserProperty(QLatin1String(kLoginKindValue), QStringLiteral("ORG"));
        // A login marked LINK=TRUE loads no linked sessions of its own.
        if (!userProperties || userProperties->GetPropValue(QStringLiteral("LINK")) != QLatin1String("TRUE")) {
            try {
                ASEnterpriseLinkedLogins::loadLinkedEnterpriseSessions(enterprise_, session);
            } catch (const Exception& e) {
                // An unreachable linked enterprise must not keep the user out of this one: the
                // login goes on and the client finds the reason in ERRORMSG.
                session->setUserProperty(QStringLiteral("ERRORMSG"), QStringLiteral("无法登陆链接企业:") + e.message());
            }
        }
        const QString propertyERI = PCTools::GetFullERI(enterpriseCode, QStringLiteral(".RYDN.USERPROPERTY"));
        // The data set is optional. Where it exists, only its first row counts, and each column
        // becomes a session property under the column's name.
        if (dataSetDefined(enterprise_, propertyERI)) {
            const QList<ASDataSetRows::Row> rows =
                dataSetRows(propertyERI, {{QStringLiteral("employeeid"), employeeID}});
            if (!rows.isEmpty())
                for (const auto& [name, value] : rows.first())
                    session->setUserProperty(name, value);
        }
        // Comes last, so that a session whose filling failed is never registered and needs no
        // removal in the handler below.
        sessions->AddSession(session, dbConnection_);
    } catch (...) {
        batchContext().setSession(previous);
        throw;
    }
    return session;
}

void ASRightSvr::LogLoginInfo(const QString& loginCode, const QString& loginName, const QString& hostMac,
                              const QString& hostName, const QString& hostIP, const QString& memo) {
    dbConnection_->ExeSQL(QStringLiteral("insert into s_loginlog (logincode, loginname, eventname, eventtime, hostip,"
                                         " hostname, eventmemo, hostmac) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                          {text(loginCode), text(loginName), text(QStringLiteral("用户登录")),
                           text(dbConnection_->GetNowStr()), text(hostIP), text(hostName), text(memo), text(hostMac)});
}

QString ASRightSvr::EncryptPass(const QString& password) {
    return ASPasswordHash::EncryptPass(password);
}

QString ASRightSvr::DecryptPass(const QString& stored) {
    return ASPasswordHash::DecryptPass(stored);
}

// Answers a value list with one entry per attribute: the attribute's ERI and its action codes
// joined by "~". An empty eri lists all attributes; otherwise only that attribute is read. The
// employee's roles are merged, and distinct drops an action that two roles both grant.
QString ASRightSvr::GetLoginActions(const QString& employeeID, const QString& eri) {
    QString sql = QStringLiteral(
        "select distinct s_entity.ecode as entitycode, s_attribute.ecode as attributecode,"
        " s_action.ecode as actioncode from s_entity, s_attribute, s_action, s_roleaction, s_employeerole"
        " where s_entity.entityid = s_attribute.entityid and s_attribute.attributeid = s_action.attributeid"
        " and s_roleaction.actionid = s_action.actionid and s_roleaction.roleid = s_employeerole.roleid"
        " and s_employeerole.employeeid = ?");
    ASParams params{PCVariant(employeeID)};
    const QString wanted = qv::upTrim(eri);
    if (!wanted.isEmpty()) {
        // The attribute is found through the enterprise's definitions and filtered by its ID. An
        // unknown one raises, so an empty answer means no rights and not a misspelt ERI.
        PCAttributeDef* def = enterprise_ ? enterprise_->getAttDef(wanted) : nullptr;
        if (!def)
            PCException::raise(kClassName, wanted, QStringLiteral("属性定义不存在") + wanted);
        sql += QStringLiteral(" and s_attribute.attributeid = ?");
        params << PCVariant(def->GetAttID());
    }
    // The loop below closes a group as soon as the ERI changes, so the rows of one attribute must
    // stand together. Without this order an attribute could be split into several groups.
    sql += QStringLiteral(" order by s_entity.ecode, s_attribute.ecode, s_action.ecode");
    ASQuery q(dbConnection_);
    q.SQL = sql;
    q.Params = params;
    q.Open();
    const QString model = PCTools::ERIMDMCode(FERI);
    PCValueList list;
    QString current;
    QStringList codes;
    for (; !q.Eof(); q.Next()) {
        const QString attERI = PCTools::GetERIFromPart(model, q.AsString(0), q.AsString(1));
        // For the rows A/EDIT, A/VIEW, B/VIEW the third row finds A still open, stores "EDIT~VIEW"
        // for it and starts B.
        if (attERI != current && !codes.isEmpty()) {
            list.SetValue(current, codes.join(QLatin1Char('~')));
            codes.clear();
        }
        current = attERI;
        codes << qv::trimStr(q.AsString(2));
    }
    // The last group has no following row to close it; in the example above, B is stored here.
    // Without any rows codes is empty and nothing is stored.
    if (!codes.isEmpty())
        list.SetValue(current, codes.join(QLatin1Char('~')));
    return list.GetValuesStr();
}

// ---- verbs ----

void ASRightSvr::ExeCommand() {
    // The first matching verb runs. Verbs on a user's own data ask for that user or an
    // administrator; verbs on logins, roles and data areas ask for a right action. A new verb
    // needs its own check in its branch, as nothing after the chain tests rights.
    PCCommand* cmd = curCommand_;
    PCResult* result = curResult_;
    auto p = [cmd](const char* name) { return cmd->GetParams(QLatin1String(name)); };
    auto is = [cmd](const char* verb) { return cmd->isSameVerb(QLatin1String(verb)); };
    // Stands before the chain for all verbs; the LogOff branch uses session() without testing it
    // again.
    if (!session())
        PCException::raise(kClassName, FERI, QStringLiteral("必须正确登录系统"));
    if (is("ChangePassword")) {
        requireOwnUser(p("asLoginID"));
        ChangePassWord(p("asLoginID"), p("asOldPass"), p("asNewPass"));
    } else if (is("LoginActions")) {
        requireOwnUser(p("asLoginID"));
        result->ReturnValue = GetLoginActions(p("asLoginID"), QString());
    } else if (is("GetLoginParam")) {
        requireOwnUser(p("asLoginID"));
        result->ReturnValue = GetLoginParam(p("asLoginID"), p("asParamCode"));
    } else if (is("SetLoginParam")) {
        requireOwnUser(p("asLoginID"));
        SetLoginParam(p("asLoginID"), p("asParamCode"), p("asParamValue"));
    } else if (is("GetLoginInfo")) {
        requireRightAction("RIGHTMNGR");
        result->ReturnValue = GetLoginInfo(p("asLoginID"));
    } else if (is("SetLoginInfo")) {
        requireRightAction("RIGHTMNGR");
        // Holding RIGHTMNGR lets a user change logins, but not give roles beyond his own; both
        // checks must pass before anything is written.
        requireNoEscalation(p("asLoginID"), p("asLoginInfo"));
        SetLoginInfo(p("asLoginID"), p("asLoginInfo"));
    } else if (is("GetRoleInfo")) {
        requireRightAction("ROLEMNGR");
        result->ReturnValue = GetRoleInfo(p("asRoleID"));
    } else if (is("SetRoleInfo")) {
        requireRightAction("ROLEMNGR");
        // A variable of its own, since the value it holds after SetRoleInfo is what the caller
        // gets back as asRoleID.
        QString roleID = p("asRoleID");
        SetRoleInfo(roleID, p("asRoleInfo"));
        result->SetValues(QStringLiteral("asRoleID"), roleID);
    } else if (is("DeleteRole")) {
        requireRightAction("ROLEMNGR");
        DeleteRole(p("asRoleID"));
    } else if (is("GetDataAreaInfo")) {
        requireRightAction("DATAAREA");
        result->ReturnValue = GetDataAreaInfo(p("asDataAreaID"));
    } else if (is("SetDataAreaInfo")) {
        requireRightAction("DATAAREA");
        // Handed back after the call in the same way as the role ID above.
        QString id = p("asDataAreaID");
        SetDataAreaInfo(id, p("asInfo"));
        result->SetValues(QStringLiteral("asDataAreaID"), id);
    } else if (is("DeleteDataArea")) {
        requireRightAction("DATAAREA");
        DeleteDataArea(p("asDataAreaID"));
    } else if (is("GetDataAreas")) {
        // The login tab offers the data areas too.
        requireRightAction("DATAAREA", "RIGHTMNGR");
        result->ReturnValue = GetDataAreas();
    } else if (is("LogOff")) {
        const QString id = p("asSessionID");
        // A user may end his own session, an administrator any. The IDs are compared trimmed and
        // in any case, so a client that changed the case of its ID can still log off.
        if (qv::upTrim(id) != qv::upTrim(session()->getSessionID()) && !isAdministrator(session()->getUserCode()))
            refuse(QStringLiteral("another session's log-off"));
        ASMarketplace* market = enterprise_ ? enterprise_->getMarketplace() : nullptr;
        if (market && market->getSessionMngr())
            market->getSessionMngr()->LogOff(id, dbConnection_);
    } else {
        PCException::raise(kClassName, FERI, QStringLiteral("错误命令，权限管理"));
    }
}

// Needs the right old password in either way of login. An organisation user's change is left
// entirely to the data set, and the method returns without touching s_employee; for other users
// the new hash is written here.
void ASRightSvr::ChangePassWord(const QString& employeeID, const QString& oldPass, const QString& newPass) {
    PCLoginSession* s = session();
    if (s && s->getUserProperty(QLatin1String(kLoginKindValue)) == QLatin1String("ORG")) {
        const QString eri =
            PCTools::GetFullERI(PCTools::ERIMDMCode(FERI), QStringLiteral(".ENTERPRISE.USERCHANGEPASS"));
        if (!dataSetDefined(enterprise_, eri))
            PCException::raise(kClassName, eri, QStringLiteral("不存在组织修改密码数据集"));
        // The data set changes the password itself: exactly one row says it did.
        const QList<ASDataSetRows::Row> rows = dataSetRows(eri, {{QStringLiteral("employeeid"), employeeID},
                                                                 {QStringLiteral("oldpassword"), oldPass},
                                                                 {QStringLiteral("password"), newPass}});
        if (rows.size() != 1) {
            qvInfo(lcASRight, QStringLiteral("password change refused for organisation employee %1").arg(employeeID));
            PCException::raise(kClassName, employeeID, QStringLiteral("登录者错误!"));
        }
        return;
    }
    const QString sql = QStringLiteral("select loginpassword from s_employee where employeeid = ?");
    // As at a login, the slow hashes (the old password's check, the new one's hash) run before the
    // transaction takes the writer's turn.
    const PasswordCheckedAhead ahead(dbConnection_, sql, {PCVariant(employeeID)}, 0, oldPass);
    // Made ahead only if the old password already matched, so a wrong one does not cost a second
    // slow hash.
    QString newHash = ahead.matchedAhead() ? ASPasswordHash::hash(newPass) : QString();
    // The value read now decides, not the one read ahead: if another change came in between, the
    // old password is checked against the newer value.
    if (!ahead.matches(oldPass, firstValue(sql, {PCVariant(employeeID)}))) {
        qvInfo(lcASRight, QStringLiteral("password change refused for employee %1").arg(employeeID));
        PCException::raise(kClassName, employeeID, QStringLiteral("错误用户名或密码"));
    }
    // Reached without a hash when no check ran ahead, or when the old password matched only the
    // value read just now. The hash is then made at this point.
    if (newHash.isEmpty())
        newHash = ASPasswordHash::hash(newPass);
    dbConnection_->ExeSQLInTran(QStringLiteral("update s_employee set loginpassword = ? where employeeid = ?"),
                                {PCVariant(newHash), PCVariant(employeeID)});
}

// Converts every stored password that is not yet a hash. Where no code is set, even an empty
// argument is refused. Converted rows are skipped, so a repeated run handles only what is left.
void ASRightSvr::UpdatePass(const QString& code) {
    const QString expected = qv::upTrim(MaintenanceCode());
    // Both codes are trimmed and upper-cased, so the case in which the code was typed does not
    // matter.
    if (expected.isEmpty() || !ASPasswordHash::sameBytes(qv::upTrim(code).toUtf8(), expected.toUtf8())) {
        qvInfo(lcASRight, QStringLiteral("password conversion refused: wrong maintenance code"));
        PCException::raise(kClassName, FERI, QStringLiteral("错误密码"));
    }
    ASQuery q(dbConnection_);
    // Read without a filter on loginstatus, so logins in other statuses are converted as well.
    // Each row still to convert costs one slow hash.
    q.SQL = QStringLiteral("select loginpassword, employeeid from s_employee");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString stored = q.AsString(0);
        if (ASPasswordHash::isHashed(stored))
            continue;
        // The older form is turned back into the typed text first; hashing the "~" text itself
        // would leave a password nobody could log in with.
        dbConnection_->ExeSQL(QStringLiteral("update s_employee set loginpassword = ? where employeeid = ?"),
                              {PCVariant(ASPasswordHash::hash(DecryptPass(qv::trimStr(stored)))), q.Value(1)});
    }
}

// Gives the action codes the employee holds on one attribute, less those whose definition does not
// enable the command. A blank command skips that filter and gives all the codes held.
QString ASRightSvr::GetCommandActions(const QString& employeeID, const QString& eri, const QString& command) {
    const PCValueList list(GetLoginActions(employeeID, eri));
    QStringList codes = list.GetPropValue(qv::upTrim(eri)).split(QLatin1Char('~'), Qt::SkipEmptyParts);
    if (qv::trimStr(command).isEmpty())
        return codes.join(QLatin1Char('~'));
    PCAttributeDef* def = enterprise_ ? enterprise_->getAttDef(eri) : nullptr;
    if (!def)
        PCException::raise(kClassName, eri, QStringLiteral("属性定义不存在") + eri);
    // Runs from the end because removeAt moves the later codes down: after removing index 1 of
    // three codes, index 0 is still untouched and none is skipped.
    for (qsizetype i = codes.size() - 1; i >= 0; --i) {
        // A code the definition lacks stays: nothing disables it.
        PCActionDef* action = def->GetActionDef(codes[i]);
        if (action && !action->GetIsEnabledCommand(command))
            codes.removeAt(i);
    }
    return codes.join(QLatin1Char('~'));
}

// A parameter never set and one stored as empty both read as an empty text.
QString ASRightSvr::GetLoginParam(const QString& employeeID, const QString& code) {
    return firstValue(QStringLiteral("select paramvalue from s_loginparams where employeeid = ? and paramcode = ?"),
                      {PCVariant(employeeID), PCVariant(code)});
}

void ASRightSvr::SetLoginParam(const QString& employeeID, const QString& code, const QString& value) {
    // A null value becomes an empty text, so clearing a parameter keeps its row instead of writing
    // NULL.
    const PCVariant stored = text(value);
    const QString count =
        firstValue(QStringLiteral("select count(*) from s_loginparams where employeeid = ? and paramcode = ?"),
                   {PCVariant(employeeID), PCVariant(code)});
    // The pair of employee and code decides: with a row present the value is replaced, and with a
    // count of 0 a row is added.
    if (count.toInt() > 0)
        dbConnection_->ExeSQL(
            QStringLiteral("update s_loginparams set paramvalue = ? where employeeid = ? and paramcode = ?"),
            {stored, PCVariant(employeeID), PCVariant(code)});
    else
        dbConnection_->ExeSQL(
            QStringLiteral("insert into s_loginparams (employeeid, paramcode, paramvalue) values (?, ?, ?)"),
            {PCVariant(employeeID), PCVariant(code), stored});
}
