// The run-time and the designer form of an entity definition, assembled from s_entity,
// s_package, s_attribute and s_action, and the REST answers built on the definition cache.
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "appserver/meta/ASMetaSvr.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/meta/PCEntityDef.h"
#include "core/tools/PCTools.h"

#include <json/json.h>

#include <memory>
#include <sstream>

namespace {

// Assembles entity definitions as XML documents from database rows and answers REST requests for
// them. buildEntityDef reduces its argument to an entity code, reads the entity row and then the
// attribute rows through the connection's shared query, and runs a second query for the actions of
// each attribute. LoadEntityDef and GetEntityDef pick the run-time or the designer form, and
// GetAllAttDef joins the designer forms of all entities. The two REST methods do not run these
// queries themselves: they ask the enterprise's cache for each listed code and strip link
// passwords from what it returns.
[[noreturn]] void fail(const QString& message) {
    throw PCException(etError, QString(), QStringLiteral("ASMetaSvr"), message);
}

// Attributes of the ENTITY element and their columns, in the order they are written.
const std::pair<const char*, const char*> entityAttributes[] = {
    {"CODE", "ecode"},        {"entityid", "entityid"},     {"packageid", "packageid"},
    {"ecode", "ecode"},       {"createby", "createby"},     {"createtime", "createtime"},
    {"modifyby", "modifyby"}, {"modifytime", "modifytime"}, {"estatus", "estatus"},
    {"ename", "ename"},       {"typecurver", "typecurver"}, {"packagecode", "packagecode"},
};
// The second names are the aliases of the attribute select in buildEntityDef, not the plain column
// names: ID reads attid, which is s_attribute.attributeid there. An alias changed in the select
// must be changed here too.
const std::pair<const char*, const char*> attributeAttributes[] = {
    {"createby", "createby"}, {"createtime", "createtime"}, {"modifyby", "modifyby"}, {"modifytime", "modifytime"},
    {"estatus", "estatus"},   {"ENTITYID", "entityid"},     {"CODE", "attcode"},      {"NAME", "attname"},
    {"ID", "attid"},          {"ENTITYNAME", "entityname"},
};
// Read from the select on s_action in buildEntityDef, so a column added here must be added to that
// select as well.
const std::pair<const char*, const char*> actionAttributes[] = {
    {"ID", "actionid"},
    {"CODE", "ecode"},
    {"NAME", "ename"},
    {"STATUS", "estatus"},
    {"createby", "createby"},
    {"createtime", "createtime"},
    {"modifyby", "modifyby"},
    {"modifytime", "modifytime"},
    {"actionright", "actionright"},
};

// Copies one column of the query's current row into each attribute of the table, so the query must
// stand on the right row. With trimUpper, which only the ENTITY element uses, a stored " Order "
// is written as "ORDER"; attribute and action rows keep their values as stored.
void setAttributes(const XMLNode& element, const ASQuery& q, const auto& table, bool trimUpper) {
    for (const auto& [name, column] : table) {
        QString value = q.AsString(QLatin1String(column));
        if (trimUpper)
            value = value.trimmed().toUpper();
        element.SetAttribute(QLatin1String(name), value);
    }
}

// A stored definition text appended as the last child; a blank text cannot carry the row's
// attributes, so it is refused with the row it came from.
XMLNode appendDefinition(const XMLNode& parent, const QString& text, const QString& what) {
    if (text.trimmed().isEmpty())
        fail(QStringLiteral("定义内容为空:") + what);
    return PCXML::AddNode(parent, text);
}

// A memo or definition column placed between its tags, so the column holds the element's content.
void appendWrapped(const XMLNode& parent, const char* tag, const QString& content) {
    // The content is joined in as markup and parsed together with its tag, so child elements in
    // the column become child nodes. An empty column still gives an element, just an empty one.
    const QString name = QLatin1String(tag);
    PCXML::AddNode(parent, QLatin1Char('<') + name + QLatin1Char('>') + content + QStringLiteral("</") + name +
                               QLatin1Char('>'));
}

} // namespace

// Accepts a bare code or a dotted one. " order " gives ORDER at once, while a text with a dot is
// split by GetPartOfERI and only the entity part is kept. GetAllAttDef relies on the second way,
// as it passes the model code in front.
QString ASMetaSvr::entityCodeOf(const QString& argument) const {
    const QString code = argument.trimmed().toUpper();
    if (!code.contains(QLatin1Char('.')))
        return code;
    QString model, entity, attribute;
    PCTools::GetPartOfERI(code, model, entity, attribute);
    return entity;
}

