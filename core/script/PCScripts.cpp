#include "core/script/PCScripts.h"

#include "core/formula/PCExpression.h"
#include "core/script/PCScriptEngine.h"
#include "platform/PCVariantQt.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

PCScripts::PCScripts(const QString& eri, const XMLNode& node, PCGetAttDefFunc definitions)
    : PCObject(nullptr), FReturnValue(), FResult(), FScript(std::make_unique<PCScriptEngine>()),
      FParams(std::make_unique<PCValueList>()) {
    if (eri.isEmpty() || !node) {
        FScript->SetLanguage(QStringLiteral("JScript"));
    } else {
        FUnit = std::make_unique<PCScriptUnit>(eri, node, std::move(definitions));
        FScript->SetLanguage(FUnit->GetScriptType());
        FScript->SetLines(FUnit->GetScript());
    }
    AddObj(QStringLiteral("Script"), this);
}

PCScripts::~PCScripts() {
    // The engine refers to this object as "Script": it goes before the rest.
    FScript.reset();
}

void PCScripts::setScriptText(const QString& text) {
    FScript->SetLines(text);
}

QString PCScripts::getScriptText() const {
    return FScript->Text();
}

QString PCScripts::GetLanguage() const {
    return FScript->Language();
}

bool PCScripts::GetHasContent() const {
    if (FUnit)
        return !FUnit->GetLines().trimmed().isEmpty();
    return !FScript->Text().isEmpty();
}

void PCScripts::AddObj(const QString& name, QObject* object) {
    FScript->AddObject(name, object);
}

void PCScripts::AddVar(const QString& name, const QString& typeName, const PCVariant& value) {
    FScript->AddVariable(name, typeName, value);
}

void PCScripts::raise(const QString& text, bool withWholeText) const {
    int line = 0, column = 0;
    PCScriptEngine::ErrorPosToLine(FScript->ErrorPos(), line, column);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    const QString faulty = line >= 1 && line <= lines.size() ? lines.at(line - 1) : QString();
    QString message = QStringLiteral("脚本错误:") + FScript->ErrorMsg() + QStringLiteral("\r脚本内容:\r") + faulty;
    if (withWholeText)
        message += QStringLiteral("全部脚本内容\n\r") + text;
    throw PCScriptError(message);
}

bool PCScripts::Compile() {
    if (!FScript->Compile())
        raise(FScript->Text(), false);
    return true;
}

PCVariant PCScripts::Run() {
    FReturnValue = PCVariant(0);
    if (!GetHasContent())
        return FReturnValue;
    // Pending window messages of the client get their turn before a script that may take long;
    // request threads of the server have none.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
    if (FScript->Execute() != PCScriptEngine::Outcome::Ok)
        raise(FScript->Text(), true);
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
    ~ExecScriptInstaller() { PCExpression::setScriptRunner(nullptr); }
} execScriptInstaller;

} // namespace

PCVariant PCScripts::Evaluate(const QString& expression) {
    PCVariant value;
    if (FScript->Evaluate(expression, value) != PCScriptEngine::Outcome::Ok)
        raise(expression, false);
    return value;
}

QVariant PCScripts::GetReturnValueVariant() const {
    return qv::toQVariant(FReturnValue);
}
void PCScripts::SetReturnValueVariant(const QVariant& value) {
    FReturnValue = PCScriptEngine::variantToPC(value);
}
QVariant PCScripts::GetResultVariant() const {
    return qv::toQVariant(FResult);
}
void PCScripts::SetResultVariant(const QVariant& value) {
    FResult = PCScriptEngine::variantToPC(value);
}

bool PCScripts::IsVeto(const PCVariant& value) {
    if (value.isUnassigned())
        return false;
    if (value.type() == PCVariant::Type::Bool)
        return value.toBool();
    return value.toDouble() < 0;
}
