#include "appserver/meta/MetaTypeInfo.h"

#include "core/base/PCStringList.h"

MetaTypeInfo::MetaTypeInfo(const QString& text) {
    PCStringList parts(text);
    TypeClass = parts.Strings(0);
    TypeDefine = parts.Strings(1);
    TypeWorking = parts.Strings(2);
    CurVersion = parts.Strings(3);
}

QString MetaTypeInfo::ToString() const {
    return TypeClass + QLatin1Char('~') + TypeDefine + QLatin1Char('~') + TypeWorking + QLatin1Char('~') + CurVersion;
}
