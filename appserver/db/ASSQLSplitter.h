#pragma once
// Splits SQL texts into statements and GO batches over the tokens of the core's SQL lexer
// (core/data/PCSQLLexer), so that separators, "GO" lines and parameter markers inside literals
// and comments never count. Every multi-statement text the server runs goes through here.
#include "core/data/PCSQLLexer.h"

#include <QStringList>

// The server's names for the tokens of the core's SQL lexer.
using ASSQLToken = PCSQLToken;
using ASSQLTokens = PCSQLTokens;

class ASSQLSplitter {
public:
    // The core lexer's tokens (PCSQLLexer::tokenize) and text (PCSQLLexer::render).
    static ASSQLTokens tokenize(const QString& text, bool backslashEscapes = false) {
        return PCSQLLexer::tokenize(text, backslashEscapes);
    }
    static QString render(const ASSQLTokens& tokens) { return PCSQLLexer::render(tokens); }
    // Statements of a text: split at ";" outside literals and, as SQL Server reads a batch,
    // where a new statement keyword begins at the top level. Blank statements are left out.
    static QList<ASSQLTokens> splitStatements(const ASSQLTokens& tokens);
    static QStringList splitStatements(const QString& text);
    // Steps of a script separated by the word GO: each non-blank batch, rebuilt as the script
    // runner wants it (tokens joined with single blanks where white space stood; ":ENTITYID"
    // replaced by the entity ID when one is given), and one GO step per GO word.
    struct GoStep {
        bool isGo = false;
        QString sql;
    };
    static QList<GoStep> splitGoBatches(const QString& script, const QString* entityID = nullptr);
};
