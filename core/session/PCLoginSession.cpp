/*
 * Keeps a login session as a list of named text values, with quicker copies derived from it: the
 * identity strings, the enterprise and session codes, and an index of granted actions by ERI. Both
 * constructors and setValueStr fill the list first and then derive the copies, so the order of
 * those steps matters. Rights questions go to the index, or to the sub-session of the ERI's
 * enterprise. getValueStr and setValueStr write and read the whole state, nested sub-sessions
 * included. The administrator code is separate: it is shared by the whole process and has its own
 * lock.
 */
#include "core/session/PCLoginSession.h"

#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/session/PCExpTkParserSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVLog.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <mutex>
#include <shared_mutex>

namespace {

// Guards the two statics below: readers share it, and both places that write them take it
// exclusively.
std::shared_mutex s_adminLock;
// Kept apart from the text, so that a code set to empty still counts as known and is not replaced
// by the stored one.
bool s_adminCodeKnown = false;
QString s_adminCode;

} // namespace

// The resolver only stores the pointer to this session, so it can be made before the values exist.
PCLoginSession::PCLoginSession(const QString& enterpriseCode, const QString& sessionID, const QString& userID,
                               const QString& userCode, const QString& userName, const QString& hostIP,
                               const QString& hostName, const QString& hostMac, const QString& dataAreaDef,
                               double beginTime, double endTime, const QString& defaultCommand, const QString& roleIDs,
                               const QString& actions)
    : PCObject(nullptr, sessionID), FSessionID(sessionID), FEnterpriseCode(enterpriseCode),
      tkParser_(std::make_unique<PCExpTkParserSession>(this)) {
    // Read first: a malformed actions text raises before anything is allocated.
    actions_ =
        qv::trimStr(actions).isEmpty() ? std::make_unique<PCValueList>() : std::make_unique<PCValueList>(actions);
    values_ = std::make_unique<PCValueList>();
    subSessions_ = std::make_unique<PCSet<PCLoginSession>>(true);
    values_->SetValue(QStringLiteral("__ENTERPRISECODE"), enterpriseCode);
    values_->SetValue(QStringLiteral("__SESSIONID"), sessionID);
    values_->SetValue(QStringLiteral("__USERID"), userID);
    values_->SetValue(QStringLiteral("__USERCODE"), userCode);
    values_->SetValue(QStringLiteral("__USERNAME"), userName);
    values_->SetValue(QStringLiteral("__HOSTIP"), hostIP);
    values_->SetValue(QStringLiteral("__HOSTMAC"), hostMac);
    values_->SetValue(QStringLiteral("__HOSTNAME"), hostName);
    values_->SetValue(QStringLiteral("__DATAAREADEF"), dataAreaDef);
    // Times are held as number text; timeValue converts them back when asked.
    values_->SetValue(QStringLiteral("__BEGINTIME"), qv::floatToStr(beginTime));
    values_->SetValue(QStringLiteral("__ENDTIME"), qv::floatToStr(endTime));
    values_->SetValue(QStringLiteral("__DEFAULTCOMMAND"), defaultCommand);
    values_->SetValue(QStringLiteral("__ROLEIDS"), roleIDs);
    // The raw text is kept beside the parsed list, because getValueStr sends only the values and
    // setValueStr rebuilds the actions from this entry.
    values_->SetValue(QStringLiteral("__ACTIONS"), actions);
    // Both derived copies come last: they read the values and the parsed actions filled above.
    readIdentity();
    indexActions();
}

// The three containers must exist before setValueStr runs, since it empties or fills each of them.
// The object number can only be set afterwards, when the session ID has been read from the text.
PCLoginSession::PCLoginSession(const QString& valueStr)
    : PCObject(nullptr, QString()), tkParser_(std::make_unique<PCExpTkParserSession>(this)) {
    values_ = std::make_unique<PCValueList>();
    actions_ = std::make_unique<PCValueList>();
    subSessions_ = std::make_unique<PCSet<PCLoginSession>>(true);
    setValueStr(valueStr);
    ObjectNo = FSessionID;
}

