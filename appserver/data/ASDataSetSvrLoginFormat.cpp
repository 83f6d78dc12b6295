// Each user's own display formats ('F') and aliases ('A') of a data set, rows of
// s_reportinstance per user, attribute and client place; a code is unique among both kinds.
#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/db/ASLog.h"
#include "appserver/sn/ASSNSvr.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

// These letters are stored in reportinstancecontent and compared when the entries are listed, so
// rows already saved depend on them.
const QString kFormat = QStringLiteral("F");
const QString kAlias = QStringLiteral("A");

} // namespace

QString ASDataSetSvr::GetLoginFormat(const QString& loginID, const QString& path) {
    return loginFormats(loginID, path, kFormat);
}

QString ASDataSetSvr::GetLoginAlias(const QString& loginID, const QString& path) {
    return loginFormats(loginID, path, kAlias);
}

void ASDataSetSvr::SaveLoginFormat(const QString& loginID, const QString& path, QString& id, const QString& def) {
    saveLoginFormat(loginID, path, id, def, kFormat);
}

void ASDataSetSvr::SaveLoginAlias(const QString& loginID, const QString& path, QString& id, const QString& def) {
    saveLoginFormat(loginID, path, id, def, kAlias);
}

// The condition on employeeid keeps the deletion to entries of the session's user. An ID that
// matches none of them deletes nothing and raises no error, unlike an update in saveLoginFormat.
void ASDataSetSvr::DeleteLoginFormat(const QString& id) {
    dbConnection_->ExeSQLInTran(
        QStringLiteral("delete from s_reportinstance where reportinstanceid = ? and employeeid = ?"),
        {PCVariant(qv::trimStr(id)), PCVariant(sessionUserID())});
}

void ASDataSetSvr::DeleteLoginAlias(const QString& id) {
    // The row is found by its ID and user, without its kind, so one statement serves formats and
    // aliases alike.
    DeleteLoginFormat(id);
}

namespace {

// A user reads and writes only the rows of their own login.
void checkOwnLogin(const QString& loginID, const QString& userID) {
    // Only the login ID is trimmed here, since sessionUserID has already trimmed the other side.
    // The comparison is exact, including case.
    if (qv::trimStr(loginID) != userID) {
        qvInfo(lcASData, QStringLiteral("formats of login %1 refused to user %2").arg(loginID, userID));
        throw Exception(QStringLiteral("只能访问本人的格式和别名"));
    }
}

} // namespace

QString ASDataSetSvr::loginFormats(const QString& loginID, const QString& path, const QString& kind) {
    checkOwnLogin(loginID, sessionUserID());
    // The answer is a DATASET root with one child for each stored entry; a user without entries
    // gets the bare root.
    PCXML answer(QStringLiteral("<?xml version='1.0' encoding = 'GB2312' ?>   <DATASET/>"));
    const XMLNode root = answer.DocumentElement();
    QVTable rows;
    dbConnection_->RetrieveDS(
        QStringLiteral("select reportinstanceid, reportinstancedef, reportinstancememo, ecode, ename from "
                       "s_reportinstance where employeeid = ? and attributeid = ? and reportinstancepath = ? and "
                       "reportinstancecontent = ?"),
        rows,
        {PCVariant(qv::trimStr(loginID)), PCVariant(GetAttributeDef()->GetAttID()), PCVariant(path), PCVariant(kind)});
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString def = rows.fieldByName(u"reportinstancedef").asString();
        // A row without a stored text has nothing to show.
        if (qv::trimStr(def).isEmpty())
            continue;
        // The stored text becomes an element of the answer, and the row's columns are then set on
        // it, so they win over attributes of the same name inside the text. ID has to come from
        // the row, since the text of a new entry was stored as the client sent it, before an ID
        // was drawn.
        const XMLNode item = PCXML::AddNode(root, def);
        item.SetAttribute(QStringLiteral("CODE"), rows.fieldByName(u"ecode").asString());
        item.SetAttribute(QStringLiteral("NAME"), rows.fieldByName(u"ename").asString());
        item.SetAttribute(QStringLiteral("ID"), rows.fieldByName(u"reportinstanceid").asString());
        item.SetAttribute(QStringLiteral("MEMO"), rows.fieldByName(u"reportinstancememo").asString());
    }
    return answer.documentText();
}

