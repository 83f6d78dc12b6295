#include "client/base/shell/PPDomainMDIFrmSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "core/base/PCLog.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/QVText.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUrl>

namespace {

QList<TPPSheet*> openSheets() {
    QList<TPPSheet*> sheets;
    if (!PPMDIForm)
        return sheets;
    for (QMdiSubWindow* w : PPMDIForm->MdiArea()->subWindowList())
        if (auto* sheet = qobject_cast<TPPSheet*>(w->widget()); sheet && sheet->SheetSvr)
            sheets << sheet;
    return sheets;
}

// The enterprise manager of the sheet the user works in: the current MDI child, which stays
// current while a menu of the main window has the focus.
PPMetaDataMngrCOMP* activeEnterpriseManager() {
    if (!PPMDIForm)
        return nullptr;
    QMdiSubWindow* w = PPMDIForm->MdiArea()->currentSubWindow();
    auto* sheet = w ? qobject_cast<TPPSheet*>(w->widget()) : nullptr;
    return sheet && sheet->SheetSvr ? dynamic_cast<PPMetaDataMngrCOMP*>(sheet->SheetSvr->MetaDataMngr) : nullptr;
}

const QLatin1String kExec("EXEC");

} // namespace

PPDomainMDIFrmSvr::PPDomainMDIFrmSvr(PPEntity* entity, const QString& code) : PPFrameSvr(entity, code) {}

void PPDomainMDIFrmSvr::SetStatusMsg(int panel, const QString& text) {
    if (PPMDIForm)
        PPMDIForm->SetStatusText(panel, text);
}

int PPDomainMDIFrmSvr::GetSheetCount() const {
    return int(openSheets().size());
}

PPSheetHost* PPDomainMDIFrmSvr::GetSheetSvrByIndex(int index) const {
    const QList<TPPSheet*> sheets = openSheets();
    return index >= 0 && index < sheets.size() ? sheets[index]->SheetSvr : nullptr;
}

QList<PPSheetHost*> PPDomainMDIFrmSvr::GetSheetSvrs() const {
    QList<PPSheetHost*> services;
    for (TPPSheet* sheet : openSheets())
        services << sheet->SheetSvr;
    return services;
}

void PPDomainMDIFrmSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    // Verb is upper case; the path or address after the verb is taken as written.
    const QString written = qv::trimStr(command->writtenVerb());
    if (!written.startsWith(kExec, Qt::CaseInsensitive)) {
        PPService::ExeCommand(command, packet);
        return;
    }
    QString text = written.mid(kExec.size());
    // Without a sheet of an enterprise there is no formula to evaluate: the text stands as written.
    if (PPMetaDataMngrCOMP* manager = activeEnterpriseManager())
        text = manager->replaceSysValue(text);
    text = qv::trimStr(text);
    if (text.isEmpty())
        return;
    // Handed to the desktop, never to a shell: the text can hold user values, and a shell would
    // run whatever they spell.
    const QUrl url = QUrl::fromUserInput(text, QDir::currentPath());
    if (!QVUserInteraction::current().openUrl(url))
        qvWarning(lcECBase, QStringLiteral("EXEC could not open ") + url.toDisplayString());
}

namespace {

const PPClassRegistration registration("PPDomainMDIFrmSvr", PPMakeWithCode<PPDomainMDIFrmSvr>);

} // namespace
