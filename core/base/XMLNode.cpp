#include "core/base/XMLNode.h"

#include "core/base/PCStringList.h"
#include "platform/QVText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {
void requireElement(const pugi::xml_node& n) {
    if (n.type() != pugi::node_element)
        throw XMLError(QStringLiteral("XML节点不是元素"));
}

bool hasElementChild(const pugi::xml_node& n) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            return true;
    return false;
}

// The mark of a white-space character in a text node being written: kSpaceMark and a letter.
constexpr char kSpaceMark = '\x01';
constexpr char kSpaceMarkWritten[] = "&#01;";

bool isBareSpace(const char* v) {
    if (!*v)
        return false;
    for (; *v; ++v)
        if (*v != ' ' && *v != '\t' && *v != '\n' && *v != '\r')
            return false;
    return true;
}

// Calls f for every node under n (n itself not), in document order.
template <typename F> void eachBelow(const pugi::xml_node& n, F&& f) {
    for (pugi::xml_node c = n.first_child(); c;) {
        f(c);
        if (c.first_child()) {
            c = c.first_child();
            continue;
        }
        while (c != n && !c.next_sibling())
            c = c.parent();
        if (c == n)
            break;
        c = c.next_sibling();
    }
}

// A text node the reader drops when written as it stands: white space alone, beside other
// content of its element.
bool isDroppedText(const pugi::xml_node& c) {
    return c.type() == pugi::node_pcdata && isBareSpace(c.value()) && (c.previous_sibling() || c.next_sibling());
}

// Whether n holds such text nodes that can be marked for the printer: false too when some text
// or name under n holds the mark byte or, as the printer writes the byte, its reference (a text
// written as it stands, CDATA or a comment, may hold the reference itself).
bool hasDroppedText(const pugi::xml_node& n) {
    bool dropped = false;
    eachBelow(n, [&](const pugi::xml_node& c) { dropped = dropped || isDroppedText(c); });
    if (!dropped)
        return false;
    const auto holdsMark = [](const char* v) {
        return std::strchr(v, kSpaceMark) != nullptr || std::strstr(v, kSpaceMarkWritten) != nullptr;
    };
    bool marked = false;
    eachBelow(n, [&](const pugi::xml_node& c) {
        marked = marked || holdsMark(c.name()) || holdsMark(c.value());
        for (pugi::xml_attribute a = c.first_attribute(); a && !marked; a = a.next_attribute())
            marked = holdsMark(a.value());
    });
    return !marked && !holdsMark(n.name()) && !holdsMark(n.value());
}

std::string spaceMarks(const std::string& value) {
    std::string out;
    for (char ch : value) {
        out += kSpaceMark;
        out += ch == ' ' ? 's' : ch == '\t' ? 't' : ch == '\n' ? 'n' : 'r';
    }
    return out;
}

std::string spaceReferences(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    const size_t markSize = sizeof(kSpaceMarkWritten) - 1;
    size_t from = 0;
    for (size_t at = text.find(kSpaceMarkWritten); at != std::string::npos && at + markSize < text.size();
         at = text.find(kSpaceMarkWritten, from)) {
        out.append(text, from, at - from);
        const char k = text[at + markSize];
        out += k == 's' ? "&#32;" : k == 't' ? "&#9;" : k == 'n' ? "&#10;" : "&#13;";
        from = at + markSize + 1;
    }
    out.append(text, from, std::string::npos);
    return out;
}

bool nameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':');
}

bool nameChar(QChar c) {
    return nameStart(c) || c.isDigit() || c.isMark() || c == QLatin1Char('-') || c == QLatin1Char('.') ||
           c.unicode() == 0xB7 || c.category() == QChar::Number_Letter;
}
// A name as pugixml takes it: UTF-8 ending in a zero byte. Names are looked up all the time and
// are nearly always short ASCII, which is converted on the stack.
class Utf8Name {
public:
    explicit Utf8Name(const QString& name) {
        const qsizetype n = name.size();
        if (n < qsizetype(sizeof small_)) {
            const QChar* from = name.constData();
            qsizetype i = 0;
            while (i < n && from[i].unicode() < 0x80) {
                small_[i] = char(from[i].unicode());
                ++i;
            }
            if (i == n) {
                small_[n] = '\0';
                text_ = small_;
                return;
            }
        }
        big_ = name.toUtf8();
        text_ = big_.constData();
    }
    Utf8Name(const Utf8Name&) = delete;
    Utf8Name& operator=(const Utf8Name&) = delete;
    const char* c_str() const { return text_; }

private:
    char small_[64];
    QByteArray big_;
    const char* text_;
};

} // namespace

