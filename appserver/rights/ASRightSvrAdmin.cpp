// The rights manager's records: login info, roles with the actions they grant, data areas.
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASIDList.h"
#include "appserver/rights/ASPasswordHash.h"
#include "appserver/rights/ASRightSvr.h"
#include "appserver/sn/ASSNSvr.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "platform/QVText.h"

#include <QStringList>

namespace {

const QString kClassName = QStringLiteral("ASRightSvr");

// The items of a "~" list, trimmed, without empty ones.
QStringList itemsOf(const QString& text) {
    // Order and repeats are kept: " 3 ~~5" gives 3 and 5, and "3~3" gives 3 twice.
    QStringList items;
    for (const QString& item : text.split(QLatin1Char('~'))) {
        const QString t = qv::trimStr(item);
        if (!t.isEmpty())
            items << t;
    }
    return items;
}

// An ID written into an integer column: a whole number, else refused.
PCVariant idValue(const QString& text) {
    // The text goes through this check before it is bound, so ID columns are compared with a
    // number and not with free text.
    return PCVariant(ASIDList::wholeNumber(text));
}

// Reads on from the query's current row and leaves it at its end, so the query has to be open and
// can't be read again afterwards. The column counts from 0. Rows 3 and 5 give "3~5", the form
// itemsOf takes apart again; no rows give an empty text.
QString joinColumn(ASQuery& q, int column) {
    QStringList values;
    for (; !q.Eof(); q.Next())
        values << qv::trimStr(q.AsString(column));
    return values.join(QLatin1Char('~'));
}

// Answers the text of the whole document, where GetLoginInfo answers that of its root element.
QString documentText(PCXML& doc) {
    return doc.GetXMLStringList()->Text();
}

} // namespace

// Builds the answer on a fixed skeleton: the employee's columns become attributes of the root, the
// stored start command takes the place of COMMANDS, and the role IDs become the text of ROLES.
// SetLoginInfo reads the same names, so a change to one of them has to be made in both methods.
QString ASRightSvr::GetLoginInfo(const QString& employeeID) {
    ASQuery q(dbConnection_);
    // The columns are read by position below: 4 is the status, 5 the start command, 6 the data
    // area. Column 3, the stored password, is selected but not read. A new column belongs at the
    // end, or the numbers shift.
    q.SQL = QStringLiteral("select employeeid, ecode, ename, loginpassword, loginstatus, longinfirstcommand, dataareaid"
                           " from s_employee where employeeid = ?");
    q.Params = {idValue(employeeID)};
    q.Open();
    if (q.Eof())
        PCException::raise(kClassName, employeeID, QStringLiteral("登录用户不存在"));
    PCXML doc(QStringLiteral("<LOGIN><ROLES/><COMMANDS/></LOGIN>"));
    XMLNode root = doc.DocumentElement();
    root.SetAttribute(QStringLiteral("employeeid"), q.AsString(0));
    root.SetAttribute(QStringLiteral("ecode"), q.AsString(1));
    root.SetAttribute(QStringLiteral("ename"), q.AsString(2));
    // No password leaves the server, in any stored form.
    root.SetAttribute(QStringLiteral("loginpassword"), QString());
    root.SetAttribute(QStringLiteral("loginstatus"), q.AsString(4));
    root.SetAttribute(QStringLiteral("dataarea"), q.AsString(6));
    const QString command = q.AsString(5);
    // SetLoginInfo stores the whole COMMANDS element, so the stored text replaces the skeleton's
    // node instead of being put inside it. With a blank column the empty COMMANDS of the skeleton
    // stays.
    if (!qv::trimStr(command).isEmpty())
        PCXML::ReplaceNode(root.FindNode(QStringLiteral("COMMANDS")), command);
    ASQuery roles(dbConnection_);
    roles.SQL = QStringLiteral("select roleid, employeeid from s_employeerole where employeeid = ? order by roleid");
    roles.Params = {idValue(employeeID)};
    roles.Open();
    root.FindNode(QStringLiteral("ROLES")).SetText(joinColumn(roles, 0));
    return root.XML();
}

