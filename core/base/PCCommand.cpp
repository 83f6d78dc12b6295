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

PCCommand::PCCommand(PCCommands* batch, const pugi::xml_node& element)
    : PCObject(batch), IDs(new PCStringList), Batch(batch) {
    readFrom(element);
}

PCCommand::PCCommand(const QString& eri, const QString& action, const QString& verb)
    : PCObject(nullptr), IDs(new PCStringList), ParamList(new PCValueList), Action(action), Verb(verb), ERI(eri) {}

PCCommand::~PCCommand() = default;

void PCCommand::appendTo(QString& out) const {
    out += QLatin1String("<COMMAND");
    PCMessageXML::appendAttr(out, "CMDSN", SN);
    PCMessageXML::appendAttr(out, "ERI", ERI);
    PCMessageXML::appendAttr(out, "ACTION", Action);
    PCMessageXML::appendAttr(out, "VERB", Verb);
    PCMessageXML::appendAttr(out, "IDS", IDs->GetSeparatorString());
    PCMessageXML::appendAttr(out, "SERVICENAME", ServiceName);
    out += QLatin1Char('>');
    PCMessageXML::appendElement(out, "PARAMS", ParamList->GetValuesStr());
    out += QLatin1String("</COMMAND>");
}

QString PCCommand::GetStr() const {
    QString out;
    appendTo(out);
    return out;
}

void PCCommand::readFrom(const pugi::xml_node& element) {
    SN = PCMessageXML::attr(element, "CMDSN");
    ERI = PCMessageXML::attr(element, "ERI");
    Action = PCMessageXML::attr(element, "ACTION");
    Verb = PCMessageXML::attr(element, "VERB");
    IDs->SetSeparatorString(PCMessageXML::attr(element, "IDS"));
    ServiceName = PCMessageXML::attr(element, "SERVICENAME");
    // A missing or empty PARAMS is no values text: the parser's error passes on.
    const QString params = PCMessageXML::childText(element, "PARAMS");
    if (!ParamList.Ptr() && !PCMessageXML::isBlank(params))
        ParamList = new PCValueList(params); // read once, not made empty and then reloaded
    else {
        if (!ParamList.Ptr())
            ParamList = new PCValueList;
        ParamList->SetValuesStr(params);
    }
}

void PCCommand::SetStr(const QString& text) {
    if (PCMessageXML::isBlank(text))
        throw PCException(etError, QString(), QStringLiteral("PCCommand"), QStringLiteral("非法命令内容"));
    QByteArray buffer; // outlives the document that points into it
    pugi::xml_document doc;
    readFrom(PCMessageXML::parse(doc, buffer, text));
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
