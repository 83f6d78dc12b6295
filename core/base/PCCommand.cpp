#include "core/base/PCCommand.h"

#include "core/base/PCCommands.h"
#include "core/base/PCException.h"
#include "core/base/PCMessageXML.h"
#include "core/base/PCVariantConvert.h"
#include "platform/QVText.h"

#include <QPointer>
#include <QUuid>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The serial number of a new command: the GUID in upper case with braces and hyphens (38 characters).
QString newSN() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// The value of the name among names and values as read, the name compared as the list compares
// it (trimmed, in upper case; a missing name has the empty value), for a name of printable ASCII
// characters; none for any other name, which only the list itself looks up.
std::optional<QString> keptValue(QStringView name, const PCValueList::View* entries, qsizetype count) {
    if (name.isEmpty())
        return std::nullopt;
    for (const QChar c : name)
        if (c.unicode() <= u' ' || c.unicode() >= 0x80)
            return std::nullopt;
    const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView stored = entries[i].name;
        if (stored.size() != name.size())
            continue;
        qsizetype k = 0;
        while (k < name.size() && upper(name.utf16()[k]) == stored.utf16()[k])
            ++k;
        if (k == name.size())
            return PCMessageXML::shared(entries[i].text, nullptr);
    }
    return QString();
}

} // namespace

// The identifiers and parameters of a batch's commands as read: views into the batch text and
// into the reader's decoded texts, both held here, or else (texts that were read from elsewhere)
// copied one after the other into blocks that never move, so that views into them stay valid as
// long as the texts.
class PCCommand::Reading::Texts {
public:
    // Holds a text that views may point into. A text without a shared block of its own (raw data
    // that its caller owns) cannot be held: what points into it is copied.
    void hold(const QString& text) {
        if (text.isEmpty() || !text.data_ptr().isMutable())
            return;
        QString& held = held_[0].isNull() ? held_[0] : held_[1];
        held = text;
        if (&held == &held_[0]) {
            heldBegin_ = reinterpret_cast<std::uintptr_t>(held.constData());
            heldEnd_ = heldBegin_ + std::uintptr_t(held.size()) * sizeof(char16_t);
        }
    }

    // The text as a view into the kept texts: the view itself when it points into a held text,
    // else `same`, when the text equals it (the command read before carries the same name or
    // value), without a copy, else a copy. A null text stays null.
    QStringView keep(QStringView text, QStringView same) {
        // Most texts stand in the batch text itself: they are taken at one test, inline.
        const auto p = reinterpret_cast<std::uintptr_t>(text.utf16());
        if (p >= heldBegin_ && p + std::uintptr_t(text.size()) * sizeof(char16_t) <= heldEnd_ && !text.isEmpty())
            return text;
        return keepElsewhere(text, same);
    }

    // Room for the parameters of a small batch without a block of their own.
    QVarLengthArray<PCValueList::View, 8> entries;
    // The parameter list built last: the next one shares its equal names and values.
    QPointer<PCValueList> built;

private:
    [[gnu::noinline]] QStringView keepElsewhere(QStringView text, QStringView same) {
        if (text.isNull() || text.isEmpty())
            return text.isNull() ? QStringView() : QStringView(u"");
        if (isHeld(text))
            return text;
        if (PCMessageXML::same(same, text))
            return same;
        if (left_ < text.size()) {
            // Blocks grow from small ones: most batches keep a few hundred characters, and a large
            // block made and freed for each of them costs the allocator more than their reading.
            const qsizetype size = std::max(text.size(), next_);
            next_ = std::min(next_ * 4, kBlock);
            blocks_.emplace_back(new char16_t[size_t(size)]);
            free_ = blocks_.back().get();
            left_ = size;
        }
        std::memcpy(free_, text.utf16(), size_t(text.size()) * sizeof(char16_t));
        const QStringView kept(free_, text.size());
        free_ += text.size();
        left_ -= text.size();
        return kept;
    }

