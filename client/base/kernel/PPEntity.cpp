/*
 * Turns the codes callers pass, bare or dotted, into trimmed upper-case ones and uses them to find
 * definitions through the manager or live attributes in the entity's own set. Attributes join that
 * set through attributeCreated and leave it through AttributeClosed, which also drops the current
 * data-set service when it is the one leaving.
 */
#include "client/base/kernel/PPEntity.h"

#include "client/base/kernel/PPAttribute.h"
#include "client/base/kernel/PPDataSetService.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/kernel/PPService.h"
#include "core/base/PCException.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

PPEntity::PPEntity(PPMetaDataMngr* manager, const QString& entityCode)
    : PCObject(nullptr, entityCode), attributes_(std::make_unique<PCSet<PPAttribute>>(false)), manager_(manager) {}

PPEntity::~PPEntity() {
    for (int i = 0; i < attributes_->Count(); ++i)
        attributes_->Items(i)->entity_ = nullptr;
}

QString PPEntity::GetERI() const {
    // Manager "M1" and entity "ORDER" give "M1.ORDER"; with no manager the first part stays empty,
    // giving ".ORDER".
    return (manager_ ? manager_->GetMDMCode() : QString()) + QLatin1Char('.') + ObjectNo;
}

QString PPEntity::AttERI(const QString& codeOrERI) const {
    const QString text = qv::upTrim(codeOrERI);
    // In entity M1.ORDER, " amount " becomes "M1.ORDER.AMOUNT", while a dotted text keeps its own
    // prefix even if that names another entity.
    if (!text.contains(QLatin1Char('.')))
        return GetERI() + QLatin1Char('.') + text;
    return text;
}

QString PPEntity::AttCode(const QString& codeOrERI) const {
    const QString text = qv::upTrim(codeOrERI);
    if (text.contains(QLatin1Char('.')))
        return PCTools::ERIAttCode(text);
    return text;
}

QString PPEntity::AttFullERI(const QString& codeOrERI) const {
    return PCTools::GetFullERI(GetERI(), AttERI(codeOrERI));
}

PCAttributeDef* PPEntity::GetAttDefByCode(const QString& codeOrERI) const {
    return manager_->GetAttDefs(AttERI(codeOrERI));
}

PPAttribute* PPEntity::GetAttByCode(const QString& codeOrERI) const {
    // The prefix of an ERI is dropped here, not compared with this entity.
    const QString code = AttCode(codeOrERI);
    for (int i = 0; i < attributes_->Count(); ++i) {
        PPAttribute* a = attributes_->Items(i);
        if (qv::upTrim(a->ObjectNo) == code)
            return a;
    }
    return nullptr;
}

PPService* PPEntity::getIndependentService(const QString& codeOrERI) const {
    const QString code = AttCode(codeOrERI);
    for (int i = 0; i < attributes_->Count(); ++i)
        if (auto* s = qobject_cast<PPService*>(attributes_->Items(i));
            s && !s->Embedded && qv::upTrim(s->ObjectNo) == code)
            return s;
    return nullptr;
}

PPDataSetService* PPEntity::getCurDataSetSvr() const {
    // Valid because setCurDataSetSvr is the only place that stores a non-null pointer, and it
    // takes a PPDataSetService.
    return static_cast<PPDataSetService*>(curDataSetSvr_);
}

void PPEntity::setCurDataSetSvr(PPDataSetService* service) {
    curDataSetSvr_ = service;
}

PPAttribute* PPEntity::CreateAtt(const QString& codeOrERI, void* param) {
    QString code = codeOrERI;
    // Reducing an ERI to its attribute code makes both the definition and the new attribute belong
    // to this entity, whatever prefix was passed.
    if (code.contains(QLatin1Char('.')))
        code = AttCode(code);
    PCAttributeDef* def = GetAttDefByCode(code);
    return manager_->GetMarketplace()->CreateAtt(this, AttERI(code), def->GetClassName(), param);
}

void PPEntity::attributeCreated(PPAttribute* attribute) {
    attributes_->Add(attribute->GetObjectIDStr(), attribute);
}

void PPEntity::AttributeClosed(PPAttribute* attribute) {
    // Compared by address and cleared before the search, so no stale pointer remains even when the
    // search raises.
    if (attribute == curDataSetSvr_)
        curDataSetSvr_ = nullptr;
    const int i = attributes_->IndexOfObject(attribute);
    if (i < 0)
        throw PCException(etError, GetERI(), QStringLiteral("PPEntity"), QStringLiteral("没有发现指定的对象"));
    attributes_->Delete(i);
}
