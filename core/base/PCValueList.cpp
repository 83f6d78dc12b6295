/*
 * Keeps named texts in one of two forms: an array of names and values under a root name, or, for
 * markup the array cannot hold, a whole XML document in xml_. Members work on whichever form is
 * present. Loading tries the quick reader, then the XML library, and keeps the document when
 * neither yields a plain list. Without a document and with an empty root name the list has no
 * content, and adding a name raises. A plain list also turns into a document for a value that
 * starts with NUL.
 */
#include "core/base/PCValueList.h"

#include "core/base/PCException.h"
#include "core/base/PCMessageXML.h"
#include "core/base/PCStringList.h"
#include "platform/QVText.h"

namespace {

const QString kClassName = QStringLiteral("PCValueList");

// A name or value as the XML library stores it: up to its first NUL, a lone surrogate as "?".
QString asStored(const QString& text) {
    // Text without NUL or surrogates is returned as it is. A surrogate, paired or not, takes the
    // UTF-8 round trip: a proper pair survives it, and the bytes are read as a C string, so "AB",
    // NUL, "C" gives "AB".
    for (QChar c : text)
        if (c.unicode() == 0 || c.isSurrogate())
            return XMLNode::fromUtf8(text.toUtf8().constData());
    return text;
}

} // namespace

// The markup of a values text written plain, or escaped as the element text of a message.
struct PCValueList::Markup {
    QStringView declaration, open, close, endOpen, emptyClose, end;
    const PCMessageXML::Escaping* names; // null: written as they are
    const PCMessageXML::Escaping& values;
};

// The root name makes this an empty list that takes names; clearContent leaves one that refuses
// them.
PCValueList::PCValueList() : PCObject(nullptr), rootName_(QStringLiteral("VALUES")) {}

PCValueList::PCValueList(const QString& valuesText) : PCValueList() {
    // setValuesStr raises on a blank text, so such a text is kept away from it and the list stays
    // empty but usable.
    if (!PCMessageXML::isBlank(valuesText))
        setValuesStr(valuesText);
}

PCValueList::~PCValueList() = default;

QString PCValueList::normName(const QString& name) {
    return qv::upTrim(name);
}

qsizetype PCValueList::find(const QString& normalName) const {
    // Entries hold names in stored form, so the wanted name is brought to it before comparing. The
    // comparison is exact, and of equal names the first is found.
    const QString n = asStored(normalName);
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == n)
            return i;
    return -1;
}

bool PCValueList::ExistName(const QString& name) const {
    if (xml_)
        return bool(root().FindNode(normName(name)));
    return find(normName(name)) >= 0;
}

QString PCValueList::GetPropValue(const QString& name) const {
    if (xml_) {
        XMLNode n = root().FindNode(normName(name));
        return n ? n.Text() : QString();
    }
    const qsizetype i = find(normName(name));
    return i < 0 ? QString() : entries_[i].value;
}

void PCValueList::SetValue(const QString& name, const QString& value) {
    const QString n = normName(name);
    if (xml_ || !hasContent()) {
        if (!ExistName(n))
            AddName(n);
        SetPropValue(n, value);
        return;
    }
    // The plain list: the name normalised and looked up once (a batch sets its client
    // information this way on every run), with AddName's and SetPropValue's rules.
    qsizetype i = find(n);
    if (i < 0) {
        if (!XMLNode::isValidName(n))
            PCException::raise(kClassName, QString(), QStringLiteral("XML节点名称错误:") + n);
        entries_.append({asStored(n), QString()});
        i = entries_.size() - 1;
    }
    QString stored = asStored(value);
    if (stored.isEmpty() && !value.isEmpty()) {
        toDocument();
        SetPropValue(n, value);
        return;
    }
    entries_[i].value = std::move(stored);
}

void PCValueList::setNormalValue(const QString& normalName, const QString& value, bool addMissing) {
    // Checked in debug builds; elsewhere a name in another form would be added as it stands, and
    // normalised lookups would miss it.
    Q_ASSERT(normName(normalName) == normalName && asStored(normalName) == normalName);
    if (!xml_ && hasContent()) {
        const char16_t* const begin = reinterpret_cast<const char16_t*>(value.constData());
        const char16_t* const end = begin + value.size();
        const char16_t* c = begin;
        while (c != end && *c != 0 && (*c < 0xD800 || *c > 0xDFFF))
            ++c;
        // A value the list keeps as it stands (the common case; SetValue handles the others).
        if (c == end) {
            for (Entry& e : entries_)
                if (e.name == normalName) {
                    e.value = value;
                    return;
                }
            if (addMissing)
                entries_.append({normalName, value});
            return;
        }
    }
    // With addMissing false a missing name is passed over in silence, also in a list without
    // content; with it true SetValue raises for such a list.
    if (addMissing || ExistName(normalName))
        SetValue(normalName, value);
}