// Overwrites status, data area and start command in one update, so an attribute missing from the
// text doesn't keep its stored value; the password is the exception. The roles are then replaced
// as a whole.
void ASRightSvr::SetLoginInfo(const QString& employeeID, const QString& loginInfo) {
    PCXML doc(loginInfo);
    const XMLNode root = doc.DocumentElement();
    // Converted ahead of the first statement, so a malformed employee ID raises before anything is
    // written.
    const PCVariant id = idValue(employeeID);
    const QString dataArea = qv::trimStr(root.Attributes(QStringLiteral("dataarea")));
    const XMLNode commands = root.FindNode(QStringLiteral("COMMANDS"));
    // Without COMMANDS the start command is an empty text; a null one would be bound as NULL.
    QString sql = QStringLiteral("update s_employee set loginstatus = ?, dataareaid = ?, longinfirstcommand = ?");
    // The values stand in the order of the question marks: status, data area, start command, then
    // the password if there is one, and the employee ID last. An empty data area is stored as
    // NULL, since an empty text is no whole number and idValue would refuse it.
    ASParams params{PCVariant(root.Attributes(QStringLiteral("loginstatus"))),
                    dataArea.isEmpty() ? PCVariant::null() : idValue(dataArea),
                    PCVariant(commands ? commands.XML() : QStringLiteral(""))};
    // An empty password means unchanged: the answer of GetLoginInfo never carries one.
    const QString password = root.Attributes(QStringLiteral("loginpassword"));
    // Blanks alone count as no password. The trimming serves this test only: any other password is
    // handed to the hash as it came, with its outer blanks.
    if (!qv::trimStr(password).isEmpty()) {
        sql += QStringLiteral(", loginpassword = ?");
        params << PCVariant(ASPasswordHash::hash(password));
    }
    sql += QStringLiteral(" where employeeid = ?");
    params << id;
    dbConnection_->ExeSQL(sql, params);
    // The old assignments go first, so the list in ROLES is the full new set: with 1 and 2 stored,
    // "2~5" leaves 2 and 5. A missing or empty ROLES takes every role from the user.
    dbConnection_->ExeSQL(QStringLiteral("delete from s_employeerole where employeeid = ?"), {id});
    const XMLNode roles = root.FindNode(QStringLiteral("ROLES"));
    for (const QString& role : itemsOf(roles ? roles.Text() : QString()))
        dbConnection_->ExeSQL(QStringLiteral("insert into s_employeerole (roleid, employeeid) values (?, ?)"),
                              {idValue(role), id});
}

// Answers the role's ID, code and name as attributes and its action IDs as a "~" list in RIGHT,
// the form SetRoleInfo takes. A role without actions has an empty RIGHT; an unknown ID raises.
QString ASRightSvr::GetRoleInfo(const QString& roleID) {
    PCXML doc(QStringLiteral("<ROLE><RIGHT/></ROLE>"));
    XMLNode root = doc.DocumentElement();
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral("select roleid, ecode, ename from s_role where roleid = ?");
    q.Params = {idValue(roleID)};
    q.Open();
    if (q.Eof())
        PCException::raise(kClassName, roleID, QStringLiteral("不存在角色定义"));
    root.SetAttribute(QStringLiteral("roleid"), q.AsString(0));
    root.SetAttribute(QStringLiteral("ecode"), q.AsString(1));
    root.SetAttribute(QStringLiteral("ename"), q.AsString(2));
    ASQuery actions(dbConnection_);
    actions.SQL = QStringLiteral("select roleid, actionid from s_roleaction where roleid = ? order by actionid");
    actions.Params = {idValue(roleID)};
    actions.Open();
    // Column 1 is the action; column 0 only repeats the role ID.
    root.FindNode(QStringLiteral("RIGHT")).SetText(joinColumn(actions, 1));
    return documentText(doc);
}

// Looks the role up by its code, inserts or updates it, and then replaces its actions. The
// incoming value of roleID isn't used; the parameter only carries the resulting ID back.
void ASRightSvr::SetRoleInfo(QString& roleID, const QString& roleInfo) {
    PCXML doc(roleInfo);
    const XMLNode root = doc.DocumentElement();
    const QString code = root.Attributes(QStringLiteral("ecode"));
    const QString name = root.Attributes(QStringLiteral("ename"));
    const XMLNode right = root.FindNode(QStringLiteral("RIGHT"));
    // The role is the one of its code, whatever ID the caller named.
    QString id =
        qv::trimStr(firstValue(QStringLiteral("select roleid from s_role where ecode = ?"), {PCVariant(code)}));
    // No role has this code yet, so the sequence service is asked for a number for s_role.roleid
    // and the role is inserted under it.
    if (id.isEmpty()) {
        id = ASSNSvr(dbConnection_, FERI)
                 .GetCurSNField(QStringLiteral("s_role"), QStringLiteral("roleid"), QVFieldType::Integer,
                                QStringLiteral("ROLEID"));
        dbConnection_->ExeSQL(
            QStringLiteral("insert into s_role (roleid, packageid, ecode, createby, createtime, modifyby, modifytime,"
                           " estatus, ename) values (?, 3, ?, 'admin', '2004-01-01', 'admin', '2004-01-01', 1, ?)"),
            {idValue(id), PCVariant(code), PCVariant(name)});
    } else {
        dbConnection_->ExeSQL(QStringLiteral("update s_role set ecode = ?, ename = ? where roleid = ?"),
                              {PCVariant(code), PCVariant(name), idValue(id)});
    }
    // As with a user's roles, the list in RIGHT is the full new set: actions not named in it are
    // lost, and without RIGHT the role grants nothing.
    dbConnection_->ExeSQL(QStringLiteral("delete from s_roleaction where roleid = ?"), {idValue(id)});
    for (const QString& action : itemsOf(right ? right.Text() : QString()))
        dbConnection_->ExeSQL(QStringLiteral("insert into s_roleaction (roleid, actionid) values (?, ?)"),
                              {idValue(id), idValue(action)});
    // Tells the caller which role was written, be it a found or a new one.
    roleID = id;
}

