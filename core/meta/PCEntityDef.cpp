#include "core/meta/PCEntityDef.h"

#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVText.h"

PCEntityDef::PCEntityDef(const QString& entityERI, const QString& xml)
    : PCObject(nullptr), FXML(new PCXML()), FEntityERI(entityERI), FAttDefs(new PCSet<PCAttributeDef>(false)) {
    try {
        setDefXML(xml);
    } catch (...) {
        delete FXML;
        delete FAttDefs;
        throw;
    }
}

PCEntityDef::~PCEntityDef() {
    freeAttDefs();
    delete FXML;
    delete FAttDefs;
}

void PCEntityDef::freeAttDefs() {
    for (int i = FAttDefs->Count() - 1; i >= 0; --i)
        delete FAttDefs->Items(i);
    FAttDefs->Clear();
}

void PCEntityDef::setDefXML(const QString& xml) {
    freeAttDefs();
    FXML->LoadFromXML(xml);
    const XMLNode root = FXML->DocumentElement();
    for (XMLNode node = root ? root.FirstChild() : XMLNode(); node; node = node.NextSibling()) {
        if (!node.IsElement() || qv::trimStr(node.NodeName()).toUpper() != QLatin1String("ATTRIBUTE"))
            continue;
        const QString code = node.Attributes(QStringLiteral("CODE"));
        auto* att = new PCAttributeDef(this, FEntityERI + QStringLiteral(".") + code, node);
        FAttDefs->Add(code, att);
    }
}

QString PCEntityDef::getDefXML() const {
    return FXML->documentText();
}

PCAttributeDef* PCEntityDef::GetAttDef(const QString& attCode) const {
    return FAttDefs->Find(attCode);
}
