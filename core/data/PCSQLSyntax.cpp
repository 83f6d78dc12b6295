/*
 * Parses a SELECT statement into an XML model of columns, tables, parameters and clauses, and
 * writes SQL from that model again. SetSQL must run first: it fills the model through a token
 * cursor, and GetSQL and GetIntoTableSQL then read it through writeSelect. A statement that cannot
 * be read leaves the model empty and raises an exception. Apart from the model, FieldSQLStr and
 * FormatDateStr turn values into SQL literals, and ReplaceParamWithNULL rewrites named parameters
 * by means of the same cursor.
 */
#include "core/data/PCSQLSyntax.h"

#include "core/base/PCXML.h"
#include "core/data/PCSQLLexer.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

namespace {

// SetSQL and writeSelect look these elements up by name, so a renamed or added element has to be
// changed in both.
const char* const kEmptyModel =
    "<SQL UPDATETABLE=''><WORD/><TABLES/><WHERE/><COLS/><PARAMS/><ORDERBY/><GROUPBY/><HAVING/></SQL>";

const QString kBlank = QStringLiteral(" ");
const QString kCRLF = QStringLiteral("\r\n");

// A cursor over the tokens of the SQL lexer: token 0 is the current one, consuming moves past
// it. The model reads its statements with backslash escapes on, and a literal's text drops the
// escaping backslashes, as it always has.
class Tokens {
public:
    // The whole text is cut up here, but an unclosed literal raises its error later, when at()
    // first meets it.
    explicit Tokens(const QString& text) : tokens_(PCSQLLexer::tokenize(text, true)) {}
    // Looks at the position alone and does not go through at(), so it raises no error for an
    // unclosed literal.
    bool atEnd(int i = 0) const { return at_ + i >= tokens_.size(); }
    // Past the end this gives an empty text, so the readers can compare a token ahead with a
    // keyword without asking for the end first.
    QString name(int i = 0) const {
        const PCSQLToken* t = at(i);
        if (!t)
            return QString();
        // Names in double quotes or brackets and dollar-quoted texts come back exactly as written;
        // backslashes are looked at in '…' literals alone.
        if (t->kind != PCSQLToken::String || !t->text.startsWith(QLatin1Char('\'')) ||
            !t->text.contains(QLatin1Char('\\')))
            return t->text;
        return unescaped(t->text);
    }
    QString upper(int i = 0) const { return name(i).toUpper(); }
    bool space(int i = 0) const {
        const PCSQLToken* t = at(i);
        return t && t->hasSpace();
    }
    bool punct(const char* p, int i = 0) const {
        const PCSQLToken* t = at(i);
        return t && t->isPunct(p);
    }
    bool open(int i = 0) const { return punct("(", i); }
    bool close(int i = 0) const { return punct(")", i); }
    bool comma(int i = 0) const { return punct(",", i); }
    // False for :: and :=, which the lexer reads as single tokens, so a cast or an assignment is
    // not taken for a parameter.
    bool colon(int i = 0) const { return punct(":", i); }
    bool assign(int i = 0) const { return punct("=", i); }
    bool point(int i = 0) const { return punct(".", i); }
    // AND and OR join conditions; TRUE and FALSE are values; every other word is a name.
    bool logic(int i = 0) const {
        const PCSQLToken* t = at(i);
        return t && (t->isWord("AND") || t->isWord("OR"));
    }
    // False for quoted names, numbers and literals too, since their kind is not Word, and false
    // past the end.
    bool ident(int i = 0) const {
        const PCSQLToken* t = at(i);
        return t && t->kind == PCSQLToken::Word && !logic(i) && !t->isWord("TRUE") && !t->isWord("FALSE");
    }
    // Stops at the end however many tokens are asked for, so readers may step over a closing word
    // that is not there.
    void consume(int n = 1) { at_ = qMin(at_ + n, tokens_.size()); }
    // Token 0 as it is written back: one blank where white space stood before it.
    QString spaced(int i = 0) const { return space(i) ? kBlank + name(i) : name(i); }

private:
    // A literal the text ends inside of is an error once the reader looks at or past it.
    const PCSQLToken* at(int i) const {
        // Checks the tokens from the current one up to the one asked for, so a look ahead also
        // reports an unclosed literal.
        for (qsizetype k = at_; k < tokens_.size() && k <= at_ + i; ++k)
            if (tokens_[k].unterminated)
                throw Exception(QStringLiteral("错误字符串表达式"));
        return atEnd(i) ? nullptr : &tokens_[at_ + i];
    }
    static QString unescaped(const QString& text) {
        QString out;
        out.reserve(text.size());
        for (qsizetype k = 0; k < text.size(); ++k) {
            const QChar c = text[k];
            if (c == u'\\' && k + 1 < text.size()) {
                const QChar e = text[k + 1];
                if (e == u'\\' || e == u'\'' || e == u'"') {
                    out += e;
                    ++k;
                    continue;
                }
            }
            out += c;
        }
        return out;
    }

