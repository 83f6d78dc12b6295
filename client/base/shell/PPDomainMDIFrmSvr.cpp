#include "client/base/shell/PPDomainMDIFrmSvr.h"

#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"

#include <QMdiArea>
#include <QMdiSubWindow>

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

} // namespace

PPDomainMDIFrmSvr::PPDomainMDIFrmSvr(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}

void PPDomainMDIFrmSvr::SetStatusMsg(int panel, const QString& text) {
    if (PPMDIForm)
        PPMDIForm->SetStatusText(panel, text);
}

int PPDomainMDIFrmSvr::GetSheetCount() const {
    return int(openSheets().size());
}

PPDomainSheetSvr* PPDomainMDIFrmSvr::GetSheetSvrByIndex(int index) const {
    const QList<TPPSheet*> sheets = openSheets();
    return index >= 0 && index < sheets.size() ? sheets[index]->SheetSvr : nullptr;
}