void PCValueList::SetPropValue(const QString& name, const QString& value) {
    if (xml_) {
        XMLNode n = root().FindNode(normName(name));
        if (!n)
            PCException::raise(kClassName, QString(), QStringLiteral("PCValueList Error"));
        n.SetText(value);
        return;
    }
    const qsizetype i = find(normName(name));
    if (i < 0)
        PCException::raise(kClassName, QString(), QStringLiteral("PCValueList Error"));
    QString stored = asStored(value);
    if (stored.isEmpty() && !value.isEmpty()) {
        // A text that starts with NUL leaves an empty text node, which is written apart from
        // an empty element: only the document holds that.
        toDocument();
        // xml_ is set now, so this second call takes the document branch and goes no deeper.
        SetPropValue(name, value);
        return;
    }
    entries_[i].value = std::move(stored);
}

void PCValueList::AddName(const QString& name) {
    QString n = normName(name);
    if (!hasContent())
        PCException::raise(kClassName, QString(), QStringLiteral("PCValueList Error"));
    const bool present = xml_ ? bool(root().FindNode(n)) : find(n) >= 0;
    if (present || !XMLNode::isValidName(n))
        PCException::raise(kClassName, QString(), QStringLiteral("XML节点名称错误:") + n);
    if (xml_)
        root().AddChild(n);
    else
        entries_.append({asStored(n), QString()});
}

void PCValueList::DeleteName(const QString& name) {
    if (xml_) {
        XMLNode n = root().FindNode(normName(name));
        if (!n)
            PCException::raise(kClassName, QString(), QStringLiteral("Node Do Not Exists"));
        root().RemoveChild(n);
        return;
    }
    const qsizetype i = find(normName(name));
    if (i < 0)
        PCException::raise(kClassName, QString(), QStringLiteral("Node Do Not Exists"));
    entries_.remove(i);
}

// Writes both the bare and the escaped form, which differ in the markup passed. leftOut is matched
// by address, so it must point at a value inside entries_; an equal text elsewhere is not
// recognised, and `at` then stays as it was.
void PCValueList::write(PCMessageXML::Writer& out, const Markup& m, const QString* leftOut, qsizetype* at) const {
    auto name = [&](const QString& n) {
        if (m.names)
            PCMessageXML::appendEscaped(out, n, *m.names);
        else
            out.put(n);
    };
    out.put(m.declaration);
    if (rootName_.isEmpty())
        return;
    out.put(m.open);
    name(rootName_);
    if (entries_.isEmpty()) {
        out.put(m.emptyClose);
    } else {
        out.put(m.close);
        for (const Entry& e : entries_) {
            out.put(m.open);
            name(e.name);
            // An empty value takes the short element form before leftOut is looked at, so leaving
            // out an empty value sets no position.
            if (e.value.isEmpty()) {
                out.put(m.emptyClose);
                continue;
            }
            out.put(m.close);
            // With leftOut null this is false for every entry, which is why `at` may be null then.
            if (&e.value == leftOut)
                *at = out.written();
            else
                PCMessageXML::appendEscaped(out, e.value, m.values);
            out.put(m.endOpen);
            name(e.name);
            out.put(m.close);
        }
        out.put(m.endOpen);
        name(rootName_);
        out.put(m.close);
    }
    out.put(m.end);
}

QString PCValueList::GetValuesStr() const {
    if (xml_)
        return xml_->documentText();
    // An entry has five markup characters around its two names and its value; 64 covers the
    // declaration, the root's markup and the line ends. For A=1 under VALUES this gives 64 + 12 +
    // 8 = 84, and 68 are written. Escaping can need more, at the cost of a further allocation.
    qsizetype size = 64 + 2 * rootName_.size();
    for (const Entry& e : entries_)
        size += 2 * e.name.size() + 5 + e.value.size();
    static const Markup plain{QStringView(u"<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"),
                              QStringView(u"<"),
                              QStringView(u">"),
                              QStringView(u"</"),
                              QStringView(u"/>"),
                              QStringView(u"\r\n"),
                              nullptr,
                              PCMessageXML::kValue};
    QString out;
    out.reserve(size);
    {
        PCMessageXML::Writer writer(out);
        write(writer, plain);
    }
    return out;
}

void PCValueList::appendValuesStrAsText(QString& out) const {
    PCMessageXML::Writer writer(out);
    appendValuesStrAsText(writer);
}

void PCValueList::appendValuesStrAsText(PCMessageXML::Writer& out) const {
    qsizetype unused = 0;
    appendValuesStrAsText(out, nullptr, unused);
}

