/*
 * Owns one XML document and reaches its elements through XMLNode handles. Text from memory or a
 * file passes one gate: its declaration is replaced by a fixed one, it is parsed as UTF-8, and it
 * is refused unless it has a single root element and no text beside it. Dotted paths start below
 * the root and lead to an element, either by search alone or by adding what is missing. Adding and
 * replacing parse into a separate document first, so a malformed text leaves the target alone.
 */
#include "core/base/PCXML.h"

#include "core/base/PCException.h"
#include "platform/QVText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cstring>

namespace {
const QString kDeclaration = QStringLiteral("<?xml version='1.0' encoding='GB2312' ?>");
const QString kWrittenDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>");
// Whitespace-only text is dropped; no doctype, processing instruction or comment is kept, and
// only the predefined and character entities are replaced. Read as a fragment so that text
// beside the root element is seen, and refused.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_fragment;

[[noreturn]] void nodeError() {
    throw PCException(etError, QString(), QStringLiteral("PCXML"), QStringLiteral("错误XML节点"));
}

// Declared encoding of an XML text's declaration, or empty.
QString declaredEncoding(const QByteArray& head) {
    static const QRegularExpression re(QStringLiteral("^\\s*<\\?xml[^>]*?encoding\\s*=\\s*['\"]([^'\"]*)['\"]"));
    // Latin-1 gives one character per byte, so an ASCII declaration can be read before the
    // encoding is known; it must lie within the first 256 bytes.
    auto m = re.match(QString::fromLatin1(head.left(256)));
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

PCXML::PCXML() : PCObject(nullptr, QString()), doc_(std::make_unique<pugi::xml_document>()) {
    doc_->append_child("DOCUMENT");
}

PCXML::PCXML(const QString& text) : PCObject(nullptr, QString()), doc_(std::make_unique<pugi::xml_document>()) {
    parseInto(*doc_, withGBDeclaration(text));
}

PCXML::~PCXML() = default;

QString PCXML::withGBDeclaration(const QString& text) {
    // Trimmed as a view and joined in one allocation: message texts nest megabytes of values.
    QStringView t(text);
    while (!t.isEmpty() && t.front().unicode() <= ' ')
        t = t.sliced(1);
    while (!t.isEmpty() && t.back().unicode() <= ' ')
        t.chop(1);
    // The text is already decoded, so what its declaration says about encoding no longer counts. A
    // declaration followed by an element A comes out as kDeclaration and that element.
    if (t.startsWith(QLatin1String("<?"))) {
        const qsizetype end = t.indexOf(QLatin1String("?>"));
        if (end < 0)
            return t.toString();
        t = t.sliced(end + 2);
    }
    QString out;
    out.reserve(kDeclaration.size() + t.size());
    out += kDeclaration;
    out += t;
    return out;
}

void PCXML::parseInto(pugi::xml_document& doc, const QString& text) {
    doc.reset();
    QByteArray utf8 = text.toUtf8();
    // load_buffer copies its input, so the nodes do not depend on utf8 after the return.
    pugi::xml_parse_result r = doc.load_buffer(utf8.constData(), size_t(utf8.size()), kParseFlags, pugi::encoding_utf8);
    QString problem;
    if (!r) {
        // The offset counts UTF-8 bytes, including the declaration put in front, not characters of
        // the caller's text.
        problem = QStringLiteral("%1 (位置 %2)").arg(QString::fromUtf8(r.description())).arg(r.offset);
    } else {
        // The parser tolerates a few things that are not a document: insist on one root
        // element and no text beside it.
        int elements = 0;
        for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element)
                ++elements;
            else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                problem = QStringLiteral("根元素之外有文本");
        }
        if (elements != 1 && problem.isEmpty())
            problem = elements == 0 ? QStringLiteral("没有根元素") : QStringLiteral("多个根元素");
    }
    if (!problem.isEmpty()) {
        // A failed load leaves no root, and the former content is gone as well.
        doc.reset();
        throw XMLError(QStringLiteral("XML解析错误:") + problem);
    }
}

void PCXML::LoadFromXML(const QString& text) {
    parseInto(*doc_, withGBDeclaration(text)); // trims the text itself
}

