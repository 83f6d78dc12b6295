// Formulas over a data-set service: its resolver list (data set, service, session), its token
// functions (server time and name, numbers, IDs of definitions, SQL and script values, value
// lists of other data sets, column maxima) and the system values written between braces.
#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/sn/ASSNSvr.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/formula/PCExpression.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/script/PCScripts.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <cmath>
#include <memory>

namespace {

enum class Token {
    HostTime,
    HostName,
    HostDate,
    SN,
    SNEx,
    AttID,
    ActionID,
    RoleID,
    SQLValue,
    ScriptValue,
    ValueList,
    FieldMax,
};

struct TokenName {
    const char* name;
    Token token;
};

// Several spellings lead to one token. GetValueOfToken compares these names with the token trimmed
// and upper-cased, so " hosttime " finds HostTime, while an entry written here in lower case would
// never match. If a name stood here twice, the later entry would win.
const TokenName kTokens[] = {
    {"_HOSTTIME", Token::HostTime},
    {"HOSTTIME", Token::HostTime},
    {"LONGHOSTTIME", Token::HostTime},
    {"_HOSTNAME", Token::HostName},
    {"HOSTNAME", Token::HostName},
    {"_HOSTDATE", Token::HostDate},
    {"HOSTDATE", Token::HostDate},
    {"_SN", Token::SN},
    {"SN", Token::SN},
    {"_SNEX", Token::SNEx},
    {"SNEX", Token::SNEx},
    {"ATTID", Token::AttID},
    {"ACTIONID", Token::ActionID},
    {"ROLEID", Token::RoleID},
    {"DBSQLVALUE", Token::SQLValue},
    {"SCRIPTVALUE", Token::ScriptValue},
    {"DSVALUELIST", Token::ValueList},
    {"FIELDMAX", Token::FieldMax},
};

// An argument as text, Empty and Null giving the empty text.
QString argText(const PCVariantArray& args, qsizetype i) {
    const PCVariant& v = args.arg(i);
    return v.isEmpty() || v.isNull() ? QString() : v.toString();
}

} // namespace

// Evaluates on an expression object of its own, so a token function may call back into GetValues
// while an outer formula is still being worked out, as SNEX does with its argument.
PCVariant ASDataSetSvr::GetValues(const QString& formula) {
    PCExpression expression;
    return expression.GetValueOfExp(formula, GetParserList());
}

// Builds the list on the first call and hands out the kept one afterwards. The session is looked
// up only while building: without one at that moment, the kept list has no session resolver.
PCExpTkParserList* ASDataSetSvr::GetParserList() {
    if (!parserList_) {
        // Assembled in a local and stored only when complete, so an exception on the way leaves
        // parserList_ empty and the next call starts again.
        auto list = std::make_unique<PCExpTkParserList>();
        list->append(dataSet_->GetTKParser());
        list->append(GetTKParser());
        if (PCLoginSession* session = batchSession().get())
            list->append(session->getTKParser());
        parserList_ = std::move(list);
    }
    return parserList_.get();
}

PCExpTkParser* ASDataSetSvr::GetTKParser() {
    if (!tkParser_)
        tkParser_ = std::make_unique<ASExpTkParserDataSetSvr>(this);
    return tkParser_.get();
}

QString ASDataSetSvr::replaceSysValue(const QString& text) {
    PCExpression expression;
    return expression.replaceSysValue(text, GetParserList(), true);
}

QString ASDataSetSvr::DBSQLVALUE(const QString& sql) {
    return dbConnection_->GetValue(sql);
}

// Runs the script with the connection as DB and this service as Service. A veto in the return
// value becomes an exception with the script's message; otherwise the answer is the script's
// result, which is read separately from the return value.
PCVariant ASDataSetSvr::ScriptValue(const QString& script) {
    PCScripts scripts(FERI);
    // The batch's context gives "DB.Script".
    batchContext();
    scripts.AddObj(QStringLiteral("DB"), dbConnection_);
    scripts.AddObj(QStringLiteral("Service"), this);
    scripts.setScriptText(script);
    scripts.Run();
    if (PCScripts::IsVeto(scripts.GetReturnValue()))
        throw Exception(QStringLiteral("脚本报告错误,消息为:\r") + scripts.getMessage());
    return scripts.GetResult();
}