// The designer form gathers the attributes under ATTRIBUTES and adds the DEF and MEMO contents;
// the run-time form hangs the attributes directly under ENTITY and leaves both out. The shared
// query serves the entity select and then the attribute select, so everything needed from the
// entity row has to be written into the document before the second RetrieveDS.
QString ASMetaSvr::buildEntityDef(const QString& argument, bool designer) {
    const QString code = entityCodeOf(argument);
    ASQuery* q = dbConnection_->Query();
    dbConnection_->RetrieveDS(
        QStringLiteral("select s_entity.entityid, s_entity.packageid, s_entity.ecode, s_entity.createby, "
                       "s_entity.createtime, s_entity.modifyby, s_entity.modifytime, s_entity.estatus, s_entity.ename, "
                       "s_entity.entitydef, s_entity.entitymemo, s_entity.typecurver, s_package.ecode as packagecode "
                       "FROM s_entity left outer join s_package on s_package.packageid = s_entity.packageid "
                       "where ( s_entity.ecode= ? )"),
        {PCVariant(code)});
    q->First();

    PCXML doc(designer ? QStringLiteral("<ENTITY> <ATTRIBUTES/> </ENTITY>") : QStringLiteral("<ENTITY/>"));
    const XMLNode root = doc.DocumentElement();
    setAttributes(root, *q, entityAttributes, true);
    if (designer) {
        appendWrapped(root, "DEF", q->AsString(QStringLiteral("entitydef")));
        appendWrapped(root, "MEMO", q->AsString(QStringLiteral("entitymemo")));
    }

    dbConnection_->RetrieveDS(
        QStringLiteral("select s_attribute.ecode as attcode, s_attribute.attributedef as attdef, "
                       "s_attribute.ename as attname, s_attribute.attributeid as attid, s_entity.entityid as entityid, "
                       "s_entity.ename as entityname, s_entity.ecode as entitycode, s_attribute.createby as createby, "
                       "s_attribute.createtime as createtime, s_attribute.modifyby as modifyby, "
                       "s_attribute.modifytime as modifytime, s_attribute.estatus as estatus, "
                       "s_attribute.attributememo as attributememo "
                       "from s_attribute, s_entity "
                       "where ( s_entity.entityid = s_attribute.entityid ) and ( s_entity.ecode = ? ) "
                       // As with the actions below: rewritten rows keep their place in the definition.
                       "order by s_attribute.attributeid"),
        {PCVariant(code)});
    // The select joins entity and attributes, so this one check catches an unknown code as well as
    // an entity that has no attributes. The message shows the argument as the caller gave it, not
    // the code taken from it.
    if (q->RecordCount() == 0)
        fail(QStringLiteral("无法查询属性定义,数据库中无此记录:(") + argument + QLatin1Char(')'));

    const XMLNode attributesParent = designer ? root.FindNode(QStringLiteral("ATTRIBUTES")) : root;
    // A query of its own, because the loop below is still walking the shared query's rows while
    // the actions are read.
    ASQuery actions(dbConnection_);
    for (q->First(); !q->Eof(); q->Next()) {
        const QString attCode = q->AsString(QStringLiteral("attcode"));
        const XMLNode att = appendDefinition(attributesParent, q->AsString(QStringLiteral("attdef")), attCode);
        if (designer)
            appendWrapped(att, "MEMO", q->AsString(QStringLiteral("attributememo")));
        // Set on the element after the stored text has been parsed, so the code, name and ID come
        // from the row and not from what the text may carry.
        setAttributes(att, *q, attributeAttributes, false);

        // In the order they were made: a stored-back definition lists its actions as it did before,
        // whatever order the database happens to keep the rewritten rows in.
        actions.SQL = QStringLiteral("SELECT actionid,ecode,estatus,ename,actiondef,createby,createtime,modifyby,"
                                     "modifytime,actionmemo,actionright FROM s_action WHERE s_action.attributeid = ? "
                                     "ORDER BY actionid");
        actions.Params = {q->FieldByName(QStringLiteral("attid"))};
        actions.Open();
        // Added before the action rows are looked at, so an attribute without actions still has an
        // ACTIONS node.
        const XMLNode actionsNode = att.AddChild(QStringLiteral("ACTIONS"));
        for (actions.First(); !actions.Eof(); actions.Next()) {
            // The third argument is only for the error message: a blank definition of action
            // DELETE under attribute DATA is reported as DATA.DELETE.
            const XMLNode action =
                appendDefinition(actionsNode, actions.AsString(QStringLiteral("actiondef")),
                                 attCode + QLatin1Char('.') + actions.AsString(QStringLiteral("ecode")));
            if (designer)
                appendWrapped(action, "MEMO", actions.AsString(QStringLiteral("actionmemo")));
            setAttributes(action, actions, actionAttributes, false);
        }
    }
    return doc.documentText();
}

