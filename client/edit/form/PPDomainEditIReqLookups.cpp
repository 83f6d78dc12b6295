// The edit definition's look-ups that the form's checks, lookups and printing ask for, and the
// record history: its order, its records and its refresh after a save.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <vector>

namespace {

// Only the node's side is trimmed and upper-cased, so the name passed in must be in capitals.
bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// The first child of RULES whose whole CODE is the column, whatever its element's name.
XMLNode wholeCodeRule(const XMLNode& rules, const QString& column) {
    const QString wanted = qv::upTrim(column);
    for (XMLNode r = rules ? rules.FirstChild() : XMLNode(); r; r = r.NextSibling())
        if (r.IsElement() && qv::upTrim(r.Attributes(QStringLiteral("CODE"))) == wanted)
            return r;
    return XMLNode();
}

} // namespace

// i must be an index of the editable data sets. The getters below differ only in the element they
// name.
XMLNode PPDomainEditIReq::editdsChild(int i, const QString& name) const {
    return getEditDSMngr()->getEditdsSet()->Items(i)->GetDefNode().FindNode(name);
}

XMLNode PPDomainEditIReq::GetDistinctColsNode(int i) const {
    return editdsChild(i, QStringLiteral("DISTINCTCOLS"));
}
XMLNode PPDomainEditIReq::GetComputerColsNode(int i) const {
    return editdsChild(i, QStringLiteral("COMPUTERS"));
}
XMLNode PPDomainEditIReq::GetFieldsColsNode(int i) const {
    return editdsChild(i, QStringLiteral("FIELDS"));
}
XMLNode PPDomainEditIReq::GetRoleDefNode(int i) const {
    return editdsChild(i, QStringLiteral("RULES"));
}
XMLNode PPDomainEditIReq::GetDeleteDefNode(int i) const {
    return editdsChild(i, QStringLiteral("DELETE"));
}

XMLNode PPDomainEditIReq::GetAttendeeColsNode(int i, const QString& column) const {
    const XMLNode attendees = editdsChild(i, QStringLiteral("ATTENDEES"));
    const QString wanted = qv::upTrim(column);
    for (XMLNode a = attendees ? attendees.FirstChild() : XMLNode(); a; a = a.NextSibling())
        if (named(a, "ATTENDEE") && qv::upTrim(a.Attributes(QStringLiteral("CODECOL"))) == wanted)
            return a;
    return XMLNode();
}

// CODE may hold several columns here: a RULE with QTY~PRICE is found for QTY and for PRICE.
// wholeCodeRule compares the entire attribute instead, so GetColRules does not find that RULE for
// either column.
XMLNode PPDomainEditIReq::GetRuleDefNode(int i, const QString& column) const {
    const XMLNode rules = GetRoleDefNode(i);
    const QString wanted = qv::upTrim(column);
    for (XMLNode r = rules ? rules.FirstChild() : XMLNode(); r; r = r.NextSibling()) {
        if (!named(r, "RULE"))
            continue;
        const PCStringList codes(r.Attributes(QStringLiteral("CODE")), QStringLiteral("~"));
        for (int k = 0; k < codes.Count(); ++k)
            if (qv::upTrim(codes.Strings(k)) == wanted)
                return r;
    }
    return XMLNode();
}

QString PPDomainEditIReq::GetColRules(int i, const QString& column) const {
    const XMLNode rule = wholeCodeRule(GetRoleDefNode(i), column);
    return rule ? qv::trimStr(rule.Attributes(QStringLiteral("EXPRESSION"))) : QString();
}

// Uses the same search as GetColRules, so the message belongs to the rule whose expression that
// method returns.
QString PPDomainEditIReq::GetColRulesMsg(int i, const QString& column) const {
    const XMLNode rule = wholeCodeRule(GetRoleDefNode(i), column);
    return rule ? qv::trimStr(rule.Attributes(QStringLiteral("MESSAGE"))) : QString();
}

// Read from the attribute alone; unlike for the DATASETS sections, the action's definition is not
// asked.
XMLNode PPDomainEditIReq::GetReComputerColsNode() const {
    PCAttributeDef* def = GetAttDef();
    return def ? def->getSubDefNode(QStringLiteral("RECOMPUTERS")) : XMLNode();
}

// DATASETS.<section> of the action, else of the attribute.
XMLNode PPDomainEditIReq::dataSetsSection(const QString& section) const {
    PCAttributeDef* def = GetAttDef();
    if (!def)
        return XMLNode();
    PCActionDef* action = def->GetActionDef(ActionCode);
    // An action with a DATASETS of its own hides the attribute's as a whole. If it holds EDITDS
    // but no BROWSEDS, a request for BROWSEDS gives null even when the attribute has one.
    if (const XMLNode own = action ? action->GetNodeByPath(QStringLiteral("DATASETS")) : XMLNode(); own)
        return own.FindNode(section);
    return def->getSubDefNode(QStringLiteral("DATASETS.") + section);
}

