// The marketplace's side towards the user and the main window: message boxes and the small
// input windows through the user-interaction seam, the status line, progress bar and task timer
// through the frame interface, and lists of global commands run on a sheet through the global
// command interface. No window is named here.
#include "client/base/kernel/PPMarketplace.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPFrame.h"
#include "client/base/kernel/PPFrameSvr.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPSheetHost.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"
#include "core/gui/QVUserInteraction.h"
#include "core/tools/PCTools.h"
#include "platform/QVDateTime.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace {

const QString kClassName = QStringLiteral("PPMarketplace");

} // namespace

int PPMarketplace::MessageBoxA(const QString& text, int flags) {
    const QString title = Translate(QStringLiteral("系统信息"), QString());
    return QVUserInteraction::current().messageBox(Translate(text, QString()), title, flags);
}

// Height comes before width here and in the call to the interaction seam, so a caller used to
// width first would get a window with its sides swapped.
void PPMarketplace::showWebPage(const QString& caption, const QString& address, int height, int width) {
    QVUserInteraction::current().webPage(Translate(caption, QString()), address, height, width);
}

// Runs the CMD children of the node one after another, in document order. Their names match in
// either case, and other elements and text between them are passed over. An error in one command
// leaves the loop, so the commands after it do not run while those before it have already taken
// effect.
void PPMarketplace::ExeGlobleCommand(PPSheetHost* sheet, const XMLNode& node, PPDataPack* packet) {
    // Made here and destroyed when the walk ends, also by an error.
    std::vector<std::unique_ptr<PPCommand>> commands;
    // Both vectors hold pointers, so a command or packet stays at its address when the vector
    // grows, and it outlives the call that used it until the whole list is done.
    std::vector<std::unique_ptr<PPDataPack>> packets;
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("CMD"))
            continue;
        commands.push_back(std::make_unique<PPCommand>(nullptr, child));
        PPCommand* command = commands.back().get();
        // Checked inside the loop, so a node without any CMD child passes even with a null sheet,
        // and the error comes up just when there is something to run.
        if (!sheet)
            PCException::raise(kClassName, QString(), QStringLiteral("全局命令执行,必须制定SheetSvr"));
        // The domain in a command may lack its MDM code. It is completed with the code of the
        // sheet's manager before the command gets its environment, so the same command text works
        // for whichever enterprise the sheet belongs to. A sheet without a manager gives an empty
        // code.
        const QString code = sheet->MetaDataMngr ? sheet->MetaDataMngr->GetMDMCode() : QString();
        command->setDomainERI(PCTools::GetFullERI(code, command->DomainERI));
        command->setEnvService(sheet);
        // A packet from the caller is shared by all commands of the list, so what one command
        // leaves in it the next one sees. Without one, each command gets an empty packet of its
        // own and nothing is carried over.
        PPDataPack* commandPacket = packet;
        if (!commandPacket) {
            packets.push_back(std::make_unique<PPDataPack>(dptCommand));
            commandPacket = packets.back().get();
            commandPacket->SetSource(nullptr, QString(), QString());
        }
        PPGlobleCommands* service = presentationMngr_ ? presentationMngr_->GlobleCommandSvr : nullptr;
        // The service exists from the first login on; before that no command can be run.
        if (!service)
            PCException::raise(kClassName, command->DomainERI, QStringLiteral("全局命令服务不存在"));
        service->ExeCommand(command, commandPacket);
        // Lets the windows catch up with what the command did before the next one starts.
        FreshMDIForm();
    }
}

// The edit works on a copy, so a cancelled window leaves the caller's text exactly as it was. A
// confirmed one stores the input trimmed, which can be an empty string.
void PPMarketplace::GetLineInput(const QString& caption, QString& text) {
    QString edited = text;
    if (QVUserInteraction::current().lineInput(Translate(caption, QString()), edited))
        text = qv::trimStr(edited);
}

QString PPMarketplace::PromptForSelect(const QString& caption, const QString& choices, bool freeEntry) {
    // With nothing to choose from, no window opens and the result is empty, the same result the
    // list version gives for an answer it cannot find.
    if (qv::trimStr(choices).isEmpty())
        return QString();
    return QVUserInteraction::current().select(Translate(caption, QString()), choices, freeEntry);
}

