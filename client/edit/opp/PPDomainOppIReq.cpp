/*
 * Runs an operation plan defined in metadata: an editor over the task data set, a set of
 * indicators beside it, and a server calculation fed with evaluated parameters. Open must come
 * first, since it creates editor_ and taskSvr_, which most other methods use unchecked;
 * AfterOpened then loads the data and restores the personal view. System, personal and hidden
 * parameter lists are shared state: they answer formula tokens, and the personal one also holds
 * the switches for restoring and filtering. Refreshing and task changes are passed on from the
 * task service to the indicators.
 */
#include "client/edit/opp/PPDomainOppIReq.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/embedded/PPEditor.h"
#include "client/edit/opp/PPExpTkParserOpp.h"
#include "client/edit/opp/PPPlnOpIndicatorRetrieve.h"
#include "client/edit/opp/PPPlnOpIndicatorSelfRetrieve.h"
#include "client/edit/opp/PPPlnOpIndicatorShare.h"
#include "client/edit/opp/TPPOppParams.h"
#include "core/base/PCException.h"
#include "core/base/PCValueList.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

namespace {

const QString kClassName = QStringLiteral("PPDomainOppIReq");

} // namespace

PPDomainOppIReq::PPDomainOppIReq(PPEntity* entity, const QString& code, void* owner)
    : PPRequirement(entity, code, owner), indicators_(std::make_unique<PCSet<PPPlnOpIndicator>>(false)),
      sysParams_(std::make_unique<PCValueList>()), loginParams_(std::make_unique<PCValueList>()),
      hideParams_(std::make_unique<PCValueList>()), tkParser_(std::make_unique<PPExpTkParserOpp>(this)) {}

PPDomainOppIReq::~PPDomainOppIReq() {
    // taskSvr_ comes from editor_, so the parser is unregistered and the pointer dropped before
    // the editor goes.
    if (taskSvr_)
        taskSvr_->UnRegisterTKParser(tkParser_.get());
    taskSvr_ = nullptr;
    editor_.reset();
    // The set holds raw pointers to what ownedIndicators_ owns, so it is emptied first; the
    // indicators are then destroyed last created first.
    indicators_->Clear();
    while (!ownedIndicators_.empty())
        ownedIndicators_.pop_back();
}

// Always throws, so callers need no return after it and may rely on the checked condition from
// there on.
void PPDomainOppIReq::fail(const QString& message) const {
    throw PCException(etError, GetERI(), kClassName, message);
}

// Null when there is no attribute definition or it has no action for ActionCode.
PCActionDef* PPDomainOppIReq::GetActionDef() const {
    PCAttributeDef* def = GetAttDef();
    return def ? def->GetActionDef(ActionCode) : nullptr;
}

XMLNode PPDomainOppIReq::GetEditorNode() const {
    PCActionDef* action = GetActionDef();
    return action ? action->GetOverideByPath(QStringLiteral("EDITOR")) : XMLNode();
}

// Looks in the action's own list first and then in the attribute's, so an action can override a
// shared definition. If both hold a PARAM with code A, the action's node is returned. Both codes
// go through upTrim before the comparison. A code found in neither list throws, so the result is
// never an empty node.
XMLNode PPDomainOppIReq::definitionOf(const char* list, const char* element, const QString& code,
                                      const QString& missing) const {
    const QString wanted = qv::upTrim(code);
    const auto find = [&](const XMLNode& node) -> XMLNode {
        for (XMLNode c = node ? node.FirstChild() : XMLNode(); c; c = c.NextSibling())
            if (c.IsElementNamed(element) && qv::upTrim(c.Attributes(QStringLiteral("CODE"))) == wanted)
                return c;
        return XMLNode();
    };
    if (PCActionDef* action = GetActionDef())
        if (const XMLNode own = action->GetNodeByPath(QString::fromLatin1(list)))
            if (const XMLNode found = find(own))
                return found;
    if (PCAttributeDef* def = GetAttDef())
        if (const XMLNode found = find(def->getSubDefNode(QString::fromLatin1(list))))
            return found;
    fail(missing + code);
}

XMLNode PPDomainOppIReq::GetParamNode(const QString& code) const {
    return definitionOf("PARAMS", "PARAM", code, QStringLiteral("无法获得参数定义 "));
}

XMLNode PPDomainOppIReq::GetIndicatorNode(const QString& code) const {
    return definitionOf("INDICATORS", "INDICATOR", code, QStringLiteral("无法获得Indicator定义 "));
}