bool XMLNode::isValidName(const QString& name) {
    if (name.isEmpty() || !nameStart(name.at(0)))
        return false;
    for (qsizetype i = 1; i < name.size(); ++i)
        if (!nameChar(name.at(i)) && !name.at(i).isSurrogate())
            return false;
    return true;
}

QString XMLNode::fromUtf8(const char* utf8) {
    if (utf8[0] == '\xEF' && utf8[1] == '\xBB' && utf8[2] == '\xBF')
        return QChar(0xFEFF) + fromUtf8(utf8 + 3);
    return QString::fromUtf8(utf8);
}

XMLError XMLNode::holdsElementsError(const QString& elementName) {
    return XMLError(QStringLiteral("XML元素%1含有子元素,没有文本").arg(elementName));
}

QString XMLNode::NodeName() const {
    if (IsText())
        return QStringLiteral("#text");
    return fromUtf8(node_.name());
}

bool XMLNode::IsElementNamed(const char* upperName) const {
    if (!IsElement())
        return false;
    std::string_view raw(node_.name());
    // Other than ASCII: the general comparison, whatever upper-casing makes of it.
    if (std::any_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return qv::upTrim(NodeName()) == QLatin1String(upperName);
    // Trimmed as the texts are: every character up to the blank.
    while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= ' ')
        raw.remove_prefix(1);
    while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= ' ')
        raw.remove_suffix(1);
    const std::string_view wanted(upperName);
    return raw.size() == wanted.size() && std::equal(raw.begin(), raw.end(), wanted.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a) == b;
           });
}

QString XMLNode::Text() const {
    if (!node_)
        return QString();
    if (IsText())
        return fromUtf8(node_.value());
    if (hasElementChild(node_))
        throw holdsElementsError(NodeName());
    QString out;
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += fromUtf8(c.value());
    return out;
}

void XMLNode::SetText(const QString& text) const {
    if (!node_)
        throw XMLError(QStringLiteral("XML节点为空"));
    if (IsText()) {
        node_.set_value(text.toUtf8().constData());
        return;
    }
    requireElement(node_);
    if (hasElementChild(node_))
        throw XMLError(QStringLiteral("XML元素%1含有子元素,不能设置文本").arg(NodeName()));
    while (node_.first_child())
        node_.remove_child(node_.first_child());
    if (!text.isEmpty())
        node_.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
}

QString XMLNode::XML() const {
    if (!node_)
        return QString();
    struct Collect : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    } out;
    // A text node of white space alone beside other content (a line end after a CDATA section,
    // read from a reference) is dropped by the reader when written as it stands, and the value
    // loses it: such a node is written as references instead. A copy is written, its nodes marked
    // for the printer by a byte no text holds and the marks replaced after, so that the node
    // itself (a shared definition, say) is only read; without such nodes nothing changes.
    if (hasDroppedText(node_)) {
        pugi::xml_document copy;
        if (node_.type() == pugi::node_document)
            for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
                copy.append_copy(c);
        else
            copy.append_copy(node_);
        eachBelow(copy, [](pugi::xml_node c) {
            if (isDroppedText(c))
                c.set_value(spaceMarks(c.value()).c_str());
        });
        (node_.type() == pugi::node_document ? pugi::xml_node(copy) : copy.first_child())
            .print(out, "", pugi::format_raw, pugi::encoding_utf8);
        out.text = spaceReferences(out.text);
    } else {
        node_.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    }
    // The raw format emits no line breaks of its own, so a CR here comes from a text value; as a
    // reference it survives the reader's end-of-line normalisation (memo values keep their CR LF).
    const std::string& text = out.text;
    size_t cr = text.find('\r');
    if (cr == std::string::npos)
        return fromUtf8(text.c_str());
    std::string escaped;
    escaped.reserve(text.size() + 64);
    size_t from = 0;
    for (; cr != std::string::npos; from = cr + 1, cr = text.find('\r', from)) {
        escaped.append(text, from, cr - from);
        escaped += "&#13;";
    }
    escaped.append(text, from, std::string::npos);
    return fromUtf8(escaped.c_str());
}

