#pragma once
// The script interpreter's script object: one JavaScript engine (QJSEngine) with a language name,
// lines, objects and variables in its scope, compile, run and evaluate. It is what `PCScripts`
// drives; nothing else talks to the engine.
//
// The engine is created without extensions: scripts see no console, no timers, no file, module
// or network access; what they reach are the objects and variables put into their scope and the
// enumerations of the global unit.
//
// Objects reach scripts as JS Proxy objects over the QObject: reads and writes of published
// properties (Q_PROPERTY), calls of Q_INVOKABLE methods, and the methods and indexed properties
// that the global unit registers for the object's class (served by their dispatcher). Every call
// into C++ is guarded: an exception raised by an object is turned into a script exception, and
// when the script does not catch it, `Run` raises the original exception again.
#include "platform/PCVariant.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

class QJSEngine;
class PCScriptBridge;

class PCScriptEngine : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Ok, CompileError, RuntimeError };

    explicit PCScriptEngine(QObject* parent = nullptr);
    ~PCScriptEngine() override;

    // "JScript", "C++Script"; "BasicScript" and "PascalScript" are known but not supported:
    // compiling such a script fails.
    void SetLanguage(const QString& language) { language_ = language; }
    const QString& Language() const { return language_; }

    void SetLines(const QString& text) { text_ = text; }
    const QString& Text() const { return text_; }
    // The lines of the text, counted from 1 in error positions.
    QStringList Lines() const;
    // The n-th line (from 1), or the empty text outside the lines.
    QString Line(int n) const;

    void AddObject(const QString& name, QObject* object);
    // Variable of the interpreter type `typeName` ("String", "Integer", "Double", "Boolean",
    // "TDateTime", "Variant" …): the value is coerced to that type.
    void AddVariable(const QString& name, const QString& typeName, const PCVariant& value);

    // Syntax check without running anything.
    bool Compile();
    // Compile and run. CompileError and RuntimeError leave ErrorMsg and ErrorPos; an exception
    // that a scope object raised and the script did not catch is raised again unchanged.
    Outcome Execute();
    // Value of an expression in the script's scope; errors as for Execute.
    Outcome Evaluate(const QString& expression, PCVariant& value);
    // Empties the lines and forgets the error.
    void Clear();

    const QString& ErrorMsg() const { return errorMsg_; }
    // "line:column", both counted from 1.
    const QString& ErrorPos() const { return errorPos_; }
    static void ErrorPosToLine(const QString& pos, int& line, int& column);

    QJSEngine* jsEngine() const { return js_.get(); }

    // Conversions between the system's values and script values.
    static PCVariant toPCVariant(const QJSValue& value);
    QJSValue toScriptValue(const PCVariant& value);
    // QVariant → PCVariant as qv::fromQVariant reads it, with the script's own readings.
    static PCVariant variantToPC(const QVariant& value);

private:
    friend class PCScriptBridge;

    QString scriptSource(const QString& text) const;
    bool languageSupported();
    Outcome evaluate(const QString& source, QJSValue& result);
    void setError(const QJSValue& error, const QStringList& stack, int columnShift);
    void installGlobalUnit();
    QJSValue wrap(QObject* object);

    std::unique_ptr<QJSEngine> js_;
    PCScriptBridge* bridge_ = nullptr;
    QJSValue wrap_;
    quint64 unitGeneration_ = 0;
    QString language_ = QStringLiteral("JScript");
    QString text_;
    QString errorMsg_;
    QString errorPos_;
    // The exception an object raised last, and the script error that carries it.
    std::exception_ptr nativeError_;
    QJSValue nativeErrorValue_;
};
