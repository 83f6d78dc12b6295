/*
 * Turns the XML definition of a lookup action into data sets and fetched rows. Open makes the
 * lookup data set and then the tree's; retrieveTree later evaluates the tree's parameters on the
 * lookup data set's current record, so Open has to come first. Definition reads pass through
 * GetActionDef, which needs the ERI and ActionCode to be set beforehand. CreateAttendeeDS and
 * GetAttDS also work on data sets apart from DS: the former hands a new one to its caller, the
 * latter returns rows as XML text and drops its data set.
 */
#include "client/base/lookup/PPDomainAttendeeIReq.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"

#include <memory>

namespace {

QString upTrim(const QString& s) {
    return s.trimmed().toUpper();
}

// Compares the name exactly, letter case included, and gives a node that tests false when no child
// matches.
XMLNode firstChild(const XMLNode& node, const QString& name) {
    for (XMLNode n = node.FirstChild(); n; n = n.NextSibling())
        if (n.NodeName() == name)
            return n;
    return XMLNode();
}

// The data-set service made for the attribute, none when another kind of attribute was made.
PPDomainDataSetSvr* dataSetOf(PPAttribute* made) {
    // Ownership is taken before the type check, so an attribute of another kind is destroyed on
    // the early return. A null pointer fails the cast and gives nullptr as well.
    std::unique_ptr<PPAttribute> owned(made);
    if (!qobject_cast<PPDomainDataSetSvr*>(made))
        return nullptr;
    return static_cast<PPDomainDataSetSvr*>(owned.release());
}

// An empty ALIAS keeps the parameters the data set starts with; an alias the definition lacks
// is the data set's error.
void setAlias(PCDataSetParams* params, const QString& alias) {
    if (!alias.trimmed().isEmpty())
        params->SetAliasCode(alias);
}

} // namespace

PPDomainAttendeeIReq::PPDomainAttendeeIReq(PPEntity* entity, const QString& code, void* owner)
    : PPRequirement(entity, code, owner) {}

PPDomainAttendeeIReq::~PPDomainAttendeeIReq() {
    setTreeDS(nullptr);
    setDS(nullptr);
}

// The raw pointer is copied first because ds is empty once it has been moved from; passing nullptr
// clears both members.
void PPDomainAttendeeIReq::setDS(std::unique_ptr<PPDomainDataSetSvr> ds) {
    DS = ds.get();
    ownedDS_ = std::move(ds);
}

void PPDomainAttendeeIReq::setTreeDS(std::unique_ptr<PPDomainDataSetSvr> ds) {
    TreeDS = ds.get();
    ownedTreeDS_ = std::move(ds);
}

// Looks up the attribute part of this requirement's own ERI in its entity, then ActionCode in that
// attribute. A missing attribute ends in the same exception as a missing action, so callers use
// the result without a null check.
PCActionDef* PPDomainAttendeeIReq::GetActionDef() const {
    PCAttributeDef* def = GetEntity()->GetAttDefByCode(PCTools::ERIAttCode(GetERI()));
    PCActionDef* action = def ? def->GetActionDef(ActionCode) : nullptr;
    if (!action)
        throw Exception(QStringLiteral("活动不存在") + ActionCode);
    return action;
}

XMLNode PPDomainAttendeeIReq::actionNode() const {
    return GetActionDef()->GetActionNode();
}

void PPDomainAttendeeIReq::badERI() const {
    throw PCException(etError, GetERI(), QStringLiteral("PPDomainAttendeeIReq"), QStringLiteral("错误ERI") + GetERI());
}

void PPDomainAttendeeIReq::Open() {
    // A set DS marks the requirement as opened; a second call changes nothing.
    if (DS)
        return;
    setDS(std::unique_ptr<PPDomainDataSetSvr>(CreateAttendeeDS()));
    // Each lookup action keeps its own per-login display formats.
    DS->SetFormatPath(PCTools::GetRelativeEntityERI(GetERI()) + QStringLiteral(":Format_PROMPTATTENDEE") + ActionCode);
    prepareTreeDS();
}

