/*
 * Loads an entity's XML text and makes one attribute definition per ATTRIBUTE element, found later
 * by code or index. The definitions point into the parsed document, so they are freed before it is
 * reloaded or destroyed. A separate static routine takes a definition text and returns it with
 * PASSWORD values under LINKS emptied.
 */
#include "core/meta/PCEntityDef.h"

#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVText.h"

#include <functional>

PCEntityDef::PCEntityDef(const QString& entityERI, const QString& xml)
    : PCObject(nullptr), xml_(std::make_unique<PCXML>()), entityERI_(entityERI),
      attDefs_(std::make_unique<PCSet<PCAttributeDef>>(true)) {
    setDefXML(xml);
}

PCEntityDef::~PCEntityDef() {
    // The attributes go before the document their definition nodes lie in.
    attDefs_->FreeAll();
}

void PCEntityDef::setDefXML(const QString& xml) {
    // Must precede the load, which replaces the document these nodes lie in. Pointers got from
    // GetAttDef before this call are dead afterwards, and if the load throws, the entity is left
    // without attributes.
    attDefs_->FreeAll();
    xml_->LoadFromXML(xml);
    const XMLNode root = xml_->DocumentElement();
    for (XMLNode node = root ? root.FirstChild() : XMLNode(); node; node = node.NextSibling()) {
        if (!node.IsElement() || qv::trimStr(node.NodeName()).toUpper() != QLatin1String("ATTRIBUTE"))
            continue;
        const QString code = node.Attributes(QStringLiteral("CODE"));
        // Code C in entity E gets the ERI "E.C". The set takes ownership in Add; releasing only
        // after that keeps the object owned if Add throws.
        auto att = std::make_unique<PCAttributeDef>(this, entityERI_ + QStringLiteral(".") + code, node);
        attDefs_->Add(code, att.get());
        att.release();
    }
}

QString PCEntityDef::getDefXML() const {
    return xml_->documentText();
}

PCAttributeDef* PCEntityDef::GetAttDef(const QString& attCode) const {
    return attDefs_->Find(attCode);
}

QString PCEntityDef::StripLinkPasswords(const QString& xml) {
    if (!xml.contains(QLatin1String("LINKS"), Qt::CaseInsensitive))
        return xml;
    pugi::xml_document doc;
    PCXML::parseInto(doc, PCXML::withGBDeclaration(xml));
    bool changed = false;
    const auto isName = [](const pugi::xml_node& n, const char* name) {
        return QString::fromUtf8(n.name()).trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node node) {
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (isName(child, "LINKS")) {
                for (pugi::xml_node link : child.children()) {
                    if (link.type() != pugi::node_element)
                        continue;
                    // The attribute stays, with an empty value, just as a PASSWORD child element
                    // stays with its content removed, so the structure is unchanged.
                    for (pugi::xml_attribute a = link.first_attribute(); a; a = a.next_attribute())
                        if (QString::fromUtf8(a.name()).compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0) {
                            a.set_value("");
                            changed = true;
                        }
                    for (pugi::xml_node sub : link.children())
                        if (sub.type() == pugi::node_element && isName(sub, "PASSWORD")) {
                            sub.remove_children();
                            changed = true;
                        }
                }
            }
            walk(child);
        }
    };
    walk(doc);
    // With nothing blanked the caller gets its own text back, not a reserialised one.
    if (!changed)
        return xml;
    PCXML out;
    out.LoadFromXML(XMLNode(doc.document_element()).XML());
    return xml.trimmed().startsWith(QLatin1String("<?")) ? out.documentText() : XMLNode(doc.document_element()).XML();
}
