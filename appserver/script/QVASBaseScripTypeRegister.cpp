/*
 * Declares server classes to the script engine and routes the calls that scripts make on them to
 * C++ objects. A static initialiser installs a maker; when the maker runs, the constructor
 * declares the connection, the service base and the classes collected through AddServerClass, all
 * with Dispatch as their answerer. At call time Dispatch picks the class and hands the call to
 * connectionCall or to the class's own call function. The class list is shared by the constructor
 * and Dispatch, so it has to be filled before the constructor runs.
 */
#include "appserver/script/QVASBaseScripTypeRegister.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASService.h"
#include "appserver/db/ASDBConnection.h"
#include "platform/Exception.h"

#include <QObject>

PCPtr<QVASBaseScripTypeRegister> globleVariableQVASBaseScripTypeRegister;

namespace {

// Member names are tried in turn. RetrieveDS and ExeSQL have no value to give, so they fall
// through to the empty variant at the end, as does an unknown name.
PCScriptResult connectionCall(ASDBConnection* db, const QString& methodName, const QList<PCVariant>& args) {
    auto is = [&](const char* name) { return PCScriptGlobalUnit::SameMember(methodName, name); };
    auto text = [&](int i) { return PCScriptGlobalUnit::ArgText(args, i); };
    if (is("GetValue"))
        return PCVariant(db->GetValue(text(0)));
    if (is("GetValues"))
        return PCVariant(db->GetValues(text(0), text(1), text(2)));
    if (is("RetrieveDS")) {
        // Scripts hold no query objects of their own: the rows stay in the connection's query.
        db->RetrieveDS(text(0));
    } else if (is("ExeSQL")) {
        db->ExeSQL(text(0));
    } else if (is("CreateService")) {
        return PCScriptResult(ASBatchContext::of(db).CreateService(text(0)));
    }
    return PCVariant();
}

// The classes of higher folders, in the order they were added.
QList<ASScriptServerClass>& serverClasses() {
    // Built at the first call rather than at load, so static initialisers in other source files
    // can add classes whatever order they run in.
    static QList<ASScriptServerClass> classes;
    return classes;
}

// The first connection of the process makes the register through this maker.
const bool makerInstalled = [] {
    // The constant exists for its side effect: initialising it installs the maker. The maker
    // leaves an existing register alone, so the classes are not declared a second time.
    ASBatchContext::setScriptTypeRegisterMaker([] {
        if (!globleVariableQVASBaseScripTypeRegister.Ptr())
            globleVariableQVASBaseScripTypeRegister = new QVASBaseScripTypeRegister();
    });
    return true;
}();

} // namespace

QVASBaseScripTypeRegister::QVASBaseScripTypeRegister() {
    Q_UNUSED(makerInstalled);
    PCScriptGlobalUnit& unit = PCScriptGlobalUnit::instance();
    // The registrations outlive the register, so they call the stateless dispatcher, not this object.
    const PCScriptMethodCall call = &QVASBaseScripTypeRegister::Dispatch;
    const QString connection = QStringLiteral("ASDBConnection");
    unit.AddClass(connection, QStringLiteral("TComponent"));
    unit.AddMethod(connection, QStringLiteral("function  GetValue(asSQL:String):String"), call);
    unit.AddMethod(connection,
                   QStringLiteral("function  GetValues(asSQL:String,asRecMark:String,asContentMark:String):String"),
                   call);
    unit.AddMethod(connection, QStringLiteral("procedure RetrieveDS(asSQL:String,aQuery:TADOQuery)"), call);
    unit.AddMethod(connection, QStringLiteral("procedure ExeSQL(asSQL:String)"), call);
    unit.AddMethod(connection, QStringLiteral("function  CreateService(asERI:String):ASService"), call);
    unit.AddClass(QStringLiteral("ASService"), QStringLiteral("TComponent"));
    // A class added after this loop would be answered by Dispatch but never declared to the unit.
    for (const ASScriptServerClass& serverClass : serverClasses()) {
        unit.AddClass(serverClass.name, serverClass.ancestor);
        serverClass.declare(unit, serverClass.name, call);
    }
}

QVASBaseScripTypeRegister::~QVASBaseScripTypeRegister() = default;

void QVASBaseScripTypeRegister::AddServerClass(const ASScriptServerClass& serverClass) {
    serverClasses().append(serverClass);
}

PCScriptResult QVASBaseScripTypeRegister::ffMethodCall(QObject* instance, const QString& className,
                                                       const QString& methodName, const QList<PCVariant>& args) {
    return Dispatch(instance, className, methodName, args);
}

// Both the declared name and the object's own Qt class name must match, so an instance of a
// subclass is refused unless the subclass is registered itself. A registered class needs Q_OBJECT,
// because without it the meta-object reports the base class's name. A null instance matches no
// server class and ends in the exception.
PCScriptResult QVASBaseScripTypeRegister::Dispatch(QObject* instance, const QString& className,
                                                   const QString& methodName, const QList<PCVariant>& args) {
    if (auto* db = PCScriptGlobalUnit::Exactly<ASDBConnection>(instance, className, "ASDBConnection"))
        return connectionCall(db, methodName, args);
    for (const ASScriptServerClass& serverClass : serverClasses())
        if (instance && className == serverClass.name &&
            QLatin1String(instance->metaObject()->className()) == serverClass.name)
            return serverClass.call(instance, methodName, args);
    throw Exception(QStringLiteral("错误类定义") + className);
}
