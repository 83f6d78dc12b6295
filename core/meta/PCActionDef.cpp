/*
 * Answers questions about one action from its XML node. The constructor prepares two lookups, the
 * disabled commands and the action codes allowed per attribute; the rest is read from the node at
 * each call. Script getters build a dotted path and walk it through GetNodeByPath(). The attribute
 * definition is held as a plain pointer and used by later calls, so it must outlive this object.
 */
#include "core/meta/PCActionDef.h"

#include "core/base/PCLog.h"
#include "core/base/PCStringList.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

PCActionDef::PCActionDef(PCAttributeDef* attDef, XMLNode actionNode)
    : PCObject(nullptr, actionNode.Attributes(QStringLiteral("CODE"))), actionNode_(actionNode), attDef_(attDef) {
    // Stored in upper case to match GetIsEnabledCommand(), which upper-cases its argument; a blank
    // attribute leaves the list null, meaning nothing is disabled.
    const QString disable = attr("DISABLECMDS");
    if (!qv::trimStr(disable).isEmpty())
        disableCmds_ = std::make_unique<PCStringList>(disable.toUpper());
    XMLNode post = actionNode_.FindNode(QStringLiteral("POSTACTIONS"));
    if (post) {
        postActions_ = std::make_unique<PCStringList>();
        for (XMLNode item = post.FirstChild(); item; item = item.NextSibling()) {
            if (!item.IsElement() || qv::upTrim(item.NodeName()) != QLatin1String("ATTRIBUTE"))
                continue;
            // The key is the full ERI, resolved against this attribute's own. IsValidPostAction()
            // does not resolve its argument, so callers must pass a full ERI.
            const QString eri =
                qv::upTrim(PCTools::GetFullERI(attDef_->GetERI(), item.Attributes(QStringLiteral("ERI"))));
            postActions_->SetValue(eri, item.Attributes(QStringLiteral("CODE")).toUpper());
        }
    }
}

PCActionDef::~PCActionDef() = default;

QString PCActionDef::attr(const char* name) const {
    return actionNode_.Attributes(QString::fromLatin1(name));
}

QString PCActionDef::getActionID() const {
    return attr("ID");
}
QString PCActionDef::getActionCode() const {
    return attr("CODE");
}
QString PCActionDef::getActionName() const {
    return attr("NAME");
}

// An empty command or a missing list means enabled, but an exception while checking means refused,
// so an unreadable list does not enable a command.
bool PCActionDef::GetIsEnabledCommand(const QString& command) const {
    try {
        const QString cmd = qv::upTrim(command);
        if (cmd.isEmpty() || !disableCmds_)
            return true;
        return disableCmds_->IndexOf(cmd) < 0;
    } catch (...) {
        qvWarning(lcCoreMeta, QStringLiteral("disabled commands of action %1 unreadable, command %2 refused: %3")
                                  .arg(getActionCode(), command, qv::caughtMessage()));
        return false;
    }
}

bool PCActionDef::GetIsInstCommand(const QString& command) const {
    try {
        const QString inst = attr("INSTCOMMAND").toUpper();
        if (qv::trimStr(inst).isEmpty())
            return false;
        // INSTCOMMAND "open~print" is split into OPEN and PRINT, so the command "print" is found.
        PCStringList pieces(inst, QStringLiteral("~"));
        return pieces.IndexOf(qv::upTrim(command)) >= 0;
    } catch (...) {
        qvWarning(
            lcCoreMeta,
            QStringLiteral("instance commands of action %1 unreadable: %2").arg(getActionCode(), qv::caughtMessage()));
        return false;
    }
}

// Restricts only where codes are given: without POSTACTIONS, or with an empty code list for the
// attribute, any action code is valid.
bool PCActionDef::IsValidPostAction(const QString& attERI, const QString& actionCode) const {
    if (!postActions_)
        return true;
    PCStringList codes(postActions_->Values(qv::upTrim(attERI)), QStringLiteral("~"));
    if (codes.Count() == 0)
        return true;
    return codes.IndexOf(qv::upTrim(actionCode)) >= 0;
}

QString PCActionDef::GetFlowERI() const {
    const QString flow = qv::upTrim(attr("FLOW"));
    // Returning before GetFullERI() keeps the result empty for a missing FLOW, which GetHasFlow()
    // relies on.
    if (flow.isEmpty())
        return QString();
    return PCTools::GetFullERI(attDef_->GetERI(), flow);
}

bool PCActionDef::GetHasFlow() const {
    return !qv::trimStr(GetFlowERI()).isEmpty();
}

// Takes one FindNode() step per dotted piece, so "COMMANDS.PR.SAVE.BEF" takes four. An empty path
// gives the action node itself, and a missing step ends the walk with an empty node. Case is
// passed on as given.
XMLNode PCActionDef::GetNodeByPath(const QString& path) const {
    const QString p = qv::trimStr(path);
    XMLNode node = actionNode_;
    if (p.isEmpty())
        return node;
    for (const QString& piece : p.split(QLatin1Char('.'))) {
        node = node.FindNode(qv::trimStr(piece));
        if (!node)
            return XMLNode();
    }
    return node;
}

XMLNode PCActionDef::GetActionScripts(const QString& path) const {
    return GetNodeByPath(qv::upTrim(path));
}

// The action's own node wins over the attribute definition's, which is asked only when the path is
// not found here.
XMLNode PCActionDef::GetOverideByPath(const QString& path) const {
    XMLNode node = GetNodeByPath(path);
    return node ? node : attDef_->getSubDefNode(path);
}

// The PP getters read the PR branch. GetActionScripts() upper-cases the whole path, so command
// "save" looks up COMMANDS.PR.SAVE.BEF; a dot inside the command would add a step to the path.
XMLNode PCActionDef::GetPPBefScripts(const QString& command) const {
    return GetActionScripts(QStringLiteral("COMMANDS.PR.") + command + QStringLiteral(".BEF"));
}
XMLNode PCActionDef::GetPPAftScripts(const QString& command) const {
    return GetActionScripts(QStringLiteral("COMMANDS.PR.") + command + QStringLiteral(".AFT"));
}
XMLNode PCActionDef::GetPSBefScripts(const QString& command) const {
    return GetActionScripts(QStringLiteral("COMMANDS.PS.") + command + QStringLiteral(".BEF"));
}
XMLNode PCActionDef::GetPSAftScripts(const QString& command) const {
    return GetActionScripts(QStringLiteral("COMMANDS.PS.") + command + QStringLiteral(".AFT"));
}
// Like the other script getters, gives an empty node when the action has no such script, without
// the fallback of GetOverideByPath().
XMLNode PCActionDef::GetAsBefScripts(const QString& command) const {
    return GetActionScripts(QStringLiteral("COMMANDS.AS.") + command + QStringLiteral(".BEF"));
}
XMLNode PCActionDef::GetAsAftScripts(const QString& command) const {
    return GetActionScripts(QStringLiteral("COMMANDS.AS.") + command + QStringLiteral(".AFT"));
}