// An unknown TYPE gives null, which Open turns into an exception.
std::unique_ptr<PPPlnOpIndicator> PPDomainOppIReq::CreateIndicator(const XMLNode& node) {
    const QString type = qv::upTrim(node.Attributes(QStringLiteral("TYPE")));
    if (type == QLatin1String("SHARE"))
        return std::make_unique<PPPlnOpIndicatorShare>(this, node);
    if (type == QLatin1String("RETRIEVE"))
        return std::make_unique<PPPlnOpIndicatorRetrieve>(this, node);
    if (type == QLatin1String("SELFRETRIEVE"))
        return std::make_unique<PPPlnOpIndicatorSelfRetrieve>(this, node);
    return nullptr;
}

void PPDomainOppIReq::Open() {
    PCAttributeDef* def = GetAttDef();
    PCActionDef* action = GetActionDef();
    if (!def || !action)
        fail(QStringLiteral("没有指定的操作:") + ActionCode);
    // A plan without one of its parts would fail later and less plainly: it is refused here,
    // naming the part.
    const XMLNode editorNode = GetEditorNode();
    const XMLNode params = def->getSubDefNode(QStringLiteral("PARAMS"));
    const XMLNode indicators = def->getSubDefNode(QStringLiteral("INDICATORS"));
    const struct {
        XMLNode node;
        const char* name;
    } parts[] = {{editorNode, "EDITOR"},
                 {params, "PARAMS"},
                 {indicators, "INDICATORS"},
                 {action->GetOverideByPath(QStringLiteral("AUTOPLAN")), "AUTOPLAN"}};
    for (const auto& p : parts)
        if (!p.node)
            fail(QStringLiteral("错误属性定义") + QString::fromLatin1(p.name));

    const QString editorERI = PCTools::GetFullERI(GetERI(), editorNode.Attributes(QStringLiteral("ERI")));
    editor_ = std::make_unique<PPEditor>(nullptr, editorERI, editorNode.Attributes(QStringLiteral("ACTION")));
    // Data set 0 of the editor is the task data set; without it the plan cannot work, so a missing
    // one is refused here.
    taskSvr_ = editor_->GetDataSetSvr(0);
    if (!taskSvr_)
        fail(QStringLiteral("错误属性定义EDITOR"));

    // Only codes in the attribute's list are visited, and their TYPE is read there, but the
    // formula comes from GetParamNode, so an action's own VALUE wins. A parameter without a
    // formula gets no entry.
    for (XMLNode c = params.FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElementNamed("PARAM") || qv::upTrim(c.Attributes(QStringLiteral("TYPE"))) != QLatin1String("HIDE"))
            continue;
        const QString code = c.Attributes(QStringLiteral("CODE"));
        if (code.isEmpty())
            continue;
        const QString formula = GetParamNode(code).Attributes(QStringLiteral("VALUE"));
        if (!formula.isEmpty())
            hideParams_->SetValue(code, VariantToString(taskSvr_->GetValues(formula)));
    }
    LoadParams();
    // Registered once the three lists are filled and before the editor's PARAM formulas are
    // evaluated below, so that those formulas can use the parser.
    taskSvr_->RegisterTKParser(tkParser_.get());

    PCDataSetParams* taskParams = taskSvr_->GetDataSet()->GetParams();
    for (XMLNode c = editorNode.FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElementNamed("PARAM"))
            continue;
        const QString code = qv::trimStr(c.Attributes(QStringLiteral("CODE")));
        const QString value = qv::trimStr(c.Attributes(QStringLiteral("VALUE")));
        if (!code.isEmpty() && !value.isEmpty())
            taskParams->SetParams(code, VariantToString(taskSvr_->GetValues(value)));
    }
    // Aliases and formats are kept apart by suffix: a PATH of TASK gives the root followed by
    // :Alias_TASK and by :Format_TASK.
    const QString root = PCTools::GetRelativeEntityERI(GetERI());
    const QString path = editorNode.Attributes(QStringLiteral("PATH"));
    taskSvr_->SetAliasPath(root + QStringLiteral(":Alias_") + path);
    taskSvr_->SetFormatPath(root + QStringLiteral(":Format_") + path);

    for (XMLNode c = indicators.FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElementNamed("INDICATOR"))
            continue;
        const XMLNode node = GetIndicatorNode(c.Attributes(QStringLiteral("CODE")));
        std::unique_ptr<PPPlnOpIndicator> made = CreateIndicator(node);
        if (!made)
            fail(QStringLiteral("错误属性定义INDICATOR"));
        // The raw pointer goes into the set before the move, because made is null afterwards.
        indicators_->Add(made->GetObjectIDStr(), made.get());
        ownedIndicators_.push_back(std::move(made));
    }
}