// Checks come first and the single write last: own login, readable XML, unused code, then an
// insert for an empty ID or an update for a given one. A failed check therefore leaves the table
// as it was.
void ASDataSetSvr::saveLoginFormat(const QString& loginID, const QString& path, QString& id, const QString& def,
                                   const QString& kind) {
    const QString userID = sessionUserID();
    checkOwnLogin(loginID, userID);
    id = qv::trimStr(id);
    PCXML text(def);
    const XMLNode root = text.DocumentElement();
    if (!root)
        throw Exception(QStringLiteral("错误内容定义"));
    // Code, name and memo are copied from the root element into columns of their own, while the
    // whole text is stored unchanged beside them.
    const QString code = root.Attributes(QStringLiteral("CODE"));
    const QString name = root.Attributes(QStringLiteral("NAME"));
    const QString memo = root.Attributes(QStringLiteral("MEMO"));
    const QString attID = GetAttributeDef()->GetAttID();

    QString countSQL = QStringLiteral("select count(*) from s_reportinstance where ecode = ? and employeeid = ? and "
                                      "attributeid = ? and reportinstancepath = ?");
    ASParams countParams{PCVariant(code), PCVariant(userID), PCVariant(attID), PCVariant(path)};
    // An existing entry must not be counted against itself: without this condition, saving entry
    // 12 again under its unchanged code would find one row and be refused as a duplicate. Its
    // parameter is appended last, matching the placeholder added at the end.
    if (!id.isEmpty()) {
        countSQL += QStringLiteral(" and reportinstanceid <> ?");
        countParams << PCVariant(id);
    }
    if (dbConnection_->GetValue(countSQL, countParams).toInt() > 0)
        throw Exception(QStringLiteral("代码重复"));

    // The time is asked of the database connection once, so a new row gets the same creation and
    // modification time.
    const PCVariant now = PCVariant::dateTime(qv::toSerial(dbConnection_->GetNow()));
    if (id.isEmpty()) {
        ASSNSvr sn(dbConnection_, FERI);
        // The new ID goes straight into the caller's variable, which is how the save methods hand
        // it back.
        id = sn.GetCurSNField(QStringLiteral("s_reportinstance"), QStringLiteral("reportinstanceid"),
                              QVFieldType::Integer, QStringLiteral("REPORTINSTANCEID"));
        // Only aliases record the user's name; formats store an empty one. The session exists
        // here, because sessionUserID above throws without one.
        const QString by = kind == kAlias ? batchSession()->getUserName() : QString();
        // The 14 columns take 13 parameters: estatus is the literal 1 in the statement, so the
        // list goes from the modification time directly to the definition text. Keep both in step
        // when adding a column.
        dbConnection_->ExeSQL(
            QStringLiteral("insert into s_reportinstance (reportinstanceid, ecode, ename, createby, createtime, "
                           "modifyby, modifytime, estatus, reportinstancedef, reportinstancememo, reportinstancepath, "
                           "reportinstancecontent, employeeid, attributeid) values (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, "
                           "?, ?, ?)"),
            {PCVariant(id), PCVariant(code), PCVariant(name), PCVariant(by), now, PCVariant(by), now, PCVariant(def),
             PCVariant(memo), PCVariant(path), PCVariant(kind), PCVariant(userID), PCVariant(attID)});
    } else {
        // Path, attribute, kind and creation data stay as they were first stored. The condition on
        // employeeid makes another user's ID match no row, which the count below then reports.
        const int changed = dbConnection_->ExeSQL(
            QStringLiteral("update s_reportinstance set ecode = ?, ename = ?, modifytime = ?, "
                           "reportinstancedef = ?, reportinstancememo = ? where reportinstanceid = ? "
                           "and employeeid = ?"),
            {PCVariant(code), PCVariant(name), now, PCVariant(def), PCVariant(memo), PCVariant(id), PCVariant(userID)});
        // An ID that is not one of the user's own entries stores nothing: that is no success.
        if (changed == 0) {
            qvInfo(lcASData, QStringLiteral("entry %1 is not one of user %2").arg(id, userID));
            throw Exception(QStringLiteral("只能访问本人的格式和别名"));
        }
    }
}