void PCXML::LoadFromFile(const QString& fileName) {
    QFile f(fileName);
    if (!QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly))
        throw PCException(etError, fileName, QStringLiteral("PCXML"), QStringLiteral("文件不存在") + fileName);
    QByteArray bytes = f.readAll();
    QString text;
    // A byte order mark outranks the declaration. In UTF-16 the declaration's characters take two
    // bytes, so the search for an encoding name would not find it.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16);
        text = dec.decode(bytes);
    } else {
        QString enc = qv::trimStr(declaredEncoding(bytes)).toUpper();
        if (enc == QLatin1String("GB2312") || enc == QLatin1String("GBK") || enc == QLatin1String("GB18030")) {
            text = qv::fromGB(bytes);
        } else if (enc.isEmpty() || enc == QLatin1String("UTF-8") || enc == QLatin1String("UTF8")) {
            text = QString::fromUtf8(bytes);
        } else {
            QStringDecoder dec(enc.toLatin1().constData());
            text = dec.isValid() ? dec.decode(bytes) : QString::fromUtf8(bytes);
        }
    }
    LoadFromXML(text);
}

void PCXML::SaveToFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw PCException(etError, fileName, QStringLiteral("PCXML"),
                          QStringLiteral("无法写入文件") + fileName + QStringLiteral(":") + f.errorString());
    QByteArray bytes = qv::toGB(documentText());
    // QFile buffers, so a full disk may show up at the flush and not at the write; both are
    // checked.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw PCException(etError, fileName, QStringLiteral("PCXML"),
                          QStringLiteral("无法写入文件") + fileName + QStringLiteral(":") + f.errorString());
}

QString PCXML::documentText() const {
    QString out = kWrittenDeclaration + QStringLiteral("\r\n");
    XMLNode root = DocumentElement();
    if (root)
        out += root.XML() + QStringLiteral("\r\n");
    return out;
}

PCStringList* PCXML::GetXMLStringList() {
    if (!lines_)
        lines_ = std::make_unique<PCStringList>();
    // The list belongs to this object and is filled again at each call. It is a snapshot: later
    // edits of the document do not reach it until then.
    lines_->SetText(documentText());
    return lines_.get();
}

XMLNode PCXML::DocumentElement() const {
    return doc_ ? XMLNode(doc_->document_element()) : XMLNode();
}

XMLNode PCXML::GetSubNode(const QString& path) const {
    return getSubNodeByPath(DocumentElement(), path);
}

XMLNode PCXML::GetNodeByPath(const QString& path) {
    // Adds missing elements, unlike GetSubNode, so merely asking can change the document.
    return GetSubNodeByPathExt(DocumentElement(), path);
}

QString PCXML::GetItem(const QString& path) const {
    XMLNode n = GetSubNode(path);
    return n ? n.Text() : QString();
}

void PCXML::SetItem(const QString& path, const QString& text) {
    XMLNode n = GetSubNode(path);
    if (!n)
        nodeError();
    n.SetText(text);
}

QString PCXML::GetItemAtt(const QString& path, const QString& attName) {
    XMLNode n = GetSubNode(path);
    return n ? n.AttributeOrCreate(attName) : QString();
}

void PCXML::SetItemAtt(const QString& path, const QString& attName, const QString& text) {
    XMLNode n = GetSubNode(path);
    if (!n)
        nodeError();
    n.SetAttribute(attName, text);
}

XMLNode PCXML::getSubNodeByPath(const XMLNode& node, const QString& path) {
    if (!node)
        return XMLNode();
    // Paths are short ASCII nearly always: the names are taken from one copy on the stack rather
    // than from a text made for each. An empty name (a leading, doubled or trailing dot) finds
    // nothing, as below.
    if (char names[96]; !path.isEmpty() && path.size() < qsizetype(sizeof names)) {
        qsizetype n = 0;
        for (const QChar c : path) {
            if (c.unicode() >= 0x80 || c.unicode() == 0)
                break;
            names[n++] = c.unicode() == u'.' ? '\0' : char(c.unicode());
        }
        // A shorter n means that a NUL or non-ASCII character stopped the copy; the general search
        // below then handles the path.
        if (n == path.size()) {
            names[n] = '\0';
            pugi::xml_node cur = node.node();
            // Dots became NULs, so "A.BC" is "A", NUL, "BC", NUL with n = 4. The name "A" ends at
            // 1, so the search goes on at 2; "BC" ends at 4, which is n, and its element is the
            // result, null if missing.
            for (const char* name = names; cur; name += std::strlen(name) + 1) {
                if (!*name)
                    return XMLNode();
                cur = cur.child(name);
                if (name + std::strlen(name) == names + n)
                    return cur;
            }
            return XMLNode();
        }
    }
    XMLNode cur = node;
    qsizetype from = 0;
    while (cur) {
        qsizetype dot = path.indexOf(QLatin1Char('.'), from);
        // Without a further dot the rest is the last name, while an empty path stands for the node
        // itself.
        if (dot < 0)
            return from == 0 && path.isEmpty() ? cur : cur.FindNode(path.mid(from));
        cur = cur.FindNode(path.mid(from, dot - from));
        from = dot + 1;
    }
    return XMLNode();
}