XMLNode XMLNode::ParentNode() const {
    pugi::xml_node p = node_.parent();
    return p.type() == pugi::node_element ? XMLNode(p) : XMLNode();
}

QString XMLNode::Attributes(const QString& name) const {
    return fromUtf8(node_.attribute(Utf8Name(name).c_str()).value());
}

bool XMLNode::HasAttribute(const QString& name) const {
    return bool(node_.attribute(Utf8Name(name).c_str()));
}

void XMLNode::SetAttribute(const QString& name, const QString& value) const {
    requireElement(node_);
    const Utf8Name n(name);
    pugi::xml_attribute a = node_.attribute(n.c_str());
    if (!a) {
        if (!isValidName(name))
            throw XMLError(QStringLiteral("XML属性名称错误:%1").arg(name));
        a = node_.append_attribute(n.c_str());
    }
    a.set_value(value.toUtf8().constData());
}

QString XMLNode::AttributeOrCreate(const QString& name) const {
    if (!HasAttribute(name))
        SetAttribute(name, QString());
    return Attributes(name);
}

void XMLNode::RemoveAttribute(const QString& name) const {
    node_.remove_attribute(Utf8Name(name).c_str());
}

int XMLNode::AttributeCount() const {
    int n = 0;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
        ++n;
    return n;
}

static pugi::xml_attribute attributeAt(const pugi::xml_node& node, int index) {
    int i = 0;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++i)
        if (i == index)
            return a;
    throw ListIndexError(index);
}

QString XMLNode::AttributeName(int index) const {
    return fromUtf8(attributeAt(node_, index).name());
}

QString XMLNode::AttributeValue(int index) const {
    return fromUtf8(attributeAt(node_, index).value());
}

int XMLNode::ChildCount() const {
    int n = 0;
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
        ++n;
    return n;
}

XMLNode XMLNode::Child(int index) const {
    int i = 0;
    if (index >= 0)
        for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling(), ++i)
            if (i == index)
                return c;
    throw ListIndexError(index);
}

int XMLNode::IndexOf(const XMLNode& child) const {
    int i = 0;
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling(), ++i)
        if (c == child.node_)
            return i;
    return -1;
}

XMLNode XMLNode::FindNode(const QString& name) const {
    if (!node_ || name.isEmpty())
        return XMLNode();
    return node_.child(Utf8Name(name).c_str());
}

XMLNode XMLNode::AddChild(const QString& name) const {
    if (!node_)
        throw XMLError(QStringLiteral("XML节点为空"));
    if (!isValidName(name))
        throw XMLError(QStringLiteral("XML节点名称错误:%1").arg(name));
    if (IsText())
        throw XMLError(QStringLiteral("XML节点不是元素"));
    return node_.append_child(name.toUtf8().constData());
}

XMLNode XMLNode::AppendCopy(const XMLNode& source) const {
    return InsertCopy(-1, source);
}

XMLNode XMLNode::InsertCopy(int index, const XMLNode& source) const {
    if (!node_ || !source.node_)
        throw XMLError(QStringLiteral("XML节点为空"));
    if (index < 0)
        return node_.append_copy(source.node_);
    int count = ChildCount();
    if (index > count)
        throw ListIndexError(index);
    if (index == count)
        return node_.append_copy(source.node_);
    return node_.insert_copy_before(source.node_, Child(index).node_);
}

void XMLNode::RemoveChild(const XMLNode& child) const {
    if (!node_ || !child.node_ || child.node_.parent() != node_)
        throw XMLError(QStringLiteral("XML节点不是子节点"));
    node_.remove_child(child.node_);
}

void XMLNode::ClearChildren() const {
    while (node_.first_child())
        node_.remove_child(node_.first_child());
}
