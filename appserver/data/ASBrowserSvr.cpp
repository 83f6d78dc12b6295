/*
 * Answers commands against one attribute's view definition by walking its ITEM tree and building a
 * pruned copy of it in a fresh XML document. ExeCommand picks the method by verb; the public
 * LoadView checks the request and starts the recursion, and the private-style overload with a
 * source and a target node does the expansion. Both REST entry points only extract an action name
 * and go through loadViewCommand, so they end in the same LoadView verb as an ordinary command.
 * Shared definitions are read and never changed: marks and copies go into the answer.
 */
#include "appserver/data/ASBrowserSvr.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCCommand.h"
#include "core/base/PCResult.h"
#include "core/base/PCXML.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <json/json.h>

#include <sstream>

namespace {

const ASServiceRegistration browserRegistration(QStringLiteral("BROWSER"), ASServiceFactoryOf<ASBrowserSvr>());

bool isItem(const XMLNode& node) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String("ITEM");
}

// Both parts are normalised so that spelling differences cannot hide a cycle: "Sales.Order" with
// "default" and " SALES.ORDER" with "DEFAULT" both give "SALES.ORDER|DEFAULT".
QString viewKey(const QString& eri, const QString& action) {
    return qv::upTrim(eri) + QLatin1Char('|') + qv::upTrim(action);
}

// The action's element of the attribute; an action the attribute does not define fails.
XMLNode actionNode(PCAttributeDef* def, const QString& eri, const QString& action) {
    PCActionDef* actionDef = def->GetActionDef(action);
    if (!actionDef)
        throw Exception(QStringLiteral("视图动作定义不存在:") + eri + QLatin1Char('.') + action);
    return actionDef->GetActionNode();
}

// For an item reached through a LINK these name the linked view, not the one first asked for,
// because the recursion passes the linked ERI and action down.
void markOrigin(const XMLNode& item, const QString& eri, const QString& action) {
    item.SetAttribute(QStringLiteral("REFERI"), eri);
    item.SetAttribute(QStringLiteral("REFACTION"), action);
}

} // namespace

ASBrowserSvr::ASBrowserSvr(ASDBConnection* connection, const QString& eri) : ASService(connection, eri) {}

ASBrowserSvr::~ASBrowserSvr() = default;

void ASBrowserSvr::ExeCommand() {
    PCCommand* command = GetCurCommand();
    const auto param = [&](const char* name) { return command->GetParams(QLatin1String(name)); };
    if (command->isSameVerb(QStringLiteral("LoadView")))
        GetCurResult()->ReturnValue = LoadView(param("asERI"), param("asAction"));
    else if (command->isSameVerb(QStringLiteral("GetTaskList")))
        GetCurResult()->ReturnValue = GetTaskList(param("asERI"), param("asAction"), param("asParams"));
}

QString ASBrowserSvr::LoadView(const QString& asERI, const QString& asAction) {
    PCXML answer(QStringLiteral("<ITEM/>"));
    // The view read is always the service's own attribute; asERI only names it, and the items
    // record it as the caller wrote it.
    if (qv::upTrim(asERI) != qv::upTrim(FERI))
        throw Exception(QStringLiteral("视图ERI与命令ERI不一致:") + asERI);
    const XMLNode action = actionNode(GetAttributeDef(), FERI, asAction);
    // Only the first child is looked at, so the root item has to come first. Linked views differ:
    // each of their ITEM children is expanded.
    const XMLNode root = action.ChildCount() > 0 ? action.Child(0) : XMLNode();
    if (!isItem(root))
        throw Exception(QStringLiteral("错误视图定义"));
    // The requested view is on the list from the start, so a link straight back to it is skipped
    // at the first level.
    QStringList expanding{viewKey(asERI, asAction)};
    LoadView(asERI, asAction, root, answer.DocumentElement(), expanding);
    return answer.documentText();
}

