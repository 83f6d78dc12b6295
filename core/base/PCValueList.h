#pragma once
// Named texts held as one XML document: the root (VALUES) holds one child element per name,
// the name trimmed and in upper case, its text the value. The values text travels inside
// messages as escaped text, and a value may itself be a whole values text.
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCXML.h"

class PCValueList : public PCObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ GetCount)

public:
    // The empty list.
    PCValueList();
    // Loads a values text; a blank text gives the empty list, a malformed one raises XMLError.
    explicit PCValueList(const QString& valuesText);
    ~PCValueList() override;

    bool ExistName(const QString& name) const;
    // Empty when the name is missing (ExistName tells that apart from an empty value).
    QString GetPropValue(const QString& name) const;
    // Adds the name when missing, then stores the value exactly (untrimmed).
    void SetValue(const QString& name, const QString& value);
    // "PCValueList Error" when the name is missing.
    void SetPropValue(const QString& name, const QString& value);
    // "XML节点名称错误:" + name when present already or not a valid element name.
    void AddName(const QString& name);
    // "Node Do Not Exists" when the name is missing.
    void DeleteName(const QString& name);

    QString GetValuesStr() const;
    // Replaces the whole content; a malformed or empty text raises XMLError and leaves the
    // list without content (reads find nothing, writes raise).
    void SetValuesStr(const QString& valuesText);
    void Clear();

    int GetCount() const;
    // Name and text of the child at the index; ListIndexError outside 0..count-1.
    QString GetValueNameByIndex(int index) const;
    QString GetValueByIndex(int index) const;

    // Trimmed, upper-case form under which a name is stored.
    static QString normName(const QString& name);

private:
    XMLNode root() const { return m_xml->DocumentElement(); }
    XMLNode find(const QString& normalName) const;

    PCPtr<PCXML> m_xml;
};
