#pragma once
// One value kept under a name in a cross-table column's set of column-group values.
#include "platform/PCVariant.h"

#include <QObject>

class PCVariantValue : public QObject {
    Q_OBJECT

public:
    explicit PCVariantValue(const PCVariant& value) : QObject(nullptr), Value(value) {}

    PCVariant Value;
};
