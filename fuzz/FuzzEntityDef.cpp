// A definition XML as the server loads it from the database and from update packages: the
// entity read from text, each attribute's properties, actions and script groups, and the text
// written without its link passwords.
#include "core/meta/PCActionDef.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString xml = qvfuzz::text(data, size);
    try {
        PCEntityDef entity(QStringLiteral("M.E"), xml);
        entity.getDefXML();
        for (int i = 0; i < entity.GetAttDefCount(); ++i) {
            PCAttributeDef* att = entity.GetAttDefByIndex(i);
            att->GetAttID();
            att->GetAttName();
            att->GetClassName();
            att->GetServiceERI();
            att->GetRelease();
            att->GetUserVer();
            att->GetEntityID();
            att->GetEntityName();
            try {
                att->GetAttType();
            } catch (const Exception&) {
            }
            for (const QString& code : att->GetActionNames().split(QLatin1Char('~'), Qt::SkipEmptyParts))
                if (PCActionDef* action = att->GetActionDef(code)) {
                    action->getActionName();
                    action->GetIsEnabledCommand(QStringLiteral("SAVE"));
                    action->GetFlowERI();
                }
            att->GetPPBefScripts(QStringLiteral("SAVE"));
            att->GetAsAftScripts(QStringLiteral("SAVE"));
            att->getSubDefNode(QStringLiteral("RETRIEVE.COLUMNS"));
        }
    } catch (const Exception&) {
    }
    try {
        PCEntityDef::StripLinkPasswords(xml);
    } catch (const Exception&) {
    }
    return 0;
}