// Defined here because the header only forward-declares the value list and the resolver, and
// unique_ptr needs the complete types to delete them.
PCLoginSession::~PCLoginSession() = default;

PCExpTkParser* PCLoginSession::getTKParser() {
    return tkParser_.get();
}

QString PCLoginSession::getUserProperty(const QString& name) const {
    return values_->GetPropValue(name);
}

void PCLoginSession::setUserProperty(const QString& name, const QString& value) {
    // The values text goes to clients and into the server's store: no password may ride along.
    if (isSecretName(name))
        return;
    try {
        values_->SetValue(name, value);
    } catch (...) {
        // Read again on failure too, so that the cached identity matches whatever the list holds
        // by then.
        readIdentity();
        throw;
    }
    readIdentity();
}

QString PCLoginSession::getUserID() const {
    return identity_.userID;
}
QString PCLoginSession::getUserCode() const {
    return identity_.userCode;
}
QString PCLoginSession::getUserName() const {
    return identity_.userName;
}
QString PCLoginSession::getDataAreaDef() const {
    return values_->GetPropValue(QStringLiteral("__DATAAREADEF"));
}
QString PCLoginSession::getHostIP() const {
    return values_->GetPropValue(QStringLiteral("__HOSTIP"));
}
QString PCLoginSession::getHostMac() const {
    return values_->GetPropValue(QStringLiteral("__HOSTMAC"));
}
QString PCLoginSession::getHostName() const {
    return identity_.hostName;
}
QString PCLoginSession::getDefaultCommand() const {
    return values_->GetPropValue(QStringLiteral("__DEFAULTCOMMAND"));
}
QString PCLoginSession::getRoleIDs() const {
    return values_->GetPropValue(QStringLiteral("__ROLEIDS"));
}
QString PCLoginSession::getLoginActions() const {
    return values_->GetPropValue(QStringLiteral("__ACTIONS"));
}

// Converts at each call, so a time that is no number raises here and not in setValueStr, which
// accepts the text unchecked.
double PCLoginSession::timeValue(const char* name) const {
    const QString text = values_->GetPropValue(QString::fromLatin1(name));
    return PCVariant(text).toDouble();
}

double PCLoginSession::getBeginTime() const {
    return timeValue("__BEGINTIME");
}
double PCLoginSession::getEndTime() const {
    return timeValue("__ENDTIME");
}

// Splits each entry's actions at "~" into trimmed, upper-cased codes: "view~ Edit~~" gives VIEW
// and EDIT. An entry without a usable code is still indexed, with an empty list.
void PCLoginSession::indexActions() {
    rights_.clear();
    for (int i = 0; i < actions_->GetCount(); ++i) {
        QStringList granted;
        for (const QString& a : actions_->GetValueByIndex(i).split(QLatin1Char('~'), Qt::SkipEmptyParts)) {
            const QString code = qv::upTrim(a);
            // A piece made only of blanks passes the split but trims to nothing.
            if (!code.isEmpty())
                granted << code;
        }
        // The first entry of a name answers, as a look-up of the list does.
        const QString eri = PCValueList::normName(actions_->GetValueNameByIndex(i));
        if (!rights_.contains(eri))
            rights_.insert(eri, granted);
    }
}

// The ERI must already be trimmed and upper-cased, as the index keys are; the action is normalised
// here. An ERI that is not indexed grants nothing.
bool PCLoginSession::ownRight(const QString& normalERI, const QString& action) const {
    const auto it = rights_.constFind(normalERI);
    return it != rights_.cend() && it->contains(qv::upTrim(action));
}

