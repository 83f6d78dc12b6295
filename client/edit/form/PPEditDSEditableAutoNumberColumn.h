#pragma once
// A column whose value goes back to a fixed default after a record exchange copied rows into its
// data set (AUTONOCOL/COL: CODE and DEFAULT, both trimmed).
#include "core/base/PCObject.h"

class PPEditDSEditableAutoNumberColumn : public PCObject {
    Q_OBJECT

public:
    PPEditDSEditableAutoNumberColumn(const QString& code, const QString& defaultValue)
        : code_(code), default_(defaultValue) {}

    QString GetCode() const { return code_; }
    QString GetDefault() const { return default_; }

private:
    QString code_;
    QString default_;
};
