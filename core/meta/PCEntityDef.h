#pragma once
// An entity definition: the entity's XML text with one ATTRIBUTE element per attribute, and
// one PCAttributeDef per such element, pointing into the document this object owns.
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"

#include <QString>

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

    QString GetEntityERI() const { return FEntityERI; }
    int GetAttDefCount() const { return FAttDefs->Count(); }
    PCAttributeDef* GetAttDefByIndex(int index) const { return FAttDefs->Items(index); }

private:
    void freeAttDefs();

    PCXML* FXML;
    QString FEntityERI;
    PCSet<PCAttributeDef>* FAttDefs;
};