    bool isHeld(QStringView text) const {
        const auto p = reinterpret_cast<std::uintptr_t>(text.utf16());
        const auto n = std::uintptr_t(text.size()) * sizeof(char16_t);
        for (const QString& h : held_) {
            const auto b = reinterpret_cast<std::uintptr_t>(h.constData());
            if (p >= b && p + n <= b + std::uintptr_t(h.size()) * sizeof(char16_t))
                return true;
        }
        return false;
    }

    static constexpr qsizetype kBlock = 16 * 1024;
    // The batch text and the reader's decoded texts, while commands keep views into them.
    QString held_[2];
    // Where the first held text stands (nowhere while none is held).
    std::uintptr_t heldBegin_ = 1;
    std::uintptr_t heldEnd_ = 0;
    qsizetype next_ = 256;
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    char16_t* free_ = nullptr;
    qsizetype left_ = 0;
};

PCCommand::Reading::Reading() : texts_(std::make_shared<Texts>()) {}

PCCommand::Reading::Reading(const QString& text, const PCMessageXML::Document& doc) : Reading() {
    texts_->hold(text);
    texts_->hold(doc.decodedBuffer());
    // About two parameters per 400 characters of a batch of many commands, as the reader reckons.
    if (const qsizetype entries = text.size() / 200; entries > 8)
        texts_->entries.reserve(entries + 8);
    // And a command per 400 characters at most: the commands kept are not moved as they come.
    if (const qsizetype commands = text.size() / 400; commands > 1)
        unmade_.reserve(commands);
}
PCCommand::Reading::~Reading() = default;

QString PCCommand::Reading::serial(QStringView text) {
    // A serial number is a GUID of 38 characters; anything much longer, or empty, is a string
    // of its own, as is a null text (a missing CMDSN stays null).
    constexpr qsizetype kLongest = 64;
    constexpr qsizetype kBlock = 64 * (38 + 1);
    const qsizetype n = text.size();
    if (n == 0 || n > kLongest)
        return text.toString();
    if (serialsLeft_ < n + 1) {
        // Blocks grow from one serial number: a batch of one command makes one block of its size.
        const qsizetype size = std::max(n + 1, serialsNext_);
        serialsNext_ = std::min(serialsNext_ * 4, kBlock);
        auto [header, data] = QTypedArrayData<char16_t>::allocate(size);
        Q_CHECK_PTR(data);
        serials_ = QString::DataPointer(header, data, 0);
        serialsFree_ = data;
        serialsLeft_ = size;
    }
    std::memcpy(serialsFree_, text.utf16(), size_t(n) * sizeof(char16_t));
    serialsFree_[n] = u'\0';
    // The string holds the block as a string holds its own: changed, it is copied while another
    // serial number (or this reading) still holds the block.
    serials_.d_ptr()->ref();
    QString sn(QString::DataPointer(serials_.d_ptr(), serialsFree_, n));
    serialsFree_ += n + 1;
    serialsLeft_ -= n + 1;
    return sn;
}

PCVariant PCExpTkParserCommand::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    return Command->GetValueOfToken(token, args, handled);
}

PCCommand::PCCommand(PCCommands* batch, const QString& text)
    : PCObject(batch), IDs(this), ParamList(this), Batch(batch) {
    if (PCMessageXML::isBlank(text))
        SN = newSN();
    else
        SetStr(text); // the parser skips the blanks around it
}

PCCommand::PCCommand(PCCommands* batch, const PCMessageXML::Document& doc, int element, Reading& reading,
                     const PCCommand* like)
    : PCObject(batch), IDs(this), ParamList(this), Batch(batch) {
    const QStringView ids = readFrom(doc, element, like, &reading);
    const int params = doc.child(element, QLatin1StringView("PARAMS"));
    Reading::Params plain;
    if (reading.plainParams(doc, params, ids, plain)) {
        keep(reading, ids, plain.root, plain.entries, plain.count, like);
        return;
    }
    // A missing or empty PARAMS is no values text: the parser's error passes on.
    IDs->SetSeparatorString(ids.toString());
    ParamList->setValuesStr(doc.text(params), like ? like->ParamList.made() : nullptr);
}

