// The facade's command table: every method against a recording invoker (service, verb, ERI,
// action, IDs, parameters in order, read-backs, answer, and what stays untouched on failure),
// and the names that no server service answers against the sample enterprise's real invoker.
#include "RecordingInvoker.h"
#include "SampleFacade.h"

#include "appserver/cache/ASSysCache.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "platform/QVText.h"
#include "tests/TestErrors.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Records what the facade tells its enterprise's definition cache.
class DropRecordingCache : public ASSysCache {
public:
    using ASSysCache::ASSysCache;
    // The three look-ups answer with an empty text whatever they are asked, so this cache supplies
    // no path, folder or definition text. The tests here look only at what reaches
    // EntityDefUpdated.
    QString getFilePath(const QString&, const QString&) override { return QString(); }
    QString getMetaDirText() override { return QString(); }
    QString getSourceEntityDef(const QString&) override { return QString(); }
    // Records the call instead of passing it on to the base class, so a test sees exactly what the
    // facade reported. Code and version are joined by a bar that stays when the version is empty:
    // entity p4 with no version is kept as "p4|".
    void EntityDefUpdated(const QString& entityCode, const QString& version) override {
        drops.append(entityCode + QLatin1Char('|') + version);
    }
    // In call order, with repeats kept: two reports for the same entity make two entries. The list
    // is not cleared between the rows of a table run, so a test reads the sum of all its calls at
    // the end.
    QStringList drops;
};

// x and y are the method's in/out arguments ("in1", "in2" before the call).
using Call = std::function<QString(ASAppServer& f, QString& x, QString& y)>;

// One call and all that is expected of it. The rows are initialised by position, so a field added
// or moved here shifts the meaning of every row below; only a field with a default at the end can
// be left out. A method may have several rows, as setCheckInfo has for true and false.
struct Row {
    // Names the row in a failed expectation. It is also compared with "tranJZ" in the test of
    // failing calls to pick other expected arguments, so that label cannot be changed in the table
    // alone.
    const char* method;
    // Turns whatever the method returns into text: numbers through QString::number, dates through
    // qv::floatToStr, flags through flag(), and an empty string for a method that returns nothing.
    // Only methods with in/out arguments are handed x or y; the others must leave both as they
    // were.
    Call call;
    const char* service; // nullptr: the method sends no batch
    const char* verb;
    // The ERI of the command, not of the batch. It is "ent" where the method takes no ERI and
    // mostly "M.E.A" where it does; GetEntityProcessInfo is given E but sends its command to "ent"
    // and carries M.E.A as the parameter ASERI.
    const char* eri;
    const char* action;
    // The command's own ID list, joined by "~" and separate from any ID sent as a parameter.
    // DeleteRec fills both: "i1~i2" stands here and again in ASIDLIST.
    const char* ids;
    // The order sent need not be the order of the arguments: ParseSQL(x, y, "p3") sends its third
    // argument second, which gives ASSQL=in1|ASUPDATETABLENAME=p3|ASPRESQL=in2. Swapping two
    // parameters in the facade therefore fails the row even when all values are right.
    const char* params;             // NAME=value in the order sent, joined by "|"
    const char* answer;             // the method's answer as text; "" for nothing
    // An argument the method does not write stays "in1" or "in2". One that is read back becomes
    // "got-" and the name it was read under, so SetRoleInfo, which writes x only, expects
    // "got-asRoleID|in2".
    const char* outs;               // x|y after a successful call
    // "42" works as a text and as a whole number, which is why most rows can leave this out. Rows
    // that read a date need a fractional number such as "45000.5", and those that fill a value
    // list need XML.
    const char* returned = nullptr; // the return value the invoker answers; nullptr: "42"
};

// Writes the command's parameters in the form of a row's params column, for example
// "ASID=p2|ASSTATUS=p3". A command without parameters gives an empty text. Nothing is escaped, so
// a test value must not contain "|" or the text would read like two parameters.
QString paramsOf(const PCCommand* cmd) {
    QStringList out;
    for (int i = 0; i < cmd->ParamList->GetCount(); ++i)
        out.append(cmd->ParamList->GetValueNameByIndex(i) + QLatin1Char('=') + cmd->ParamList->GetValueByIndex(i));
    return out.join(QLatin1Char('|'));
}

