#include "core/base/PCCommands.h"

#include "core/base/PCException.h"
#include "core/base/PCMessageXML.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <memory>

PCCommands::PCCommands() : PCObject(nullptr), Commands(new PCStringList), ClientInfoList(new PCValueList) {}

PCCommands::PCCommands(const QString& text) : PCCommands() {
    SetStr(text);
}

PCCommands::~PCCommands() {
    Clear();
}

PCCommand* PCCommands::place(int index, PCCommand* command) {
    try {
        if (index >= 0 && index < Commands->Count())
            Commands->InsertObject(index, command->SN, command);
        else
            Commands->AddObject(command->SN, command);
    } catch (...) {
        delete command;
        throw;
    }
    return command;
}

PCCommand* PCCommands::AddItem(int index, const QString& serviceName, const QString& eri, const QString& action,
                               const QString& verb, const QString& ids, const QString& params) {
    std::unique_ptr<PCCommand> c(new PCCommand(this, QString()));
    c->ERI = eri;
    c->Action = action;
    c->Verb = verb;
    c->ServiceName = serviceName;
    c->IDs->SetSeparatorString(ids);
    if (!params.isEmpty())
        c->ParamList->SetValuesStr(params);
    return place(index, c.release());
}

PCCommand* PCCommands::AddItem(int index, const QString& commandText) {
    return place(index, new PCCommand(this, commandText));
}

void PCCommands::DeleteItem(int index) {
    if (index < 0 || index >= Commands->Count())
        throw PCException(etError, QString(), QStringLiteral("PCCommands"), QStringLiteral("错误项目所有无法删除命令"));
    delete static_cast<PCCommand*>(Commands->Objects(index));
    Commands->Delete(index);
}

void PCCommands::Clear() {
    // Freed from the first: each command leaves its owner's child list, which is searched
    // from the front, so this order keeps clearing a large batch linear.
    for (int i = 0; i < Commands->Count(); ++i)
        delete static_cast<PCCommand*>(Commands->Objects(i));
    Commands->Clear();
}

int PCCommands::GetCommandCount() const {
    return Commands->Count();
}

PCCommand* PCCommands::GetCommandByIndex(int index) const {
    return Commands->ObjectAt<PCCommand>(index);
}

PCCommand* PCCommands::GetCommandBySN(const QString& sn) const {
    return Commands->ObjectOf<PCCommand>(sn);
}

QString PCCommands::GetStr() const {
    QString out;
    out += QLatin1String("<COMMANDS");
    PCMessageXML::appendAttr(out, "INTRAN", PCMessageXML::boolText(InTran));
    PCMessageXML::appendAttr(out, "ERRORCONTINUE", PCMessageXML::boolText(ErrorContinue));
    PCMessageXML::appendAttr(out, "ERI", ERI);
    PCMessageXML::appendAttr(out, "SESSION", SessionID);
    out += QLatin1Char('>');
    PCMessageXML::appendElement(out, "CLIENTINFOS", ClientInfoList->GetValuesStr());
    for (int i = 0; i < Commands->Count(); ++i)
        static_cast<const PCCommand*>(Commands->Objects(i))->appendTo(out);
    out += QLatin1String("</COMMANDS>");
    return out;
}

void PCCommands::SetStr(const QString& text) {
    Clear();
    if (text.isEmpty())
        return;
    QByteArray buffer; // outlives the document that points into it
    pugi::xml_document doc;
    const pugi::xml_node root = PCMessageXML::parse(doc, buffer, text);
    InTran = PCMessageXML::readBool(root, "INTRAN");
    ERI = qv::trimStr(PCMessageXML::attr(root, "ERI")).toUpper();
    SessionID = PCMessageXML::attr(root, "SESSION");
    ErrorContinue = PCMessageXML::readBool(root, "ERRORCONTINUE");
    // A batch without CLIENTINFOS is malformed: its empty text is no values text and fails here.
    ClientInfoList->SetValuesStr(PCMessageXML::childText(root, "CLIENTINFOS"));
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
        if (PCMessageXML::isNamed(c, "COMMAND"))
            place(-1, new PCCommand(this, c));
}

void PCCommands::SetERI(const QString& eri) {
    ERI = PCTools::ERIMDMCode(eri);
}