    PCSQLTokens tokens_;
    qsizetype at_ = 0;
};

void setText(const XMLNode& node, const QString& text) {
    node.SetText(text);
}

QString text(const XMLNode& node) {
    return node.Text();
}

XMLNode appendElement(const XMLNode& parent, const char* name) {
    return parent.AddChild(QString::fromLatin1(name));
}

void setAttr(const XMLNode& node, const char* name, const QString& value) {
    node.SetAttribute(QString::fromLatin1(name), value);
}

XMLNode child(const XMLNode& root, const char* name) {
    return root.FindNode(QString::fromLatin1(name));
}

// The element children of a node that have the given name, in document order.
QList<XMLNode> elements(const XMLNode& parent, const char* name) {
    QList<XMLNode> out;
    for (XMLNode c = parent.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement() && c.NodeName() == QLatin1String(name))
            out << c;
    return out;
}

// A column of the list: CODE, DBNAME and the text written back.
void addColumn(XMLNode cols, const QString& code, const QString& dbName, const QString& colText) {
    XMLNode col = appendElement(cols, "COL");
    setAttr(col, "CODE", code);
    setAttr(col, "DBNAME", dbName);
    setText(col, colText);
}

// With update table t, id becomes t.id; without an update table the name stays bare.
QString qualified(const QString& updateTable, const QString& name) {
    return updateTable.isEmpty() ? name : updateTable + QStringLiteral(".") + name;
}

// After a qualified column: a comma is consumed, FROM or the end stays, anything else is wrong.
void endQualified(Tokens& t) {
    // The cursor already stands behind the column name, so for "t.id x" the word x is reported.
    if (t.comma())
        t.consume();
    else if (!t.atEnd() && t.upper() != QLatin1String("FROM"))
        throw Exception(QStringLiteral("语法错误") + t.name());
}

// Tells three forms apart by the token after the first: a plain name before a comma or FROM, a
// qualified name q.c, and name = expression. Anything else raises an error. Each form leaves the
// cursor behind the column and its comma, on FROM, or at the end, which is where the loop in
// SetSQL goes on.
void readColumn(Tokens& t, XMLNode cols, const QString& updateTable) {
    if (t.comma(1) || t.upper(1) == QLatin1String("FROM")) {
        const QString n = t.name();
        addColumn(cols, n, qualified(updateTable, n), n);
        t.consume();
        if (t.comma())
            t.consume();
        return;
    }
    if (t.point(1)) {
        // With update table t, t.id gets the code id and the text "t.id as id", while d.name gets
        // the code d_name and the text "d.name as d_name". The table in front of the code keeps
        // equal column names of different tables apart.
        const QString q = t.name(), c = t.name(2);
        const QString code =
            qv::trimStr(q).compare(updateTable, Qt::CaseInsensitive) == 0 ? c : q + QStringLiteral("_") + c;
        const QString dbName = q + QStringLiteral(".") + c;
        addColumn(cols, code, dbName, dbName + QStringLiteral(" as ") + code);
        t.consume(3);
        endQualified(t);
        return;
    }
    if (t.assign(1)) {
        const QString a = t.name();
        t.consume(2);
        const QString e = t.name();
        if (t.comma(1)) {
            const QString dbName = qualified(updateTable, e);
            addColumn(cols, a, dbName, a + QStringLiteral(" = ") + dbName);
            t.consume(2);
            return;
        }
        if (t.point(1)) {
            // For n = d.price the DBNAME is d.price and the text "n = d.price".
            const QString dbName = e + QStringLiteral(".") + t.name(2);
            addColumn(cols, a, dbName, a + QStringLiteral(" = ") + dbName);
            t.consume(3);
            endQualified(t);
            return;
        }
        QString colText = a + QStringLiteral(" = ") + e;
        // The first token of the expression is already in colText, so an opening parenthesis there
        // has to be counted before the loop moves on.
        int depth = t.open() ? 1 : 0;
        for (;;) {
            t.consume();
            if (t.atEnd())
                break;
            // Commas and FROM end the column only outside parentheses. In n = isnull(a, 0), b the
            // first comma is met at depth 1 and kept, the second at depth 0 ends the column. FROM
            // is left in place for SetSQL.
            if (depth == 0 && t.comma()) {
                t.consume();
                break;
            }
            if (depth == 0 && t.upper() == QLatin1String("FROM"))
                break;
            if (t.open())
                ++depth;
            else if (t.close())
                --depth;
            colText += t.spaced();
        }
        // The column is computed, so DBNAME stays empty.
        addColumn(cols, a, QString(), colText);
        return;
    }
    throw Exception(QStringLiteral("错误SQL语法") + t.name());
}

// An empty word stands for the end of the text. Without this test WHERE in "from t where" would
// pass for the alias of t, being an ordinary word to ident().
bool endsTableName(const QString& w) {
    return w.isEmpty() || w == QLatin1String("WHERE") || w == QLatin1String("ORDER") || w == QLatin1String("GROUP");
}

// Reads one entry of the FROM list: a sub-select in parentheses with its alias, or a name with an
// optional alias and the LEFT or RIGHT joins that follow it. A comma behind the entry may be left
// to the caller.
void readTable(Tokens& t, XMLNode tables) {
    QString code, as;
    if (t.open()) {
        code = t.spaced();
        // Inner parentheses are counted so that the loop stops with the cursor on the parenthesis
        // that closes the sub-select, both outer ones being part of the code.
        int depth = 1;
        while (depth > 0 && !t.atEnd()) {
            t.consume();
            if (t.close())
                --depth;
            else if (t.open())
                ++depth;
            code += t.spaced();
        }
        t.consume(2); // the closing parenthesis and the word AS
        as = t.name();
        t.consume();
    } else {
        QString prefix;
        // A # written against its name is already part of that word. This takes a # standing
        // apart, so that "# tmp" is read as #tmp.
        if (t.name() == QLatin1String("#")) {
            t.consume();
            prefix = QStringLiteral("#");
        }
        const QString name = prefix + t.name();
        const QString w = t.upper(1);
        if (t.comma(1) || endsTableName(w)) {
            code = as = name;
            t.consume();
            if (t.comma())
                t.consume();
        } else if (w == QLatin1String("AS")) {
            code = name;
            as = t.name(2);
            t.consume(3);
        } else if (t.ident(1) && qv::upTrim(w) != QLatin1String("LEFT") && qv::upTrim(w) != QLatin1String("RIGHT")) {
            // An alias without AS. LEFT and RIGHT are kept out because they open a join: "a left
            // join b" must not give a the alias left.
            code = name;
            as = t.name(1);
            t.consume(2);
        } else {
            code = as = name;
            t.consume();
        }
        const QString j = qv::upTrim(t.name());
        if (j == QLatin1String("LEFT") || j == QLatin1String("RIGHT")) {
            // A join chain is kept as one TABLE, since its parts make sense only together. "orders
            // o left join items i on i.oid = o.id" gets all of that as its code, the alias folded
            // in and AS left empty. A table without an alias repeats its name there: "orders
            // orders left join …".
            code += QStringLiteral("   ") + as;
            as.clear();
            while (!t.atEnd() && !t.comma() && t.upper() != QLatin1String("WHERE") &&
                   t.upper() != QLatin1String("GROUP")) {
                code += t.spaced();
                t.consume();
            }
        }
    }
    XMLNode table = appendElement(tables, "TABLE");
    setAttr(table, "CODE", code);
    setAttr(table, "AS", as);
    setText(table, as.isEmpty() ? code : code + QStringLiteral("   ") + as);
}

// GROUP or ORDER starts a clause only when BY follows; a lone word belongs to the clause it stands in.
bool startsClause(Tokens& t, const char* word) {
    return t.upper() == QLatin1String(word) && t.upper(1) == QLatin1String("BY");
}

} // namespace

