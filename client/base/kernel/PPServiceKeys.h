#pragma once
// The keys of the client's built-in entities and services, ERIs of the presentation model "_PP",
// with what each names. The presentation manager makes its services by these keys; two of them
// ("_PP.WFL.SVRPRO", "_PP.WFL.GMTB") name no service that is made.
#include <QString>

#include <span>

struct PPServiceKey {
    const char* key;
    const char* names;
};

namespace PPServiceKeys {

inline const QString Language = QStringLiteral("_PP.APP.LANGUAGE");
inline const QString Presentation = QStringLiteral("_PP");
inline const QString Application = QStringLiteral("_PP.APP");
inline const QString RightSvr = QStringLiteral("_PP.APP.SVRRIT");
inline const QString AppSvr = QStringLiteral("_PP.APP.SVRAPP");
inline const QString GlobleCommandSvr = QStringLiteral("_PP.APP.SVRGCM");
inline const QString MainWindow = QStringLiteral("_PP.MDI");
inline const QString MDIFrmSvr = QStringLiteral("_PP.MDI.SVRMDI");
inline const QString MenuAndToolBarSvr = QStringLiteral("_PP.MDI.SVRMTB");
inline const QString MenuAndToolBarReq = QStringLiteral("_PP.MDI.REQMTB");
inline const QString Sheet = QStringLiteral("_PP.SHT");
inline const QString SheetSvr = QStringLiteral("_PP.SHT.SVRSHT");
inline const QString Attendee = QStringLiteral("_PP.ATD");
inline const QString AttendeeSvr = QStringLiteral("_PP.ATD.SVRATD");
inline const QString Data = QStringLiteral("_PP.DAT");
inline const QString DataSvr = QStringLiteral("_PP.DAT.SVRDAT");
inline const QString DataAreaSvr = QStringLiteral("_PP.DAT.SVRAREA");
inline const QString Workflow = QStringLiteral("_PP.WFL");
inline const QString WorkflowSvr = QStringLiteral("_PP.WFL.SVRPRO");
inline const QString WorkflowMenu = QStringLiteral("_PP.WFL.GMTB");

// The whole table, in the order above.
std::span<const PPServiceKey> all();
// What the key (trimmed, any case) names; empty for a key not in the table.
QString namesOf(const QString& key);

} // namespace PPServiceKeys