void PCValueList::appendValuesStrAsText(PCMessageXML::Writer& out, const QString* leftOut, qsizetype& at) const {
    static const Markup inText{QStringView(u"&lt;?xml version=\"1.0\" encoding=\"GB2312\"?&gt;&#13;\n"),
                               QStringView(u"&lt;"),
                               QStringView(u"&gt;"),
                               QStringView(u"&lt;/"),
                               QStringView(u"/&gt;"),
                               QStringView(u"&#13;\n"),
                               &PCMessageXML::kText,
                               PCMessageXML::kValueInText};
    // A document is turned into text first and then escaped whole. `at` is not set here;
    // largeValue gives null for a document, so there is nothing to leave out.
    if (xml_)
        PCMessageXML::appendEscaped(out, xml_->documentText(), PCMessageXML::kText);
    else
        write(out, inText, leftOut, &at);
}

QString* PCValueList::largeValue(qsizetype atLeast) {
    // A document's texts are not held as strings of their own.
    if (xml_)
        return nullptr;
    QString* large = nullptr;
    // The strict comparison keeps the first of equally long values: with lengths 10, 50 and 50,
    // atLeast 20 and no buffer shared, the second entry is chosen. The pointer aims into entries_
    // and must not be used after entries are added, removed or cleared.
    for (Entry& e : entries_)
        if (e.value.size() >= atLeast && (!large || e.value.size() > large->size()) && e.value.isDetached())
            large = &e.value;
    return large;
}

void PCValueList::SetValuesStr(const QString& valuesText) {
    setValuesStr(valuesText);
}

void PCValueList::clearContent() {
    rootName_.clear();
    entries_.clear();
    xml_.reset();
}

// One reader per thread: a batch loads a values text per command.
PCMessageXML::Document& PCValueList::valuesReader() {
    thread_local PCMessageXML::Document reader;
    return reader;
}

void PCValueList::setValuesStr(QStringView valuesText, const PCValueList* like) {
    // The content goes before the text is read, so valuesText must not be a view of this list's
    // own strings.
    clearContent();
    PCMessageXML::Document& reader = valuesReader();
    // takePlain refuses before it stores anything, so a false here leaves the list as clearContent
    // left it.
    const bool plain = reader.readValues(valuesText) && takePlain(reader, like);
    reader.shrink();
    if (plain)
        return;
    // Beyond the common form, or malformed: the XML library reads or refuses it (and the list
    // is then left without content).
    auto xml = std::make_unique<PCXML>();
    xml->LoadFromXML(valuesText.toString());
    if (!takePlain(xml->DocumentElement()))
        xml_ = std::move(xml);
}

bool PCValueList::takeValuesStr(QString valuesText, const PCValueList* like) {
    clearContent();
    PCMessageXML::Document& reader = valuesReader();
    const bool plain = reader.readValuesInPlace(std::move(valuesText)) && takePlain(reader, like);
    reader.shrink();
    return plain;
}

bool PCValueList::takesValuesStr(QStringView valuesText) {
    PCMessageXML::Document& reader = valuesReader();
    const bool plain = reader.readsInPlace(valuesText) && isPlain(reader);
    reader.shrink();
    return plain;
}

bool PCValueList::isPlain(const PCMessageXML::Document& doc) {
    // Needs a successful read before it: element 0 is the root, and a negative index ends a chain
    // of children or siblings.
    const PCMessageXML::Document::Element& r = doc.element(0);
    if (r.attributeCount || r.hasText)
        return false;
    for (int c = r.firstChild; c >= 0; c = doc.element(c).nextSibling)
        if (doc.element(c).attributeCount || doc.element(c).firstChild >= 0)
            return false;
    return true;
}

bool PCValueList::takePlain(PCMessageXML::Document& doc, const PCValueList* like) {
    static const QString values = QStringLiteral("VALUES");
    if (!isPlain(doc))
        return false;
    // A list kept as a document has no entries to share.
    if (like && like->xml_)
        like = nullptr;
    qsizetype i = 0;
    const PCMessageXML::Document::Element& r = doc.element(0);
    rootName_ = PCMessageXML::shared(r.name, &values);
    // A value read in place is taken last: taking it spoils the rest of the text.
    int last = -1;
    qsizetype lastAt = -1;
    for (int c = r.firstChild; c >= 0; c = doc.element(c).nextSibling, ++i) {
        const PCMessageXML::Document::Element& e = doc.element(c);
        // Matched by place, not by name: with A=1, B=2 in like and A=1, B=3 read, both names and
        // the 1 are shared and the 3 is taken anew.
        const Entry* same = like && i < like->entries_.size() ? &like->entries_[i] : nullptr;
        const QString name = PCMessageXML::shared(e.name, same ? &same->name : nullptr);
        if (same && same->value == e.text) {
            entries_.append({name, same->value});
        } else if (doc.takesInPlace(c)) {
            // One taken, any other copied.
            if (last < 0) {
                // Despite its name this is the first such element met; its entry gets an empty
                // placeholder that is filled after the loop.
                last = c;
                lastAt = i;
            }
            entries_.append({name, last == c ? QString() : e.text.toString()});
        } else {
            // A large value decoded from references is taken over from the reader, not copied.
            entries_.append({name, doc.takeText(c)});
        }
    }
    // By now the root name, the other names and the copied values no longer depend on the text, so
    // spoiling it does them no harm.
    if (last >= 0)
        entries_[lastAt].value = doc.takeText(last);
    return true;
}