// Spells a boolean answer so that it can be compared with the answer column, where the
// CanChangeRec rows expect "true" or "false".
QString flag(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// The rows' lambdas capture nothing and can use these constants because they live at namespace
// scope. The expected columns are plain character literals and repeat the same texts, so a new
// value here has to be put into the rows as well.
const QString E = QStringLiteral("M.E.A");
const QString ACT = QStringLiteral("ACT");
// Two IDs rather than one, so that a command that took the whole text as a single ID would fail
// the count of its ID list.
const QString IDS = QStringLiteral("i1~i2");

// clang-format off
const Row kRows[] = {
    // SYSTEM
    {"getSysParam", [](ASAppServer& f, QString&, QString&) { return f.getSysParam("p1"); },
     "SYSTEM", "getSysParam", "ent", "", "", "ASPARAMCODE=p1", "42", "in1|in2"},
    {"setSysParam", [](ASAppServer& f, QString&, QString&) { f.setSysParam("p1", "p2"); return QString(); },
     "SYSTEM", "setSysParam", "ent", "", "", "ASPARAMCODE=p1|ASPARAMVALUE=p2", "", "in1|in2"},
    {"GetSysDateTime", [](ASAppServer& f, QString&, QString&) { return qv::floatToStr(f.GetSysDateTime()); },
     "SYSTEM", "Now", "ent", "", "", "", "45000.5", "in1|in2", "45000.5"},
    {"GetServerName", [](ASAppServer& f, QString&, QString&) { return f.GetServerName(); },
     "SYSTEM", "ServerName", "ent", "", "", "", "42", "in1|in2"},
    // RIGHT
    {"ChangePassWord", [](ASAppServer& f, QString&, QString&) { f.ChangePassWord("p1", "p2", "p3"); return QString(); },
     "RIGHT", "ChangePassword", "ent", "", "", "ASLOGINID=p1|ASOLDPASS=p2|ASNEWPASS=p3", "", "in1|in2"},
    {"GetLoginActions", [](ASAppServer& f, QString&, QString&) { return f.GetLoginActions("p1"); },
     "RIGHT", "LoginActions", "ent", "", "", "ASLOGINID=p1", "42", "in1|in2"},
    {"GetLoginParam", [](ASAppServer& f, QString&, QString&) { return f.GetLoginParam("p1", "p2"); },
     "RIGHT", "GetLoginParam", "ent", "", "", "ASLOGINID=p1|ASPARAMCODE=p2", "42", "in1|in2"},
    {"SetLoginParam", [](ASAppServer& f, QString&, QString&) { f.SetLoginParam("p1", "p2", "p3"); return QString(); },
     "RIGHT", "SetLoginParam", "ent", "", "", "ASLOGINID=p1|ASPARAMCODE=p2|ASPARAMVALUE=p3", "", "in1|in2"},
    {"GetLoginInfo", [](ASAppServer& f, QString&, QString&) { return f.GetLoginInfo("p1"); },
     "RIGHT", "GetLoginInfo", "ent", "", "", "ASLOGINID=p1", "42", "in1|in2"},
    {"SetLoginInfo", [](ASAppServer& f, QString&, QString&) { f.SetLoginInfo("p1", "p2"); return QString(); },
     "RIGHT", "SetLoginInfo", "ent", "", "", "ASLOGINID=p1|ASLOGININFO=p2", "", "in1|in2"},
    {"GetRoleInfo", [](ASAppServer& f, QString&, QString&) { return f.GetRoleInfo("p1"); },
     "RIGHT", "GetRoleInfo", "ent", "", "", "ASROLEID=p1", "42", "in1|in2"},
    {"SetRoleInfo", [](ASAppServer& f, QString& x, QString&) { f.SetRoleInfo(x, "p2"); return QString(); },
     "RIGHT", "SetRoleInfo", "ent", "", "", "ASROLEID=in1|ASROLEINFO=p2", "", "got-asRoleID|in2"},
    {"DeleteRole", [](ASAppServer& f, QString&, QString&) { f.DeleteRole("p1"); return QString(); },
     "RIGHT", "DeleteRole", "ent", "", "", "ASROLEID=p1", "", "in1|in2"},
    {"GetDataAreaInfo", [](ASAppServer& f, QString&, QString&) { return f.GetDataAreaInfo("p1"); },
     "RIGHT", "GetDataAreaInfo", "ent", "", "", "ASDATAAREAID=p1", "42", "in1|in2"},
    {"SetDataAreaInfo", [](ASAppServer& f, QString& x, QString&) { f.SetDataAreaInfo(x, "p2"); return QString(); },
     "RIGHT", "SetDataAreaInfo", "ent", "", "", "ASDATAAREAID=in1|ASINFO=p2", "", "got-asDataAreaID|in2"},
    {"DeleteDataArea", [](ASAppServer& f, QString&, QString&) { f.DeleteDataArea("p1"); return QString(); },
     "RIGHT", "DeleteDataArea", "ent", "", "", "ASDATAAREAID=p1", "", "in1|in2"},
    {"GetDataAreas", [](ASAppServer& f, QString&, QString&) { return f.GetDataAreas(); },
     "RIGHT", "GetDataAreas", "ent", "", "", "", "42", "in1|in2"},
    // META
    {"ParseSQL", [](ASAppServer& f, QString& x, QString& y) { return f.ParseSQL(x, y, "p3"); },
     "META", "ParseSQL", "ent", "", "", "ASSQL=in1|ASUPDATETABLENAME=p3|ASPRESQL=in2", "42", "got-asSQL|got-asPreSQL"},
    {"GetTableListOfDB", [](ASAppServer& f, QString&, QString&) { return f.GetTableListOfDB(); },
     "META", "GetTableListOfDB", "ent", "", "", "", "42", "in1|in2"},
    {"GetTableInfo", [](ASAppServer& f, QString&, QString&) { return f.GetTableInfo("p1"); },
     "META", "GetTableInfo", "ent", "", "", "ASTABLENAME=p1", "42", "in1|in2"},
    {"SetTableInfo", [](ASAppServer& f, QString&, QString&) { f.SetTableInfo("p1", "p2"); return QString(); },
     "META", "SetTableInfo", "ent", "", "", "ASTABLENAME=p1|ASCONTENT=p2", "", "in1|in2"},
    {"GetActionsOfType", [](ASAppServer& f, QString&, QString&) { return f.GetActionsOfType("p1"); },
     "META", "GetActionsOfType", "ent", "", "", "ASTYPEINFO=p1", "42", "in1|in2"},
    {"GetAllAttDef", [](ASAppServer& f, QString&, QString&) { return f.GetAllAttDef(); },
     "META", "GetAllAttDef", "ent", "", "", "", "42", "in1|in2"},
    {"SetAllAttDefInfo", [](ASAppServer& f, QString&, QString&) { f.SetAllAttDefInfo("p1"); return QString(); },
     nullptr, "", "", "", "", "", "", "in1|in2"},
    {"getEntityDef", [](ASAppServer& f, QString&, QString&) { return f.getEntityDef("p1"); },
     "META", "getEntityDef", "ent", "", "", "ASENTITYCODE=p1", "42", "in1|in2"},
    {"SetEntityDef", [](ASAppServer& f, QString&, QString&) { f.SetEntityDef("p1", "p2"); return QString(); },
     "META", "SetEntityDef", "ent", "", "", "ASERI=p1|ASDEF=p2", "", "in1|in2"},
    {"GetEnerpriseDefInfo", [](ASAppServer& f, QString&, QString&) { return f.GetEnerpriseDefInfo(); },
     "META", "GetEnerpriseDefInfo", "ent", "", "", "", "42", "in1|in2"},
    {"GetActionDefInfo", [](ASAppServer& f, QString&, QString&) { return f.GetActionDefInfo("p1"); },
     "META", "GetActionDefInfo", "ent", "", "", "ASACTIONID=p1", "42", "in1|in2"},
    {"SetActionDefInfo", [](ASAppServer& f, QString& x, QString&) { return f.SetActionDefInfo("p1", x, "p3", "p4"); },
     "META", "SetActionDefInfo", "ent", "", "", "ASATTID=p1|ASACTIONID=in1|ASACTIONDEF=p3|ASENTITYCODE=p4", "42",
     "got-asActionID|in2"},
    {"DeleteActionDef", [](ASAppServer& f, QString&, QString&) { f.DeleteActionDef("p1"); return QString(); },
     "META", "DeleteActionDef", "ent", "", "", "ASACTIONID=p1", "", "in1|in2"},
    {"GetEntityDefInfo", [](ASAppServer& f, QString&, QString&) { return f.GetEntityDefInfo("p1"); },
     "META", "GetEntityDefInfo", "ent", "", "", "ASENTITYID=p1", "42", "in1|in2"},
    {"SetEntityDefInfo", [](ASAppServer& f, QString& x, QString&) { return f.SetEntityDefInfo(x, "p2"); },
     "META", "SetEntityDefInfo", "ent", "", "", "ASENTITYID=in1|ASENTITYDEF=p2", "42", "got-asEntityID|in2"},
    {"DeleteEntityDef", [](ASAppServer& f, QString&, QString&) { f.DeleteEntityDef("p1"); return QString(); },
     "META", "DeleteEntityDef", "ent", "", "", "ASENTITYID=p1", "", "in1|in2"},
    {"GetAttDefInfo", [](ASAppServer& f, QString&, QString&) { return f.GetAttDefInfo("p1"); },
     "META", "GetAttDefInfo", "ent", "", "", "ASATTID=p1", "42", "in1|in2"},
    {"SetAttDefInfo", [](ASAppServer& f, QString& x, QString&) { return f.SetAttDefInfo("p1", x, "p3", "p4"); },
     "META", "SetAttDefInfo", "ent", "", "", "ASENTITYID=p1|ASATTID=in1|ASATTDEF=p3|ASENTITYCODE=p4", "42",
     "got-asAttID|in2"},
    {"DeleteAttDef", [](ASAppServer& f, QString&, QString&) { f.DeleteAttDef("p1"); return QString(); },
     "META", "DeleteAttDef", "ent", "", "", "ASATTID=p1", "", "in1|in2"},
    {"GetPackageDefInfo", [](ASAppServer& f, QString&, QString&) { return f.GetPackageDefInfo("p1"); },
     "META", "GetPackageDefInfo", "ent", "", "", "ASPACKAGEID=p1", "42", "in1|in2"},
    {"SetPackageDefInfo", [](ASAppServer& f, QString& x, QString&) { f.SetPackageDefInfo(x, "p2"); return QString(); },
     "META", "SetPackageDefInfo", "ent", "", "", "ASPACKAGEID=in1|ASPACKAGEDEF=p2", "", "got-asPackageID|in2"},
    {"DeletePackageDef", [](ASAppServer& f, QString&, QString&) { f.DeletePackageDef("p1"); return QString(); },
     "META", "DeletePackageDef", "ent", "", "", "ASPACKAGEID=p1", "", "in1|in2"},
    {"GetRoleDefInfo", [](ASAppServer& f, QString&, QString&) { return f.GetRoleDefInfo("p1"); },
     "META", "GetRoleDefInfo", "ent", "", "", "ASROLEID=p1", "42", "in1|in2"},
    {"SetRoleDefInfo", [](ASAppServer& f, QString& x, QString&) { f.SetRoleDefInfo(x, "p2"); return QString(); },
     "META", "SetRoleDefInfo", "ent", "", "", "ASROLEID=in1|ASROLEDEF=p2", "", "got-asRoleID|in2"},
    {"DeleteRoleDef", [](ASAppServer& f, QString&, QString&) { f.DeleteRoleDef("p1"); return QString(); },
     "META", "DeleteRoleDef", "ent", "", "", "ASROLEID=p1", "", "in1|in2"},
    {"UpdateActionRight", [](ASAppServer& f, QString&, QString&) { f.UpdateActionRight(); return QString(); },
     "META", "UpdateActionRight", "ent", "", "", "", "", "in1|in2"},
    {"UpdateRightAtt", [](ASAppServer& f, QString&, QString&) { f.UpdateRightAtt(); return QString(); },
     "META", "UpdateRightAtt", "ent", "", "", "", "", "in1|in2"},
    {"GetEntitys", [](ASAppServer& f, QString&, QString&) { return f.GetEntitys(); },
     "META", "GetEntitys", "ent", "", "", "", "42", "in1|in2"},
    {"ExeSQL", [](ASAppServer& f, QString&, QString&) { f.ExeSQL("p1"); return QString(); },
     "META", "ExeSQL", "ent", "", "", "ASSQL=p1", "", "in1|in2"},
    {"getCheckInfo", [](ASAppServer& f, QString&, QString&) {
         // The method answers through the list it is given, not through a return value. Reading K
         // back shows that the invoker's XML was parsed into v: <VALUES><K>v</K></VALUES> gives
         // "v". When the call raises, the lambda is left before K is read.
         PCValueList v; f.getCheckInfo("p1", &v); return v.GetPropValue("K"); },
     "META", "getCheckInfo", "ent", "", "", "ASENTITYIDLIST=p1", "v", "in1|in2", "<VALUES><K>v</K></VALUES>"},
    {"setCheckInfo", [](ASAppServer& f, QString&, QString&) {
         // The flag goes out as lower-case "true" here, while SaveEditds sends its flag as "TRUE".
         // The comparison is case-sensitive, so each service keeps its own spelling.
         PCValueList v; f.setCheckInfo("p1", true, &v); return v.GetPropValue("K"); },
     "META", "setCheckInfo", "ent", "", "", "ASENTITYIDLIST=p1|ASTATUS=true", "v", "in1|in2",
     "<VALUES><K>v</K></VALUES>"},
    {"setCheckInfo", [](ASAppServer& f, QString&, QString&) {
         // The second row for the same method pins the other value of the flag, ASTATUS=false; the
         // answer is read in the same way.
         PCValueList v; f.setCheckInfo("p1", false, &v); return v.GetPropValue("K"); },
     "META", "setCheckInfo", "ent", "", "", "ASENTITYIDLIST=p1|ASTATUS=false", "v", "in1|in2",
     "<VALUES><K>v</K></VALUES>"},
    // EDIT
    {"SaveEditds", [](ASAppServer& f, QString&, QString&) { return f.SaveEditds(E, ACT, "p3", true); },
     "EDIT", "SaveEditDS", "M.E.A", "ACT", "", "ASCLIENTDS=p3|ABPOST=TRUE", "42", "in1|in2"},
    {"SaveEditds", [](ASAppServer& f, QString&, QString&) { return f.SaveEditds(E, ACT, "p3", false); },
     "EDIT", "SaveEditDS", "M.E.A", "ACT", "", "ASCLIENTDS=p3|ABPOST=FALSE", "42", "in1|in2"},
    {"RetrieveRec", [](ASAppServer& f, QString&, QString&) { return f.RetrieveRec(E, ACT, "p3"); },
     "EDIT", "RetrieveRec", "M.E.A", "ACT", "", "ASID=p3", "42", "in1|in2"},
    // DATASET
    {"RetrieveDS", [](ASAppServer& f, QString&, QString&) { return f.RetrieveDS(E, "p2"); },
     "DATASET", "Retrieve", "M.E.A", "", "", "ASPARAM=p2", "42", "in1|in2"},
    {"DBSQLVALUE", [](ASAppServer& f, QString&, QString&) { return f.DBSQLVALUE(E, "p2"); },
     "DATASET", "DBSQLVALUE", "M.E.A", "", "", "ASSQL=p2", "42", "in1|in2"},
    {"ScriptValue", [](ASAppServer& f, QString&, QString&) { return f.ScriptValue(E, "p2"); },
     "DATASET", "SCRIPTVALUE", "M.E.A", "", "", "ASSCRIPT=p2", "42", "in1|in2"},
    {"ParseSQLDS", [](ASAppServer& f, QString& x, QString& y) { f.ParseSQLDS(E, "p2", x, y); return QString(); },
     "DATASET", "ParseSQL", "M.E.A", "", "", "ASPARAM=p2|ASSQL=in1|ASUPDATECOLS=in2", "",
     "got-asSQL|got-asUpdateCols"},
    {"RetrieveDSByID", [](ASAppServer& f, QString&, QString&) { return f.RetrieveDSByID(E, "p2", IDS); },
     "DATASET", "RetrieveByID", "M.E.A", "", "", "ASPARAM=p2|ASIDS=i1~i2", "42", "in1|in2"},
    {"GetLoginAlias", [](ASAppServer& f, QString&, QString&) { return f.GetLoginAlias(E, "p2", "p3"); },
     "DATASET", "GetLoginAlias", "M.E.A", "", "", "ASLOGINID=p2|ASPATH=p3", "42", "in1|in2"},
    {"GetLoginFormat", [](ASAppServer& f, QString&, QString&) { return f.GetLoginFormat(E, "p2", "p3"); },
     "DATASET", "GetLoginFormat", "M.E.A", "", "", "ASLOGINID=p2|ASPATH=p3", "42", "in1|in2"},
    {"SaveLoginFormat", [](ASAppServer& f, QString& x, QString&) {
         // The ID x goes out as ASID=in1 and is then overwritten with the read-back asID, so the
         // caller ends up with "got-asID". The verb sent is SetLoginFormat, not the name of the
         // method.
         f.SaveLoginFormat(E, "p2", "p3", x, "p5"); return QString(); },
     "DATASET", "SetLoginFormat", "M.E.A", "", "", "ASLOGINID=p2|ASPATH=p3|ASID=in1|ASDEF=p5", "", "got-asID|in2"},
    {"SaveLoginAlias", [](ASAppServer& f, QString& x, QString&) {
         // Works like SaveLoginFormat, with the verb SetLoginAlias: x is sent as the ID and
         // replaced by the one read back.
         f.SaveLoginAlias(E, "p2", "p3", x, "p5"); return QString(); },
     "DATASET", "SetLoginAlias", "M.E.A", "", "", "ASLOGINID=p2|ASPATH=p3|ASID=in1|ASDEF=p5", "", "got-asID|in2"},
    {"DeleteLoginAlias", [](ASAppServer& f, QString&, QString&) { f.DeleteLoginAlias(E, "p2"); return QString(); },
     "DATASET", "DropLoginAlias", "M.E.A", "", "", "ASID=p2", "", "in1|in2"},
    {"DeleteLoginFormat", [](ASAppServer& f, QString&, QString&) { f.DeleteLoginFormat(E, "p2"); return QString(); },
     "DATASET", "DropLoginFormat", "M.E.A", "", "", "ASID=p2", "", "in1|in2"},
    // DATA
    {"DeleteRec", [](ASAppServer& f, QString&, QString&) { f.DeleteRec(E, ACT, IDS); return QString(); },
     "DATA", "DeleteRec", "M.E.A", "ACT", "i1~i2", "ASIDLIST=i1~i2", "", "in1|in2"},
    {"GetStatus", [](ASAppServer& f, QString&, QString&) { return QString::number(f.GetStatus(E, "p2")); },
     "DATA", "GetFieldValue", "M.E.A", "", "", "ASID=p2|ASTABLEANDFIELD=estatus", "42", "in1|in2"},
    {"GetJZRQ", [](ASAppServer& f, QString&, QString&) { return qv::floatToStr(f.GetJZRQ(E)); },
     "DATA", "GetFinalizeDate", "M.E.A", "", "", "", "45000.5", "in1|in2", "45000.5"},
    {"SetJZRQ", [](ASAppServer& f, QString&, QString&) { f.SetJZRQ(E, 45000.25); return QString(); },
     "DATA", "SetFinalizeDate", "M.E.A", "", "", "ASDATE=45000.25", "", "in1|in2"},
    {"CanChangeRec", [](ASAppServer& f, QString&, QString&) { return flag(f.CanChangeRec(E, "p2")); },
     "DATA", "CanChangeRec", "M.E.A", "", "", "ASIDLIST=p2", "true", "in1|in2", " true "},
    {"CanChangeRec", [](ASAppServer& f, QString&, QString&) { return flag(f.CanChangeRec(E, "p2")); },
     "DATA", "CanChangeRec", "M.E.A", "", "", "ASIDLIST=p2", "false", "in1|in2", "yes"},
    {"SetStatusOfIDs", [](ASAppServer& f, QString&, QString&) { return f.SetStatusOfIDs(E, "p2", "p3", "p4"); },
     "DATA", "SetStatusOfIDs", "M.E.A", "", "", "ASIDLIST=p2|ASSTATUS=p3|ABIGNOREERROR=p4", "42", "in1|in2"},
    {"SetStatusOfIDs", [](ASAppServer& f, QString&, QString&) { return f.SetStatusOfIDs(E, "p2", "p3", "p4", ACT); },
     "DATA", "SetStatusOfIDs", "M.E.A", "ACT", "", "ASIDLIST=p2|ASSTATUS=p3|ABIGNOREERROR=p4", "42", "in1|in2"},
    {"SetLockStatusOfIDs", [](ASAppServer& f, QString&, QString&) { return f.SetLockStatusOfIDs(E, "p2", "p3", "p4", ACT); },
     "DATA", "SetLockStatusOfIDs", "M.E.A", "ACT", "", "ASIDLIST=p2|ASSTATUS=p3|ABIGNOREERROR=p4", "42", "in1|in2"},
    {"SetCloseStatusOfIDs", [](ASAppServer& f, QString&, QString&) { return f.SetCloseStatusOfIDs(E, "p2", "p3", "p4", ACT); },
     "DATA", "SetCloseStatusOfIDs", "M.E.A", "ACT", "", "ASIDLIST=p2|ASSTATUS=p3|ABIGNOREERROR=p4", "42", "in1|in2"},
    {"SetLockStatusOfIDs", [](ASAppServer& f, QString&, QString&) { return f.SetLockStatusOfIDs(E, "p2", "p3", "p4"); },
     "DATA", "SetLockStatusOfIDs", "M.E.A", "", "", "ASIDLIST=p2|ASSTATUS=p3|ABIGNOREERROR=p4", "42", "in1|in2"},
    {"SetCloseStatusOfIDs", [](ASAppServer& f, QString&, QString&) { return f.SetCloseStatusOfIDs(E, "p2", "p3", "p4"); },
     "DATA", "SetCloseStatusOfIDs", "M.E.A", "", "", "ASIDLIST=p2|ASSTATUS=p3|ABIGNOREERROR=p4", "42", "in1|in2"},
    {"GetFieldValue", [](ASAppServer& f, QString&, QString&) { return f.GetFieldValue(E, "p2", "p3"); },
     "DATA", "GetFieldValue", "M.E.A", "", "", "ASID=p2|ASTABLEANDFIELD=p3", "42", "in1|in2"},
    {"SetFieldValue", [](ASAppServer& f, QString&, QString&) { f.SetFieldValue(E, "p2", "p3", "p4"); return QString(); },
     "DATA", "SetFieldValue", "M.E.A", "", "", "ASID=p2|ASTABLEANDFIELD=p3|ASVALUE=p4", "", "in1|in2"},
    {"SaveAsNewVersion", [](ASAppServer& f, QString&, QString&) { return f.SaveAsNewVersion(E, ACT, "p3"); },
     "DATA", "SaveAsNewVersion", "M.E.A", "ACT", "", "ASID=p3", "42", "in1|in2"},
    {"SetXStatus", [](ASAppServer& f, QString&, QString&) { f.SetXStatus(E, "p2", "p3"); return QString(); },
     "DATA", "SetXStatusOfIDs", "M.E.A", "", "", "ASIDLIST=p2|ASXSTATUS=p3", "", "in1|in2"},
    {"beginEdit", [](ASAppServer& f, QString&, QString&) { return f.beginEdit(E, "p2"); },
     "DATA", "beginEdit", "M.E.A", "", "", "ASID=p2", "42", "in1|in2"},
    {"endEdit", [](ASAppServer& f, QString&, QString&) { f.endEdit(E, "p2"); return QString(); },
     "DATA", "endEdit", "M.E.A", "", "", "ASID=p2", "", "in1|in2"},
    {"isEditing", [](ASAppServer& f, QString&, QString&) { return f.isEditing(E, "p2"); },
     "DATA", "isEditing", "M.E.A", "", "", "ASIDLIST=p2", "42", "in1|in2"},
    // SCRIPT, BROWSER, FIELDVALUE, TRANJZ, MESSAGEMNGR
    {"BeforeInstCommand", [](ASAppServer& f, QString&, QString&) { return f.BeforeInstCommand(E, ACT, IDS, "p4"); },
     "SCRIPT", "BeforePrCMD", "M.E.A", "ACT", "i1~i2", "VERB=p4", "42", "in1|in2"},
    {"AfterInstCommand", [](ASAppServer& f, QString&, QString&) { return f.AfterInstCommand(E, ACT, IDS, "p4"); },
     "SCRIPT", "AfterPrCMD", "M.E.A", "ACT", "i1~i2", "VERB=p4", "42", "in1|in2"},
    {"LoadView", [](ASAppServer& f, QString&, QString&) { return f.LoadView(E, ACT); },
     "BROWSER", "LoadView", "M.E.A", "ACT", "", "ASERI=M.E.A|ASACTION=ACT", "42", "in1|in2"},
    {"GetTaskList", [](ASAppServer& f, QString&, QString&) { return f.GetTaskList(E, ACT, "p3"); },
     "BROWSER", "GetTaskList", "M.E.A", "ACT", "", "ASERI=M.E.A|ASACTION=ACT|ASPARAMS=p3", "42", "in1|in2"},
    {"SetFieldValueSvr", [](ASAppServer& f, QString&, QString&) { return f.SetFieldValueSvr(E, ACT, "p3", "p4"); },
     "FIELDVALUE", "SetFieldValueSvr", "M.E.A", "ACT", "p3", "ASERI=M.E.A|ASACTION=ACT|ASID=p3|ASVALUE=p4", "42",
     "in1|in2"},
    {"tranJZ", [](ASAppServer& f, QString& x, QString&) { f.tranJZ(E, ACT, "Post", IDS, x); return QString(); },
     "TRANJZ", "Post", "M.E.A", "ACT", "i1~i2", "", "", "m1~m2|in2"},
    {"updateEmployeeMessageStatus", [](ASAppServer& f, QString&, QString&) {
         // The method returns nothing, so the expected answer is empty although the invoker still
         // answers "42".
         f.updateEmployeeMessageStatus(E, "p2", "p3"); return QString(); },
     "MESSAGEMNGR", "updateEmployeeMessageStatus", "M.E.A", "", "", "ASID=p2|ASMESSAGESTATUS=p3", "", "in1|in2"},
    // EXCHANGE, WORKFLOW, PROCESS, OPERATIONPLAN
    {"ImportFromERI", [](ASAppServer& f, QString&, QString&) { return f.ImportFromERI(E, ACT, "p3", "p4", IDS, "p6"); },
     "EXCHANGE", "ImportEntity", "M.E.A", "ACT", "i1~i2", "ASSOURCEERI=p3|ASSOURCEACTION=p4|ASOPTIONS=p6", "42",
     "in1|in2"},
    {"ExportToERI", [](ASAppServer& f, QString&, QString&) { return f.ExportToERI(E, ACT, "p3", "p4", IDS, "p6"); },
     "EXCHANGE", "ExportEntity", "M.E.A", "ACT", "i1~i2", "ASTARGETERI=p3|ASTARGETACTION=p4|ASOPTIONS=p6", "42",
     "in1|in2"},
    {"ExportToData", [](ASAppServer& f, QString& x, QString&) { return f.ExportToData(E, ACT, IDS, "p4", x); },
     "EXCHANGE", "ExportData", "M.E.A", "ACT", "i1~i2", "ASDATA=in1", "42", "got-asData|in2"},
    {"ImportFromData", [](ASAppServer& f, QString&, QString&) { return f.ImportFromData(E, ACT, "p3", "p4", "p5"); },
     "EXCHANGE", "ImportData", "M.E.A", "ACT", "", "ASSOURCEERI=p3|ASDATA=p4|ASOPTIONS=p5", "42", "in1|in2"},
    {"GetImportableActions", [](ASAppServer& f, QString&, QString&) { return f.GetImportableActions(E, ACT, "p3"); },
     "EXCHANGE", "ImportableActions", "M.E.A", "ACT", "", "ASSOURCEENTERPRISE=p3", "42", "in1|in2"},
    {"GetExportableActions", [](ASAppServer& f, QString&, QString&) { return f.GetExportableActions(E, ACT, "p3"); },
     "EXCHANGE", "ImportableActions", "M.E.A", "ACT", "", "ASTARGETENTERPRISE=p3", "42", "in1|in2"},
    {"GetTaskList", [](ASAppServer& f, QString&, QString&) { return f.GetTaskList(E, ACT); },
     "WORKFLOW", "GetTaskList", "M.E.A", "ACT", "", "", "42", "in1|in2"},
    {"GetWorkflowInfo", [](ASAppServer& f, QString&, QString&) { return f.GetWorkflowInfo(E, "p2", "p3", "p4"); },
     "WORKFLOW", "GetWorkflowInfo", "M.E.A", "", "", "ASENTITYERI=p3|ASFLOWERI=p2|ASID=p4", "42", "in1|in2"},
    {"UpdateFlowStatus", [](ASAppServer& f, QString&, QString&) {
         // The flow's ERI comes before the entity's in the argument list but after it in the
         // command: "p2" is sent as ASFLOWERI behind ASENTITYERI=p3. GetWorkflowInfo orders its
         // parameters the same way.
         return f.UpdateFlowStatus(E, "p2", "p3", "p4", "p5", "p6"); },
     "WORKFLOW", "UpdateFlowStatus", "M.E.A", "", "", "ASENTITYERI=p3|ASFLOWERI=p2|ASID=p4|ASFLOWINSTID=p5|ASTATUS=p6",
     "42", "in1|in2"},
    {"GetTaskStatus", [](ASAppServer& f, QString&, QString&) { return f.GetTaskStatus(E, "p2", "p3", "p4", "p5"); },
     "WORKFLOW", "GetTaskStatus", "M.E.A", "p2", "",
     "ASERI=M.E.A|ASACTIONCODE=p2|ASENTITYERI=p3|ASENVACTION=p4|ASID=p5", "42", "in1|in2"},
    {"UpdateTaskStatus", [](ASAppServer& f, QString&, QString&) {
         // The action code "p2" is sent twice, as the command's action and as ASACTIONCODE, and
         // the ERI also appears both on the command and as ASERI. The row fails if either copy is
         // lost.
         return f.UpdateTaskStatus(E, "p2", "p3", "p4", "p5", "p6"); },
     "WORKFLOW", "UpdateTaskStatus", "M.E.A", "p2", "",
     "ASERI=M.E.A|ASACTIONCODE=p2|ASENTITYERI=p3|ASENVACTION=p4|ASID=p5|ASCONTENT=p6", "42", "in1|in2"},
    {"GetProcessInfo", [](ASAppServer& f, QString&, QString&) { return f.GetProcessInfo("p1", "p2"); },
     "PROCESS", "GetProcessInfo", "ent", "", "", "ASPROCESSID=p1|ASACTIVITYID=p2", "42", "in1|in2"},
    {"GetEntityProcessInfo", [](ASAppServer& f, QString&, QString&) { return f.GetEntityProcessInfo(E, "p2"); },
     "PROCESS", "GetEntityProcessInfo", "ent", "", "", "ASERI=M.E.A|ASENTITYID=p2", "42", "in1|in2"},
    {"UpdateProcess", [](ASAppServer& f, QString&, QString&) { return f.UpdateProcess(E, "p2"); },
     "PROCESS", "UpdateProcess", "M.E.A", "", "", "ASERI=M.E.A|ASPROCESSDEFXML=p2", "42", "in1|in2"},
    {"SubmitExe", [](ASAppServer& f, QString&, QString&) { return f.SubmitExe(E, "p2"); },
     "PROCESS", "SubmitExe", "M.E.A", "", "", "ASERI=M.E.A|ASACTIVITYID=p2", "42", "in1|in2"},
    {"CancelExe", [](ASAppServer& f, QString&, QString&) { return f.CancelExe(E, "p2"); },
     "PROCESS", "CancelExe", "M.E.A", "", "", "ASERI=M.E.A|ASACTIVITYID=p2", "42", "in1|in2"},
    {"CalculateOperationPlan", [](ASAppServer& f, QString& x, QString&) {
         // The answer is a number, so "42" is converted by the facade and written back as text
         // here. The message x is both sent, as ASMSG=in1, and read back, as "got-asMsg".
         return QString::number(f.CalculateOperationPlan(E, ACT, "p3", x)); },
     "OPERATIONPLAN", "CalculateOperationPlan", "M.E.A", "ACT", "",
     "ASERI=M.E.A|ASACTION=ACT|ASPARAMSTR=p3|ASMSG=in1", "42", "got-asMsg|in2"},
};
// clang-format on

} // namespace

