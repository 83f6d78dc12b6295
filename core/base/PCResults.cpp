#include "core/base/PCResults.h"

#include "core/base/PCMessageXML.h"
#include "platform/QVText.h"

PCResults::PCResults(PCCommands* request) : PCObject(nullptr), Succeed(true), Request(request) {
    // Its results are its children, but it is not told of each one coming and going, as a
    // command batch is not.
    d_ptr->receiveChildEvents = false;
}

PCResults::PCResults(const QString& text, PCCommands* request) : PCObject(nullptr) {
    d_ptr->receiveChildEvents = false;
    SetStr(text);
    Request = request;
}

PCResults::PCResults(QString&& text, PCCommands* request) : PCObject(nullptr) {
    d_ptr->receiveChildEvents = false;
    SetStr(std::move(text));
    Request = request;
}

PCResults::~PCResults() {
    Clear();
}

PCResult* PCResults::place(int index, std::unique_ptr<PCResult> result) {
    if (index >= 0 && index <= Items.count())
        Items.insert(index, result->CmdSN, result.get());
    else
        Items.append(result->CmdSN, result.get());
    return result.release();
}

PCResult* PCResults::AddItem(int index, PCCommand* command) {
    return place(index, std::make_unique<PCResult>(this, command));
}

PCResult* PCResults::AddItem(int index, const QString& resultText) {
    return place(index, std::make_unique<PCResult>(this, resultText));
}

void PCResults::DeleteItem(int index) {
    // The list raises its index error before anything is freed.
    const std::unique_ptr<PCResult> r(Items.object(index));
    Items.remove(index);
}

void PCResults::Clear() {
    Items.freeObjectsLastFirst();
}

PCResult* PCResults::GetItemsByIndex(int index) const {
    return Items.at(index);
}

PCResult* PCResults::GetItemsBySN(const QString& sn) const {
    return Items.of(sn);
}

int PCResults::GetCount() const {
    return Items.count();
}

QString PCResults::GetStr() const {
    qsizetype unused = 0;
    return write(nullptr, unused);
}

QString PCResults::TakeStr() {
    // A value this long (a data set's XML data) costs more held beside its escaped text than the
    // one pass it takes to escape it in place.
    constexpr qsizetype kLarge = 256 * 1024;
    QString* large = nullptr;
    const PCMessageXML::Escaping* escaping = nullptr;
    for (int i = 0; i < Items.count(); ++i) {
        PCResult* r = Items.object(i);
        // The data-set service answers its XML data as the return value, escaped once.
        QString* answer = &r->ReturnValue;
        if (answer->size() >= kLarge && answer->isDetached() && (!large || answer->size() > large->size())) {
            large = answer;
            escaping = &PCMessageXML::kText;
        }
        PCValueList* values = r->ValueList.made();
        QString* value = values ? values->largeValue(kLarge) : nullptr;
        if (value && (!large || value->size() > large->size())) {
            large = value;
            escaping = &PCMessageXML::kValueInText;
        }
    }
    if (!large) {
        QString out = GetStr();
        Clear();
        return out;
    }
    qsizetype at = 0;
    const QString rest = write(large, at);
    QString out = std::move(*large);
    Clear();
    PCMessageXML::escapeInPlace(out, *escaping, QStringView(rest).first(at), QStringView(rest).sliced(at));
    return out;
}

QString PCResults::write(const QString* leftOut, qsizetype& at) const {
    // Room for the markup of each result around its return value (and an eighth more of that for
    // escapes), so that the text is not copied again and again while it grows. A short text is
    // escaped into room for every character at its widest escape, so the command's number and a
    // short return value are given that room: the text then never grows (and is copied) midway.
    auto roomOf = [](const QString& text) {
        return text.size() <= 64 ? (text.size() + 1) * PCMessageXML::kLongestEscape : text.size() + text.size() / 8;
    };
    qsizetype size = 64;
    for (int i = 0; i < Items.count(); ++i) {
        const PCResult* r = Items.object(i);
        size += 256 + roomOf(r->CmdSN) + (&r->ReturnValue == leftOut ? 0 : roomOf(r->ReturnValue));
    }
    QString out;
    out.reserve(size);
    {
        PCMessageXML::Writer writer(out);
        writer.put(u"<RESULTS");
        PCMessageXML::appendAttr(writer, u"SUCCEED", Succeed ? QStringView(u"TRUE") : QStringView(u"FALSE"));
        writer.put(u'>');
        for (int i = 0; i < Items.count(); ++i)
            Items.object(i)->appendTo(writer, leftOut, at);
        writer.put(u"</RESULTS>");
    }
    // Reserved with room for escapes, or grown by doubling past that: a large results text would
    // travel with what was left unused. A few thousand characters left are not worth a copy.
    if (out.capacity() - out.size() > 4096)
        out.squeeze();
    return out;
}

void PCResults::SetStr(const QString& text) {
    Clear();
    if (PCMessageXML::isBlank(text))
        return;
    PCMessageXML::Document doc;
    doc.readMessage(text);
    read(doc, false);
}

void PCResults::SetStr(QString&& text) {
    Clear();
    if (PCMessageXML::isBlank(text))
        return;
    PCMessageXML::Document doc;
    doc.readMessageInPlace(std::move(text));
    read(doc, true);
}

void PCResults::read(PCMessageXML::Document& doc, bool inPlace) {
    Succeed = qv::isTrueText(doc.attribute(0, QLatin1StringView("SUCCEED")).toString());
    // Read in place, the last result may take its values from the text, spoiling every other text
    // of it: nothing is read after it.
    int last = -1;
    for (int c = doc.element(0).firstChild; c >= 0; c = doc.element(c).nextSibling)
        if (doc.isNamed(c, QLatin1StringView("RESULT")))
            last = c;
    const PCResult* previous = nullptr;
    for (int c = doc.element(0).firstChild; c >= 0; c = doc.element(c).nextSibling) {
        if (!doc.isNamed(c, QLatin1StringView("RESULT")))
            continue;
        previous = place(-1, std::make_unique<PCResult>(this, doc, c, previous, inPlace && c == last));
        if (c == last)
            break;
    }
}