// Hands the run-time form back as built, without the StripLinkPasswords step that GetEntityDef
// applies.
QString ASMetaSvr::LoadEntityDef(const QString& entityCode) {
    return buildEntityDef(entityCode, false);
}

// The step runs on the finished document, when the stored attribute and action texts are already
// part of it.
QString ASMetaSvr::GetEntityDef(const QString& entityCode) {
    return PCEntityDef::StripLinkPasswords(buildEntityDef(entityCode, true));
}

// The codes are copied into a list first, because GetEntityDef uses the same shared query and
// would replace the rows in the middle of the walk. An entity that cannot be built ends the whole
// call, since its exception is not caught here.
QString ASMetaSvr::GetAllAttDef() {
    QStringList codes;
    ASQuery* q = dbConnection_->Query();
    dbConnection_->RetrieveDS(QStringLiteral(" SELECT ecode FROM s_entity "));
    for (q->First(); !q->Eof(); q->Next())
        codes << q->AsString(0).trimmed().toUpper();
    const QString model = PCTools::ERIMDMCode(FERI);
    PCXML doc(QStringLiteral("<ENTERPRISE><ENTITYS></ENTITYS></ENTERPRISE>"));
    // Through the document, so any character of the code stays text.
    doc.DocumentElement().SetAttribute(QStringLiteral("CODE"), model);
    const XMLNode entitys = doc.DocumentElement().FindNode(QStringLiteral("ENTITYS"));
    // Model M and code ORDER give M.ORDER, which entityCodeOf cuts back to ORDER.
    const QString prefix = model + QLatin1Char('.');
    for (const QString& code : codes)
        PCXML::AddNode(entitys, GetEntityDef(prefix + code));
    return doc.documentText();
}

namespace {

// A missing enterprise and a missing cache end in the same error, so callers can use the returned
// pointer without a test.
ASEnterpriseCache* cacheOf(ASEnterprise* enterprise) {
    ASEnterpriseCache* cache = enterprise ? enterprise->getCache() : nullptr;
    if (!cache)
        fail(QStringLiteral("无法获得定义缓存"));
    return cache;
}

} // namespace

// PARAM holds the list of entity codes as one string. Each definition is appended to ENTITYS as a
// string of XML, in the order of the list. The caller's result is added to and not cleared, and an
// empty list leaves ENTITYS untouched. Success is always 1; failures are thrown.
int ASMetaSvr::exeRestfulCommandJson(const QString& operation, const QString& params, Json::Value& result) {
    ASEnterprise::checkRestfulCommand(operation);
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    Json::Value parsed;
    std::string errors;
    std::istringstream in(params.toStdString());
    // The order of the tests matters: JsonCpp allows a lookup by member name only on an object or
    // null, so a root that is an array or a number must be refused before PARAM is read.
    if (!Json::parseFromStream(builder, in, &parsed, &errors) || !parsed.isObject() || !parsed["PARAM"].isString())
        fail(QStringLiteral("错误参数格式") + params);
    PCStringList codes(QString::fromStdString(parsed["PARAM"].asString()));
    ASEnterpriseCache* cache = cacheOf(GetEnterprise());
    for (int i = 0; i < codes.Count(); ++i)
        result["ENTITYS"].append(
            PCEntityDef::StripLinkPasswords(cache->getMetaEntityDef(codes.Strings(i))).toStdString());
    return 1;
}

// The XML counterpart of exeRestfulCommandJson: the list is the text of the PARAM element, and the
// definitions become child nodes instead of strings. An empty list still answers with an ENTITYS
// root. The result is assigned at the very end, so the caller's text stays as it was when a lookup
// throws.
int ASMetaSvr::exeRestfulCommand(const QString& operation, const QString& params, QString& result) {
    ASEnterprise::checkRestfulCommand(operation);
    PCXML request(params);
    const XMLNode param = request.DocumentElement().FindNode(QStringLiteral("PARAM"));
    if (param.isNull())
        fail(QStringLiteral("错误参数格式") + params);
    PCStringList codes(param.Text().trimmed());
    ASEnterpriseCache* cache = cacheOf(GetEnterprise());
    PCXML answer(QStringLiteral("<ENTITYS/>"));
    for (int i = 0; i < codes.Count(); ++i)
        PCXML::AddNode(answer.DocumentElement(),
                       PCEntityDef::StripLinkPasswords(cache->getMetaEntityDef(codes.Strings(i))));
    result = answer.documentText();
    return 1;
}