PCSQLSyntax::PCSQLSyntax() = default;

PCSQLSyntax::~PCSQLSyntax() = default;

// Does nothing before the first SetSQL has made a model. PreSQL and UpdateTable keep their values.
void PCSQLSyntax::resetModel() {
    if (SQLXML)
        SQLXML->LoadFromXML(QString::fromLatin1(kEmptyModel));
}

// Replaces the former model with that of a new statement. The columns are read first, up to FROM,
// and the clauses after them in one loop. preSQL is only trimmed and stored, not parsed. Both it
// and the update table are set before parsing starts, so they hold the new values even when the
// statement is refused.
void PCSQLSyntax::SetSQL(const QString& sqlText, const QString& updateTable, const QString& preSQL) {
    PreSQL = qv::trimStr(preSQL);
    const QString sql = qv::trimStr(sqlText);
    UpdateTable = qv::trimStr(updateTable);
    try {
        if (sql.isEmpty())
            throw Exception(QStringLiteral("错误SQL"));
        if (!SQLXML)
            SQLXML = std::make_unique<PCXML>(QString::fromLatin1(kEmptyModel));
        else
            SQLXML->LoadFromXML(QString::fromLatin1(kEmptyModel));
        XMLNode root = SQLXML->GetSubNode(QString());
        setAttr(root, "UPDATETABLE", UpdateTable);
        XMLNode cols = child(root, "COLS");
        XMLNode tables = child(root, "TABLES");
        XMLNode params = child(root, "PARAMS");

        Tokens t(sql);
        if (t.upper() != QLatin1String("SELECT"))
            throw Exception(QStringLiteral("错误数据集语法") + t.name());
        t.consume();
        if (t.upper() == QLatin1String("DISTINCT")) {
            // The blanks around the word are cut off again by writeSelect.
            setText(child(root, "WORD"), QStringLiteral(" SELECT DISTINCT "));
            t.consume();
        } else {
            setText(child(root, "WORD"), QStringLiteral(" SELECT "));
        }

        // readColumn consumes at least one token or throws, so this loop comes to an end on any
        // text.
        while (!t.atEnd() && t.upper() != QLatin1String("FROM"))
            readColumn(t, cols, UpdateTable);

        // A clause keyword sets the state and empties clauseText; any other token goes to the
        // reader of the current clause. FROM takes one table per pass, HAVING and ORDER BY one
        // token per pass, and so the keywords are looked for again in between. WHERE and GROUP BY
        // run in loops of their own.
        enum class Clause { None, From, Where, Group, Having, Order } clause = Clause::None;
        QString clauseText;
        int depth = 0;
        while (!t.atEnd()) {
            const QString k = t.upper();
            if (k == QLatin1String("FROM")) {
                clause = Clause::From;
                t.consume();
                clauseText.clear();
                depth = 0;
            } else if (k == QLatin1String("WHERE")) {
                clause = Clause::Where;
                t.consume();
                clauseText.clear();
                depth = 0;
            } else if (startsClause(t, "GROUP")) {
                clause = Clause::Group;
                t.consume(2);
                clauseText.clear();
            } else if (k == QLatin1String("HAVING")) {
                clause = Clause::Having;
                t.consume();
                clauseText.clear();
                depth = 0;
            } else if (startsClause(t, "ORDER")) {
                clause = Clause::Order;
                t.consume(2);
                clauseText.clear();
            } else {
                switch (clause) {
                case Clause::From:
                    readTable(t, tables);
                    // After a plain name readTable has taken the comma itself; after an alias or a
                    // join it is still here.
                    if (t.comma())
                        t.consume();
                    break;
                case Clause::Where:
                    // A GROUP BY or ORDER BY inside parentheses belongs to a sub-select and stays
                    // in the condition: in "id in (select x from y group by x) order by z" only
                    // the last ORDER BY ends the clause. FROM and WHERE of the sub-select are
                    // passed over here as well and never reach the outer loop.
                    while (!t.atEnd() && !(depth == 0 && (startsClause(t, "GROUP") || startsClause(t, "ORDER")))) {
                        if (t.colon() && t.ident(1)) {
                            const QString name = t.name(1);
                            // One PARAM is added per occurrence, so a name used twice is listed
                            // twice, in the order of the text.
                            setAttr(appendElement(params, "PARAM"), "CODE", name);
                            clauseText += QStringLiteral(" :") + name;
                            t.consume(2);
                            continue;
                        }
                        if (t.open())
                            ++depth;
                        else if (t.close())
                            --depth;
                        clauseText += t.spaced();
                        // Breaks the line after the joining word, so the next condition starts on
                        // a line of its own. The AND of a BETWEEN is broken in the same way.
                        if (t.logic())
                            clauseText += kCRLF + QStringLiteral("  ");
                        t.consume();
                    }
                    setText(child(root, "WHERE"), clauseText);
                    break;
                case Clause::Group:
                    // Runs to ORDER BY or the end; all text in between is kept in GROUPBY.
                    while (!t.atEnd() && !startsClause(t, "ORDER")) {
                        clauseText += t.spaced();
                        t.consume();
                    }
                    setText(child(root, "GROUPBY"), clauseText);
                    break;
                case Clause::Having:
                    clauseText += t.spaced();
                    // The element is written anew for each token with the text gathered so far, as
                    // no later step would store it.
                    setText(child(root, "HAVING"), clauseText);
                    t.consume();
                    break;
                case Clause::Order:
                    clauseText += t.spaced();
                    setText(child(root, "ORDERBY"), clauseText);
                    t.consume();
                    break;
                case Clause::None:
                    // Cannot follow the column list, which stops only at FROM or the end;
                    // consumed all the same so that no token can stall the parser.
                    t.consume();
                    break;
                }
            }
        }
    } catch (...) {
        // A half-read statement must not remain: after an error GetSQL gives an empty text rather
        // than part of a query. The caller still receives the first exception.
        resetModel();
        throw;
    }
}