bool PCLoginSession::hasRight(const QString& eri, const QString& action) const {
    const QString e = qv::upTrim(eri);
    // The point after the code is tested as well as the prefix: with the code "E1", "E1.ORDER.NO"
    // is taken here, while "E10.ORDER.NO" has "0" at position 2 and goes on to the full split.
    const QString own = qv::upTrim(FEnterpriseCode);
    // The common case, an ERI of the session's own enterprise, without taking the ERI apart.
    if (!own.isEmpty() && e.size() > own.size() && e.at(own.size()) == QLatin1Char('.') && e.startsWith(own))
        return ownRight(e, action);
    QString mdm, entity, att;
    PCTools::GetPartOfERI(eri, mdm, entity, att);
    if (mdm == own)
        return ownRight(e, action);
    PCLoginSession* linked = getEnterpriseSession(mdm);
    if (!linked)
        throw Exception(QStringLiteral("无法获得链接企业") + mdm);
    // The linked session gets the ERI as given and judges it by its own enterprise code and its
    // own grants.
    return linked->hasRight(eri, action);
}

bool PCLoginSession::hasRightOnEntity(const QString& eri) const {
    QString mdm, entity, att;
    PCTools::GetPartOfERI(eri, mdm, entity, att);
    const QString own = qv::upTrim(FEnterpriseCode);
    mdm = qv::upTrim(mdm);
    // An empty enterprise part counts as this session's own enterprise here.
    if (!mdm.isEmpty() && mdm != own) {
        PCLoginSession* linked = getEnterpriseSession(mdm);
        if (!linked)
            throw Exception(QStringLiteral("无法获得链接企业") + mdm);
        return linked->hasRightOnEntity(eri);
    }
    entity = qv::upTrim(entity);
    if (entity.isEmpty())
        return false;
    // The closing point keeps entities with a common beginning apart: "E1.ORDER." matches
    // "E1.ORDER.NO" but not "E1.ORDERLINE.NO".
    const QString prefix = own + QLatin1Char('.') + entity + QLatin1Char('.');
    // The keys are full ERIs, so a prefix needs a walk over the index; entries with an empty
    // action list do not count.
    for (auto it = rights_.cbegin(); it != rights_.cend(); ++it)
        if (it.key().startsWith(prefix) && !it->isEmpty())
            return true;
    return false;
}

// Answers from this session's own list, with the actions as they were written and not normalised;
// linked enterprises are not asked.
QString PCLoginSession::actionsOfERI(const QString& eri) const {
    return actions_->GetPropValue(qv::trimStr(eri));
}

QString PCLoginSession::getValueStr() {
    if (subSessions_->Count() > 0) {
        PCValueList subs;
        // Each sub-session writes its own sub-sessions in turn, so the text nests as deep as the
        // sessions do.
        for (int i = 0; i < subSessions_->Count(); ++i)
            subs.SetValue(subSessions_->Strings(i), subSessions_->Items(i)->getValueStr());
        values_->SetValue(QStringLiteral("__SUBSESSIONS"), subs.GetValuesStr());
    }
    return values_->GetValuesStr();
}

void PCLoginSession::setValueStr(const QString& valueStr) {
    // The set owns the old sub-sessions, so pointers taken from getEnterpriseSession must not be
    // kept across this call.
    subSessions_->FreeAll();
    // The identity follows the values even when the text is refused half-way.
    try {
        values_->SetValuesStr(valueStr);
        // A text from outside can carry names that setUserProperty would refuse; they are removed
        // before the other copies are derived.
        dropSecrets();
    } catch (...) {
        readIdentity();
        throw;
    }
    readIdentity();
    FEnterpriseCode = values_->GetPropValue(QStringLiteral("__ENTERPRISECODE"));
    FSessionID = values_->GetPropValue(QStringLiteral("__SESSIONID"));
    const QString actions = values_->GetPropValue(QStringLiteral("__ACTIONS"));
    // Emptied before the new actions are parsed: if that text raises, no grant of the previous
    // state goes on answering.
    rights_.clear();
    if (qv::trimStr(actions).isEmpty())
        actions_->Clear();
    else
        actions_->SetValuesStr(actions);
    indexActions();
    const QString subText = values_->GetPropValue(QStringLiteral("__SUBSESSIONS"));
    if (qv::trimStr(subText).isEmpty())
        return;
    PCValueList subs(subText);
    for (int i = 0; i < subs.GetCount(); ++i) {
        // The constructor calls setValueStr on the nested text, so deeper levels are restored the
        // same way. The set owns the session once it is added.
        auto* sub = new PCLoginSession(subs.GetValueByIndex(i));
        sub->parentSession_ = this;
        subSessions_->Add(subs.GetValueNameByIndex(i), sub);
    }
}