// Runs the facade on the recording invoker, with a cache that records too, so that both the
// commands sent and the definitions dropped can be checked without a server service doing any
// work.
class ASAppServerCommandTableTest : public RecordingFacadeTest {
protected:
    // The base set-up runs first because the lines after it work on the fixture's ent and invoker.
    void SetUp() override {
        RecordingFacadeTest::SetUp();
        auto recording = std::make_unique<DropRecordingCache>(ent);
        // The plain pointer has to be taken before the move, since recording is null afterwards.
        // The enterprise is handed the cache and the test keeps only this view of it.
        cache = recording.get();
        ent->setCache(std::move(recording));
        // The values the invoker offers for read-back, each recognisable by its name: asSQL gives
        // "got-asSQL". They are the same for every row, so an argument that shows the wrong name
        // was read back under the wrong parameter. A method that starts to read back another name
        // needs that name added here.
        for (const char* name : {"asRoleID", "asDataAreaID", "asSQL", "asPreSQL", "asActionID", "asEntityID", "asAttID",
                                 "asPackageID", "asUpdateCols", "asID", "asData", "asMsg"})
            invoker->values[QLatin1String(name)] = QStringLiteral("got-") + QLatin1String(name);
        // Two messages, so that their joining shows: tranJZ must hand them back in x as "m1~m2".
        invoker->messages = {QStringLiteral("m1"), QStringLiteral("m2")};
    }

