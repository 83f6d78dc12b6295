#pragma once
// The type of an action as the four type columns of s_action give it. As a filter an empty
// field sets no condition on its column. Text form: the four fields joined by "~".
#include <QString>

class MetaTypeInfo {
public:
    MetaTypeInfo() = default;
    // Parts one to four of the "~" text, each trimmed; a part the text does not have reads as
    // empty.
    explicit MetaTypeInfo(const QString& text);

    QString ToString() const;

    QString TypeClass;   // typeclass
    QString TypeDefine;  // typedefine
    QString TypeWorking; // typeworking
    QString CurVersion;  // typecurver
};
