#include "core/base/PCCommand.h"

#include "core/base/PCCommands.h"
#include "core/base/PCException.h"
#include "core/base/PCMessageXML.h"
#include "core/base/PCVariantConvert.h"
#include "platform/QVText.h"

#include <QUuid>

namespace {

// The serial number of a new command: the GUID in upper case with braces and hyphens (38 characters).
QString newSN() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

} // namespace

PCVariant PCExpTkParserCommand::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    return Command->GetValueOfToken(token, args, handled);
}

PCCommand::PCCommand(PCCommands* batch, const QString& text)
    : PCObject(batch), IDs(new PCStringList), ParamList(new PCValueList), Batch(batch) {
    if (PCMessageXML::isBlank(text))
        SN = newSN();
    else
        SetStr(text); // the parser skips the blanks around it
}

PCCommand::PCCommand(PCCommands* batch, const PCMessageXML::Document& doc, int element, const PCCommand* like)
    : PCObject(batch), IDs(new PCStringList), ParamList(new PCValueList), Batch(batch) {
    readFrom(doc, element, like);
}

PCCommand::PCCommand(const QString& eri, const QString& action, const QString& verb)
    : PCObject(nullptr), IDs(new PCStringList), ParamList(new PCValueList), Action(action), Verb(verb), ERI(eri) {}

PCCommand::~PCCommand() = default;

void PCCommand::appendTo(QString& out) const {
    out += QStringView(u"<COMMAND");
    PCMessageXML::appendAttr(out, u"CMDSN", SN);
    PCMessageXML::appendAttr(out, u"ERI", ERI);
    PCMessageXML::appendAttr(out, u"ACTION", Action);
    PCMessageXML::appendAttr(out, u"VERB", Verb);
    PCMessageXML::appendAttr(out, u"IDS", IDs->GetSeparatorString());
    PCMessageXML::appendAttr(out, u"SERVICENAME", ServiceName);
    out += QStringView(u"><PARAMS>");
    ParamList->appendValuesStrAsText(out);
    out += QStringView(u"</PARAMS></COMMAND>");
}

QString PCCommand::GetStr() const {
    QString out;
    appendTo(out);
    return out;
}

void PCCommand::readFrom(const PCMessageXML::Document& doc, int element, const PCCommand* like) {
    auto text = [&](const char* name, const QString PCCommand::*field) {
        return PCMessageXML::shared(doc.attribute(element, QLatin1StringView(name)), like ? &(like->*field) : nullptr);
    };
    SN = doc.attribute(element, QLatin1StringView("CMDSN")).toString();
    ERI = text("ERI", &PCCommand::ERI);
    Action = text("ACTION", &PCCommand::Action);
    Verb = text("VERB", &PCCommand::Verb);
    IDs->SetSeparatorString(doc.attribute(element, QLatin1StringView("IDS")).toString());
    ServiceName = text("SERVICENAME", &PCCommand::ServiceName);
    // A missing or empty PARAMS is no values text: the parser's error passes on.
    ParamList->setValuesStr(doc.text(doc.child(element, QLatin1StringView("PARAMS"))),
                            like ? like->ParamList.Ptr() : nullptr);
}

void PCCommand::SetStr(const QString& text) {
    if (PCMessageXML::isBlank(text))
        throw PCException(etError, QString(), QStringLiteral("PCCommand"), QStringLiteral("非法命令内容"));
    PCMessageXML::Document doc;
    doc.readMessage(text);
    readFrom(doc, 0);
}

QString PCCommand::getIDs() const {
    return IDs->GetSeparatorString();
}

QString PCCommand::GetParams(const QString& name) const {
    return ParamList->GetPropValue(name);
}

void PCCommand::SetParams(const QString& name, const QString& value) {
    ParamList->SetValue(name, value);
}

bool PCCommand::GetIsValid() const {
    if (qv::trimStr(Verb).isEmpty() || qv::trimStr(ERI).isEmpty())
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
