/*
 * Answers the verbs a client sends to the data-set service, and makes that service known both to
 * the command dispatch and to scripts. ExeCommand reads the parameters of the current command,
 * passes the work to the retrieval, formula and user-format methods of the class, and writes the
 * outcome into the current result, as ReturnValue or as named values. Those methods share the one
 * PCDataSet that the constructor builds, so parameters must be set on it before a statement is
 * assembled from it. SQL or script text that comes with DBSQLVALUE or SCRIPTVALUE has to pass
 * checkClientText before it is run.
 */
#include "appserver/data/ASDataSetSvr.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/script/QVASBaseScripTypeRegister.h"
#include "core/base/PCCommand.h"
#include "core/base/PCResult.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

// The constructor of this constant does the registration during static initialization; no other
// code refers to it.
const ASServiceRegistration dataSetRegistration(QStringLiteral("DATASET"), ASServiceFactoryOf<ASDataSetSvr>());

// Scripts read formulas over a data-set service ("Values[...]") and retrieve it again.
const bool scriptClassAdded = [] {
    // The lambda is called on the spot, so the script class is added once during static
    // initialization; the bool only gives that call a variable to initialize.
    ASScriptServerClass c;
    c.name = QStringLiteral("ASDataSetSvr");
    c.ancestor = QStringLiteral("ASService");
    c.declare = [](PCScriptGlobalUnit& unit, const QString& name, const PCScriptMethodCall& dispatcher) {
        unit.AddIndexProperty(name, QStringLiteral("Values"), QStringLiteral("String"), QStringLiteral("Variant"),
                              dispatcher);
        unit.AddMethod(name, QStringLiteral("procedure Retrieve()"), dispatcher);
    };
    // A read of the index property arrives as VALUES.GET with the formula as its first argument,
    // an assignment as VALUES.SET, and a method under its own name.
    c.call = [](QObject* instance, const QString& methodName, const QList<PCVariant>& args) -> PCScriptResult {
        auto* service = qobject_cast<ASDataSetSvr*>(instance);
        if (PCScriptGlobalUnit::SameMember(methodName, "VALUES.GET"))
            return service->GetValues(PCScriptGlobalUnit::ArgText(args, 0));
        if (PCScriptGlobalUnit::SameMember(methodName, "VALUES.SET"))
            throw Exception(QStringLiteral("无法设置数据集的Values值"));
        if (PCScriptGlobalUnit::SameMember(methodName, "Retrieve"))
            service->Retrieve();
        // Retrieve has no value to give back, and a member name that matches none of the above
        // also ends here with an empty variant instead of an error.
        return PCVariant();
    };
    QVASBaseScripTypeRegister::AddServerClass(c);
    return true;
}();

// Whether a value of the definition is the text itself, or a formula that holds it as a quoted
// argument (a quote inside a single-quoted argument stands doubled there).
bool valueHolds(const QString& value, const QString& text) {
    if (qv::trimStr(value) == text)
        return true;
    // For the text it's, the single-quoted search looks for 'it''s', while the double-quoted one
    // looks for "it's" with the quote left single. The surrounding quotes are part of the search,
    // so a mere fragment of a longer argument does not count.
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return value.contains(QLatin1Char('\'') + doubled + QLatin1Char('\'')) ||
           value.contains(QLatin1Char('"') + text + QLatin1Char('"'));
}

// Whether an attribute value or text of the node or of a node below it holds the text.
bool nodeHolds(const XMLNode& node, const QString& text) {
    // The walk goes depth first and stops at the first hit. A text node is judged by its content
    // alone, an element by its attributes and then by its children.
    if (node.IsText())
        return valueHolds(node.Text(), text);
    for (int i = 0; i < node.AttributeCount(); ++i)
        if (valueHolds(node.AttributeValue(i), text))
            return true;
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        if (nodeHolds(child, text))
            return true;
    return false;
}

} // namespace

// The base class is constructed first, which is why GetAttributeDef and GetEnterprise can already
// be used in the initializer. Without an enterprise the data set gets an empty definition
// function.
ASDataSetSvr::ASDataSetSvr(ASDBConnection* connection, const QString& eri)
    : ASService(connection, eri),
      dataSet_(std::make_unique<PCDataSet>(GetAttributeDef(),
                                           GetEnterprise() ? GetEnterprise()->definitionSource() : PCGetAttDefFunc())) {
    Q_UNUSED(scriptClassAdded);
}

ASDataSetSvr::~ASDataSetSvr() {
    // The list points at the data set's resolver: it goes first.
    parserList_.reset();
    // dataSet_ is still alive at this point; it is destroyed with the other members after this
    // body.
    tkParser_.reset();
}

PCDataSetParams* ASDataSetSvr::ParamsOf(PCDataSet* dataSet) {
    PCDataSetParams* params = dataSet->GetParams();
    // GetNodeByPath is called for its effect and its result is dropped: it adds the missing ALIAS
    // element.
    if (!params->GetAliasNode())
        params->Document()->GetNodeByPath(QStringLiteral("ALIAS"));
    return params;
}

QVTable* ASDataSetSvr::getClientDS() const {
    return dataSet_->GetDS();
}

QString ASDataSetSvr::getRealUpdateTable() {
    return replaceSysValue(dataSet_->GetRealUpdateTable());
}