// Goes through the PRINT elements in document order and collects those on offer; the user is asked
// only when two or more remain. Null means that no format applies or that the user chose none.
XMLNode PPDomainEditIReq::GetPrintdsNode() {
    const XMLNode source = dataSetsSection(QStringLiteral("EDITDS"));
    std::vector<XMLNode> candidates;
    for (XMLNode p = source ? source.FirstChild() : XMLNode(); p; p = p.NextSibling()) {
        if (!named(p, "PRINT"))
            continue;
        const QString condition = qv::trimStr(p.Attributes(QStringLiteral("CON")));
        if (!condition.isEmpty()) {
            // The condition is evaluated on editable data set 0, so the record at hand decides
            // which formats are offered.
            if (GetEditdsByIndex(0)->GetValues(condition).toBool())
                candidates.push_back(p);
            // Skips the name test below: a PRINT whose condition failed and that has no name must
            // not be taken for the unconditional one.
            continue;
        }
        // A PRINT without a condition or a name ends the search and is the one.
        if (qv::trimStr(p.Attributes(QStringLiteral("NAME"))).isEmpty())
            return p;
        candidates.push_back(p);
    }
    if (candidates.empty())
        return XMLNode();
    if (candidates.size() == 1)
        return candidates.front();
    // Never empty: a candidate without a name has a condition, since a PRINT with neither was
    // returned above.
    const auto caption = [](const XMLNode& p) {
        const QString name = qv::trimStr(p.Attributes(QStringLiteral("NAME")));
        return name.isEmpty() ? qv::trimStr(p.Attributes(QStringLiteral("CON"))) : name;
    };
    QStringList captions;
    for (const XMLNode& p : candidates)
        captions << caption(p);
    const QString answer = qv::upTrim(Marketplace->PromptForSelect(
        Marketplace->Translate(QStringLiteral("选择打印格式"), GetERI()), captions.join(QLatin1Char('~')), false));
    if (answer.isEmpty())
        return XMLNode();
    // Of two candidates with the same caption, or captions differing only in case, the first is
    // taken.
    for (const XMLNode& p : candidates)
        if (qv::upTrim(caption(p)) == answer)
            return p;
    return XMLNode();
}

// No condition is evaluated and no choice offered here, unlike for the PRINT elements of EDITDS.
XMLNode PPDomainEditIReq::GetHisPrintdsNode() const {
    const XMLNode source = dataSetsSection(QStringLiteral("BROWSEDS"));
    return source ? source.FindNode(QStringLiteral("PRINT")) : XMLNode();
}

// A browse data set counts as history when its definition has no PARAMSOURCE.
bool PPDomainEditIReq::IsHistoryBrowseds(int i) const {
    return getEditDSMngr()->getBrowsedsSet()->Items(i)->GetDefNode().FindNode(QStringLiteral("PARAMSOURCE")).isNull();
}

void PPDomainEditIReq::OnRetrieveHistory(const QString& ids) {
    if (GetBrowsedsCount() == 0)
        return;
    PCDataSet* history = GetBrowsedsByIndex(0)->GetDataSet();
    // Without ids the list is emptied on the client and nothing is retrieved. A list that is not
    // open has no rows to clear.
    if (qv::trimStr(ids).isEmpty()) {
        if (history->GetDS() && history->GetDS()->active())
            history->clearRecords();
        return;
    }
    // One parameter value: the server takes it as one literal, never as SQL.
    const PCStringList list(ids, QStringLiteral("~"));
    // Tildes become commas: 3~7~9 goes out as 3,7,9.
    QStringList joined;
    for (int k = 0; k < list.Count(); ++k)
        joined << list.Strings(k);
    history->GetParams()->SetParams(getEditDSMngr()->browseIdParam, joined.join(QLatin1Char(',')));
    GetBrowsedsByIndex(0)->Retrieve();
}

// A browse data set without SAVEFRESH set to TRUE is passed over and keeps the rows it has.
void PPDomainEditIReq::FreshBrowseDS() {
    PCSet<PPEditDSBrowse>* browse = getEditDSMngr()->getBrowsedsSet();
    for (int i = 0; i < browse->Count(); ++i)
        if (qv::upTrim(browse->Items(i)->GetDefNode().Attributes(QStringLiteral("SAVEFRESH"))) == QLatin1String("TRUE"))
            browse->Items(i)->RetrieveByRelations(true);
}

// Needs a browse data set 0. Each call adds the term once more, so a list should pass through here
// once.
void PPDomainEditIReq::SetBrowseOrder() {
    PCDataSet* history = GetBrowsedsByIndex(0)->GetDataSet();
    PCDataSetParams* params = history->GetParams();
    const QString table = qv::trimStr(history->GetUpdateTable());
    // A list without an update table (not a history) keeps its order: the term would name no table.
    if (table.isEmpty())
        return;
    const QString before = qv::trimStr(params->GetOrderBy());
    const QString term = table + QStringLiteral(".modifytime desc");
    // The existing order comes first and the time only decides between equals: code on table ORD
    // becomes code,ORD.modifytime desc.
    params->SetOrderBy(before.isEmpty() ? term : before + QLatin1Char(',') + term);
}
