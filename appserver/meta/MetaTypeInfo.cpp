#include "appserver/meta/MetaTypeInfo.h"

#include "core/base/PCStringList.h"

MetaTypeInfo::MetaTypeInfo(const QString& text) {
    PCStringList parts(text);
    // A text of fewer parts leaves the missing fields empty: no condition on their columns.
    auto part = [&parts](int i) { return i < parts.Count() ? parts.Strings(i) : QString(); };
    TypeClass = part(0);
    TypeDefine = part(1);
    TypeWorking = part(2);
    CurVersion = part(3);
}

QString MetaTypeInfo::ToString() const {
    return TypeClass + QLatin1Char('~') + TypeDefine + QLatin1Char('~') + TypeWorking + QLatin1Char('~') + CurVersion;
}
