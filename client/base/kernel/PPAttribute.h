#pragma once
// A run-time metadata object of the client (a service, a requirement, a data-set service): it
// belongs to one entity and stays in that entity's set of live attributes from construction to
// destruction.
#include "core/base/PCObject.h"

#include <QString>

class PCAttributeDef;
class PPEntity;

class PPAttribute : public PCObject {
    Q_OBJECT

public:
    PPAttribute(PPEntity* entity, const QString& code);
    ~PPAttribute() override;

    // Null once the entity went (its manager was closed before the attribute).
    PPEntity* GetEntity() const { return entity_; }
    // The entity's ERI, ".", the attribute code.
    QString GetERI() const;
    QString GetAttCode() const { return ObjectNo; }
    PCAttributeDef* GetAttDef() const;

private:
    friend class PPEntity;
    PPEntity* entity_; // not owned
};