    // Calls the row's method with fresh in/out arguments: its answer (or "!" and the error) and
    // the arguments afterwards as "x|y".
    std::pair<QString, QString> call(const Row& row) {
        // Set again for every row, so that an answer made for one row, such as the XML of
        // getCheckInfo, does not carry over to the next.
        invoker->returnValue = QLatin1String(row.returned ? row.returned : "42");
        // The arguments start from the same texts in each call; any other text afterwards was
        // written by the method.
        QString x = QStringLiteral("in1"), y = QStringLiteral("in2");
        QString answer;
        try {
            // If the method raises, the assignment does not take place and the handler below
            // supplies the answer instead.
            answer = row.call(*facade, x, y);
        } catch (const Exception& e) {
            // The leading mark keeps an error apart from an ordinary answer with the same text: a
            // failure "x" reads "!x". Only Exception and types derived from it are turned into
            // text; anything else leaves this method and fails the test.
            answer = QLatin1Char('!') + e.message();
        }
        // The arguments are read after success and failure alike, which lets the test of failing
        // calls check that nothing was written to them.
        return {answer, x + QLatin1Char('|') + y};
    }

    // Not owned: valid only as long as the enterprise keeps the cache given to it in SetUp.
    DropRecordingCache* cache = nullptr;
};

// Sends the whole table through one facade and one invoker, row after row. The expectations carry
// the method's name, since the line number of a failure is the same for all rows.
TEST_F(ASAppServerCommandTableTest, EveryMethodSendsItsCommandAndReadsItsAnswer) {
    for (const Row& row : kRows) {
        // The list of sent batches grows over the whole loop, so each row is measured against the
        // count just before its call.
        const qsizetype sentBefore = invoker->sent.size();
        const auto [answer, outs] = call(row);
        EXPECT_EQ(answer, QString::fromUtf8(row.answer)) << row.method;
        EXPECT_EQ(outs, QLatin1String(row.outs)) << row.method;
        // A row without a service must leave the count as it was. It then skips the rest, because
        // there is no new command to compare; SetAllAttDefInfo is the row of this kind.
        if (!row.service) {
            EXPECT_EQ(invoker->sent.size(), sentBefore) << row.method << " sent a batch";
            continue;
        }
        // An assertion that ends the test, not an expectation: without exactly one new batch, the
        // lines below would look at a command that does not belong to this row. The rows after it
        // are then not checked.
        ASSERT_EQ(invoker->sent.size(), sentBefore + 1) << row.method;
        const PCCommand* cmd = invoker->lastCommand();
        EXPECT_EQ(invoker->last->GetCommandCount(), 1) << row.method;
        // The batch is addressed to the enterprise in upper case, whatever ERI its command
        // carries: the command inside may say "ent" or "M.E.A".
        EXPECT_EQ(invoker->last->GetERI(), QStringLiteral("ENT")) << row.method;
        EXPECT_EQ(cmd->ServiceName, QLatin1String(row.service)) << row.method;
        EXPECT_EQ(cmd->Verb, QLatin1String(row.verb)) << row.method;
        EXPECT_EQ(cmd->ERI, QLatin1String(row.eri)) << row.method;
        EXPECT_EQ(cmd->Action, QLatin1String(row.action)) << row.method;
        EXPECT_EQ(cmd->getIDs(), QLatin1String(row.ids)) << row.method;
        // The number of IDs is one more than the number of "~": "i1~i2" has one separator and
        // gives 2, "p3" has none and gives 1. An empty text would also come out as 1, so it is
        // handled apart and expects 0.
        EXPECT_EQ(cmd->IDs->Count(), QLatin1String(row.ids).isEmpty() ? 0 : int(QString(row.ids).count('~') + 1))
            << row.method;
        EXPECT_EQ(paramsOf(cmd), QLatin1String(row.params)) << row.method;
    }
    // Saving an action or an attribute drops the entity's definition and version from the cache.
    EXPECT_EQ(cache->drops, QStringList({QStringLiteral("p4|"), QStringLiteral("p4|")}));
}