// Puts the statement together in the order SQL asks for, one column or table to a line.
// afterColumns goes between the column list and FROM, the place of an INTO. The text is empty
// while no statement has been set, and PreSQL is not part of it.
QString PCSQLSyntax::writeSelect(const QString& afterColumns) const {
    if (!SQLXML)
        return QString();
    XMLNode root = SQLXML->GetSubNode(QString());
    if (!root)
        return QString();
    QString out = qv::trimStr(text(child(root, "WORD")));
    bool first = true;
    for (const XMLNode& col : elements(child(root, "COLS"), "COL")) {
        if (!first)
            out += QStringLiteral(",");
        out += kCRLF + QStringLiteral("  ") + text(col);
        first = false;
    }
    out += afterColumns;
    const QList<XMLNode> tables = elements(child(root, "TABLES"), "TABLE");
    if (!tables.isEmpty()) {
        out += kCRLF + QStringLiteral("FROM");
        first = true;
        for (const XMLNode& table : tables) {
            if (!first)
                out += QStringLiteral(",");
            out += kCRLF + QStringLiteral("  ") + text(table);
            first = false;
        }
    }
    // The order of the entries is the order in which the clauses are written, so it has to stay
    // that of a SELECT.
    static const struct {
        const char* element;
        const char* word;
    } clauses[] = {{"WHERE", "WHERE "}, {"GROUPBY", "GROUP BY "}, {"HAVING", "HAVING "}, {"ORDERBY", "ORDER BY "}};
    for (const auto& c : clauses) {
        const QString clauseText = text(child(root, c.element));
        // A blank clause is left out with its keyword, since a bare WHERE or ORDER BY would not be
        // valid SQL.
        if (!qv::trimStr(clauseText).isEmpty())
            out += kCRLF + QString::fromLatin1(c.word) + clauseText;
    }
    return out;
}

