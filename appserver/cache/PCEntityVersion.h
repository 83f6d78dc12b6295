#pragma once
// One entry of the meta directory: an entity code and the version of its definition.
#include "core/base/PCObject.h"

#include <QString>

class PCEntityVersion : public PCObject {
    Q_OBJECT

public:
    PCEntityVersion(const QString& entityCode, const QString& version)
        : PCObject(nullptr, entityCode), EntityCode(entityCode), Version(version) {}

    QString EntityCode;
    QString Version;
};
