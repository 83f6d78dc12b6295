/*
 * Holds the fixed table of built-in keys with a description of each, and answers from it either
 * whole or by a single key. The table is constant and lives as long as the program, so the span
 * handed out stays valid.
 */
#include "client/base/kernel/PPServiceKeys.h"

#include "platform/QVText.h"

namespace {

// Keep the keys in upper case without outer spaces, since namesOf normalizes only the key it is
// asked for, and in the order of the header's constants.
constexpr PPServiceKey kKeys[] = {
    {"_PP.APP.LANGUAGE", "the language dictionary of the application"},
    {"_PP", "the presentation metadata manager's model code"},
    {"_PP.APP", "the application entity"},
    {"_PP.APP.SVRRIT", "the rights service PPDomainRightSvr"},
    {"_PP.APP.SVRAPP", "the application service PPDomainAppSvr"},
    {"_PP.APP.SVRGCM", "the global command service PPDomainGlobleCommandSvr"},
    {"_PP.MDI", "the main-window entity"},
    {"_PP.MDI.SVRMDI", "the main-window service PPDomainMDIFrmSvr"},
    {"_PP.MDI.SVRMTB", "the menu and toolbar service PPDomainMenuAndToolBarSvr"},
    {"_PP.MDI.REQMTB", "the main menu and toolbar requirement"},
    {"_PP.SHT", "the sheet entity"},
    {"_PP.SHT.SVRSHT", "the sheet service PPDomainSheetSvr"},
    {"_PP.ATD", "the lookup entity"},
    {"_PP.ATD.SVRATD", "the lookup service PPDomainAttendeeSvr"},
    {"_PP.DAT", "the data entity"},
    {"_PP.DAT.SVRDAT", "the record operations service PPDomainDataSvr"},
    {"_PP.DAT.SVRAREA", "the data-area service PPDomainDataAreaSvr"},
    {"_PP.WFL", "the workflow entity"},
    {"_PP.WFL.SVRPRO", "a workflow service key; no service is created for it"},
    {"_PP.WFL.GMTB", "a workflow menu key; no service is created for it"},
};

} // namespace

std::span<const PPServiceKey> PPServiceKeys::all() {
    return kKeys;
}

QString PPServiceKeys::namesOf(const QString& key) {
    const QString wanted = qv::upTrim(key);
    // For example, " _pp.sht " becomes "_PP.SHT" and yields "the sheet entity"; only whole keys
    // match.
    for (const PPServiceKey& k : kKeys)
        if (wanted == QLatin1String(k.key))
            return QString::fromLatin1(k.names);
    return QString();
}
