/*
 * Supplies the manager with definition nodes from an edit requirement. A data set's node is
 * searched for in the current action's own DATASETS first and in the attribute definition's after
 * that. While at least one NodeMemo lives, the results are kept by section and code; the end of
 * the last one empties the store.
 */
#include "client/edit/form/PPEditDSMngrIReq.h"

#include "client/edit/form/PPDomainEditIReq.h"
#include "core/base/PCXML.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVText.h"

namespace {

// The first DATASET child of the section whose CODE is the code (trimmed, any case).
XMLNode findDataSet(const XMLNode& section, const QString& code) {
    const QString wanted = qv::upTrim(code);
    // An empty section node gives no children, so callers may pass the result of a failed path
    // lookup.
    for (XMLNode child = section ? section.FirstChild() : XMLNode(); child; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("DATASET") &&
            qv::upTrim(child.Attributes(QStringLiteral("CODE"))) == wanted)
            return child;
    return XMLNode();
}

} // namespace

PPEditDSMngrIReq::PPEditDSMngrIReq(PPDomainEditIReq* requirement)
    : PPEditDSMngr(requirement->GetERI()), requirement_(requirement) {
    // Called here and not in the base constructor, where the node getters are still pure virtual.
    // requirement_ is set by now, and the getters need it.
    LoadDatasets();
}

XMLNode PPEditDSMngrIReq::GetDatasetsNode() {
    PCAttributeDef* def = requirement_->GetAttDef();
    // With no attribute definition the empty node makes LoadDatasets raise its definition error.
    return def ? def->getSubDefNode(QStringLiteral("DATASETS")) : XMLNode();
}

XMLNode PPEditDSMngrIReq::GetEditdsNode(const QString& code) {
    return dataSetNode(QStringLiteral("EDITDS"), code);
}

XMLNode PPEditDSMngrIReq::GetBrowsedsNode(const QString& code) {
    return dataSetNode(QStringLiteral("BROWSEDS"), code);
}

QString PPEditDSMngrIReq::GetActionCode() const {
    return requirement_->ActionCode;
}

PPEditDSMngrIReq::NodeMemo::NodeMemo(PPEditDSMngrIReq* manager) : manager_(manager) {
    if (manager_)
        ++manager_->memoDepth_;
}

PPEditDSMngrIReq::NodeMemo::~NodeMemo() {
    // Memos may nest: with two alive, the end of the inner one takes the depth from 2 to 1 and
    // keeps the store.
    if (manager_ && --manager_->memoDepth_ == 0)
        manager_->memo_.clear();
}

XMLNode PPEditDSMngrIReq::dataSetNode(const QString& section, const QString& code) {
    if (memoDepth_ == 0)
        return lookUpDataSetNode(section, code);
    // The line break keeps section and code apart within the key.
    const QString key = section + QLatin1Char('\n') + code;
    if (const auto found = memo_.constFind(key); found != memo_.constEnd())
        return found.value();
    return memo_.insert(key, lookUpDataSetNode(section, code)).value();
}

XMLNode PPEditDSMngrIReq::lookUpDataSetNode(const QString& section, const QString& code) {
    const XMLNode candidate = findDataSet(PCXML::getSubNodeByPath(GetDatasetsNode(), section), code);
    PCAttributeDef* def = requirement_->GetAttDef();
    if (PCActionDef* action = def ? def->GetActionDef(requirement_->ActionCode) : nullptr) {
        const XMLNode own = PCXML::getSubNodeByPath(action->GetActionNode(), QStringLiteral("DATASETS"));
        // A match replaces the attribute's node as a whole; nothing is merged from the candidate.
        if (const XMLNode match = findDataSet(PCXML::getSubNodeByPath(own, section), code))
            return match;
    }
    return candidate;
}
