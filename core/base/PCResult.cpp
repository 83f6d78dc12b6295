#include "core/base/PCResult.h"

#include "core/base/PCCommand.h"
#include "core/base/PCException.h"
#include "core/base/PCMessageXML.h"
#include "core/base/PCResults.h"
#include "platform/QVText.h"

PCResult::PCResult(PCResults* results, const QString& text) : PCObject(results), Results(results) {
    SetStr(text);
}

PCResult::PCResult(PCResults* results, PCCommand* command)
    : PCObject(results), Results(results), Succeed(true), CmdSN(command ? command->SN : QString()) {}

PCResult::PCResult(PCResults* results, PCMessageXML::Document& doc, int element, const PCResult* like, bool takeLarge)
    : PCObject(results), Results(results) {
    readFrom(doc, element, like, takeLarge);
}

PCResult::~PCResult() = default;

void PCResult::appendTo(PCMessageXML::Writer& out) const {
    qsizetype unused = 0;
    appendTo(out, nullptr, unused);
}

void PCResult::appendTo(PCMessageXML::Writer& out, const QString* leftOut, qsizetype& at) const {
    out.put(u"<RESULT");
    PCMessageXML::appendAttr(out, u"CMDSN", CmdSN);
    PCMessageXML::appendAttr(out, u"SUCCEED", Succeed ? QStringView(u"TRUE") : QStringView(u"FALSE"));
    out.put(u'>');
    if (leftOut == &ReturnValue) {
        out.put(u"<RETURNVALUE>");
        at = out.written();
        out.put(u"</RETURNVALUE>");
    } else {
        PCMessageXML::appendElement(out, u"RETURNVALUE", ReturnValue);
    }
    out.put(u"<VALUES>");
    // Lists not made yet are written as the empty lists they stand for: the empty values text is
    // written once, by an empty list.
    static const QString noValues = [] {
        QString text;
        PCValueList().appendValuesStrAsText(text);
        return text;
    }();
    if (ValueList.made())
        ValueList.made()->appendValuesStrAsText(out, leftOut, at);
    else
        out.put(noValues);
    out.put(u"</VALUES>");
    PCMessageXML::appendElement(out, u"MESSAGE",
                                MessageList.made() ? MessageList.made()->GetSeparatorString() : QString());
    out.put(u"</RESULT>");
}

QString PCResult::GetStr() const {
    QString out;
    {
        PCMessageXML::Writer writer(out);
        appendTo(writer);
    }
    return out;
}

void PCResult::readFrom(PCMessageXML::Document& doc, int element, const PCResult* like, bool takeLarge) {
    CmdSN = doc.attribute(element, QLatin1StringView("CMDSN")).toString();
    Succeed = qv::isTrueText(doc.attribute(element, QLatin1StringView("SUCCEED")).toString());
    const int returnValue = doc.child(element, QLatin1StringView("RETURNVALUE"));
    const int values = doc.child(element, QLatin1StringView("VALUES"));
    const PCValueList* likeValues = like ? like->ValueList.made() : nullptr;
    // A values text that the reader had to decode on its own is read on in that very buffer, so
    // that a large value (a data set's XML data) is not held a second time beside it.
    bool read = false;
    const int message = doc.child(element, QLatin1StringView("MESSAGE"));
    // A values text decoded in place in the message is taken whole and decoded once more in place,
    // when the value list is sure to read it so: the message is spoilt by then, and could not
    // give the text again.
    const bool takeValuesText = takeLarge && values >= 0 && doc.element(values).firstChild < 0 &&
                                doc.takesInPlace(values) && PCValueList::takesValuesStr(doc.text(values));
    // Else a large return value read in place (a data set's XML data, as the data-set service
    // answers it) is taken from the message, once everything else of the result is read.
    const bool takeReturnValue = takeLarge && !takeValuesText && returnValue >= 0 && doc.takesInPlace(returnValue);
    if (!takeReturnValue)
        ReturnValue = doc.text(returnValue).toString();
    if (takeValuesText) {
        const QString messages = doc.text(message).toString();
        read = ValueList->takeValuesStr(doc.takeText(values), likeValues);
        if (!messages.isEmpty() || MessageList.made())
            MessageList->SetSeparatorString(messages);
        if (read)
            return;
        // Cannot be: takesValuesStr said it reads the text. The message has no text to give again.
        throw XMLError(QStringLiteral("XML解析错误:值列表无法读取"));
    }
    if (values >= 0 && doc.element(values).firstChild < 0) {
        QString decoded = doc.takeDecoded(values);
        if (!decoded.isNull()) {
            read = ValueList->takeValuesStr(std::move(decoded), likeValues);
            // Not of the plain form: read from the message again, as the value list reads it.
            if (!read)
                doc.readAgain();
        }
    }
    // A missing or empty VALUES is no values text: the parser's error passes on.
    if (!read)
        ValueList->setValuesStr(doc.text(values), likeValues);
    // Like a missing return value, a missing MESSAGE reads as not set: no messages.
    // No messages leave the list unmade (it is written empty all the same).
    const QStringView messages = doc.text(message);
    if (!messages.isEmpty() || MessageList.made())
        MessageList->SetSeparatorString(messages.toString());
    if (takeReturnValue)
        ReturnValue = doc.takeText(returnValue);
}

void PCResult::SetStr(const QString& text) {
    if (PCMessageXML::isBlank(text))
        throw PCException(etError, QString(), QStringLiteral("PCResult"), QStringLiteral("必须指定结果对应的命令"));
    PCMessageXML::Document doc;
    doc.readMessage(text);
    readFrom(doc, 0);
}

void PCResult::SetSucceed(bool succeed) {
    Succeed = succeed;
    if (!succeed && Results)
        Results->Succeed = false;
}

QString PCResult::GetValues(const QString& name) const {
    return ValueList->GetPropValue(name);
}

void PCResult::SetValues(const QString& name, const QString& value) {
    ValueList->SetValue(name, value);
}