void PCLoginSession::readIdentity() {
    identity_.userID = values_->GetPropValue(QStringLiteral("__USERID"));
    identity_.userCode = values_->GetPropValue(QStringLiteral("__USERCODE"));
    identity_.userName = values_->GetPropValue(QStringLiteral("__USERNAME"));
    identity_.hostName = values_->GetPropValue(QStringLiteral("__HOSTNAME"));
}

void PCLoginSession::dropSecrets() {
    // Runs from the last entry down, because a deletion moves the entries behind it, and those
    // have been checked already.
    for (int i = values_->GetCount() - 1; i >= 0; --i) {
        const QString name = values_->GetValueNameByIndex(i);
        if (isSecretName(name))
            values_->DeleteName(name);
    }
}

// The rights methods test the result for null and raise when the enterprise has no sub-session.
PCLoginSession* PCLoginSession::getEnterpriseSession(const QString& enterpriseCode) const {
    return subSessions_->Find(enterpriseCode);
}

void PCLoginSession::setEnterpriseSession(const QString& enterpriseCode, PCLoginSession* session) {
    // A null entry would be written (and dereferenced) by getValueStr: there is nothing to add.
    if (session)
        subSessions_->Add(enterpriseCode, session);
}

// Token names match trimmed and in any case. handled tells an unknown token from a known one whose
// value is empty.
PCVariant PCLoginSession::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    handled = true;
    const QString t = qv::upTrim(token);
    if (t == QLatin1String("_USERNAME") || t == QLatin1String("USERNAME"))
        return getUserName();
    if (t == QLatin1String("_USERCODE") || t == QLatin1String("USERCODE"))
        return getUserCode();
    if (t == QLatin1String("_USERID") || t == QLatin1String("USERID"))
        return getUserID();
    // The first argument names the value, and the reserved "__" names can be read this way too.
    if (t == QLatin1String("USERPROP") || t == QLatin1String("USERPROPERTY"))
        return getUserProperty(args.arg(0).toString());
    if (t == QLatin1String("SESSIONID"))
        return FSessionID;
    handled = false;
    return PCVariant();
}

// Compares trimmed and in any case, so "Admin " matches "admin".
bool PCLoginSession::isAdmin(const QString& userCode) {
    // An administrator code configured empty must not make every blank code an administrator.
    const QString admin = qv::upTrim(getAdminCode());
    return !admin.isEmpty() && qv::upTrim(userCode) == admin;
}

QString PCLoginSession::getAdminCode() {
    {
        // The inner block releases the shared lock before the exclusive one is taken below; a
        // shared_mutex cannot be upgraded, and asking for both in one thread would block it.
        std::shared_lock lock(s_adminLock);
        if (s_adminCodeKnown)
            return s_adminCode;
    }
    // Read once from the settings store; a code configured by the server wins.
    const QString stored = QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("ADMINCODE"))
                               .value_or(QStringLiteral("admin"));
    std::unique_lock lock(s_adminLock);
    // Tested again because the settings were read with no lock held: a code set by setAdminCode,
    // or read by another thread meanwhile, stays.
    if (!s_adminCodeKnown) {
        s_adminCode = stored;
        s_adminCodeKnown = true;
    }
    return s_adminCode;
}

void PCLoginSession::setAdminCode(const QString& code) {
    std::unique_lock lock(s_adminLock);
    s_adminCode = code;
    // From here on getAdminCode answers this code and no longer reads the settings store.
    s_adminCodeKnown = true;
}

// The one rule for both setUserProperty and dropSecrets, so a change here affects single values
// and whole texts alike.
bool PCLoginSession::isSecretName(const QString& name) {
    return qv::isPasswordName(name);
}
