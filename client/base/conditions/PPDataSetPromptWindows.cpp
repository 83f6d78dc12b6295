// The condition, sort and saved-conditions windows of the data-set services, installed in their
// link when the library loads.
#include "client/base/conditions/TPPDataSetCond.h"
#include "client/base/conditions/TPPDataSetCondMngr.h"
#include "client/base/conditions/TPPDataSetSort.h"
#include "client/base/dataset/PPDataSetPromptLink.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"

namespace {

QString showConditions(PPDomainDataSetSvr* service, bool allParams) {
    QString result;
    TPPDataSetCond dialog(service, allParams, result, service);
    dialog.exec();
    return result;
}

void showSort(PPDomainDataSetSvr* service) {
    TPPDataSetSort window(service);
    window.exec();
}

void showSaved(PPDomainDataSetSvr* service, bool formats, QString& text) {
    TPPDataSetCondMngr window(service, formats, text);
    window.exec();
}

struct InstallWindows {
    InstallWindows() { PPDataSetPromptLink::install(showConditions, showSort, showSaved); }
} installWindows;

} // namespace
