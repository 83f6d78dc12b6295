/*
 * Turns a double click on a row into the actions listed in the EDITCOMMANDS element.
 * dblClickRecord walks the children and hands each to runCommands, runLocal or runLink by its
 * name. The calls share one packet pointer, so a local command can work on the record that an
 * earlier COMMANDS child addressed. Handles answers beforehand whether a click would find
 * something to run, without running it.
 */
#include "client/edit/form/PPEditDSCommand.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPSheetHost.h"
#include "client/base/kernel/QVECTools.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/PPEditDSMngrIReq.h"
#include "client/edit/form/PPEditLinkAddress.h"
#include "core/base/PCStringList.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

// A window size: empty (after trimming) is 0, anything but a whole number the conversion error.
int sizeOf(const XMLNode& child, const char* name) {
    const QString text = qv::trimStr(child.Attributes(QString::fromLatin1(name)));
    return text.isEmpty() ? 0 : PCTools::StrToInt(text);
}

} // namespace

// The service is taken once, here, so the data set must already have it; without one COMMANDS
// children are skipped.
PPEditDSCommand::PPEditDSCommand(PPEditDS* dataSet, const XMLNode& node)
    : PPDataSetEventListener(dataSet ? dataSet->GetDataSetSvr() : nullptr, QString()), node_(node), dataSet_(dataSet) {}

void PPEditDSCommand::dblClickRecord(QVField* field) {
    // The packet a later CMDLOCAL child gets: empty, or the one the last COMMANDS child ran with.
    auto first = std::make_unique<PPDataPack>(dptCommand);
    // Both packets live until the end of the click, which keeps the plain pointer valid between
    // children. If a COMMANDS child ran for record A and a second one is skipped for an empty ID,
    // a following CMDLOCAL still gets A's packet.
    std::unique_ptr<PPDataPack> owned;
    PPDataPack* packet = first.get();
    const QString fieldName = field ? field->name() : QString();
    for (XMLNode child = node_.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        const QString name = qv::upTrim(child.NodeName());
        if (name == QLatin1String("COMMANDS")) {
            if (getDataSetSvr())
                runCommands(child, fieldName, packet, owned);
        } else if (name == QLatin1String("CMDLOCAL")) {
            runLocal(child, packet);
        } else if (name == QLatin1String("CMDLINK")) {
            runLink(child);
        }
    }
}

// Repeats the conditions of runCommands for the current row, so a change to the FIELDS or ID tests
// there has to be made here too.
bool PPEditDSCommand::Handles(const QString& field) const {
    PPDomainDataSetSvr* service = getDataSetSvr();
    for (XMLNode child = node_.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        const QString name = qv::upTrim(child.NodeName());
        if (name == QLatin1String("CMDLOCAL") || name == QLatin1String("CMDLINK"))
            return true;
        if (name != QLatin1String("COMMANDS") || !service)
            continue;
        const QString fields = qv::trimStr(child.Attributes(QStringLiteral("FIELDS")));
        // A blank FIELDS allows every field; otherwise the clicked one has to be in the list.
        if (!fields.isEmpty() && PCStringList(fields).IndexOf(field) < 0)
            continue;
        if (!qv::trimStr(VariantToStr(service->GetValues(child.Attributes(QStringLiteral("IDEXP"))))).isEmpty() &&
            !qv::trimStr(VariantToStr(service->GetValues(child.Attributes(QStringLiteral("IDERIEXP"))))).isEmpty())
            return true;
    }
    return false;
}

bool PPEditDSCommand::runCommands(const XMLNode& child, const QString& field, PPDataPack*& packet,
                                  std::unique_ptr<PPDataPack>& owned) {
    const QString fields = qv::trimStr(child.Attributes(QStringLiteral("FIELDS")));
    if (!fields.isEmpty() && PCStringList(fields).IndexOf(field) < 0)
        return false;
    PPDomainDataSetSvr* service = getDataSetSvr();
    const QString id = qv::trimStr(VariantToStr(service->GetValues(child.Attributes(QStringLiteral("IDEXP")))));
    QString eri = qv::trimStr(VariantToStr(service->GetValues(child.Attributes(QStringLiteral("IDERIEXP")))));
    // Leaves before the packet is touched, so the caller keeps the one it had.
    if (id.isEmpty() || eri.isEmpty())
        return false;
    // The row may hold a relative ERI; it is completed against the form's ERI before the manager
    // lookup and the packet use it.
    eri = PCTools::GetFullERI(dataSet_->GetManager()->GetERI(), eri);
    // This destroys the packet of an earlier COMMANDS child, so the shared pointer is moved to the
    // new one at once.
    owned = std::make_unique<PPDataPack>(dptCommand);
    packet = owned.get();
    // No manager serves the ERI: no sheet, and running the commands raises that.
    PPMetaDataMngrCOMP* manager = Marketplace ? Marketplace->GetMetaDataMngrCOMP(eri) : nullptr;
    PPSheetHost* sheet = manager ? manager->getSheetSvr() : nullptr;
    packet->SetSource(sheet, eri, QString());
    packet->SetIDsOfERI(eri, id);
    Marketplace->ExeGlobleCommand(sheet, child, packet);
    return true;
}

void PPEditDSCommand::runLocal(const XMLNode& child, PPDataPack* packet) {
    const QString verb = qv::trimStr(child.Attributes(QStringLiteral("VERB")));
    if (verb.isEmpty())
        return;
    // The edit service is reached through the manager's requirement and its owner. If any link is
    // absent or of another type, the command is silently left out and the click goes on with the
    // next child.
    auto* manager = qobject_cast<PPEditDSMngrIReq*>(dataSet_->GetManager());
    PPDomainEditIReq* requirement = manager ? manager->GetRequirement() : nullptr;
    auto* service = requirement && requirement->Owner
                        ? qobject_cast<PPDomainEditSvr*>(static_cast<QObject*>(requirement->Owner))
                        : nullptr;
    if (!service)
        return;
    // The command lives on the stack and ends with this call, and the packet ends with the click.
    PPCommand command(QString(), QString(), verb);
    command.setEnvService(service);
    service->ExeCommand(&command, packet);
}

void PPEditDSCommand::runLink(const XMLNode& child) {
    // Both sizes are converted before the window is asked for, so a malformed number raises its
    // error with no page shown.
    const int width = sizeOf(child, "WIDTH");
    const int height = sizeOf(child, "HEIGHT");
    // Show takes the height before the width. The service goes along so the address can be filled
    // from the row.
    PPEditLinkAddress::Show(Marketplace, child.Attributes(QStringLiteral("TITLE")),
                            child.Attributes(QStringLiteral("URL")), height, width, getDataSetSvr());
}
