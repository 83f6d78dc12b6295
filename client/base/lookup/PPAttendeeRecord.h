#pragma once
// What a lookup hands back for each chosen row when the caller gave a mapping: one record per
// row, holding the mapped values (name = the mapping entry's name, value = its text).
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCSet.h"

#include <QString>

class PPAttendeeValue : public PCObject {
    Q_OBJECT

public:
    PPAttendeeValue(const QString& name, const QString& value) : Name(name), Value(value) {}
    QString Name;
    QString Value;
};

class PPAttendeeRecord : public PCObject {
    Q_OBJECT

public:
    PPAttendeeRecord() : Values(new PCSet<PPAttendeeValue>(true)) {}
    PCPtr<PCSet<PPAttendeeValue>> Values; // owned
};