void ASDataSetSvr::SetActive(bool active) {
    // Asking for the present state does nothing, so SetActive(true) on an open data set does not
    // read the rows again; call Retrieve for that.
    if (active == GetActive())
        return;
    if (active)
        Retrieve();
    else
        dataSet_->CloseAll();
}

bool ASDataSetSvr::GetActive() const {
    return getClientDS()->active();
}

QString ASDataSetSvr::sessionUserID() const {
    // The ID is needed to tell whose rows may be touched, so a batch without a session ends in an
    // exception instead of an empty ID. The result is trimmed, ready to be compared with other
    // trimmed IDs.
    const std::shared_ptr<PCLoginSession> session = batchSession();
    if (!session)
        throw Exception(QStringLiteral("必须正确登录系统"));
    return qv::trimStr(session->getUserID());
}

void ASDataSetSvr::checkClientText(const QString& text) const {
    // Without a session nobody counts as an administrator, yet text that stands in the definition
    // may still run.
    const std::shared_ptr<PCLoginSession> session = batchSession();
    if (session && PCLoginSession::isAdmin(session->getUserCode()))
        return;
    // The client's own data-set formulas send the text their definition holds.
    const QString wanted = qv::trimStr(text);
    // Blank text is turned away before the search, because an empty string would equal the first
    // blank attribute value that nodeHolds meets.
    if (!wanted.isEmpty() && nodeHolds(GetAttributeDef()->getSubDefNode(QString()), wanted))
        return;
    qvInfo(lcASData, QStringLiteral("client text refused on %1 for %2")
                         .arg(FERI, session ? session->getUserCode() : QStringLiteral("(no session)")));
    throw Exception(QStringLiteral("无权限执行此命令"));
}

QString ASDataSetSvr::answerXMLData() {
    // A service answers one command and goes: its rows are let go as soon as they are deflated,
    // so that a large retrieval does not hold its rows and its whole text at once. Scripts after
    // the verb still see the rows, through the service's formulas.
    return hasAfterScripts() ? dataSet_->GetXMLData() : dataSet_->ReleaseXMLData();
}

// Needs curCommand_ and curResult_ to be set. Verbs are compared in turn and the first match is
// carried out; an unknown verb throws, and exceptions of the called methods pass on to the caller.
void ASDataSetSvr::ExeCommand() {
    PCCommand* command = curCommand_;
    PCResult* result = curResult_;
    auto param = [command](const char* name) { return command->GetParams(QString::fromLatin1(name)); };
    auto is = [command](const char* verb) { return command->isSameVerb(QString::fromLatin1(verb)); };

    if (is("Retrieve")) {
        Retrieve(param("asParam"));
        result->ReturnValue = answerXMLData();
    } else if (is("DBSQLVALUE")) {
        // The text is read once into a local, so what is checked is exactly what is run.
        const QString sql = param("asSQL");
        checkClientText(sql);
        result->ReturnValue = DBSQLVALUE(sql);
    } else if (is("SCRIPTVALUE")) {
        const QString script = param("asScript");
        checkClientText(script);
        result->ReturnValue = ScriptValue(script).toString();
    } else if (is("ParseSQL")) {
        // The statement is assembled but not run. A pre-statement is assembled along with it and
        // is not part of the answer.
        PCDataSetParams* params = dataSet_->GetParams();
        params->SetParamsStr(param("asParam"));
        QString preSQL, sql;
        getSQL(params, preSQL, sql);
        result->SetValues(QStringLiteral("asSQL"), sql);
        result->SetValues(QStringLiteral("asUpdateCols"), dataSet_->UpdateCols);
    } else if (is("RetrieveByID")) {
        const QString ids = param("asIDs");
        RetrieveDSByID(param("asParam"), ids);
        result->ReturnValue = answerXMLData();
    } else if (is("GetLoginAlias")) {
        const QString path = param("asPath");
        result->ReturnValue = GetLoginAlias(param("asLoginID"), path);
    } else if (is("SetLoginAlias")) {
        // The ID is a local copy that the save may change: empty on entry for a new entry, it
        // comes back as the new row's ID and is returned to the client as asID.
        QString id = param("asID");
        const QString def = param("asDef");
        const QString path = param("asPath");
        SaveLoginAlias(param("asLoginID"), path, id, def);
        result->SetValues(QStringLiteral("asID"), id);
    } else if (is("DropLoginAlias")) {
        DeleteLoginAlias(param("asID"));
    } else if (is("GetLoginFormat")) {
        const QString path = param("asPath");
        result->ReturnValue = GetLoginFormat(param("asLoginID"), path);
    } else if (is("SetLoginFormat")) {
        QString id = param("asID");
        const QString def = param("asDef");
        const QString path = param("asPath");
        SaveLoginFormat(param("asLoginID"), path, id, def);
        result->SetValues(QStringLiteral("asID"), id);
    } else if (is("DropLoginFormat")) {
        DeleteLoginFormat(param("asID"));
    } else if (is("loadFieldFile")) {
        const QString path = param("asFieldPath");
        result->ReturnValue = loadFieldFile(param("asFieldName"), path);
    } else {
        throw Exception(QStringLiteral("错误服务命令"));
    }
}