PCCommand::PCCommand(const QString& eri, const QString& action, const QString& verb)
    : PCObject(nullptr), IDs(this), ParamList(this), Action(action), Verb(verb), ERI(eri) {}

PCCommand::~PCCommand() = default;

PCCommand::PCCommand(PCCommands* batch, Reading& reading, const Reading::Unmade& read, const PCCommand* like)
    : PCObject(batch), IDs(this), ParamList(this), Batch(batch) {
    setAttributes(read.attributes, like, &reading);
    keep(reading, read.kept);
}

PCCommand::Reading::Kept PCCommand::Reading::keep(QStringView ids, QStringView root, const PCValueList::View* entries,
                                                  qsizetype count, const Kept* before) {
    Texts& texts = *texts_;
    Kept kept;
    kept.ids = texts.keep(ids, before ? before->ids : QStringView());
    kept.root = texts.keep(root, before ? before->root : QStringView());
    kept.first = qint32(texts.entries.size());
    kept.count = qint32(count);
    for (qsizetype i = 0; i < count; ++i) {
        const PCValueList::View* same = before && i < before->count ? &texts.entries[before->first + i] : nullptr;
        texts.entries.push_back({texts.keep(entries[i].name, same ? same->name : QStringView()),
                                 texts.keep(entries[i].text, same ? same->text : QStringView())});
    }
    return kept;
}

bool PCCommand::Reading::plainParams(const PCMessageXML::Document& doc, int params, QStringView ids, Params& out) {
    PCMessageXML::Document::ValuesText read;
    if (doc.valuesRead(params, read)) {
        if (ids.size() + read.size > kKeptLimit)
            return false;
        out.root = read.rootName;
        out.entries = read.texts;
        out.count = read.count;
        return true;
    }
    const QStringView text = doc.text(params);
    if (ids.size() + text.size() > kKeptLimit || !PCValueList::readPlain(values_, text, out.root, out.plain))
        return false;
    out.entries = out.plain.constData();
    out.count = out.plain.size();
    return true;
}

bool PCCommand::Reading::defer(const PCMessageXML::Document& doc, int element) {
    QStringView values[6];
    attributesOf(doc, element, values);
    const QStringView ids = values[4];
    // A missing or empty PARAMS is no values text: the parser's error passes on when the command
    // is made at once.
    Params plain;
    if (!plainParams(doc, doc.child(element, QLatin1StringView("PARAMS")), ids, plain))
        return false;
    // Texts equal to those of the command read before are kept once.
    const Unmade* before = unmade_.empty() ? nullptr : &unmade_.back();
    Unmade u;
    for (size_t i = 0; i < std::size(values); ++i)
        if (i != 4)
            u.attributes[i] = texts_->keep(values[i], before ? before->attributes[i] : QStringView());
    u.kept = keep(ids, plain.root, plain.entries, plain.count, before ? &before->kept : nullptr);
    u.attributes[4] = u.kept.ids;
    unmade_.push_back(u);
    return true;
}

std::unique_ptr<PCCommand> PCCommand::Reading::makeNext(PCCommands* batch, const PCCommand* like) {
    const Unmade& read = unmade_[made_];
    std::unique_ptr<PCCommand> command(new PCCommand(batch, *this, read, like));
    ++made_;
    return command;
}

void PCCommand::keep(Reading& reading, QStringView ids, QStringView root, const PCValueList::View* entries,
                     qsizetype count, const PCCommand* like) {
    // Texts equal to those of the command read before are kept once.
    const Unread* before = like && like->unread_.texts == reading.texts_ ? &like->unread_ : nullptr;
    Reading::Kept previous;
    if (before) {
        previous.ids = before->ids;
        previous.root = before->root;
        previous.first = before->first;
        previous.count = before->count;
    }
    keep(reading, reading.keep(ids, root, entries, count, before ? &previous : nullptr));
}

