/*
 * Runs the commands of a form button and decides when the button may be pressed. Status changes
 * and the manager's newEnabled flag both lead to the enabled state, which combines that flag, the
 * listed statuses and an optional expression on the data set. A click first runs the VERBS, then
 * walks the child nodes in document order, handing a packet with the record's ID to the commands.
 * The definition is copied at construction because the click reads it again.
 */
#include "client/edit/form/PPEditButtonEditCommand.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPSheetHost.h"
#include "client/base/kernel/QVECTools.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditLinkAddress.h"
#include "client/edit/form/PPLayoutItemEditButtonPanel.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QPushButton>

namespace {

bool isNamed(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

int readInt(const XMLNode& node, const char* name) {
    const QString text = qv::trimStr(node.Attributes(QString::fromLatin1(name)));
    return text.isEmpty() ? 0 : PCTools::StrToInt(text);
}

} // namespace

PPEditButtonEditCommand::PPEditButtonEditCommand(PPLayoutItemEditButtonPanel* panel, const XMLNode& node)
    : PPEditButton(panel, node) {
    verbs_ = std::make_unique<PCStringList>(node.Attributes(QStringLiteral("VERBS")));
    // Lowered once here, because UpdateEnabled compares with lower-case words exactly.
    enableStatuses_ =
        std::make_unique<PCStringList>(qv::trimStr(node.Attributes(QStringLiteral("ENABLESTATUS"))).toLower());
    dataSet_ = qv::trimStr(node.Attributes(QStringLiteral("DATASET")));
    idExp_ = qv::trimStr(node.Attributes(QStringLiteral("IDEXP")));
    enableExp_ = qv::trimStr(node.Attributes(QStringLiteral("ENABLEEXP")));
    node_ = std::make_unique<PCXML>(node.XML());
    const QString eri = panel->GetRequirement()->GetERI();
    const QString idERI = qv::trimStr(node.Attributes(QStringLiteral("IDERI")));
    idERI_ = idERI.isEmpty() ? eri : PCTools::GetFullERI(eri, idERI);
}

PPEditButtonEditCommand::~PPEditButtonEditCommand() = default;

PPDomainDataSetSvr* PPEditButtonEditCommand::GetDataSetSvr() const {
    if (dataSet_.isEmpty())
        return nullptr;
    PPEditDSMngr* manager = GetManager();
    // Editable data sets win over browse ones of the same name. An editable entry that has no
    // service yet does not end the search; the browse set is tried next.
    if (PPEditDSEditable* edit = manager->getEditdsSet()->Find(dataSet_); edit && edit->GetDataSetSvr())
        return edit->GetDataSetSvr();
    if (PPEditDSBrowse* browse = manager->getBrowsedsSet()->Find(dataSet_))
        return browse->GetDataSetSvr();
    return nullptr;
}

void PPEditButtonEditCommand::UpdateEnabled(PPEditStatus status, bool allowed) {
    QPushButton* button = GetButton();
    if (!button)
        return;
    // A manager that does not allow the button overrides everything, even a listed all.
    if (!allowed) {
        button->setEnabled(false);
        return;
    }
    // Blanks around a listed word are ignored. With new and modify listed, psModify gives true and
    // psView gives false, as the switch below then looks for view.
    const auto listed = [this](const char* word) {
        for (int i = 0; i < enableStatuses_->Count(); ++i)
            if (qv::trimStr(enableStatuses_->Strings(i)) == QLatin1String(word))
                return true;
        return false;
    };
    bool enabled = listed("all");
    if (!enabled) {
        switch (status) {
        case psNew:
            enabled = listed("new");
            break;
        case psModify:
            enabled = listed("modify");
            break;
        case psView:
            enabled = listed("view");
            break;
        // Every status other than new, modify and view falls under the word none.
        default:
            enabled = listed("none");
            break;
        }
    }
    // The expression can only narrow the result: it is not evaluated once the status has ruled the
    // button out, and without a data set service the status alone decides.
    if (enabled && !enableExp_.isEmpty())
        if (PPDomainDataSetSvr* service = GetDataSetSvr())
            enabled = service->GetValues(enableExp_).toBool();
    button->setEnabled(enabled);
}

void PPEditButtonEditCommand::editStatusChanged(PPEditStatus status) {
    UpdateEnabled(status, GetManager()->newEnabled);
}

// Switching on recomputes from the current status, since the button may still be barred by it;
// switching off needs no evaluation.
void PPEditButtonEditCommand::newEnabledChanged(bool on) {
    if (on)
        UpdateEnabled(GetManager()->editStatus, true);
    else if (QPushButton* button = GetButton())
        button->setEnabled(false);
}

void PPEditButtonEditCommand::runVerb(const QString& verb, PPDataPack* packet) {
    PPDomainEditSvr* service =
        qobject_cast<PPDomainEditSvr*>(static_cast<QObject*>(GetPanel()->GetRequirement()->Owner));
    // An owner that is not an edit service makes the verb do nothing.
    if (!service)
        return;
    // The command is a local object, valid only until DoCommand returns.
    PPCommand command(QString(), QString(), verb);
    command.setEnvService(service);
    service->DoCommand(&command, packet);
}

void PPEditButtonEditCommand::OnClick() {
    const QString eri = GetPanel()->GetRequirement()->GetERI();
    PPMetaDataMngrCOMP* mdm = Marketplace ? Marketplace->GetMetaDataMngrCOMP(eri) : nullptr;
    PPSheetHost* sheet = mdm ? mdm->getSheetSvr() : nullptr;
    const auto makePacket = [&](const QString& ids, bool withIds) {
        auto packet = std::make_unique<PPDataPack>(dptCommand);
        packet->SetSource(sheet, eri, QString());
        if (withIds)
            packet->SetIDsOfERI(eri, ids);
        return packet;
    };
    PPDomainDataSetSvr* service = GetDataSetSvr();
    // A blank ID is still put into the packet here, so the verbs run on a record without one; only
    // a COMMANDS child insists on an ID.
    std::unique_ptr<PPDataPack> packet = service && !idExp_.isEmpty()
                                             ? makePacket(qv::trimStr(VariantToStr(service->GetValues(idExp_))), true)
                                             : makePacket(QString(), false);
    for (int i = 0; i < verbs_->Count(); ++i)
        runVerb(verbs_->Strings(i), packet.get());
    // Document order matters: a COMMANDS child replaces the packet for the children after it, and
    // its early returns skip them too. With COMMANDS followed by CMDLINK and a blank ID, the VERBS
    // have run but the link is not shown.
    for (XMLNode child = node_->DocumentElement().FirstChild(); child; child = child.NextSibling()) {
        if (isNamed(child, "COMMANDS")) {
            // No record to run the list for ends the click.
            if (!service)
                return;
            // The ID is read again instead of reusing the first packet, so it reflects what the
            // verbs and earlier children have done to the current row.
            const QString ids = qv::trimStr(VariantToStr(service->GetValues(idExp_)));
            if (ids.isEmpty())
                return;
            packet = makePacket(ids, true);
            Marketplace->ExeGlobleCommand(sheet, child, packet.get());
        } else if (isNamed(child, "CMDLOCAL")) {
            if (const QString verb = qv::trimStr(child.Attributes(QStringLiteral("VERB"))); !verb.isEmpty())
                runVerb(verb, packet.get());
        } else if (isNamed(child, "CMDLINK")) {
            // A missing size is passed as 0. Show takes the height before the width, the reverse
            // of the reading order here, and its service argument is null when the button has no
            // data set.
            const int width = readInt(child, "WIDTH");
            const int height = readInt(child, "HEIGHT");
            PPEditLinkAddress::Show(Marketplace, child.Attributes(QStringLiteral("TITLE")),
                                    child.Attributes(QStringLiteral("URL")), height, width, service);
        }
    }
}