bool PCValueList::readPlain(PCMessageXML::Document& reader, QStringView valuesText, QStringView& rootName,
                            QVarLengthArray<View, 8>& entries) {
    return reader.readNamedTexts(valuesText, rootName, entries) || readElements(reader, valuesText, rootName, entries);
}

bool PCValueList::readElements(PCMessageXML::Document& reader, QStringView valuesText, QStringView& rootName,
                               QVarLengthArray<View, 8>& entries) {
    // The direct attempt in readPlain may have left entries behind before it gave up.
    entries.clear();
    if (!reader.readValues(valuesText) || !isPlain(reader))
        return false;
    const PCMessageXML::Document::Element& r = reader.element(0);
    for (int c = r.firstChild; c >= 0; c = reader.element(c).nextSibling)
        entries.append({reader.element(c).name, reader.element(c).text});
    rootName = r.name;
    return true;
}

void PCValueList::setPlain(QStringView rootName, const View* entries, qsizetype count, const PCValueList* like) {
    static const QString values = QStringLiteral("VALUES");
    xml_.reset();
    // The views must point elsewhere than into this list, whose strings are released here before
    // the views are read.
    entries_.clear();
    if (like && like->xml_)
        like = nullptr;
    entries_.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Entry* same = like && i < like->entries_.size() ? &like->entries_[i] : nullptr;
        entries_.append({PCMessageXML::shared(entries[i].name, same ? &same->name : nullptr),
                         PCMessageXML::shared(entries[i].text, same ? &same->value : nullptr)});
    }
    rootName_ = PCMessageXML::shared(rootName, &values);
}

bool PCValueList::takePlain(const XMLNode& root) {
    const pugi::xml_node r = root.node();
    if (r.first_attribute())
        return false;
    // Collected aside, so a refusal halfway leaves the list as it was.
    QVarLengthArray<Entry, 4> entries;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || c.first_attribute())
            return false;
        QString value;
        for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling()) {
            // CDATA is written back as such, an empty text node as <A></A>: the document keeps both.
            if (t.type() != pugi::node_pcdata || !*t.value())
                return false;
            // Text parted by a dropped comment can arrive as several nodes; they are joined, so
            // "a" and "b" give "ab".
            value += XMLNode::fromUtf8(t.value());
        }
        entries.append({XMLNode::fromUtf8(c.name()), value});
    }
    rootName_ = XMLNode::fromUtf8(r.name());
    entries_.clear();
    entries_.append(entries.constData(), entries.size());
    return true;
}

void PCValueList::toDocument() {
    // The document is finished before xml_ is set and the array emptied, so a throw on the way
    // leaves the list intact.
    auto xml = std::make_unique<PCXML>(QLatin1Char('<') + rootName_ + QStringLiteral("/>"));
    pugi::xml_node r = xml->DocumentElement().node();
    for (const Entry& e : entries_) {
        pugi::xml_node c = r.append_child(e.name.toUtf8().constData());
        // An empty value gets no text node at all, which keeps it apart from the empty text node
        // that a value starting with NUL leaves.
        if (!e.value.isEmpty())
            c.append_child(pugi::node_pcdata).set_value(e.value.toUtf8().constData());
    }
    xml_ = std::move(xml);
    rootName_.clear();
    entries_.clear();
}

void PCValueList::Clear() {
    // The root stays, so names can be added again, which clearContent does not allow. A document
    // stays a document even if what follows would fit the array.
    if (xml_)
        root().ClearChildren();
    else
        entries_.clear();
}

int PCValueList::GetCount() const {
    return xml_ ? root().ChildCount() : int(entries_.size());
}

QString PCValueList::GetValueNameByIndex(int index) const {
    if (xml_)
        return root().Child(index).NodeName();
    // Checked here because the array's own operator[] does no more than assert.
    if (index < 0 || index >= entries_.size())
        throw ListIndexError(index);
    return entries_[index].name;
}

QString PCValueList::GetValueByIndex(int index) const {
    if (xml_)
        return root().Child(index).Text();
    if (index < 0 || index >= entries_.size())
        throw ListIndexError(index);
    return entries_[index].value;
}
