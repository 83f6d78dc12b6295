#pragma once
// Reads the TABLES list of an attribute definition: how many tables, their codes and their
// identifier columns.
#include "core/base/PCObject.h"

class PCAttributeDef;

class PCDataDef : public PCObject {
    Q_OBJECT

public:
    PCDataDef();
    // The definition is read, never owned; it may be null.
    explicit PCDataDef(PCAttributeDef* def);
    ~PCDataDef() override;

    void SetDef(PCAttributeDef* def);

    // Number of TABLE elements in TABLES.
    int GetTableCount() const;
    // CODE of the table at the index (TABLE elements only, from 0); empty outside the list.
    QString GetTableNames(int index) const;
    // IDCOL of the first table whose CODE matches (trimmed, without regard to case); empty when none.
    QString GetIDNames(const QString& code) const;

private:
    PCAttributeDef* attDef_ = nullptr;
};