// Offers the entries of a list, which must not be null. With free entry the whole lines are
// offered and the answer comes back as it stands. Otherwise only the values are shown and the name
// belonging to the chosen value is returned.
QString PPMarketplace::PromptForSelect(const QString& caption, PCStringList* list, bool freeEntry) {
    if (freeEntry) {
        QStringList items;
        for (int i = 0; i < list->Count(); ++i)
            items << list->Strings(i);
        return PromptForSelect(caption, items.join(QLatin1Char('~')), true);
    }
    QStringList values;
    for (int i = 0; i < list->Count(); ++i)
        values << list->ValueFromIndex(i);
    const QString answer = PromptForSelect(caption, values.join(QLatin1Char('~')), false);
    if (answer.isEmpty())
        return QString();
    // Maps the shown value back to its name. With entries A for Red and B for Blue the window gets
    // "Red~Blue", and the answer Blue returns B. If two entries have the same value, the name of
    // the first one is returned. A value that contains "~" would not survive the joining.
    for (int i = 0; i < list->Count(); ++i)
        if (list->ValueFromIndex(i) == answer)
            return list->Names(i);
    return QString();
}

void PPMarketplace::ShowSysMessage(Exception& error) {
    // Only the message part is replaced; the error keeps its kind and other fields.
    static_cast<Exception&>(error) = Exception(Translate(error.message(), QString()));
    QVUserInteraction::current().sysMessage(error.message());
}

void PPMarketplace::LogException(const Exception& error) {
    errorLog_->Add(Translate(error.message(), QString()));
}

// The frame service takes the text when it exists. It is made after the login, so earlier messages
// go straight to the frame, and with no frame either they are dropped.
void PPMarketplace::SetStatusMsg(int panel, const QString& text) {
    if (presentationMngr_ && presentationMngr_->MDIFrmSvr)
        presentationMngr_->MDIFrmSvr->SetStatusMsg(panel, text);
    else if (PPFrame* frame = PPFrame::current())
        frame->SetStatusText(panel, text);
}

void PPMarketplace::SetProgress(int value) {
    if (PPFrame* frame = PPFrame::current())
        frame->ShowProgress(value);
}

void PPMarketplace::FreshMDIForm() {
    // Handles the events waiting in the queue, so status and progress are painted during long
    // work. Any handler may run inside this call, so a caller must be ready for state that changed
    // meanwhile.
    QCoreApplication::processEvents();
}

bool PPMarketplace::GetTaskTimer() const {
    const PPFrame* frame = PPFrame::current();
    // Without a main window the timer counts as off, and SetTaskTimer has no effect.
    return frame && frame->GetTimer();
}

void PPMarketplace::SetTaskTimer(bool on) {
    if (PPFrame* frame = PPFrame::current())
        frame->SetTimer(on);
}

QString PPMarketplace::GetTaskName() const {
    const PPFrame* frame = PPFrame::current();
    return frame ? frame->GetTaskName() : QString();
}

void PPMarketplace::SetTaskName(const QString& name) {
    if (PPFrame* frame = PPFrame::current())
        frame->SetTaskName(name);
}

QString PPMarketplace::GetTaskMessage() const {
    const PPFrame* frame = PPFrame::current();
    return frame ? frame->GetTaskMessage() : QString();
}

int PPMarketplace::PictureMetaFileClipboard(const QString&, int&, int&) {
    return 1;
}

QString PPMarketplace::SystemInfoAccessCode() {
    return QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("SYSINFOCODE"))
        .value_or(QStringLiteral("5201314"));
}

void PPMarketplace::GetSystemInfo(const QString&, const QString& accessCode, const QString& first,
                                  const QString& second, QString& result) {
    // A code that does not match leaves the result untouched, so the caller should clear it
    // beforehand to tell the two cases apart.
    if (accessCode != SystemInfoAccessCode())
        return;
    result = PCTools::EncodeStr(qv::floatToStr(qv::nowSerial()), 3) + QLatin1Char('~') + PCTools::EncodeStr(first, 8) +
             QLatin1Char('~') + PCTools::EncodeStr(second, 5);
}

// Opens the editor for the given record IDs by running the "edtOpen" command on the ERI. When a
// condition is not met it returns quietly, without a message.
void PPMarketplace::openEntityEditor(const QString& eri, const QString& ids) {
    if (qv::trimStr(eri).isEmpty() || qv::trimStr(ids).isEmpty())
        return;
    const PPFrame* frame = PPFrame::current();
    if (!frame || frame->MDIChildCount() == 0)
        return;
    // The command needs a sheet as its source, so the ERI's enterprise must have a manager with an
    // open sheet. An open window of another enterprise is not enough.
    PPMetaDataMngrCOMP* manager = GetMetaDataMngrCOMP(eri);
    if (!manager || !manager->getSheetSvr())
        return;
    // Without the global command service there is nothing to run the command.
    if (!presentationMngr_ || !presentationMngr_->GlobleCommandSvr)
        return;
    // The packet lives on the stack and ends with this method, so it is valid only while
    // ExeCommand runs.
    PPDataPack packet(dptCommand);
    packet.SetSource(manager->getSheetSvr(), eri, QString());
    packet.SetIDsOfERI(eri, ids);
    presentationMngr_->GlobleCommandSvr->ExeCommand(eri, QStringLiteral("edtOpen"), QString(), &packet);
}
