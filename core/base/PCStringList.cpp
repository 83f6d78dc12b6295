/*
 * Keeps an ordered list of texts, each with an optional untyped object pointer, and converts it to
 * and from separated, quoted and line-based text. The text setters empty the list first and drop
 * the object pointers without destroying what they point to. Separated and quoted input share one
 * splitter, and both outputs share one joiner, so the current separator governs all four.
 * Name=value access works on the item texts themselves, parsing them at each call, so no index has
 * to be kept in step when a text changes.
 */
#include "core/base/PCStringList.h"

#include "platform/QVText.h"

#include <QSet>

ListIndexError::ListIndexError(qsizetype index)
    : Exception(QStringLiteral("List index out of bounds (%1)").arg(index)) {}

namespace {
const QString kDefaultSeparator = QStringLiteral("~");

QString namePart(const QString& item) {
    qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : item.left(eq);
}
} // namespace

PCStringList::PCStringList() : Separator(kDefaultSeparator) {}

PCStringList::PCStringList(const QString& text) : Separator(kDefaultSeparator) {
    SetQuotedString(text);
}

PCStringList::PCStringList(const QString& text, const QString& separator) : Separator(separator) {
    SetSeparatorString(text);
}

PCStringList::~PCStringList() = default;

// Called before the QList is touched, because QList does not report a bad index by an exception of
// its own.
void PCStringList::checkIndex(qsizetype index) const {
    if (index < 0 || index >= items_.size())
        throw ListIndexError(index);
}

int PCStringList::AddObject(const QString& s, void* object) {
    items_.append(Item{s, object});
    return int(items_.size() - 1);
}

void PCStringList::InsertObject(int index, const QString& s, void* object) {
    // The end position is allowed here, unlike in checkIndex: with 3 items, index 3 appends and
    // index 4 raises the error.
    if (index < 0 || index > items_.size())
        throw ListIndexError(index);
    items_.insert(index, Item{s, object});
}

void PCStringList::Delete(int index) {
    checkIndex(index);
    // Only the pointer goes with the item; the object it points to is not destroyed.
    items_.removeAt(index);
}

const QString& PCStringList::Strings(int index) const {
    checkIndex(index);
    return items_.at(index).text;
}

void PCStringList::SetStrings(int index, const QString& s) {
    checkIndex(index);
    items_[index].text = s;
}

QString& PCStringList::operator[](int index) {
    checkIndex(index);
    return items_[index].text;
}

void* PCStringList::Objects(int index) const {
    checkIndex(index);
    return items_.at(index).object;
}

void PCStringList::SetObjects(int index, void* object) {
    checkIndex(index);
    items_[index].object = object;
}

int PCStringList::IndexOf(const QString& s) const {
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_.at(i).text.compare(s, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Searching for null finds the first item that has no object.
int PCStringList::IndexOfObject(const void* object) const {
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_.at(i).object == object)
            return int(i);
    return -1;
}

QString PCStringList::Names(int index) const {
    return namePart(Strings(index));
}

QString PCStringList::ValueFromIndex(int index) const {
    const QString& s = Strings(index);
    // Only the first "=" divides the item: "a=b=c" gives "b=c".
    qsizetype eq = s.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : s.mid(eq + 1);
}

int PCStringList::IndexOfName(const QString& name) const {
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const QString& s = items_.at(i).text;
        qsizetype eq = s.indexOf(QLatin1Char('='));
        // Items without "=" are passed over, so a plain item "a" is not found under the name "a".
        if (eq >= 0 && QStringView(s).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString PCStringList::Values(const QString& name) const {
    int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

// A replaced item keeps its position and its object; an added one goes to the end with a null
// object.
void PCStringList::SetValue(const QString& name, const QString& value) {
    int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    QString item = name + QLatin1Char('=') + value;
    if (i >= 0)
        items_[i].text = item;
    else
        Add(item);
}

QString PCStringList::Text() const {
    QString out;
    for (const Item& it : items_) {
        out += it.text;
        out += QStringLiteral("\r\n");
    }
    return out;
}

// A line end closes a line rather than opening another: "a\r\n" gives one item, while "a\r\n\r\nb"
// gives "a", an empty item and "b".
void PCStringList::SetText(const QString& text) {
    items_.clear();
    qsizetype start = 0, n = text.size();
    while (start < n) {
        qsizetype i = start;
        while (i < n && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
            ++i;
        Add(text.mid(start, i - start));
        if (i < n && text.at(i) == QLatin1Char('\r'))
            ++i;
        if (i < n && text.at(i) == QLatin1Char('\n'))
            ++i;
        start = i;
    }
}

void PCStringList::split(const QString& text, bool emptySeparatorMeansWhole) {
    items_.clear();
    QString rest = qv::trimStr(text);
    if (rest.isEmpty())
        return;
    // The loop below needs a separator that is not empty, since an empty one would match without
    // moving `from` on. This branch covers quoted input; SetSeparatorString puts the default in
    // place before it calls.
    if (Separator.isEmpty() && emptySeparatorMeansWhole) {
        Add(rest);
        return;
    }
    // Sized once: a batch splits the identifiers of every command it reads.
    items_.reserve(rest.count(Separator) + 1);
    qsizetype from = 0, at;
    while ((at = rest.indexOf(Separator, from)) >= 0) {
        Add(qv::trimStr(rest.mid(from, at - from)));
        from = at + Separator.size();
    }
    // The text after the last separator is an item even when empty: "a~~b~" with "~" gives "a",
    // "", "b" and "".
    Add(qv::trimStr(rest.mid(from)));
}

void PCStringList::SetSeparatorString(const QString& text) {
    if (Separator.isEmpty())
        Separator = kDefaultSeparator;
    split(text, false);
}

void PCStringList::SetQuotedString(const QString& text) {
    split(text, true);
}

QString PCStringList::join(bool quoted) const {
    QString out;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (i > 0)
            out += Separator;
        if (quoted) {
            // A copy, because replace changes the string it is called on. Inner quotes are
            // doubled: it's becomes 'it''s'.
            QString s = items_.at(i).text;
            out += QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        } else {
            out += items_.at(i).text;
        }
    }
    return out;
}

QString PCStringList::GetSeparatorString() const {
    return join(false);
}

QString PCStringList::GetQuotedString() const {
    return join(true);
}

QString PCStringList::GetValueByIndex(int index) const {
    const QString& s = Strings(index);
    // Without this check the empty name would be looked up, and could find an item such as "=x".
    if (!s.contains(QLatin1Char('=')))
        return QString();
    // Looks the name up again from the front: with "a=1" and "A=2", index 1 gives "1".
    return Values(namePart(s));
}

QString PCStringList::getDistinctList(const QString& text, const QString& separator) {
    PCStringList in(text, separator);
    PCStringList out;
    // Taken from `in`, not from the argument, since an empty separator has become "~" there.
    // "A~b~a" gives "A~b".
    out.Separator = in.Separator;
    // Items compare as IndexOf compares them (case aside), through their folded forms: a list of
    // thousands of record IDs is walked once, not once per item.
    QSet<QString> seen;
    seen.reserve(in.Count());
    for (int i = 0; i < in.Count(); ++i) {
        const QString& item = in.Strings(i);
        if (!seen.contains(item.toCaseFolded())) {
            seen.insert(item.toCaseFolded());
            out.Add(item);
        }
    }
    return out.GetSeparatorString();
}
