// The edit form's record as a REST resource of the web front ends: "add", "get" and "set" in XML
// or JSON, through Retrieve and the whole save pipeline, inside the front end's transaction.
#include "appserver/base/ASRestJson.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/edit/ASEditSvr.h"
#include "core/base/PCXML.h"
#include "core/data/PCJsonStyled.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <json/value.h>

#include <functional>

namespace {

// The record ID checked, then the operation: a new record or a changed one goes through Save
// (posting not asked for) after the request's data sets were applied.
void runOperation(ASEditSvr& svr, const QString& operation, const QString& id, const std::function<void(bool)>& apply) {
    const QString op = qv::upTrim(operation);
    if (op != QLatin1String("ADD") && id.isEmpty())
        throw Exception(QStringLiteral("必须提供ID参数"));
    if (op == QLatin1String("ADD")) {
        svr.Retrieve(QStringLiteral("-1"));
        apply(true);
        svr.Save(false);
    } else if (op == QLatin1String("GET")) {
        svr.Retrieve(id);
    } else if (op == QLatin1String("SET")) {
        svr.Retrieve(id);
        apply(false);
        svr.Save(false);
    } else {
        throw Exception(QStringLiteral("错误操作命令") + operation);
    }
}

// The JSON the edit verbs take: DATASETS absent, null or an array of objects, each with a text
// CODE and a DATA that is absent, null or an array of rows; a row an object of texts, numbers,
// flags and nulls. Anything else is refused with the request's text before any of it is applied,
// rather than passed over as if it held no data sets or rows.
void checkDataSetsShape(const Json::Value& request, const QString& params) {
    const auto refuse = [&params] { throw Exception(QStringLiteral("错误参数格式") + params); };
    const Json::Value* sets = request.find("DATASETS", "DATASETS" + 8);
    if (!sets || sets->isNull())
        return;
    if (!sets->isArray())
        refuse();
    for (const Json::Value& set : *sets) {
        if (!set.isObject())
            refuse();
        const Json::Value* code = set.find("CODE", "CODE" + 4);
        if (!code || !code->isString())
            refuse();
        const Json::Value* data = set.find("DATA", "DATA" + 4);
        if (!data || data->isNull())
            continue;
        if (!data->isArray())
            refuse();
        for (const Json::Value& row : *data) {
            if (!row.isObject())
                refuse();
            for (const Json::Value& value : row)
                if (value.isArray() || value.isObject())
                    refuse();
        }
    }
}

QString actionOrDefault(const QString& action) {
    return action.isEmpty() ? QStringLiteral("DEFAULT") : action;
}

} // namespace

int ASEditSvr::exeRestfulCommand(const QString& asOperation, const QString& asParams, QString& asResult) {
    const PCXML request(asParams);
    PCXML answer(QStringLiteral("<DATASETS/>"));
    const XMLNode root = request.DocumentElement();
    const XMLNode action = root.FindNode(QStringLiteral("ACTION"));
    ActionCode = actionOrDefault(action ? qv::trimStr(action.Text()) : QString());
    const XMLNode param = root.FindNode(QStringLiteral("PARAM"));
    const QString id = param ? qv::trimStr(param.Text()) : QString();
    const XMLNode dataSets = root.FindNode(QStringLiteral("DATASETS"));
    runOperation(*this, asOperation, id, [&](bool appendAll) {
        if (dataSets)
            fromXML(dataSets, appendAll, !appendAll);
    });
    answer.DocumentElement().SetAttribute(QStringLiteral("ERI"), FERI);
    toXML(answer.DocumentElement());
    asResult = answer.documentText();
    return 1;
}

int ASEditSvr::exeRestfulCommandJson(const QString& asOperation, const QString& asParams, Json::Value& answer,
                                     PCJsonStyledObject* styled) {
    const Json::Value request = ASRestJson::parseRequest(asParams);
    ActionCode = actionOrDefault(ASRestJson::textMember(request, "ACTION", asParams));
    const QString id = ASRestJson::textMember(request, "PARAM", asParams);
    runOperation(*this, asOperation, id, [&](bool appendAll) {
        checkDataSetsShape(request, asParams);
        fromJSON(request, appendAll, !appendAll);
    });
    if (!styled || !toStyledJSON(*styled))
        toJSON(answer);
    return 1;
}

void ASEditSvr::toXML(const XMLNode& element) {
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* ds = dataSets_.Items(i);
        const XMLNode node = element.AddChild(QStringLiteral("DATASET"));
        node.SetAttribute(QStringLiteral("CODE"), ds->Code);
        node.SetAttribute(QStringLiteral("ERI"), ds->DataSetSvr->GetERI());
        ds->DataSetSvr->toXML(node, 0, 0);
    }
}

void ASEditSvr::toJSON(Json::Value& value) {
    Json::Value sets(Json::arrayValue);
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* ds = dataSets_.Items(i);
        Json::Value set;
        set[Json::StaticString("CODE")] = ds->Code.toStdString();
        set[Json::StaticString("ERI")] = ds->DataSetSvr->GetERI().toStdString();
        ds->DataSetSvr->toJSON(set, 0, 0);
        sets.append(std::move(set));
    }
    value[Json::StaticString("DATASETS")] = std::move(sets);
}

bool ASEditSvr::toStyledJSON(PCJsonStyledObject& answer) {
    // The array's items stand at 6, their members at 9.
    std::vector<std::string> sets;
    sets.reserve(size_t(dataSets_.Count()));
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* ds = dataSets_.Items(i);
        PCJsonStyled::Members members(2);
        members[0].first = "CODE";
        members[1].first = "ERI";
        if (!PCJsonStyled::appendQuoted(members[0].second, QStringView(ds->Code)) ||
            !PCJsonStyled::appendQuoted(members[1].second, QStringView(ds->DataSetSvr->GetERI())) ||
            !ds->DataSetSvr->toStyledJSON(members, 9, 0, 0))
            return false;
        sets.emplace_back();
        PCJsonStyled::appendObject(sets.back(), 6, members);
    }
    std::string text;
    PCJsonStyled::appendArray(text, 3, sets);
    answer.setMember("DATASETS", std::move(text));
    return true;
}

void ASEditSvr::fromXML(const XMLNode& element, bool appendAll, bool checkVersion) {
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* ds = dataSets_.Items(i);
        for (XMLNode child = element.FirstChild(); child; child = child.NextSibling())
            if (child.IsElement() && child.NodeName() == QLatin1String("DATASET") &&
                qv::upTrim(child.Attributes(QStringLiteral("CODE"))) == qv::upTrim(ds->Code)) {
                ds->DataSetSvr->fromXML(child, appendAll, checkVersion);
                break;
            }
    }
}

void ASEditSvr::fromJSON(const Json::Value& value, bool appendAll, bool checkVersion) {
    const Json::Value* sets = value.isObject() ? value.find("DATASETS", "DATASETS" + 8) : nullptr;
    if (!sets || !sets->isArray())
        return;
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* ds = dataSets_.Items(i);
        for (const Json::Value& set : *sets) {
            const Json::Value* code = set.isObject() ? set.find("CODE", "CODE" + 4) : nullptr;
            if (code && code->isString() &&
                qv::upTrim(QString::fromStdString(code->asString())) == qv::upTrim(ds->Code)) {
                ds->DataSetSvr->fromJSON(set, appendAll, checkVersion);
                break;
            }
        }
    }
}
