#include "core/base/PCCommands.h"

#include "core/base/PCException.h"
#include "core/base/PCMessageXML.h"
#include "platform/QVText.h"

#include <memory>

namespace {

// The thread's own T, its address taken once: a thread-local of a library is found by a call each
// time the compiler names it again, and inlined code names it again and again.
template <typename T> [[gnu::noinline]] T& threadOwn() {
    thread_local T own;
    return own;
}

// The enterprise code of a batch's ERI text: trimmed, in upper case. The batches a thread reads
// mostly name one enterprise: the last code is shared rather than made again.
QString enterpriseOf(QStringView text) {
    struct Last {
        QString text;
        QString code;
    };
    Last& last = threadOwn<Last>();
    if (!text.isEmpty() && PCMessageXML::same(text, last.text))
        return last.code;
    QString code = qv::trimStr(text.toString()).toUpper();
    if (!text.isEmpty() && text.size() <= 64) {
        last.text = text.toString();
        last.code = code;
    }
    return code;
}

} // namespace

PCCommands::PCCommands() : PCObject(nullptr), Commands(this), ClientInfoList(new PCValueList) {
    // Its commands are its children all the same, but it is not told of each one coming and
    // going: nothing here listens, and each notice cost as much as the link itself.
    d_ptr->receiveChildEvents = false;
}

PCCommands::PCCommands(const QString& text) : PCCommands() {
    SetStr(text);
}

PCCommands::~PCCommands() {
    Clear();
}

void PCCommands::makeUnmade() const {
    if (!reading_)
        return;
    // The batch is changed only in what a const batch keeps mutable (its item list and reading)
    // and in its children: the commands name it as their owner.
    PCCommands* self = const_cast<PCCommands*>(this);
    while (reading_->unmadeCount() > 0) {
        const int count = Commands.count();
        self->place(-1, reading_->makeNext(self, count > 0 ? Commands.object(count - 1) : nullptr));
    }
}

void PCCommands::makeCommands() const {
    if (!reading_)
        return;
    makeUnmade();
    reading_.reset();
}

PCCommand* PCCommands::place(int index, std::unique_ptr<PCCommand> command) {
    if (index >= 0 && index < Commands.count())
        Commands.insert(index, command->SN, command.get());
    else
        Commands.append(command->SN, command.get());
    return command.release();
}

PCCommand* PCCommands::AddItem(int index, const QString& serviceName, const QString& eri, const QString& action,
                               const QString& verb, const QString& ids, const QString& params) {
    makeCommands();
    auto c = std::make_unique<PCCommand>(this, QString());
    c->ERI = eri;
    c->Action = action;
    c->Verb = verb;
    c->ServiceName = serviceName;
    c->IDs->SetSeparatorString(ids);
    if (!params.isEmpty())
        c->ParamList->SetValuesStr(params);
    return place(index, std::move(c));
}

PCCommand* PCCommands::AddItem(int index, const QString& commandText) {
    makeCommands();
    return place(index, std::make_unique<PCCommand>(this, commandText));
}

void PCCommands::DeleteItem(int index) {
    makeCommands();
    if (index < 0 || index >= Commands.count())
        throw PCException(etError, QString(), QStringLiteral("PCCommands"), QStringLiteral("错误项目所有无法删除命令"));
    const std::unique_ptr<PCCommand> command(Commands.object(index));
    Commands.remove(index);
}

void PCCommands::Clear() {
    // The batch's children are its commands in their order, unless a command was inserted or
    // another object given the batch as its owner. Then the batch lets them all go at once rather
    // than each by itself, which touches every command once more only to take it off the list: a
    // command freed that its owner's list no longer holds finds itself there no more, and that is
    // all its owner is told.
    reading_.reset();
    QObjectList& children = d_ptr->children;
    if (Commands.holdsObjects(children)) {
        children.clear();
        Commands.deleteObjectsLastFirst();
    } else {
        Commands.freeObjectsLastFirst();
    }
}

int PCCommands::GetCommandCount() const {
    return Commands.count() + int(reading_ ? reading_->unmadeCount() : 0);
}

PCCommand* PCCommands::GetCommandByIndex(int index) const {
    makeCommands();
    return Commands.at(index);
}

PCCommand* PCCommands::GetCommandBySN(const QString& sn) const {
    makeCommands();
    return Commands.of(sn);
}