// Both refusals come before the first delete, so a refused role keeps its actions. The ID is
// trimmed first because the two system roles are recognised by comparing text.
void ASRightSvr::DeleteRole(const QString& roleID) {
    const QString id = qv::trimStr(roleID);
    if (id == QLatin1String("1") || id == QLatin1String("2"))
        PCException::raise(kClassName, id, QStringLiteral("不能删除系统角色"));
    // One user holding the role is enough to refuse; the assignments have to be taken away through
    // SetLoginInfo before the role can go.
    if (firstValue(QStringLiteral("select count(*) from s_employeerole where roleid = ?"), {idValue(id)}).toInt() > 0)
        PCException::raise(kClassName, id, QStringLiteral("角色已经分配给登录者不能删除"));
    // The role's actions go before the role itself, so no action row is left pointing at a role
    // that is gone.
    dbConnection_->ExeSQLInTran(QStringLiteral("delete from s_roleaction where roleid = ?"), {idValue(id)});
    dbConnection_->ExeSQLInTran(QStringLiteral("delete from s_role where roleid = ?"), {idValue(id)});
}

QString ASRightSvr::GetDataAreaInfo(const QString& dataAreaID) {
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral("select dataareaid, ecode, ename, dataareadef from s_dataarea where dataareaid = ?");
    q.Params = {idValue(dataAreaID)};
    q.Open();
    if (q.Eof())
        PCException::raise(kClassName, dataAreaID, QStringLiteral("无法或区域定义信息") + dataAreaID);
    // The stored definition is itself the document that is answered. CODE, NAME and ID are set
    // over it from the row, so the columns win where the stored text carries other values.
    PCXML doc(q.AsString(3));
    XMLNode root = doc.DocumentElement();
    root.SetAttribute(QStringLiteral("CODE"), q.AsString(1));
    root.SetAttribute(QStringLiteral("NAME"), q.AsString(2));
    root.SetAttribute(QStringLiteral("ID"), dataAreaID);
    return documentText(doc);
}

// An empty dataAreaID means a new area, any other value the area to change. The text is stored
// whole as the definition, while its CODE and NAME are also copied into columns of their own.
void ASRightSvr::SetDataAreaInfo(QString& dataAreaID, const QString& info) {
    PCXML doc(info);
    const XMLNode root = doc.DocumentElement();
    const QString code = root.Attributes(QStringLiteral("CODE"));
    const QString name = root.Attributes(QStringLiteral("NAME"));
    const QString id = qv::trimStr(dataAreaID);
    // Held to the end of the batch: the code check and a new area's number stay true until
    // the row is written, whatever other batches do meanwhile.
    const QString lock = dbConnection_->Dialect().lockTableStatement(QStringLiteral("s_dataarea"));
    if (!lock.isEmpty())
        dbConnection_->ExeSQL(lock);
    QString sql = QStringLiteral("select count(*) from s_dataarea where ecode = ?");
    ASParams params{PCVariant(code)};
    // An existing area is left out of the count, or saving it under its own code would be refused.
    // If area 4 has the code EAST, area 4 may be saved with EAST again, but area 5 or a new one
    // may not.
    if (!id.isEmpty()) {
        sql += QStringLiteral(" and dataareaid <> ?");
        params << idValue(id);
    }
    if (firstValue(sql, params).toInt() > 0)
        PCException::raise(kClassName, code, QStringLiteral("代码重复") + code);
    if (id.isEmpty()) {
        // One above the highest ID: 7 gives 8. A text that is no number, such as an empty one,
        // converts to 0, so the numbering starts at 1.
        const qint64 newID = firstValue(QStringLiteral("select max(dataareaid) from s_dataarea")).toLongLong() + 1;
        dbConnection_->ExeSQL(
            QStringLiteral("insert into s_dataarea (dataareaid, ecode, createby, createtime, modifyby, modifytime,"
                           " estatus, xstatus, tranmemo, ename, dataareadef)"
                           " values (?, ?, 'admin', '2005-01-01', 'admin', '2005-02-02', 1, 1, '', ?, ?)"),
            {PCVariant(newID), PCVariant(code), PCVariant(name), PCVariant(info)});
        // The caller passed no ID and learns the new area's number through this parameter.
        dataAreaID = QString::number(newID);
    } else {
        dbConnection_->ExeSQL(
            QStringLiteral("update s_dataarea set ecode = ?, ename = ?, dataareadef = ? where dataareaid = ?"),
            {PCVariant(code), PCVariant(name), PCVariant(info), idValue(id)});
    }
}

