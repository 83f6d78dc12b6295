#pragma once
// One runnable script of a definition: built from the definition's ERI and its script node
// (the text of the node and of the units it imports), or without a node from a text set by the
// caller. The caller puts objects and variables into its scope, runs it and reads the value the
// script left. The script sees this object as "Script".
#include "core/base/PCObject.h"
#include "core/base/PCValueList.h"
#include "core/base/XMLNode.h"
#include "core/script/PCScriptUnit.h"
#include "platform/PCVariant.h"

#include <QString>
#include <QVariant>

#include <memory>

class PCScriptEngine;

class PCScripts : public PCObject {
    Q_OBJECT
    Q_PROPERTY(QVariant ReturnValue READ GetReturnValueVariant WRITE SetReturnValueVariant)
    Q_PROPERTY(PCValueList* Params READ GetParams)
    Q_PROPERTY(bool HasContent READ GetHasContent)
    Q_PROPERTY(QVariant Result READ GetResultVariant WRITE SetResultVariant)
    Q_PROPERTY(QString Message READ getMessage WRITE setMessage)

public:
    // Without ERI or node the language is JScript and the text empty. With both, the text and
    // language come from the node and its imports; an import that cannot be resolved raises
    // PCScriptError "无法导入脚本:…" and no object is made.
    // The node's imports come from the definition source given, else from the process-wide hook.
    PCScripts(const QString& eri, const XMLNode& node = XMLNode(), PCGetAttDefFunc definitions = {});
    ~PCScripts() override;

    void setScriptText(const QString& text);
    QString getScriptText() const;
    // With a node: whether the node's own text is not blank (imports alone run nothing);
    // without: whether the text is not empty.
    bool GetHasContent() const;

    void AddObj(const QString& name, QObject* object);
    void AddVar(const QString& name, const QString& typeName, const PCVariant& value);

    // Compiles the text; raises PCScriptError "脚本错误:" with the faulty line when it does not.
    bool Compile();
    // Runs the text and gives ReturnValue as the script left it (the integer 0 unless the
    // script set it). A script that does not compile or fails raises PCScriptError "脚本错误:"
    // with the faulty line and the whole text; an exception that an object of its scope raised
    // reaches the caller unchanged.
    PCVariant Run();
    // The value of an expression in the script's scope.
    PCVariant Evaluate(const QString& expression);
    // Whether a value a script returned vetoes what the script guards: it compares below the
    // integer 0 (true counts as -1, a text as the number it reads as, one that is none raises
    // the conversion error); no value lets it pass.
    static bool IsVeto(const PCVariant& value);

    void setMessage(const QString& message) { message_ = message; }
    QString getMessage() const { return message_; }
    PCValueList* GetParams() const { return params_.get(); }
    PCScriptUnit* GetUnit() const { return unit_.get(); }
    const PCVariant& GetReturnValue() const { return FReturnValue; }
    void SetReturnValue(const PCVariant& value) { FReturnValue = value; }
    const PCVariant& GetResult() const { return FResult; }
    void SetResult(const PCVariant& value) { FResult = value; }
    // The language the text runs in ("JScript", "C++Script", …).
    QString GetLanguage() const;

    PCVariant FReturnValue;
    PCVariant FResult;

private:
    QVariant GetReturnValueVariant() const;
    void SetReturnValueVariant(const QVariant& value);
    QVariant GetResultVariant() const;
    void SetResultVariant(const QVariant& value);
    [[noreturn]] void raise(const QString& text, bool withWholeText) const;

    std::unique_ptr<PCScriptEngine> script_;
    QString message_;
    std::unique_ptr<PCScriptUnit> unit_;
    std::unique_ptr<PCValueList> params_;
};