QString PCCommands::GetStr() const {
    makeCommands();
    QString out;
    {
        PCMessageXML::Writer writer(out);
        writer.put(u"<COMMANDS");
        PCMessageXML::appendAttr(writer, u"INTRAN", InTran ? QStringView(u"TRUE") : QStringView(u"FALSE"));
        PCMessageXML::appendAttr(writer, u"ERRORCONTINUE",
                                 ErrorContinue ? QStringView(u"TRUE") : QStringView(u"FALSE"));
        PCMessageXML::appendAttr(writer, u"ERI", ERI);
        PCMessageXML::appendAttr(writer, u"SESSION", SessionID);
        writer.put(u"><CLIENTINFOS>");
        ClientInfoList->appendValuesStrAsText(writer);
        writer.put(u"</CLIENTINFOS>");
        for (int i = 0; i < Commands.count(); ++i)
            Commands.object(i)->appendTo(writer);
        writer.put(u"</COMMANDS>");
    }
    return out;
}

void PCCommands::SetStr(const QString& text) {
    Clear();
    if (text.isEmpty())
        return;
    // One reader per thread, its lists and buffer kept from batch to batch (given back when a
    // large batch made them large): a server reads a batch per request.
    PCMessageXML::Document& doc = threadOwn<PCMessageXML::Document>();
    struct Shrink {
        PCMessageXML::Document& doc;
        ~Shrink() { doc.shrink(); }
    } shrink{doc};
    // The commands are built as the reader reads them, while their texts are still in the cache,
    // and then dropped from the document. One whose building fails stays and is built (and fails)
    // again with those after it once the whole text is read, and the batch's own attributes and
    // client information with it, as if it were read after them.
    class CommandReader final : public PCMessageXML::Document::ChildReader {
    public:
        CommandReader(PCCommands& batch, const QString& text, const PCMessageXML::Document& doc)
            : batch_(batch), text_(text), doc_(doc) {}

        Next readChild(int element) override {
            if (!doc_.isNamed(element, QLatin1StringView("COMMAND")))
                return Next::Keep;
            try {
                build(element);
            } catch (...) {
                return Next::Stop;
            }
            return Next::Drop;
        }
        void restart() override { batch_.Clear(); }
        void build(int element) {
            std::optional<PCCommand::Reading>& reading = batch_.reading_;
            if (!reading)
                reading.emplace(text_, doc_);
            if (reading->defer(doc_, element))
                return;
            // Made at once, after those kept before it.
            batch_.makeUnmade();
            const int count = batch_.Commands.count();
            const PCCommand* previous = count > 0 ? batch_.Commands.object(count - 1) : nullptr;
            batch_.place(-1, std::make_unique<PCCommand>(&batch_, doc_, element, *reading, previous));
        }

    private:
        PCCommands& batch_;
        const QString& text_;
        const PCMessageXML::Document& doc_;
    } commands(*this, text, doc);
    try {
        // The client information and the commands' parameter texts are read as values texts with
        // the batch text, but for those too long to be kept as read.
        static const QLatin1StringView valuesElements[] = {QLatin1StringView("CLIENTINFOS"),
                                                           QLatin1StringView("PARAMS")};
        doc.readMessage(text, valuesElements, PCCommand::Reading::kKeptLimit, &commands);
        static const QLatin1StringView names[] = {QLatin1StringView("INTRAN"), QLatin1StringView("ERRORCONTINUE"),
                                                  QLatin1StringView("ERI"), QLatin1StringView("SESSION")};
        QStringView values[std::size(names)];
        doc.attributes(0, names, values, int(std::size(names)));
        InTran = qv::isTrueText(values[0]);
        ErrorContinue = qv::isTrueText(values[1]);
        ERI = enterpriseOf(values[2]);
        SessionID = values[3].toString();
        // A batch without CLIENTINFOS is malformed: its empty text is no values text and fails here.
        const int infos = doc.child(0, QLatin1StringView("CLIENTINFOS"));
        PCMessageXML::Document::ValuesText infosRead;
        if (doc.valuesRead(infos, infosRead))
            ClientInfoList->setPlain(infosRead.rootName, infosRead.texts, infosRead.count);
        else
            ClientInfoList->setValuesStr(doc.text(infos));
    } catch (...) {
        // A batch whose text or client information fails keeps no command, as when its commands
        // are read after them.
        Clear();
        throw;
    }
    for (int c = doc.element(0).firstChild; c >= 0; c = doc.element(c).nextSibling)
        if (doc.isNamed(c, QLatin1StringView("COMMAND")))
            commands.build(c);
    // Nothing left to make: the reading goes now, as its commands would let it go.
    if (reading_ && reading_->unmadeCount() == 0)
        reading_.reset();
}

void PCCommands::SetERI(const QString& eri) {
    // The enterprise code: the ERI's first part, trimmed and upper-cased, as the ERI tools read it
    // (they stand above the messages).
    ERI = qv::trimStr(qv::upTrim(eri).section(QLatin1Char('.'), 0, 0));
}
