/*
 * Enters each attribute in its entity's live set on construction and takes it out on destruction,
 * allowing for an entity that has already gone.
 */
#include "client/base/kernel/PPAttribute.h"

#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "platform/QVText.h"

PPAttribute::PPAttribute(PPEntity* entity, const QString& code) : PCObject(nullptr, code), entity_(entity) {
    if (entity_)
        entity_->attributeCreated(this);
}

PPAttribute::~PPAttribute() {
    if (!entity_)
        return;
    try {
        entity_->AttributeClosed(this);
    } catch (const Exception&) {
        // Not in the set: nothing to take out (a destructor never raises).
    }
}

// Without an entity the result is just the dot and the code, whereas GetAttDef raises.
QString PPAttribute::GetERI() const {
    return (entity_ ? entity_->GetERI() : QString()) + QLatin1Char('.') + ObjectNo;
}

PCAttributeDef* PPAttribute::GetAttDef() const {
    if (!entity_)
        throw Exception(QStringLiteral("没有发现指定的对象"));
    return entity_->GetAttDefByCode(ObjectNo);
}