QString PCSQLSyntax::GetSQL() const {
    return writeSelect(QString());
}

QString PCSQLSyntax::GetIntoTableSQL(const QString& table) const {
    // The name is pasted into SQL text: only a (temporary, optionally qualified) table name passes.
    static const QRegularExpression name(
        QStringLiteral("^#{0,2}[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)?$"));
    // #tmp, ##tmp and dbo.items pass; an empty name, a.b.c or a name with a blank inside is
    // refused with an exception.
    if (!name.match(table).hasMatch())
        throw Exception(QStringLiteral("错误参数") + table);
    return writeSelect(kCRLF + QStringLiteral("  into ") + table + kBlank);
}

// Writes a value as SQL text according to its field type: texts are quoted, dates go through
// FormatDateStr, numbers are checked and left without quotes. A type not listed here gets its
// value back unchanged.
QString PCSQLSyntax::FieldSQLStr(const QString& value, int fieldType) {
    switch (fieldType) {
    case ftString:
    case ftMemo:
    case ftFixedChar:
    case ftWideString: {
        QString quoted = value;
        // Doubling the quotes keeps the value inside its literal: it's becomes 'it''s'.
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QStringLiteral("'") + quoted + QStringLiteral("'");
    }
    case ftDate:
    case ftTime:
        return FormatDateStr(value);
    case ftDateTime:
        // An empty date-time is written as NULL, whereas an empty ftDate value is an error,
        // FormatDateStr finding no three parts in it.
        return qv::trimStr(value).isEmpty() ? QStringLiteral(" NULL ") : FormatDateStr(value);
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd: {
        const QString trimmed = qv::trimStr(value);
        if (trimmed.isEmpty())
            return fieldType == ftSmallint ? value : QStringLiteral(" NULL ");
        // Numbers are pasted into SQL text: anything that is not plainly a number is refused.
        static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        // Passes 12, -1.5, .5 and 1e3, and returns the value with any blanks around it.
        if (number.match(trimmed).hasMatch())
            return value;
        // A list of numbers joined with "," (a multiple choice written without quotes, for an
        // "in (…)"): every item must be plainly a number, and is written as one.
        if (!trimmed.contains(QLatin1Char(',')))
            throw Exception(QStringLiteral("错误参数"));
        // "1, 2,3" is written as 1,2,3. An empty item, as in "1,,2", fails the number test and
        // raises the error. A decimal comma is not known here: 1,5 is a list of two numbers.
        QStringList items = trimmed.split(QLatin1Char(','));
        for (QString& item : items) {
            item = qv::trimStr(item);
            if (!number.match(item).hasMatch())
                throw Exception(QStringLiteral("错误参数"));
        }
        return items.join(QLatin1Char(','));
    }
    default:
        return value;
    }
}

