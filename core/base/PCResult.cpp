#include "core/base/PCResult.h"

#include "core/base/PCCommand.h"
#include "core/base/PCException.h"
#include "core/base/PCMessageXML.h"
#include "core/base/PCResults.h"
#include "platform/QVText.h"

PCResult::PCResult(PCResults* results, const QString& text)
    : PCObject(results), ValueList(new PCValueList), MessageList(new PCStringList), Results(results) {
    SetStr(text);
}

PCResult::PCResult(PCResults* results, PCCommand* command)
    : PCObject(results), ValueList(new PCValueList), MessageList(new PCStringList), Results(results), Succeed(true),
      CmdSN(command ? command->SN : QString()) {}

PCResult::PCResult(PCResults* results, const pugi::xml_node& element)
    : PCObject(results), ValueList(new PCValueList), MessageList(new PCStringList), Results(results) {
    readFrom(element);
}

PCResult::~PCResult() = default;

void PCResult::appendTo(QString& out) const {
    out += QLatin1String("<RESULT");
    PCMessageXML::appendAttr(out, "CMDSN", CmdSN);
    PCMessageXML::appendAttr(out, "SUCCEED", PCMessageXML::boolText(Succeed));
    out += QLatin1Char('>');
    PCMessageXML::appendElement(out, "RETURNVALUE", ReturnValue);
    PCMessageXML::appendElement(out, "VALUES", ValueList->GetValuesStr());
    PCMessageXML::appendElement(out, "MESSAGE", MessageList->GetSeparatorString());
    out += QLatin1String("</RESULT>");
}

QString PCResult::GetStr() const {
    QString out;
    appendTo(out);
    return out;
}

void PCResult::readFrom(const pugi::xml_node& element) {
    CmdSN = PCMessageXML::attr(element, "CMDSN");
    Succeed = PCMessageXML::readBool(element, "SUCCEED");
    ReturnValue = PCMessageXML::childText(element, "RETURNVALUE");
    // A missing or empty VALUES is no values text: the parser's error passes on.
    ValueList->SetValuesStr(PCMessageXML::childText(element, "VALUES"));
    const pugi::xml_node message = element.child("MESSAGE");
    if (!message)
        throw PCException(etError, CmdSN, QStringLiteral("PCResult"), QStringLiteral("错误结果内容:缺少MESSAGE"));
    MessageList->SetSeparatorString(XMLNode(message).Text());
}

void PCResult::SetStr(const QString& text) {
    if (PCMessageXML::isBlank(text))
        throw PCException(etError, QString(), QStringLiteral("PCResult"), QStringLiteral("必须指定结果对应的命令"));
    QByteArray buffer; // outlives the document that points into it
    pugi::xml_document doc;
    readFrom(PCMessageXML::parse(doc, buffer, text));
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