// Leaves handled as it came when the name is unknown, so the caller can tell that from a known
// token whose value is empty, such as ACTIONID for an undefined action.
PCVariant ASDataSetSvr::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    const QString name = qv::upTrim(token);
    const TokenName* found = nullptr;
    for (const TokenName& t : kTokens)
        if (name == QLatin1String(t.name))
            found = &t;
    if (!found)
        return PCVariant();
    handled = true;
    switch (found->token) {
    case Token::HostTime:
        return PCVariant::dateTime(qv::toSerial(dbConnection_->GetNow()));
    case Token::HostName:
        return PCVariant(dbConnection_->GetDBServerName());
    case Token::HostDate:
        // The whole part of a serial is the day and the fraction its time, so 45292.75 becomes
        // 45292. The clock is the database's, asked by a query.
        return PCVariant::dateTime(std::floor(qv::toSerial(dbConnection_->GetNow())));
    // For a code that is no column, the number is drawn by the data set's ERI and the code itself.
    // A column's code draws by its database field instead.
    case Token::SN: {
        const QString code = argText(args, 0);
        ASSNSvr sn(dbConnection_, FERI);
        const XMLNode col = dataSet_->GetColNode(code);
        if (!col)
            return PCVariant(sn.GetCurSN(dataSet_->GetERI(), code));
        QString table, field;
        PCTools::SeparateStr(col.Attributes(QStringLiteral("DBNAME")), QLatin1Char('.'), table, field);
        // Field numbers are given for columns of the update table only, compared without regard to
        // case; a column from another table gets an empty value.
        if (qv::upTrim(table) != qv::upTrim(dataSet_->GetUpdateTable()))
            return PCVariant();
        const QString type = qv::trimStr(col.Attributes(QStringLiteral("DATATYPE")));
        // DBNAME ORDERS.NO on the column BILLNO gives the field NO and the key ORDERS-BILLNO.
        return PCVariant(sn.GetCurSNField(getRealUpdateTable(), field, QVFieldType(type.isEmpty() ? 0 : type.toInt()),
                                          table + QLatin1Char('-') + code));
    }
    case Token::SNEx: {
        // Unlike SN, the argument is itself a formula whose value is the code, and columns are not
        // considered.
        const QString code = GetValues(argText(args, 0)).toString();
        ASSNSvr sn(dbConnection_, FERI);
        return PCVariant(sn.GetCurSN(dataSet_->GetERI(), code));
    }
    case Token::AttID: {
        const QString eri = PCTools::GetFullERI(FERI, argText(args, 0));
        return PCVariant(enterprise_->getAttDef(eri)->GetAttID());
    }
    case Token::ActionID: {
        const QString eri = PCTools::GetFullERI(FERI, argText(args, 0));
        PCActionDef* action = enterprise_->getAttDef(eri)->GetActionDef(argText(args, 1));
        return action ? PCVariant(action->getActionID()) : PCVariant();
    }
    case Token::RoleID:
        return PCVariant(dbConnection_->GetRoleID(argText(args, 0)));
    case Token::SQLValue:
        return PCVariant(DBSQLVALUE(argText(args, 0)));
    case Token::ScriptValue:
        return ScriptValue(argText(args, 0));
    // Takes an ERI, a field and parameters such as DEPT=5,YEAR=2024, reads that data set under
    // them and joins the field's values with commas.
    case Token::ValueList: {
        const QString eri = qv::trimStr(argText(args, 0));
        if (eri.isEmpty())
            throw Exception(QStringLiteral("ValueList 函数必修指定数据集ERI 参数"));
        const QString field = args.arg(1).toString();
        const QString params = argText(args, 2);
        ASDataSetSvr other(dbConnection_, PCTools::GetFullERI(FERI, eri));
        other.setBatchContext(findBatchContext());
        const PCStringList items(params, QStringLiteral(","));
        for (int i = 0; i < items.Count(); ++i) {
            QString code, value;
            PCTools::SeparateStr(items.Strings(i), QLatin1Char('='), code, value);
            if (qv::trimStr(code).isEmpty())
                throw Exception(QStringLiteral("ValueList 函数必须指定参数名称"));
            ParamsOf(other.getDataSet())->SetParams(qv::trimStr(code), qv::trimStr(value));
        }
        other.Retrieve();
        return PCVariant(other.getDataSet()->GetSeparatedValue(field, QStringLiteral(","), false));
    }
    // FIELDMAX with LINENO and ORDERID~KIND asks for the maximum of LINENO where ORDERID = ? and
    // KIND = ?. Names go through QuoteName, while the key values come from the client data set's
    // fields and are bound in the same order as the conditions.
    case Token::FieldMax: {
        const QString column = argText(args, 0);
        QString sql = QStringLiteral("select max(") + dbConnection_->QuoteName(qv::trimStr(column)) +
                      QStringLiteral(") from ") + dbConnection_->QuoteName(qv::trimStr(getRealUpdateTable()));
        ASParams values;
        if (args.size() > 1) {
            QStringList conditions;
            for (const QString& key : argText(args, 1).split(QLatin1Char('~'), Qt::SkipEmptyParts)) {
                const QString k = qv::trimStr(key);
                conditions << dbConnection_->QuoteName(k) + QStringLiteral(" = ?");
                values << getClientDS()->fieldByName(k).value();
            }
            // Without a key, or with nothing but "~" in the list, the maximum is taken over the
            // whole table.
            if (!conditions.isEmpty())
                sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
        }
        return PCVariant(dbConnection_->GetValue(sql, values));
    }
    }
    return PCVariant();
}
