/*
 * Joins a script's source, its scope and its results around one engine. The constructor copies the
 * joined text and language of the unit into the engine and registers the object itself as
 * "Script". Through that name a running script writes ReturnValue, which lands in FReturnValue,
 * and Run then hands it back. Engine failures in Compile, Run and Evaluate all pass through raise,
 * which turns them into a PCScriptError.
 */
#include "core/script/PCScripts.h"

#include "core/formula/PCExpression.h"
#include "core/script/PCScriptEngine.h"
#include "platform/PCVariantQt.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

PCScripts::PCScripts(const QString& eri, const XMLNode& node, PCGetAttDefFunc definitions)
    : PCObject(nullptr), FReturnValue(), FResult(), script_(std::make_unique<PCScriptEngine>()),
      params_(std::make_unique<PCValueList>()) {
    if (eri.isEmpty() || !node) {
        script_->SetLanguage(QStringLiteral("JScript"));
    } else {
        unit_ = std::make_unique<PCScriptUnit>(eri, node, std::move(definitions));
        script_->SetLanguage(unit_->GetScriptType());
        script_->SetLines(unit_->GetScript());
    }
    AddObj(QStringLiteral("Script"), this);
}

PCScripts::~PCScripts() {
    // The engine refers to this object as "Script": it goes before the rest.
    script_.reset();
}

void PCScripts::setScriptText(const QString& text) {
    script_->SetLines(text);
}

QString PCScripts::getScriptText() const {
    return script_->Text();
}

QString PCScripts::GetLanguage() const {
    return script_->Language();
}

// With a unit, its own CONTENT decides and not the engine's text, so setScriptText does not change
// the answer there. Without a unit a single space already counts as content.
bool PCScripts::GetHasContent() const {
    if (unit_)
        return !unit_->GetLines().trimmed().isEmpty();
    return !script_->Text().isEmpty();
}

void PCScripts::AddObj(const QString& name, QObject* object) {
    script_->AddObject(name, object);
}

void PCScripts::AddVar(const QString& name, const QString& typeName, const PCVariant& value) {
    script_->AddVariable(name, typeName, value);
}

void PCScripts::raise(const QString& text, bool withWholeText) const {
    int line = 0, column = 0;
    PCScriptEngine::ErrorPosToLine(script_->ErrorPos(), line, column);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    const QString faulty = line >= 1 && line <= lines.size() ? lines.at(line - 1) : QString();
    QString message = QStringLiteral("脚本错误:") + script_->ErrorMsg() + QStringLiteral("\r脚本内容:\r") + faulty;
    if (withWholeText)
        message += QStringLiteral("全部脚本内容\n\r") + text;
    throw PCScriptError(message);
}

// Failure leaves through the exception, so false is never returned.
bool PCScripts::Compile() {
    if (!script_->Compile())
        raise(script_->Text(), false);
    return true;
}

PCVariant PCScripts::Run() {
    // Reset before the content test, so that an empty script also gives 0 and no value of an
    // earlier run remains. FResult is not reset.
    FReturnValue = PCVariant(0);
    if (!GetHasContent())
        return FReturnValue;
    // Pending window messages of the client get their turn before a script that may take long;
    // request threads of the server have none.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
    if (script_->Execute() != PCScriptEngine::Outcome::Ok)
        raise(script_->Text(), true);
    return FReturnValue;
}

namespace {

// The formula function EXECSCRIPT: a script object of its own, without text or definition node,
// for each call. Installed when the library loads.
struct ExecScriptInstaller {
    ExecScriptInstaller() {
        PCExpression::setScriptRunner([](const QString& text) {
            PCScripts script{QString()};
            return script.Evaluate(text);
        });
    }
    // Takes the runner back when the static object is destroyed, so that PCExpression does not
    // keep a function whose library is gone.
    ~ExecScriptInstaller() { PCExpression::setScriptRunner(nullptr); }
} execScriptInstaller;

} // namespace

// Works without any script text, as GetHasContent is not asked. On failure the expression itself
// is quoted, since the error position refers to it.
PCVariant PCScripts::Evaluate(const QString& expression) {
    PCVariant value;
    if (script_->Evaluate(expression, value) != PCScriptEngine::Outcome::Ok)
        raise(expression, false);
    return value;
}

QVariant PCScripts::GetReturnValueVariant() const {
    return qv::toQVariant(FReturnValue);
}
// Scripts write the property as a QVariant, which is stored as the PCVariant that Run returns. C++
// callers use SetReturnValue and need no conversion.
void PCScripts::SetReturnValueVariant(const QVariant& value) {
    FReturnValue = PCScriptEngine::variantToPC(value);
}
QVariant PCScripts::GetResultVariant() const {
    return qv::toQVariant(FResult);
}
void PCScripts::SetResultVariant(const QVariant& value) {
    FResult = PCScriptEngine::variantToPC(value);
}

// The order of the tests matters: an unassigned value passes before any conversion, and a Bool is
// answered by itself. So true and -0.5 veto, while false, 0 and 3 pass.
bool PCScripts::IsVeto(const PCVariant& value) {
    if (value.isUnassigned())
        return false;
    if (value.type() == PCVariant::Type::Bool)
        return value.toBool();
    return value.toDouble() < 0;
}