void PCCommand::keep(Reading& reading, const Reading::Kept& kept) {
    unread_.texts = reading.texts_;
    unread_.ids = kept.ids;
    unread_.root = kept.root;
    unread_.first = kept.first;
    unread_.count = kept.count;
    unread_.idsKept = unread_.paramsKept = true;
}

void PCCommand::build(PCPtr<PCStringList>& list) const {
    list = new PCStringList;
    if (!unread_.idsKept)
        return;
    list->SetSeparatorString(unread_.ids.toString());
    unread_.idsKept = false;
    if (!unread_.paramsKept)
        unread_.texts.reset();
}

void PCCommand::build(PCPtr<PCValueList>& list) const {
    list = new PCValueList;
    if (!unread_.paramsKept)
        return;
    Reading::Texts& texts = *unread_.texts;
    list->setPlain(unread_.root, texts.entries.data() + unread_.first, unread_.count, texts.built.data());
    texts.built = list.Ptr();
    unread_.paramsKept = false;
    if (!unread_.idsKept)
        unread_.texts.reset();
}

void PCCommand::appendTo(PCMessageXML::Writer& out) const {
    out.put(u"<COMMAND");
    PCMessageXML::appendAttr(out, u"CMDSN", SN);
    PCMessageXML::appendAttr(out, u"ERI", ERI);
    PCMessageXML::appendAttr(out, u"ACTION", Action);
    PCMessageXML::appendAttr(out, u"VERB", Verb);
    // The identifiers joined as GetSeparatorString joins them, escaped piece by piece.
    out.put(u" IDS=\"");
    const PCStringList& ids = *IDs;
    for (int i = 0; i < ids.Count(); ++i) {
        if (i > 0)
            PCMessageXML::appendEscaped(out, ids.Separator, PCMessageXML::kAttribute);
        PCMessageXML::appendEscaped(out, ids.Strings(i), PCMessageXML::kAttribute);
    }
    out.put(u'"');
    PCMessageXML::appendAttr(out, u"SERVICENAME", ServiceName);
    out.put(u"><PARAMS>");
    ParamList->appendValuesStrAsText(out);
    out.put(u"</PARAMS></COMMAND>");
}

QString PCCommand::GetStr() const {
    QString out;
    {
        PCMessageXML::Writer writer(out);
        appendTo(writer);
    }
    return out;
}

void PCCommand::attributesOf(const PCMessageXML::Document& doc, int element, QStringView (&values)[6]) {
    // In the order in which they are written.
    static const QLatin1StringView names[] = {QLatin1StringView("CMDSN"),  QLatin1StringView("ERI"),
                                              QLatin1StringView("ACTION"), QLatin1StringView("VERB"),
                                              QLatin1StringView("IDS"),    QLatin1StringView("SERVICENAME")};
    static_assert(std::size(names) == 6);
    doc.attributes(element, names, values, int(std::size(names)));
}

void PCCommand::setAttributes(const QStringView (&values)[6], const PCCommand* like, Reading* reading) {
    // Without a command read before, the texts of the first command that this thread read last
    // are shared: a server's batches name the same services and verbs again and again.
    static constexpr QString PCCommand::*fields[] = {&PCCommand::ERI, &PCCommand::Action, &PCCommand::Verb,
                                                     &PCCommand::ServiceName};
    static constexpr int at[] = {1, 2, 3, 5};
    thread_local QString threadLast[std::size(fields)];
    QString(&last)[std::size(fields)] = threadLast;
    for (size_t i = 0; i < std::size(fields); ++i) {
        QString& field = this->*fields[i];
        const QStringView value = values[at[i]];
        // Without a command before, an empty text stays as it was read, null or not.
        field = !like && value.isEmpty() ? value.toString()
                                         : PCMessageXML::shared(value, like ? &(like->*fields[i]) : &last[i]);
        if (!like && field.size() <= 64)
            last[i] = field;
    }
    SN = reading ? reading->serial(values[0]) : values[0].toString();
}