// Runs the same table against an invoker that fails, to show that the service's message arrives
// unchanged and that in/out arguments are written only after success, with the posting as the one
// exception.
TEST_F(ASAppServerCommandTableTest, AFailedCallPassesTheErrorOnAndWritesNothingBack) {
    // Stays set for the whole loop, so every row that sends a batch meets the same error.
    invoker->failure = QStringLiteral("服务失败");
    for (const Row& row : kRows) {
        // A method that sends nothing cannot be failed by the invoker, so there is no error to
        // expect from it.
        if (!row.service)
            continue;
        const auto [answer, outs] = call(row);
        EXPECT_EQ(answer, QStringLiteral("!服务失败")) << row.method;
        // Only the posting hands its messages back also when it fails.
        EXPECT_EQ(outs, QLatin1String(row.method) == QLatin1String("tranJZ") ? QStringLiteral("m1~m2|in2")
                                                                             : QStringLiteral("in1|in2"))
            << row.method;
    }
    // The loop also ran SetActionDefInfo and SetAttDefInfo, which report to the cache when they
    // succeed. An empty list shows that a failed save leaves the cached definition in place.
    EXPECT_TRUE(cache->drops.isEmpty());
}

TEST_F(ASAppServerCommandTableTest, NumberAnswersThatAreNoNumberRaiseTheConversionError) {
    // A text that is neither a whole number nor a date value, so each method that converts its
    // answer has to raise.
    invoker->returnValue = QStringLiteral("abc");
    EXPECT_THROW(facade->GetStatus(E, QStringLiteral("1")), VariantConversionError);
    EXPECT_THROW(facade->GetJZRQ(E), VariantConversionError);
    EXPECT_THROW(facade->GetSysDateTime(), VariantConversionError);
    QString message = QStringLiteral("old");
    EXPECT_THROW(facade->CalculateOperationPlan(E, ACT, QString(), message), VariantConversionError);
    // CanChangeRec compares text instead of converting it, so "abc" is simply false and raises
    // nothing. The table shows the same rule: " true " with blanks around it counts as true, and
    // "yes" as false.
    EXPECT_FALSE(facade->CanChangeRec(E, QStringLiteral("1")));
}