QString PCSQLSyntax::FormatDateStr(const QString& date) {
    QString sep = QStringLiteral("~");
    // The fifth character, the one behind a four-digit year, decides the separator. 2024/5/1 is
    // split at / and gives '2024-05-01'; 24-12-31 has a 2 there, is split at ~ into a single piece
    // and refused.
    if (date.size() >= 5) {
        const QChar c = date.at(4);
        if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('/'))
            sep = c;
    }
    const QStringList pieces = date.split(sep);
    if (pieces.size() < 3)
        throw Exception(QStringLiteral("错误日期格式") + date);
    bool okY = false, okM = false, okD = false;
    const int y = qv::trimStr(pieces.at(0)).toInt(&okY);
    const int m = qv::trimStr(pieces.at(1)).toInt(&okM);
    const int d = qv::trimStr(pieces.at(2)).toInt(&okD);
    if (!okY || !okM || !okD)
        throw Exception(QStringLiteral("错误日期格式") + date);
    const QDate value(y, m, d);
    // QDate refuses days such as 30 February but accepts years beyond four digits, hence the
    // separate limits.
    if (!value.isValid() || y < 1 || y > 9999)
        throw Exception(QStringLiteral("错误日期格式") + date);
    // ISO dashes: SQLite compares dates as text against the stored "yyyy-mm-dd hh:mm:ss" form, so a
    // dotted literal would order wrongly there; PostgreSQL reads either form.
    return QStringLiteral("'") + value.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("'");
}

// Changes both texts in place; a blank one becomes empty.
void PCSQLSyntax::GetSQLNoParam(QString& preSQL, QString& sql) {
    preSQL = ReplaceParamWithNULL(preSQL);
    sql = ReplaceParamWithNULL(sql);
}

// Works on tokens, so a colon within a literal or a :: cast is left alone. "a = :p and b = 1"
// becomes "a = NULL  and b = 1". White space and comments between tokens shrink to one blank, and
// those after the last token are dropped. An unclosed literal raises an exception.
QString PCSQLSyntax::ReplaceParamWithNULL(const QString& sql) {
    if (qv::trimStr(sql).isEmpty())
        return QString();
    Tokens t(sql);
    QString out;
    while (!t.atEnd()) {
        if (t.colon()) {
            t.consume();
            if (t.ident()) {
                // A parameter whose name starts with an underscore is taken out with nothing put
                // in its place.
                if (!t.name().startsWith(QLatin1Char('_')))
                    out += QStringLiteral(" NULL ");
                t.consume();
            }
            continue;
        }
        out += t.spaced();
        t.consume();
    }
    return out;
}
