// SQL text from outside: the lexer (its tokens and trailing text give back the input exactly,
// with and without backslash escapes), the statement model read and written, and the check of
// a client's filter against a data set's columns.
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/data/PCSQLLexer.h"
#include "core/data/PCSQLSyntax.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString sql = qvfuzz::text(data, size);
    for (bool backslash : {false, true}) {
        QString trailing;
        const PCSQLTokens tokens = PCSQLLexer::tokenize(sql, backslash, &trailing);
        const QString rendered = PCSQLLexer::render(tokens) + trailing;
        qvfuzz::require(rendered == sql, "the tokens do not give back the text", sql, rendered);
    }
    try {
        PCSQLSyntax syntax;
        syntax.SetSQL(sql, QStringLiteral("t_head"), QString());
        syntax.GetSQL();
        syntax.GetIntoTableSQL(QStringLiteral("#tmp"));
    } catch (const Exception&) {
    }
    qvfuzz::installTransferDefinitions();
    static PCDataSet dataSet(globleVariableGetAttDef("DEMO.XFER.HEAD"));
    try {
        dataSet.Params->CheckFilterText(sql);
    } catch (const Exception&) {
    }
    return 0;
}