// On the sample enterprise's own invoker: names that no server service answers fail there.
using ASAppServerUnservedTest = SampleFacadeTest;

// Takes one command for each of the four services OPERATIONPLAN, EXCHANGE, WORKFLOW and PROCESS.
// All of them must end in the same message, that the service object cannot be created. The test
// runs once for each engine of the instantiation below.
TEST_P(ASAppServerUnservedTest, ExchangeWorkflowProcessAndOperationPlanCommandsFail) {
    const QString form = QStringLiteral("QVDEMO.ORDER.EDIT");
    const QString audit = QStringLiteral("AUDIT");
    QString message = QStringLiteral("old");
    // errorText gives "<no error>" if the call succeeds, so a service that begins to answer shows
    // up as a readable mismatch.
    EXPECT_EQ(errorText([&] { facade->CalculateOperationPlan(form, audit, QStringLiteral("x"), message); }),
              QStringLiteral("无法创建服务对象"));
    // The message argument is also an output. Keeping "old" shows that the real invoker's failure,
    // like the recorded one, comes before anything is written back.
    EXPECT_EQ(message, QStringLiteral("old"));
    EXPECT_EQ(errorText([&] { facade->GetExportableActions(form, audit, QStringLiteral("OTHER")); }),
              QStringLiteral("无法创建服务对象"));
    EXPECT_EQ(errorText([&] { facade->GetWorkflowInfo(form, form, form, QStringLiteral("1")); }),
              QStringLiteral("无法创建服务对象"));
    // Unlike the calls above, this one takes no ERI, so its command goes to the enterprise itself
    // and fails there in the same way.
    EXPECT_EQ(errorText([&] { facade->GetProcessInfo(QStringLiteral("1"), QStringLiteral("2")); }),
              QStringLiteral("无法创建服务对象"));
}

// The suite is named by the alias, not by SampleFacadeTest, so these tests get a suite name of
// their own and other suites can share the fixture class. A TEST_P suite has no runs until it is
// instantiated with parameters, which QV_ENGINES supplies here.
INSTANTIATE_TEST_SUITE_P(Engines, ASAppServerUnservedTest, QV_ENGINES);