PPDomainDataSetSvr* PPDomainAttendeeIReq::CreateAttendeeDS() {
    const XMLNode action = actionNode();
    const XMLNode node = firstChild(action, QStringLiteral("DATASET"));
    if (!node)
        badERI();
    const QString eri = PCTools::GetFullERI(GetERI(), node.Attributes(QStringLiteral("ERI")));
    const QString alias = node.Attributes(QStringLiteral("ALIAS"));
    const QString format = node.Attributes(QStringLiteral("FORMAT"));
    // Stored on the requirement even when the data set is made for a one-off fetch; both uses read
    // the same DATASET element.
    StatusFormula = node.Attributes(QStringLiteral("EXPRESSION")).trimmed();
    // Held in a unique_ptr until the last step, so an error from the format, alias or filter calls
    // frees the half-prepared data set.
    std::unique_ptr<PPDomainDataSetSvr> made(dataSetOf(GetEntity()->CreateAtt(PCTools::ERIAttCode(eri), nullptr)));
    if (!made)
        badERI();
    // An empty FORMAT or ALIAS keeps what the data set starts with; one the definition and the
    // login's entries lack is the data set's error.
    if (!format.trimmed().isEmpty())
        made->SetCurFormatCode(format);
    if (!alias.trimmed().isEmpty())
        made->SetCurAlias(alias);
    if (PPDataSetFormat* shown = made->GetFormat())
        shown->setRowSelection(true);
    addStatusFilters(made.get(), node);
    return made.release();
}

// Limits the rows by whichever status columns the data set has, and adds to an existing user
// filter instead of replacing it. For table T with both columns and the user filter x = 1 the
// result is, apart from spacing, x = 1 and (T.closestatus = '0' and T.estatus <> '1').
// NOAUDIT="TRUE" drops the estatus part.
void PPDomainAttendeeIReq::addStatusFilters(PPDomainDataSetSvr* dataSet, const XMLNode& dataSetNode) {
    PCDataSet* ds = dataSet->GetDataSet();
    const QString table = ds->GetUpdateTable().trimmed();
    // The conditions are qualified with the table name, so without an update table none are added.
    if (table.isEmpty())
        return;
    QString filter;
    // closestatus is a one-character text column: compared with a number, PostgreSQL refuses
    // the statement, so the closed flag is compared as the text it is stored as.
    if (ds->GetColNode(QStringLiteral("closestatus")))
        filter = table + QStringLiteral(".closestatus = '0' ");
    if (ds->GetColNode(QStringLiteral("estatus")) &&
        upTrim(dataSetNode.Attributes(QStringLiteral("NOAUDIT"))) != QLatin1String("TRUE")) {
        if (!filter.isEmpty())
            filter += QStringLiteral(" and ");
        filter += table + QStringLiteral(".estatus <> '1' ");
    }
    if (filter.isEmpty())
        return;
    PCDataSetParams* params = ds->GetParams();
    const QString user = params->GetUserFilter();
    if (!user.isEmpty())
        filter = user + QStringLiteral(" and (") + filter + QStringLiteral(" ) ");
    params->SetUserFilter(filter);
}

