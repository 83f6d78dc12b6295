#include "core/base/PCValueList.h"

#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "platform/QVText.h"

namespace {
const QString kEmptyList = QStringLiteral("<VALUES> </VALUES>");

[[noreturn]] void raise(const QString& message) {
    throw PCException(etError, QString(), QStringLiteral("PCValueList"), message);
}
} // namespace

PCValueList::PCValueList() : PCObject(nullptr), m_xml(new PCXML(kEmptyList)) {}

PCValueList::PCValueList(const QString& valuesText)
    : PCObject(nullptr), m_xml(new PCXML(qv::trimStr(valuesText).isEmpty() ? kEmptyList : valuesText)) {}

PCValueList::~PCValueList() = default;

QString PCValueList::normName(const QString& name) {
    return qv::trimStr(name).toUpper();
}

XMLNode PCValueList::find(const QString& normalName) const {
    return root().FindNode(normalName);
}

bool PCValueList::ExistName(const QString& name) const {
    return bool(find(normName(name)));
}

QString PCValueList::GetPropValue(const QString& name) const {
    XMLNode n = find(normName(name));
    return n ? n.Text() : QString();
}

void PCValueList::SetValue(const QString& name, const QString& value) {
    QString n = normName(name);
    if (!ExistName(n))
        AddName(n);
    SetPropValue(n, value);
}

void PCValueList::SetPropValue(const QString& name, const QString& value) {
    XMLNode n = find(normName(name));
    if (!n)
        raise(QStringLiteral("PCValueList Error"));
    n.SetText(value);
}

void PCValueList::AddName(const QString& name) {
    QString n = normName(name);
    XMLNode r = root();
    if (!r)
        raise(QStringLiteral("PCValueList Error"));
    if (find(n) || !XMLNode::isValidName(n))
        raise(QStringLiteral("XML节点名称错误:") + n);
    r.AddChild(n);
}

void PCValueList::DeleteName(const QString& name) {
    XMLNode n = find(normName(name));
    if (!n)
        raise(QStringLiteral("Node Do Not Exists"));
    root().RemoveChild(n);
}

QString PCValueList::GetValuesStr() const {
    return m_xml->documentText();
}

void PCValueList::SetValuesStr(const QString& valuesText) {
    m_xml->LoadFromXML(valuesText);
}

void PCValueList::Clear() {
    root().ClearChildren();
}

int PCValueList::GetCount() const {
    return root().ChildCount();
}

QString PCValueList::GetValueNameByIndex(int index) const {
    XMLNode r = root();
    if (!r)
        throw ListIndexError(index);
    return r.Child(index).NodeName();
}

QString PCValueList::GetValueByIndex(int index) const {
    XMLNode r = root();
    if (!r)
        throw ListIndexError(index);
    return r.Child(index).Text();
}