// Needs Open to have loaded the personal parameters, as the two restore switches are read from
// them.
void PPDomainOppIReq::AfterOpened() {
    PCDataSetParams* params = taskSvr_->GetDataSet()->GetParams();
    // The retrieve parameters are taken before InitialData and written back after it, so whatever
    // that call does to them does not last.
    const QString kept = params->GetParamsStrRetrieve();
    editor_->InitialData();
    params->SetParamsStrRetrieve(kept);
    if (PersonalFlag(QStringLiteral("RestoreView")))
        RestoreView();
    if (PersonalFlag(QStringLiteral("RestoreAlias")))
        RestoreAlias();
}

// Any value other than TRUE, including a blank one, counts as off.
bool PPDomainOppIReq::PersonalFlag(const QString& name) const {
    return qv::upTrim(loginParams_->GetPropValue(name)) == QLatin1String("TRUE");
}

// Without a marketplace, manager or session the user code stays empty, and the answer is false.
bool PPDomainOppIReq::IsAdministrator() const {
    PPMetaDataMngrCOMP* manager = Marketplace ? Marketplace->GetMetaDataMngrCOMP(GetERI()) : nullptr;
    PCLoginSession* session = manager ? manager->getSession() : nullptr;
    const QString user = session ? qv::upTrim(session->getUserCode()) : QString();
    return user == QLatin1String("ADMIN") || user == QLatin1String("MADMIN");
}

// Throws on a blank path, so LoadParams and SaveParams stop before they read or write a parameter.
QString PPDomainOppIReq::paramsPath() const {
    PCActionDef* action = GetActionDef();
    const XMLNode params = action ? action->GetOverideByPath(QStringLiteral("PARAMS")) : XMLNode();
    const QString path = params ? qv::trimStr(params.Attributes(QStringLiteral("PATH"))) : QString();
    if (path.isEmpty())
        fail(QStringLiteral("无法获得参数路径"));
    return path;
}

void PPDomainOppIReq::LoadParams() {
    const QString path = paramsPath();
    PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(GetERI());
    // A blank stored text leaves the list as it was instead of being parsed.
    const QString system = manager->getSysParam(path);
    if (!qv::trimStr(system).isEmpty())
        sysParams_->SetValuesStr(system);
    const QString personal = manager->getLoginParam(path);
    if (!qv::trimStr(personal).isEmpty())
        loginParams_->SetValuesStr(personal);
}

void PPDomainOppIReq::SaveParams() {
    const QString path = paramsPath();
    PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(GetERI());
    manager->setLoginParam(path, loginParams_->GetValuesStr());
    // The system values are the enterprise's: only an administrator changes them (the dialog
    // shows them read-only to everyone else, and the server refuses anyone else).
    if (IsAdministrator())
        manager->setSysParam(path, sysParams_->GetValuesStr());
}

// Turns the plan's PARAM nodes into the text sent to the server, evaluating each VALUE through the
// task service. For each one the required check comes first, then the rule, then the evaluation;
// the first failure throws and nothing is returned.
QString PPDomainOppIReq::GetProcParams() {
    PCActionDef* action = GetActionDef();
    const XMLNode plan = action ? action->GetOverideByPath(QStringLiteral("AUTOPLAN")) : XMLNode();
    PCValueList list;
    for (XMLNode c = plan ? plan.FirstChild() : XMLNode(); c; c = c.NextSibling()) {
        if (!c.IsElementNamed("PARAM"))
            continue;
        const QString code = qv::trimStr(c.Attributes(QStringLiteral("CODE")));
        const QString value = qv::trimStr(c.Attributes(QStringLiteral("VALUE")));
        if (code.isEmpty())
            continue;
        // Also throws when the plan names a parameter that has no definition; the name itself
        // serves only the messages below.
        const QString name = GetParamNode(code).Attributes(QStringLiteral("NAME"));
        // The check looks at the formula text, not at what it evaluates to.
        if (qv::upTrim(c.Attributes(QStringLiteral("REQUIRED"))) == QLatin1String("TRUE") && value.isEmpty())
            fail(QStringLiteral("必须指定参数:") + name);
        const QString rule = qv::trimStr(c.Attributes(QStringLiteral("VALIDEXP")));
        if (!rule.isEmpty() && !taskSvr_->GetValues(rule).toBool())
            fail(QStringLiteral("参数不符合规则:") + name);
        list.SetValue(code, VariantToString(taskSvr_->GetValues(value)));
    }
    return list.GetValuesStr();
}

// Returns 0 and leaves message alone when the editor does not allow a status change. The
// parameters are built before the server call, so a broken rule throws without reaching the
// server.
int PPDomainOppIReq::Calculate(QString& message) {
    if (!editor_->CanChangeStatus())
        return 0;
    const QString params = GetProcParams();
    return PPEnterpriseServer::of(GetERI()).CalculateOperationPlan(GetERI(), ActionCode, params, message);
}

