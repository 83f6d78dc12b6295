/*
 * Holds one set of window functions for the whole process and forwards each request to the
 * matching one. A request made before install, or for a function installed as null, throws instead
 * of calling through a null pointer.
 */
#include "client/base/dataset/PPDataSetPromptLink.h"

#include "client/base/kernel/PPException.h"

namespace {

PPDataSetPromptLink::Conditions installedConditions = nullptr;
PPDataSetPromptLink::Sort installedSort = nullptr;
PPDataSetPromptLink::Saved installedSaved = nullptr;

[[noreturn]] void notInstalled() {
    throw PPException(QStringLiteral("没有发现指定的对象"), nullptr);
}

} // namespace

// Replaces all three at once, so a later call must pass every function again.
void PPDataSetPromptLink::install(Conditions conditions, Sort sort, Saved saved) {
    installedConditions = conditions;
    installedSort = sort;
    installedSaved = saved;
}

QString PPDataSetPromptLink::conditions(PPDomainDataSetSvr* service, bool allParams) {
    if (!installedConditions)
        notInstalled();
    return installedConditions(service, allParams);
}

void PPDataSetPromptLink::sort(PPDomainDataSetSvr* service) {
    if (!installedSort)
        notInstalled();
    installedSort(service);
}

void PPDataSetPromptLink::saved(PPDomainDataSetSvr* service, bool formats, QString& text) {
    if (!installedSaved)
        notInstalled();
    installedSaved(service, formats, text);
}
