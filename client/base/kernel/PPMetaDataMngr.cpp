/*
 * Keeps the entities of one MDM code and gives derived managers their common behaviour. Entities
 * are made when first asked for and stay until the manager goes. Host tokens are answered through
 * the virtual time and name methods, so each kind of manager supplies its own host. The login and
 * load hooks do nothing unless overridden.
 */
#include "client/base/kernel/PPMetaDataMngr.h"

#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPExpTkParserMetaData.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <cmath>

PPMetaDataMngr::PPMetaDataMngr(PPMarketplace* marketplace, const QString& mdmCode)
    : PCObject(marketplace, mdmCode), marketplace_(marketplace),
      tkParser_(std::make_unique<PPExpTkParserMetaData>(this)), entities_(std::make_unique<PCSet<PPEntity>>(true)) {}

PPMetaDataMngr::~PPMetaDataMngr() = default;

PPEntity* PPMetaDataMngr::GetEntity(const QString& codeOrERI) {
    QString code = qv::upTrim(codeOrERI);
    // A dot marks a full ERI, from which only the entity part is kept: "e01.order.list" is looked
    // up as ORDER, the same entity that the bare code "order" finds.
    if (code.contains(QLatin1Char('.')))
        code = PCTools::ERIEntityCode(code);
    if (PPEntity* entity = entities_->Find(code))
        return entity;
    auto* entity = new PPEntity(this, code);
    entities_->Add(code, entity);
    return entity;
}

XMLNode PPMetaDataMngr::getLanguageDictionaryNode() {
    try {
        if (PCAttributeDef* def = GetAttDefs(languageDictionaryERI_))
            return def->getSubDefNode(QString());
    } catch (const std::exception&) {
        // A missing or unreadable dictionary leaves texts untranslated.
    }
    return XMLNode();
}

PCVariant PPMetaDataMngr::GetValueOfToken(const QString& token, PCVariantArray&, bool& handled) {
    const QString name = qv::upTrim(token);
    if (name == QLatin1String("_HOSTNAME") || name == QLatin1String("HOSTNAME")) {
        handled = true;
        return PCVariant(GetHostName());
    }
    if (name == QLatin1String("_HOSTTIME") || name == QLatin1String("HOSTTIME") ||
        name == QLatin1String("LONGHOSTTIME")) {
        handled = true;
        return PCVariant::dateTime(GetHostTime());
    }
    if (name == QLatin1String("_HOSTDATE") || name == QLatin1String("HOSTDATE")) {
        handled = true;
        // The whole part of the serial is the day and the fraction the time: 45000.75 is 18:00,
        // and cutting it to 45000 gives midnight of the same day.
        return PCVariant::dateTime(std::trunc(GetHostTime()));
    }
    // An unknown token leaves the handled flag as it came in, so the caller must set it to false
    // first and go by the flag, not by the empty value.
    return PCVariant();
}

void PPMetaDataMngr::OnAfterLogin(const QString&) {}

void PPMetaDataMngr::PostCommand(const QString&, PPCommand*, PPDataPack*) {}

void PPMetaDataMngr::Load() {}

void PPMetaDataMngr::UnLoad() {}
