/*
 * Finds tables in the TABLES node of an attribute definition. Each getter collects the TABLE
 * elements anew through one helper and keeps nothing, so another definition takes effect on the
 * next call, and without a definition or a TABLES node the list is simply empty.
 */
#include "core/meta/PCDataDef.h"

#include "core/base/XMLNode.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVText.h"

#include <QList>

namespace {

QList<XMLNode> tablesOf(PCAttributeDef* def) {
    QList<XMLNode> tables;
    if (!def)
        return tables;
    const XMLNode list = def->getSubDefNode(QStringLiteral("TABLES"));
    if (list.isNull())
        return tables;
    for (XMLNode n = list.FirstChild(); !n.isNull(); n = n.NextSibling())
        if (n.IsElement() && qv::trimStr(n.NodeName()).toUpper() == QLatin1String("TABLE"))
            tables.append(n);
    return tables;
}

} // namespace

PCDataDef::PCDataDef() : PCObject(nullptr) {}

PCDataDef::PCDataDef(PCAttributeDef* def) : PCObject(nullptr), attDef_(def) {}

PCDataDef::~PCDataDef() = default;

// Only the pointer is kept, so the definition must outlive its use here or be replaced first.
void PCDataDef::SetDef(PCAttributeDef* def) {
    attDef_ = def;
}

int PCDataDef::GetTableCount() const {
    return int(tablesOf(attDef_).size());
}

QString PCDataDef::GetTableNames(int index) const {
    const QList<XMLNode> tables = tablesOf(attDef_);
    if (index < 0 || index >= tables.size())
        return {};
    return tables[index].Attributes(QStringLiteral("CODE"));
}

QString PCDataDef::GetIDNames(const QString& code) const {
    const QString wanted = qv::trimStr(code).toUpper();
    for (const XMLNode& t : tablesOf(attDef_))
        if (qv::trimStr(t.Attributes(QStringLiteral("CODE"))).toUpper() == wanted)
            return t.Attributes(QStringLiteral("IDCOL"));
    return {};
}
