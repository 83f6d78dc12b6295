/*
 * Binds one ERI to a connection and to the enterprise found from that connection at construction.
 * Both pointers stay as they were set there, while each definition lookup uses the ERI of the
 * moment, so a call of SetERI redirects all later lookups.
 */
#include "appserver/base/ASAttribute.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCException.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

ASAttribute::ASAttribute(ASDBConnection* connection, const QString& eri)
    : PCObject(nullptr, eri), FERI(eri), dbConnection_(connection),
      enterprise_(connection ? ASEnterprise::of(connection) : nullptr) {}

ASAttribute::~ASAttribute() = default;

void ASAttribute::SetERI(const QString& eri) {
    // FERI keeps the text as given and ObjectNo gets the trimmed upper-case form: " a.b " leaves
    // FERI as " a.b " and makes ObjectNo "A.B".
    FERI = eri;
    ObjectNo = qv::trimStr(eri).toUpper();
}

PCAttributeDef* ASAttribute::GetAttributeDef() const {
    // A missing enterprise and an unknown ERI both end as a null definition here, so callers get
    // the same exception for either and never a null pointer.
    PCAttributeDef* def = enterprise_ ? enterprise_->getAttDef(FERI) : nullptr;
    if (!def)
        throw PCException(etError, FERI, QStringLiteral("ASAttribute"), QStringLiteral("属性定义不存在") + FERI);
    return def;
}

QString ASAttribute::getEntityCode() const {
    return PCTools::ERIEntityCode(FERI);
}

QObject* ASAttribute::dbConnectionObject() const {
    return dbConnection_;
}

QObject* ASAttribute::enterpriseObject() const {
    return enterprise_;
}

// A script reading Def of an ERI without definition gets none rather than an error mid-expression.
QObject* ASAttribute::defObject() const {
    return enterprise_ ? enterprise_->getAttDef(FERI) : nullptr;
}
