#pragma once
// An entity definition: the entity's XML text with one ATTRIBUTE element per attribute, and
// one PCAttributeDef per such element, pointing into the document this object owns.
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"

#include <QString>

#include <memory>

class PCAttributeDef;
class PCXML;

class PCEntityDef : public PCObject {
    Q_OBJECT

public:
    PCEntityDef(const QString& entityERI, const QString& xml);
    ~PCEntityDef() override;

    // Frees every attribute definition (and their actions), then loads the text.
    void setDefXML(const QString& xml);
    QString getDefXML() const;
    // By bare attribute code (trimmed, any case); null when the entity has none.
    PCAttributeDef* GetAttDef(const QString& attCode) const;

    QString GetEntityERI() const { return entityERI_; }
    int GetAttDefCount() const { return attDefs_->Count(); }
    PCAttributeDef* GetAttDefByIndex(int index) const { return attDefs_->Items(index); }

    // A definition text without the passwords of its linked enterprises (LINKS/ENTERPRISE
    // PASSWORD, as attribute or child element): what a client may see of it.
    static QString StripLinkPasswords(const QString& xml);

private:
    std::unique_ptr<PCXML> xml_;
    QString entityERI_;
    // Owns the attribute definitions; they are freed before the document their nodes lie in.
    std::unique_ptr<PCSet<PCAttributeDef>> attDefs_;
};