XMLNode PCXML::GetSubNodeByPathExt(const XMLNode& node, const QString& path) {
    XMLNode found = getSubNodeByPath(node, path);
    if (found || !node)
        return found;
    // The walk starts again at node, since the search does not tell how far it came. With "A.B"
    // and A present, A is found and B added below it. Names are trimmed here, so "A. B" leads to B
    // as well.
    XMLNode cur = node;
    if (qv::trimStr(path).isEmpty())
        return cur;
    const QStringList names = path.split(QLatin1Char('.'));
    for (const QString& raw : names) {
        QString name = qv::trimStr(raw);
        XMLNode next = cur.FindNode(name);
        cur = next ? next : cur.AddChild(name);
    }
    return cur;
}

XMLNode PCXML::AddNode(const XMLNode& node, const QString& xml) {
    if (qv::trimStr(xml).isEmpty())
        return XMLNode();
    if (!node)
        throw XMLError(QStringLiteral("XML节点为空"));
    pugi::xml_document tmp;
    parseInto(tmp, withGBDeclaration(xml));
    return node.AppendCopy(tmp.document_element());
}

XMLNode PCXML::ReplaceNode(const XMLNode& node, const QString& xml) {
    pugi::xml_node n = node.node();
    if (!n || !n.parent())
        throw XMLError(QStringLiteral("XML节点为空"));
    pugi::xml_document tmp;
    parseInto(tmp, withGBDeclaration(xml));
    pugi::xml_node parent = n.parent();
    // The old element marks the place, so it is removed after the copy is in. Handles to it must
    // not be used from then on, and the returned node is empty.
    parent.insert_copy_before(tmp.document_element(), n);
    parent.remove_child(n);
    return XMLNode();
}

XMLNode PCXML::MoveNodeTo(int index, const XMLNode& node) {
    XMLNode parent = node.ParentNode();
    if (!node || !parent)
        return XMLNode();
    // Check the place before anything changes, so a bad index loses nothing.
    int remaining = parent.ChildCount() - 1;
    // Places are counted without the moved node: of three children two remain, so -1 to 2 are
    // accepted.
    if (index < -1 || index > remaining)
        throw ListIndexError(index);
    pugi::xml_document tmp;
    // The copy outlives the removal; handles to the old node do not, so callers go on with the
    // returned one.
    tmp.append_copy(node.node());
    parent.RemoveChild(node);
    return parent.InsertCopy(index, tmp.first_child());
}

QString PCXML::GetContentOfNode(const XMLNode& node) {
    // A missing element is an empty text, one that is written as such (a null one binds as NULL).
    if (!node)
        return QStringLiteral("");
    XMLNode first = node.FirstChild();
    return first ? first.XML() : node.Text();
}

QString PCXML::GetXMLOfNode(const XMLNode& node, const QString& names) {
    if (!node)
        return QString();
    pugi::xml_document tmp;
    // Elements are cut from a copy, so the document itself stays unchanged.
    XMLNode root = tmp.append_copy(node.node());
    const PCStringList list(names, QStringLiteral("~"));
    for (int i = 0; i < list.Count(); ++i) {
        const QString& name = list.Strings(i);
        // An empty path would find the copied root itself, not an element to cut.
        if (name.isEmpty())
            continue;
        // The name is looked up afresh after a removal, so that repeated elements go one by one.
        for (XMLNode n = getSubNodeByPath(root, name); n; n = getSubNodeByPath(root, name))
            root.RemoveChild(n);
    }
    return root.XML();
}

void PCXML::CopyNodeAtt(const XMLNode& source, const XMLNode& target) {
    if (!source || !target)
        return;
    // Attributes the target has and the source lacks stay; children are not copied.
    for (pugi::xml_attribute a = source.node().first_attribute(); a; a = a.next_attribute())
        target.SetAttribute(XMLNode::fromUtf8(a.name()), XMLNode::fromUtf8(a.value()));
}
