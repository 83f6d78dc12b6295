#pragma once
// The statements of a SQL text in the engine's form, as the connection runs them: split, rewritten
// by the dialect (ASDialect::rewrite), comments taken out, with the positions of their values.
// Services run the same texts over and over, so each thread keeps the forms it made. Many texts
// differ from one seen before only in the numbers a WHERE part compares with "=" (a record's ID
// written into a data set's statement): such a text is served from the forms of its shape, the
// text with those numbers taken out, with its numbers put back where they stood, so it costs what
// a text seen before costs. The forms are byte for byte those the full rewrite gives.
#include "appserver/db/ASDialect.h"

#include <QList>
#include <QString>

struct ASEngineStatement {
    QString text;
    QList<int> paramIndexes;
    // What the text may do to the connection, worked out with the form.
    bool makesTemporary = false;
    bool changesSchema = false;
    // It only reads (ASDialect::onlyReads).
    bool onlyReads = false;
    // For a text served from its shape: the form with a value mark for each number taken out
    // (ASDialect::boundIntegerMark, which has the engine read the bound integer as it reads the
    // one written in the text), and the values bound in order: a value of the statement's own
    // (its index), or a number taken out (boundNumbers[-2 - index]). The one prepared statement
    // of the shape, and on a server its one plan, then serves every such text. Empty otherwise.
    QString boundText;
    QList<int> boundIndexes;
    QList<qint64> boundNumbers;
};

class ASEngineForms {
public:
    // The forms of a text, from the thread's forms where it can. The list is a shared copy that a
    // later text cannot invalidate.
    static QList<ASEngineStatement> of(const ASDialect& dialect, const QString& sql);
    // The forms of a text made afresh, without the thread's forms.
    static QList<ASEngineStatement> make(const ASDialect& dialect, const QString& sql);
};