QStringView PCCommand::readFrom(const PCMessageXML::Document& doc, int element, const PCCommand* like,
                                Reading* reading) {
    QStringView values[6];
    attributesOf(doc, element, values);
    setAttributes(values, like, reading);
    return values[4];
}

void PCCommand::SetStr(const QString& text) {
    if (PCMessageXML::isBlank(text))
        throw PCException(etError, QString(), QStringLiteral("PCCommand"), QStringLiteral("非法命令内容"));
    PCMessageXML::Document doc;
    doc.readMessage(text);
    const QStringView ids = readFrom(doc, 0);
    // What was kept of an earlier reading no longer counts.
    unread_ = Unread();
    IDs->SetSeparatorString(ids.toString());
    // A missing or empty PARAMS is no values text: the parser's error passes on.
    ParamList->setValuesStr(doc.text(doc.child(0, QLatin1StringView("PARAMS"))));
}

QString PCCommand::getIDs() const {
    return IDs->GetSeparatorString();
}

QString PCCommand::GetParams(const QString& name) const {
    // A command read from a batch answers from its parameters as read while their list is not
    // made: a service that reads a parameter or two needs no list object.
    if (unread_.paramsKept && !ParamList.made())
        if (std::optional<QString> value =
                keptValue(name, unread_.texts->entries.data() + unread_.first, unread_.count))
            return *std::move(value);
    return ParamList->GetPropValue(name);
}

void PCCommand::SetParams(const QString& name, const QString& value) {
    ParamList->SetValue(name, value);
}

bool PCCommand::GetIsValid() const {
    // Blank as trimming makes empty, without a trimmed copy: a service asks for every command.
    if (PCMessageXML::isBlank(Verb) || PCMessageXML::isBlank(ERI))
        return false;
    return ERI.contains(QLatin1Char('.'));
}

bool PCCommand::isSameVerb(const QString& name) const {
    return qv::upTrim(name) == qv::upTrim(Verb);
}

PCExpTkParserCommand* PCCommand::GetTkParser() {
    if (!TkParser.Ptr())
        TkParser = new PCExpTkParserCommand(this);
    return TkParser.Ptr();
}

PCVariant PCCommand::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    const QString t = qv::upTrim(token);
    if (t == QLatin1String("_ERI")) {
        handled = true;
        return ERI;
    }
    if (t == QLatin1String("_ID")) {
        const int index = VariantToInt(args.arg(0)); // no argument: the argument error
        if (index < 0 || index >= IDs->Count())
            throw PCException(etError, ERI, QStringLiteral("PCCommand"), QStringLiteral("错误函数调用_ID越界"));
        handled = true;
        return IDs->Strings(index);
    }
    if (t == QLatin1String("_CMDIDCOUNT")) {
        handled = true;
        return IDs->Count();
    }
    if (t == QLatin1String("_ACTION")) {
        handled = true;
        return Action;
    }
    if (t == QLatin1String("_VERB")) {
        handled = true;
        return Verb;
    }
    if (t == QLatin1String("_SN")) {
        handled = true;
        return SN;
    }
    // The batch's client information wins over a parameter of the same name.
    if (Batch && Batch->ClientInfoList->ExistName(t)) {
        handled = true;
        return Batch->ClientInfoList->GetPropValue(t);
    }
    if (ParamList->ExistName(t)) {
        handled = true;
        return ParamList->GetPropValue(t);
    }
    return PCVariant();
}

QString PCCommand::clientInfo(const char* name) const {
    // A command made on its own has no batch and so no client information.
    if (!Batch)
        return QString();
    return Batch->ClientInfoList->GetPropValue(QLatin1String(name));
}

QString PCCommand::GetUserID() const {
    return clientInfo("_USERID");
}
QString PCCommand::GetUserName() const {
    return clientInfo("_USERNAME");
}
QString PCCommand::GetUserCode() const {
    return clientInfo("_USERCODE");
}
QString PCCommand::HHostName() const {
    return clientInfo("_HOSTNAME");
}