// An area still assigned to an employee is refused, so no employee is left pointing at a deleted
// area.
void ASRightSvr::DeleteDataArea(const QString& dataAreaID) {
    const PCVariant id = idValue(dataAreaID);
    if (firstValue(QStringLiteral("select count(*) from s_employee where dataareaid = ?"), {id}).toInt() > 0)
        PCException::raise(kClassName, dataAreaID, QStringLiteral("本区域已经被使用无法删除"));
    dbConnection_->ExeSQL(QStringLiteral("delete from s_dataarea where dataareaid = ?"), {id});
}

// Gathers every area that has a definition under one DATAAREAS root, in the order of their IDs.
QString ASRightSvr::GetDataAreas() {
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral("select dataareaid, ecode, ename, dataareadef from s_dataarea order by dataareaid");
    q.Open();
    PCXML doc(QStringLiteral("<DATAAREAS/>"));
    for (; !q.Eof(); q.Next()) {
        const QString def = q.AsString(3);
        // A blank definition has no element to add, so such an area is missing from the list.
        if (qv::trimStr(def).isEmpty())
            continue;
        const XMLNode area = PCXML::AddNode(doc.DocumentElement(), def);
        // Written in this order, whatever the stored text carried.
        for (const char* name : {"ID", "CODE", "NAME"})
            area.RemoveAttribute(QLatin1String(name));
        area.SetAttribute(QStringLiteral("ID"), q.AsString(0));
        area.SetAttribute(QStringLiteral("CODE"), q.AsString(1));
        area.SetAttribute(QStringLiteral("NAME"), q.AsString(2));
    }
    return documentText(doc);
}

namespace {

// The employee IDs a statement over the upper-cased codes of a "~" list answers, joined by "~".
QString employeesOf(ASDBConnection* connection, const QString& sqlBeforeList, const QString& codes,
                    const QString& sqlAfterList) {
    // Upper-cased because the statements compare with upper(ecode), which makes the search ignore
    // case.
    const QStringList items = itemsOf(qv::upTrim(codes));
    // Returns before any query runs, as an "in ()" without values is no valid SQL.
    if (items.isEmpty())
        return QString();
    ASParams params;
    QStringList marks;
    // One question mark for each code keeps the codes out of the SQL text: "u1~ u2" gives "?,?"
    // with the values U1 and U2.
    for (const QString& item : items) {
        params << PCVariant(item);
        marks << QStringLiteral("?");
    }
    ASQuery q(connection);
    q.SQL = sqlBeforeList + marks.join(QLatin1Char(',')) + sqlAfterList;
    q.Params = params;
    q.Open();
    return joinColumn(q, 0);
}

} // namespace

// Unknown codes are passed over without an error, so the answer can hold fewer IDs than codes were
// given, and their order isn't that of the codes.
QString ASRightSvr::EmployeeID(const QString& loginCodes) {
    return employeesOf(dbConnection_, QStringLiteral("select employeeid from s_employee where upper(ecode) in ("),
                       loginCodes, QStringLiteral(")"));
}

// Goes from role codes to role IDs in the inner select and from there to the assignments. An
// employee who holds two of the named roles is listed twice.
QString ASRightSvr::EmployeeIDOfRole(const QString& roleCodes) {
    return employeesOf(dbConnection_,
                       QStringLiteral("select employeeid from s_employeerole where roleid in"
                                      " (select roleid from s_role where upper(ecode) in ("),
                       roleCodes, QStringLiteral("))"));
}