// Does nothing unless the editor allows a status change. The tasks are reloaded before the
// indicators that retrieve by themselves.
void PPDomainOppIReq::Fresh() {
    if (!editor_->CanChangeStatus())
        return;
    taskSvr_->Retrieve();
    for (int i = 0; i < indicators_->Count(); ++i)
        if (PPPlnOpIndicator* indicator = indicators_->Items(i); indicator->IsAutoRetrieve())
            indicator->AutoRetrieve();
}

void PPDomainOppIReq::PromptConTaskDS() {
    if (!editor_->CanChangeStatus())
        return;
    const QString conditions = taskSvr_->PromptForConditions(false);
    // Blank conditions leave the present tasks and indicators as they are.
    if (qv::trimStr(conditions).isEmpty())
        return;
    taskSvr_->Retrieve(conditions);
    // When no task matches, the indicators are not retrieved again, unlike in Fresh.
    if (!taskSvr_->GetHasData())
        return;
    for (int i = 0; i < indicators_->Count(); ++i)
        if (PPPlnOpIndicator* indicator = indicators_->Items(i); indicator->IsAutoRetrieve())
            indicator->AutoRetrieve();
}

void PPDomainOppIReq::SaveToDB() {
    editor_->SaveRec();
}

void PPDomainOppIReq::SetEditStatus(PPEditStatus status) {
    // Null when the tasks are shown in another format; the grid settings are then skipped.
    // KeepViewOnEdit is set before the editor changes status so that it already holds during the
    // change.
    auto* grid = dynamic_cast<PPDataSetCFormatEQGrid*>(taskSvr_->GetFormat());
    if (grid)
        grid->KeepViewOnEdit = true;
    // Tasks are edited in place; new ones are not appended from the grid.
    taskSvr_->setEnableInsert(false);
    taskSvr_->setEnableEdit(true);
    editor_->SetEditStatus(status);
    if (grid)
        grid->SetEditMenuStatus(true);
}

// Can be asked before Open, when there is no editor yet, and then gives psNone.
PPEditStatus PPDomainOppIReq::GetEditStatus() const {
    return editor_ ? editor_->GetEditStatus() : psNone;
}

bool PPDomainOppIReq::CanClose() {
    return !editor_ || editor_->CanChangeStatus();
}

// Covers the task format and every indicator, and RestoreView mirrors it; aliases are saved and
// restored for the task data set only.
void PPDomainOppIReq::SaveView() {
    taskSvr_->SaveDefaultFormat();
    for (int i = 0; i < indicators_->Count(); ++i)
        indicators_->Items(i)->SaveView();
}

void PPDomainOppIReq::RestoreView() {
    taskSvr_->RestoreDefaultFormat();
    for (int i = 0; i < indicators_->Count(); ++i)
        indicators_->Items(i)->RestoreView();
}

void PPDomainOppIReq::SaveAlias() {
    taskSvr_->SaveDefaultAlias();
}

void PPDomainOppIReq::RestoreAlias() {
    taskSvr_->RestoreDefaultAlias();
}

void PPDomainOppIReq::OpenSetParamWin() {
    TPPOppParams::Show(this);
}

PPDomainDataSetSvr* PPDomainOppIReq::GetPrintDS(QString&) {
    return nullptr;
}

// The first list holding the name wins, in the order system, personal, hidden: a token stored as 5
// in the system list and 8 in the personal one gives 5. When no list has it, found is left
// untouched, so the caller must set it beforehand.
PCVariant PPDomainOppIReq::GetValuesOfToken(const QString& token, PCVariantArray&, bool& found) {
    for (const PCValueList* list : {sysParams_.get(), loginParams_.get(), hideParams_.get()})
        if (list->ExistName(token)) {
            found = true;
            return PCVariant(list->GetPropValue(token));
        }
    return PCVariant();
}

void PPDomainOppIReq::EventDataChange(PPDomainDataSetSvr* service, QVField* field) {
    // Only calls without a field reach the indicators; a change reported for a single field is
    // ignored.
    if (field)
        return;
    const PPEditStatus status = GetEditStatus();
    const bool editing = status == psNew || status == psModify;
    // New and modify follow the EditFilter switch, any other status follows ViewFilter, so a user
    // can have indicators follow the tasks in one mode and not in the other.
    if (!PersonalFlag(editing ? QStringLiteral("EditFilter") : QStringLiteral("ViewFilter")))
        return;
    for (int i = 0; i < indicators_->Count(); ++i)
        indicators_->Items(i)->TaskDataChanged(service);
}

namespace {

// Constructed during static initialisation, so the class name is registered with its factory
// before any request is made by name from main.
const PPClassRegistration registration("PPDomainOppIReq", PPMakeWithParam<PPDomainOppIReq>);

} // namespace
