#pragma once
// C++Script runs on the JavaScript engine after a small rewrite of what JavaScript lacks:
// typed declarations ("int i = 0;", "TStringList* sl = ...;", "for (int i = 0; ...)") become
// "var" declarations, and typed function headers ("string f(int a, string b)", "void p()")
// become "function f(a, b)", and "catch {" gets the variable JavaScript requires. Comments, string literals and
// everything else stay as written, and so does every line break, so error lines of the rewritten text are lines of the
// source.
#include <QString>

class PCScriptCTranslator {
public:
    static QString Translate(const QString& source);
};