void PPDomainAttendeeIReq::prepareTreeDS() {
    const XMLNode tree = firstChild(actionNode(), QStringLiteral("TREE"));
    if (!tree) {
        HasTree = false;
        return;
    }
    HasTree = true;
    const QString eri = PCTools::GetFullERI(GetERI(), tree.Attributes(QStringLiteral("ERI")));
    const QString alias = tree.Attributes(QStringLiteral("ALIAS"));
    // The tree's ERI may name another entity, so the entity is found from the ERI instead of being
    // taken from GetEntity().
    PPEntity* entity = Marketplace->GetEntityByERI(eri);
    std::unique_ptr<PPDomainDataSetSvr> made(entity ? dataSetOf(entity->CreateAtt(PCTools::ERIAttCode(eri), nullptr))
                                                    : nullptr);
    if (!made)
        badERI();
    setTreeDS(std::move(made));
    setAlias(TreeDS->GetDataSet()->GetParams(), alias);
    TreeLabelCol = tree.Attributes(QStringLiteral("LABEL"));
    TreeParentCol = tree.Attributes(QStringLiteral("PARENTID"));
    TreeIDCol = tree.Attributes(QStringLiteral("ID"));
    TreeRetrieve = upTrim(tree.Attributes(QStringLiteral("RETRIEVE"))) == QLatin1String("TRUE");
    TreeFilter = tree.Attributes(QStringLiteral("FILTER"));
    TreeFilterValue = tree.Attributes(QStringLiteral("FILTERVALUE"));
    // A new list on each reading, so parameters of an earlier one do not linger.
    TreeParams = new PCValueList();
    for (XMLNode p = tree.FirstChild(); p; p = p.NextSibling()) {
        if (upTrim(p.NodeName()) != QLatin1String("PARAM"))
            continue;
        const QString code = p.Attributes(QStringLiteral("CODE")).trimmed();
        const QString value = p.Attributes(QStringLiteral("VALUE")).trimmed();
        // An entry lacking a code or a formula is left out, which also keeps it from counting as a
        // parameter in retrieveTree.
        if (!code.isEmpty() && !value.isEmpty())
            TreeParams->SetValue(code, value);
    }
}

void PPDomainAttendeeIReq::retrieveTree() {
    if (!HasTree || !TreeDS)
        return;
    const int count = TreeParams.Ptr() ? TreeParams->GetCount() : 0;
    // Without parameters the rows do not depend on the current lookup record, so data already
    // there is kept. With parameters the tree is fetched on each call.
    if (count == 0 && TreeDS->GetHasData())
        return;
    PCDataSetParams* params = TreeDS->GetDataSet()->GetParams();
    // CODE=DEPT with VALUE=deptid sets the tree parameter DEPT to the text of deptid in the
    // lookup's current record.
    for (int i = 0; i < count; ++i)
        params->SetParams(TreeParams->GetValueNameByIndex(i),
                          VariantToString(DS->GetValues(TreeParams->GetValueByIndex(i))));
    TreeDS->Retrieve();
}

QString PPDomainAttendeeIReq::GetAttDS(const QString& index, PPDomainDataSetSvr* source) {
    bool ok = false;
    // A text of 2 with blanks around it is accepted, while an empty text or 2x raises the
    // exception.
    const int n = index.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(index));
    XMLNode node;
    int seen = 0;
    // The count rises on DATASET elements alone, because the name test comes first. With children
    // DATASET, TREE, DATASET, index 2 picks the third child; index 0 or a negative one matches
    // nothing and ends in the empty text.
    for (XMLNode c = actionNode().FirstChild(); c; c = c.NextSibling())
        if (upTrim(c.NodeName()) == QLatin1String("DATASET") && ++seen == n) {
            node = c;
            break;
        }
    if (!node)
        return QString();
    const QString eri = GetEntity()->AttFullERI(node.Attributes(QStringLiteral("ERI")));
    PCStringList entries;
    entries.Separator = QStringLiteral("~");
    entries.SetSeparatorString(node.Attributes(QStringLiteral("PARAM")));
    PPEntity* entity = Marketplace->GetEntityByERI(eri);
    std::unique_ptr<PPDomainDataSetSvr> made(entity ? dataSetOf(entity->CreateAtt(eri, nullptr)) : nullptr);
    if (!made)
        badERI();
    PCDataSetParams* params = made->GetDataSet()->GetParams();
    setAlias(params, node.Attributes(QStringLiteral("ALIAS")));
    for (int i = 0; i < entries.Count(); ++i)
        params->SetParams(entries.Names(i), VariantToString(source->GetValues(entries.ValueFromIndex(i))));
    // The data set is destroyed on return, so its rows leave as text.
    made->Retrieve();
    return made->GetXMLData();
}

namespace {

const PPClassRegistration registration("PPDomainAttendeeIReq", PPMakeWithParam<PPDomainAttendeeIReq>);

} // namespace