void ASBrowserSvr::LoadView(const QString& asERI, const QString& asAction, const XMLNode& source, const XMLNode& target,
                            QStringList& expanding) {
    const QString type = qv::upTrim(source.Attributes(QStringLiteral("TYPE")));
    if (type == QLatin1String("FOLDER")) {
        // The folder is attached before its children are expanded, since they need it as their
        // target. Only attributes are copied into it, so its children come from the recursion
        // alone and the emptiness test below is meaningful.
        const XMLNode folder = target.AddChild(QStringLiteral("ITEM"));
        PCXML::CopyNodeAtt(source, folder);
        // Marked after the attribute copy, so a REFERI or REFACTION stored in the definition is
        // overwritten.
        markOrigin(folder, asERI, asAction);
        for (XMLNode child = source.FirstChild(); child; child = child.NextSibling())
            if (isItem(child))
                LoadView(asERI, asAction, child, folder, expanding);
        // A folder shows only when something below it survived.
        if (!folder.HasChildNodes())
            target.RemoveChild(folder);
        return;
    }
    if (type == QLatin1String("LINK")) {
        const QString eri = PCTools::GetFullERI(asERI, source.Attributes(QStringLiteral("ERI")));
        const QString action = source.Attributes(QStringLiteral("ACTION"));
        const QString key = viewKey(eri, action);
        // A chain that comes back to a view under expansion would never end.
        if (expanding.contains(key))
            return;
        // The linked view may belong to another enterprise than the service's own, so the
        // definition is looked up through the enterprise found for that ERI.
        ASEnterprise* enterprise = enterprise_->getMarketplaceEnterprise(eri);
        PCAttributeDef* def = enterprise ? enterprise->getAttDef(eri) : nullptr;
        if (!def)
            throw Exception(QStringLiteral("属性定义不存在") + eri);
        const XMLNode linked = actionNode(def, eri, action);
        // The list is the current path, not a record of visited views. If A links to B and C and
        // both link to D, D is expanded twice; if D links to A, that link is dropped. The linked
        // items go directly into target, so the LINK itself leaves no node.
        expanding.append(key);
        for (XMLNode child = linked.FirstChild(); child; child = child.NextSibling())
            if (isItem(child))
                LoadView(eri, action, child, target, expanding);
        expanding.removeLast();
        return;
    }
    // Every other item, a web page included, shows under the right to its view, copied as
    // stored: nested items are not expanded (so they never show twice).
    const PCLoginSession* session = batchSession().get();
    // Without a session no such item survives, the folders then empty out one after another, and
    // the answer is the bare ITEM element.
    if (!session || !session->hasRight(asERI, asAction))
        return;
    markOrigin(target.AppendCopy(source), asERI, asAction);
}

QString ASBrowserSvr::loadViewCommand(const QString& action) {
    // A blank action becomes DEFAULT here, and the same value serves as the command's action and
    // as asAction, so the two agree.
    const QString view = qv::trimStr(action).isEmpty() ? QStringLiteral("DEFAULT") : action;
    return DoOwnCommand(QStringLiteral("BROWSER"), view, QStringLiteral("LoadView"), QString(),
                        {{QStringLiteral("asERI"), FERI}, {QStringLiteral("asAction"), view}});
}

int ASBrowserSvr::exeRestfulCommand(const QString& operation, const QString& params, QString& result) {
    Q_UNUSED(operation);
    const PCXML request(params);
    const XMLNode param = PCXML::getSubNodeByPath(request.DocumentElement(), QStringLiteral("PARAM"));
    // A request without a PARAM element yields an empty action, which loadViewCommand turns into
    // DEFAULT.
    result = loadViewCommand(param.isNull() ? QString() : param.Text());
    return 1;
}

int ASBrowserSvr::exeRestfulCommandJson(const QString& operation, const QString& params, Json::Value& answer) {
    Q_UNUSED(operation);
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    Json::Value request;
    std::string errors;
    std::istringstream in(params.toStdString());
    if (!Json::parseFromStream(builder, in, &request, &errors))
        throw Exception(QStringLiteral("错误参数格式") + params);
    // Anything but an object with a string PARAM loads the default view.
    QString action;
    // The object test has to come first: JsonCpp rejects a string key on an array or a number.
    // {"PARAM":5} passes it but fails isString, so the action stays empty.
    if (request.isObject() && request["PARAM"].isString())
        action = QString::fromStdString(request["PARAM"].asString());
    answer["value"] = loadViewCommand(action).toStdString();
    return 1;
}
