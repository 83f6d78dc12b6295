// SQL assembly of PCDataSetParams: the defined statement with its parameter markers replaced and
// the conditions of the parameters added to its WHERE clause.
#include "core/data/PCDataSetParams.h"

#include "core/base/PCExpressionPos.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCNodeMatch.h"
#include "core/data/PCSQLLexer.h"
#include "core/data/PCSQLSyntax.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Texts are rebuilt token by token with the tokenizer's backslash escapes off: SQL engines read
// a backslash in a literal as itself, and dropping it would let a quoted value end early.
constexpr bool kEscapes = false;

bool hasBraces(const QString& s) {
    return s.contains(QLatin1Char('{')) || s.contains(QLatin1Char('}'));
}

// Whether the definition's alias of that code holds, anywhere below it, an element of that name
// whose CODE and VALUE are these: a value with braces is metadata only when the definition gives it.
bool definedValue(const XMLNode& node, const QString& elementName, const QString& code, const QString& value) {
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElement())
            continue;
        if (qv::upTrim(c.NodeName()) == elementName &&
            qv::upTrim(c.Attributes(QStringLiteral("CODE"))) == qv::upTrim(code) &&
            qv::trimStr(c.Attributes(QStringLiteral("VALUE"))) == qv::trimStr(value))
            return true;
        if (definedValue(c, elementName, code, value))
            return true;
    }
    return false;
}

void putToken(QString& out, bool space, const QString& text) {
    if (space)
        out += QLatin1Char(' ');
    out += text;
}

// A decimal number, trimmed: [+-] digits [. digits] | [+-] . digits, then [eE [+-] digits]; digits
// are ASCII ones.
bool isNumberText(const QString& text) {
    const QString s = qv::trimStr(text);
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && s[i] >= u'0' && s[i] <= u'9')
            ++i;
        return i > from;
    };
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    if (digits()) {
        if (i < n && s[i] == u'.') {
            ++i;
            digits();
        }
    } else if (i < n && s[i] == u'.') {
        ++i;
        if (!digits())
            return false;
    } else {
        return false;
    }
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

// One complete quoted literal: quotes inside it doubled, nothing after the closing one but, as
// a pattern's end of text allows, one line feed.
bool isWholeQuotedLiteral(QStringView s) {
    if (s.size() < 2 || s.front() != u'\'')
        return false;
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] != u'\'')
            continue;
        if (i == s.size() - 1)
            return true;
        if (s[i + 1] != u'\'')
            return false;
        ++i;
    }
    return false;
}

bool isQuotedLiteral(QStringView s) {
    return isWholeQuotedLiteral(s) || (!s.isEmpty() && s.back() == u'\n' && isWholeQuotedLiteral(s.chopped(1)));
}

// A number, or numbers joined with ",".
bool isNumberListText(const QString& text) {
    const QStringList items = text.split(QLatin1Char(','));
    return std::all_of(items.begin(), items.end(), [](const QString& item) { return isNumberText(item); });
}

// The value as an SQL literal of the type; whatever goes in unquoted must be a number or a list
// of numbers. Types without a literal form of their own pass the value as written, so a quoted
// one must be whole.
QString sqlLiteral(const QString& value, int type) {
    const QString lit = PCSQLSyntax::FieldSQLStr(value, type);
    const QString t = qv::trimStr(lit);
    if (isQuotedLiteral(t) || t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return lit;
    if (!isNumberListText(t))
        throw Exception(QStringLiteral("错误参数") + value);
    return lit;
}

// A DATATYPE text as a field type code: decimal, only the low byte counts.
bool typeCode(const QString& text, int& code) {
    bool ok = false;
    const int v = qv::trimStr(text).toInt(&ok);
    code = v & 0xFF;
    return ok;
}

XMLNode childByName(const XMLNode& parent, const char* name) {
    for (XMLNode c = parent.FirstChild(); c; c = c.NextSibling())
        if (qv::isElementNamed(c, QLatin1StringView(name)))
            return c;
    return XMLNode();
}

} // namespace

struct PCDataSetParams::Token {
    int type;
    bool space;
    QString name;
};

namespace {

// The type of a run of tokens that go out as written (no type of the tokenizer's).
constexpr int kRun = -1;

} // namespace

// The tokens of a text one after the other: those taken apart before, or the tokenizer's as it goes.
class PCDataSetParams::TokenWalk {
public:
    TokenWalk(const QString& text, const QList<Token>* tokens) : tokens_(tokens) {
        if (!tokens_)
            live_.emplace(text, kEscapes);
    }
    int type() {
        if (live_)
            return live_->GetTokenType(0);
        return at_ < tokens_->size() ? (*tokens_)[at_].type : int(PCExpressionPos::tkEnd);
    }
    bool space() {
        if (live_)
            return live_->GetTokenSpace(0);
        return at_ < tokens_->size() && (*tokens_)[at_].space;
    }
    QString name() {
        if (live_)
            return live_->GetTokenName(0);
        return at_ < tokens_->size() ? (*tokens_)[at_].name : QString();
    }
    void advance() {
        if (live_)
            live_->Advance();
        else
            ++at_;
    }

private:
    const QList<Token>* tokens_;
    qsizetype at_ = 0;
    std::optional<PCExpressionPos> live_;
};

// The defined statements of a data set, trimmed, with their tokens (none for a text the tokenizer
// refuses: that one is taken apart on every use, so its error comes where it always came).
struct PCDataSetParams::DefinedStatements {
    QString sql;
    QString preSQL;
    std::optional<QList<Token>> sqlTokens;
    std::optional<QList<Token>> preSQLTokens;
};

namespace {

const char kStatementsTag = 0;

} // namespace

void PCDataSetParams::ParseSQL(const QString& kind) {
    // The defined statements and their tokens are the definition's: worked out once for it.
    const std::shared_ptr<const DefinedStatements> defined =
        dataSet_->getAttDef()->Derived<DefinedStatements>(&kStatementsTag, [this] {
            // Tokens that go out as written, each with its blank in front, are kept as one run:
            // only a colon and the token after it are looked at on every use.
            auto tokensOf = [](const QString& text) -> std::optional<QList<Token>> {
                QList<Token> tokens;
                try {
                    PCExpressionPos tk(text, kEscapes);
                    bool afterColon = false;
                    while (tk.GetTokenType(0) != PCExpressionPos::tkEnd) {
                        const int type = tk.GetTokenType(0);
                        const bool asWritten = type != PCExpressionPos::tkColon && !afterColon;
                        if (!asWritten)
                            tokens.append({type, tk.GetTokenSpace(0), tk.GetTokenName(0)});
                        else if (tokens.isEmpty() || tokens.back().type != kRun)
                            tokens.append({kRun, false, QString()});
                        if (asWritten)
                            putToken(tokens.back().name, tk.GetTokenSpace(0), tk.GetTokenName(0));
                        afterColon = type == PCExpressionPos::tkColon;
                        tk.Advance();
                    }
                } catch (const Exception&) {
                    return std::nullopt;
                }
                return tokens;
            };
            DefinedStatements made;
            made.preSQL = qv::trimStr(dataSet_->GetPreSQL());
            made.sql = qv::trimStr(dataSet_->GetSQL());
            made.preSQLTokens = tokensOf(made.preSQL);
            made.sqlTokens = tokensOf(made.sql);
            return made;
        });
    PreSQL = defined->preSQL;
    SQL = defined->sql;
    if (SQL.isEmpty())
        throw Exception(QStringLiteral("错误数据集语法,没有指定SQL") + eri());
    PreSQL = replaceParam(PreSQL, defined->preSQLTokens ? &*defined->preSQLTokens : nullptr);
    SQL = replaceParam(SQL, defined->sqlTokens ? &*defined->sqlTokens : nullptr);
    AddWhereCon(ParseAddOnParam());
    AddWhereCon(ParseColumnParam(childByName(GetAliasNode(), "COLSFILTER"), kind));
    const QString userFilter = qv::trimStr(dataSet_->Params->GetUserFilter());
    CheckFilterText(dataSet_->Params->addedFilterText(
        dataSet_->Params->GetAliasNode().Attributes(QStringLiteral("CODE")), QStringLiteral("USERFILTER"), userFilter));
    AddWhereCon(userFilter);
    AddWhereCon(GetFilter());
    addRestrictions(kind);
    if (!qv::trimStr(GetOrderBy()).isEmpty())
        AddOrderBy();
}

void PCDataSetParams::AddRestriction(const XMLNode& columnConditions) {
    PCXML copy(QStringLiteral("<COLSFILTER/>"));
    for (XMLNode c = columnConditions.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement())
            copy.DocumentElement().AppendCopy(c);
    restrictions_.append(copy.DocumentElement().XML());
}

void PCDataSetParams::AddNoRowRestriction() {
    noRow_ = true;
}

void PCDataSetParams::ClearRestrictions() {
    restrictions_.clear();
    noRow_ = false;
}

void PCDataSetParams::addRestrictions(const QString& kind) {
    QStringList conditions;
    if (noRow_) {
        conditions << QStringLiteral("1 = 0");
    } else {
        for (const QString& text : std::as_const(restrictions_)) {
            const PCXML conditionsDoc(text);
            ownConditions_ = true;
            QString condition;
            try {
                condition = qv::trimStr(ParseColumnParam(conditionsDoc.DocumentElement(), kind));
            } catch (...) {
                ownConditions_ = false;
                throw;
            }
            ownConditions_ = false;
            if (!condition.isEmpty())
                conditions << condition;
        }
    }
    if (conditions.isEmpty())
        return;
    const QString restriction =
        QStringLiteral(" (") + conditions.join(QStringLiteral(") AND (")) + QStringLiteral(") ");
    // Whatever the conditions before hold (an OR of the client's, of the definition's own WHERE),
    // they go in parentheses of their own, so the restriction narrows all of them.
    QString before, after;
    if (!SeparatedSQLByWhere(SQL, before, after)) {
        SQL = before + QStringLiteral(" where ") + restriction + after;
        return;
    }
    PCExpressionPos tk(before, kEscapes);
    QString head, body;
    int depth = 0;
    bool inBody = false;
    while (tk.GetTokenType(0) != PCExpressionPos::tkEnd) {
        const QString name = qv::upTrim(tk.GetTokenName(0));
        if (name == QLatin1String("("))
            ++depth;
        else if (name == QLatin1String(")"))
            --depth;
        if (depth == 0 && name == QLatin1String("WHERE")) {
            // The last WHERE of the outer level: the one the other conditions were added to.
            if (inBody)
                head += body;
            body.clear();
            putToken(head, tk.GetTokenSpace(0), tk.GetTokenName(0));
            inBody = true;
        } else {
            putToken(inBody ? body : head, tk.GetTokenSpace(0), tk.GetTokenName(0));
        }
        tk.Advance();
    }
    SQL = head + QStringLiteral(" (") + body + QStringLiteral(" ) AND") + restriction + after;
}

QString PCDataSetParams::ReplaceParam(const QString& text) {
    return replaceParam(text, nullptr);
}

QString PCDataSetParams::replaceParam(const QString& text, const QList<Token>* tokens) {
    if (qv::trimStr(text).isEmpty())
        return QString();
    TokenWalk tk(text, tokens);
    QString out;
    out.reserve(text.size() + 32);
    while (tk.type() != PCExpressionPos::tkEnd) {
        if (tk.type() != PCExpressionPos::tkColon) {
            putToken(out, tk.space(), tk.name());
            tk.advance();
            continue;
        }
        const bool space = tk.space();
        tk.advance();
        if (tk.type() != PCExpressionPos::tkIdentifier)
            throw Exception(QStringLiteral("错误参数") + text);
        const QString code = tk.name();
        tk.advance();
        const QString value = GetParams(code);
        const XMLNode def = dataSet_->GetParamsNode(code);
        if (!def)
            throw Exception(QStringLiteral("参数不存在,数据集") + eri() + QStringLiteral(" 参数 ") + code);
        const QString type = qv::upTrim(def.Attributes(QStringLiteral("TYPE")));
        if (qv::trimStr(value).isEmpty()) {
            if (type == QLatin1String("INSQL"))
                throw Exception(QStringLiteral("参数不完全,InSQL 类型参数没有指定") + eri() + QStringLiteral(" 参数 ") +
                                code);
            continue;
        }
        const QString dataType = def.Attributes(QStringLiteral("DATATYPE"));
        if (qv::trimStr(dataType).isEmpty())
            throw Exception(QStringLiteral("必须制定参数数据类型") + eri());
        int t = 0;
        if (!typeCode(dataType, t))
            throw Exception(QStringLiteral("必须制定参数数据类型") + eri());
        // The server replaces formulas in braces after this: a value from outside must bring none.
        if (hasBraces(value) && !definedAliasValue(QStringLiteral("PARAM"), code, value))
            throw Exception(QStringLiteral("参数值不能包含公式:") + code);
        QString piece = sqlLiteral(value, t);
        if (type == QLatin1String("OPTION")) {
            piece = PCTools::ReplaceParam(def.Text(), code, piece);
            if (piece.contains(QLatin1Char(':')))
                piece = QStringLiteral(" ") + ReplaceParam(piece) + QStringLiteral(" ");
        }
        putToken(out, space, piece);
    }
    return out;
}

QString PCDataSetParams::ParseAddOnParam() {
    const XMLNode params = PCXML::getSubNodeByPath(dataSet_->getAttDef()->GetDefNode(), "RETRIEVE.PARAMS");
    QString out;
    for (XMLNode c = params.FirstChild(); c; c = c.NextSibling()) {
        if (!qv::isElementNamed(c, QLatin1StringView("PARAM")) ||
            !qv::attributeUpTrimIs(c, "TYPE", QLatin1StringView("ADDON")))
            continue;
        if (qv::trimStr(GetParams(c.Attributes(QStringLiteral("CODE")))).isEmpty())
            continue;
        out += QStringLiteral("  ") + ReplaceParam(c.Text());
    }
    return out;
}

QString PCDataSetParams::ParseColumnParam(const XMLNode& node, const QString& kind) {
    if (!node)
        return QString();
    static const QSet<QString> operators{QStringLiteral(">"),  QStringLiteral("<"),      QStringLiteral("="),
                                         QStringLiteral(">="), QStringLiteral("<="),     QStringLiteral("LIKE"),
                                         QStringLiteral("<>"), QStringLiteral("ISNULL"), QStringLiteral("NOTLIKE")};
    const bool oracle = kind == QLatin1String("OR");
    QString text, joiner;
    bool first = true;
    auto joinerInFront = [&]() -> QString {
        if (first) {
            first = false;
            return QString();
        }
        return joiner.isEmpty() ? QStringLiteral(" AND ") : joiner;
    };
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElement())
            continue;
        const QString name = qv::upTrim(c.NodeName());
        if (name == QLatin1String("KH")) {
            const QString s = ParseColumnParam(c, kind);
            if (!s.isEmpty())
                text += QStringLiteral(" ") + joinerInFront() + QStringLiteral("  ") + s + QStringLiteral(" ");
            continue;
        }
        const QString code = c.Attributes(QStringLiteral("CODE"));
        if (name != QLatin1String("COL") || code.isEmpty())
            continue;
        const XMLNode col = dataSet_->GetColNode(code);
        QString m = col ? qv::trimStr(col.Attributes(QStringLiteral("DBNAME"))) : QString();
        if (m.contains(QLatin1Char(':')))
            m = ReplaceParam(m);
        const QString op = c.Attributes(QStringLiteral("OP"));
        const QString v = qv::trimStr(c.Attributes(QStringLiteral("VALUE")));
        if (hasBraces(v) && !ownConditions_ && !definedAliasValue(QStringLiteral("COL"), code, v))
            throw Exception(QStringLiteral("参数值不能包含公式:") + code);
        if (m.isEmpty() || op.isEmpty() || (v.isEmpty() && op != QLatin1String("ISNULL")))
            continue;
        // Operators and logic words come from clients and go into the statement as written:
        // only the ones the condition editors write are taken.
        const QString uop = qv::upTrim(op);
        if (!operators.contains(uop))
            throw Exception(QStringLiteral("错误的条件运算符:") + op);
        const QString logic = qv::upTrim(c.Attributes(QStringLiteral("LOGICOP")));
        if (!logic.isEmpty() && logic != QLatin1String("AND") && logic != QLatin1String("OR"))
            throw Exception(QStringLiteral("错误的逻辑运算符:") + c.Attributes(QStringLiteral("LOGICOP")));
        int t = 0;
        const bool typed = typeCode(col.Attributes(QStringLiteral("DATATYPE")), t);
        QString piece;
        if (uop == QLatin1String("ISNULL")) {
            piece = QStringLiteral(" ( ") + m + QStringLiteral(" is null ) ");
        } else {
            if (!typed)
                throw Exception(QStringLiteral("列的数据类型错误:") + code);
            auto likeLiteral = [&]() {
                if (t != PCSQLSyntax::ftString)
                    throw Exception(QStringLiteral("类似于条件只能应用于字符型数据"));
                return PCSQLSyntax::FieldSQLStr(v.contains(QLatin1Char('%')) ? v : QStringLiteral("%") + v + "%",
                                                PCSQLSyntax::ftString);
            };
            if (uop == QLatin1String("LIKE")) {
                piece = QStringLiteral(" ( ") + m + QStringLiteral(" ") + op + QStringLiteral(" ") + likeLiteral() +
                        QStringLiteral(" ) ");
            } else if (uop == QLatin1String("NOTLIKE")) {
                piece =
                    QStringLiteral(" ( ") + m + QStringLiteral(" NOT LIKE  ") + likeLiteral() + QStringLiteral(" ) ");
            } else if (v == QLatin1String("''") || v == QLatin1String("\"\"")) {
                if (t != PCSQLSyntax::ftString)
                    throw Exception(QStringLiteral("不能应用条件空字符串到非字符类型的列上"));
                piece = QStringLiteral(" ( ") + m + QStringLiteral(" ") + op + QStringLiteral(" '' ) ");
            } else if (t == PCSQLSyntax::ftDateTime || t == PCSQLSyntax::ftDate) {
                const QString formatted = PCTools::FormatDatetime(v);
                QString c2, q;
                if (v.contains(QLatin1Char(':'))) {
                    c2 = oracle ? QStringLiteral("to_char(") + m + QStringLiteral(",'YYYY-MM-DD HH24:MI:SS')")
                                : QStringLiteral("CONVERT(char(19),") + m + QStringLiteral(",120)");
                    // Compared to the second, so midnight keeps its time of day, which the
                    // normalised text leaves out.
                    const QString second =
                        qv::fromSerial(PCTools::StringToDateTime(v)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    q = QStringLiteral("'") + second + QStringLiteral("'");
                } else {
                    c2 = oracle ? QStringLiteral("to_char(") + m + QStringLiteral(",'yyyy-mm-dd')")
                                : QStringLiteral("CONVERT(char(10),") + m + QStringLiteral(",120)");
                    q = QStringLiteral("'") + formatted.left(10) + QStringLiteral("'");
                }
                piece = QStringLiteral(" ( ") + c2 + QStringLiteral(" ") + op + QStringLiteral(" ") + q +
                        QStringLiteral(" ) ");
            } else {
                piece = QStringLiteral(" ( ") + m + QStringLiteral(" ") + op + QStringLiteral(" ") + sqlLiteral(v, t) +
                        QStringLiteral(" ) ");
            }
        }
        text += QStringLiteral("  ") + joinerInFront() + piece;
        // Checked above to be AND or OR, so the stored text (blanks and case included) joins as written.
        joiner = logic.isEmpty() ? QStringLiteral(" AND ") : c.Attributes(QStringLiteral("LOGICOP"));
    }
    text = qv::trimStr(text);
    return text.isEmpty() ? QString() : QStringLiteral(" ( ") + text + QStringLiteral(" ) ");
}

bool PCDataSetParams::definedAliasValue(const QString& elementName, const QString& code, const QString& value) const {
    const XMLNode aliases = PCXML::getSubNodeByPath(dataSet_->getAttDef()->GetDefNode(), QStringLiteral("ALIASES"));
    const QString want = qv::upTrim(GetAliasCode());
    for (XMLNode a = aliases.FirstChild(); a; a = a.NextSibling())
        if (qv::isElementNamed(a, QLatin1StringView("ALIAS")) && qv::attributeUpTrimIs(a, "CODE", want))
            return definedValue(a, elementName, code, value);
    return false;
}

bool PCDataSetParams::SeparatedSQLByWhere(const QString& text, QString& before, QString& after) {
    PCExpressionPos tk(text, kEscapes);
    QString b, a;
    int depth = 0;
    bool hasWhere = false;
    bool stopped = false;
    while (tk.GetTokenType(0) != PCExpressionPos::tkEnd) {
        const QString name = qv::upTrim(tk.GetTokenName(0));
        if (!stopped) {
            if (name == QLatin1String("("))
                ++depth;
            else if (name == QLatin1String(")"))
                --depth;
            else if (depth == 0 && name == QLatin1String("WHERE"))
                hasWhere = true;
            else if (depth == 0 && (name == QLatin1String("ORDER") || name == QLatin1String("GROUP")) &&
                     qv::upTrim(tk.GetTokenName(1)) == QLatin1String("BY"))
                stopped = true;
        }
        putToken(stopped ? a : b, tk.GetTokenSpace(0), tk.GetTokenName(0));
        tk.Advance();
    }
    before = b;
    after = a;
    return hasWhere;
}

void PCDataSetParams::AddWhereCon(const QString& condition) {
    const QString c = qv::trimStr(condition);
    if (c.isEmpty())
        return;
    QString before, after;
    const bool hasWhere = SeparatedSQLByWhere(SQL, before, after);
    PCExpressionPos tk(c, kEscapes);
    const QString lead = qv::upTrim(tk.GetTokenName(0));
    const bool leads = lead == QLatin1String("AND") || lead == QLatin1String("OR");
    QString rest;
    if (leads) {
        tk.Advance();
        while (tk.GetTokenType(0) != PCExpressionPos::tkEnd) {
            putToken(rest, tk.GetTokenSpace(0), tk.GetTokenName(0));
            tk.Advance();
        }
    }
    QString piece;
    if (hasWhere)
        piece = leads ? QStringLiteral("  ") + lead + QStringLiteral(" (") + rest + QStringLiteral(") ")
                      : QStringLiteral(" AND (") + c + QStringLiteral(")");
    else
        piece = leads ? QStringLiteral(" where ") + QStringLiteral("   ") + QStringLiteral(" (") + rest +
                            QStringLiteral(") ")
                      : QStringLiteral(" where ") + QStringLiteral("  (") + c + QStringLiteral(")");
    SQL = before + QStringLiteral(" ") + piece + after;
}

void PCDataSetParams::CheckFilterText(const QString& text) const {
    if (qv::trimStr(text).isEmpty())
        return;
    const QString error = QStringLiteral("错误的过滤条件:") + text;
    // Names a filter may use: the codes and database names of the columns (each part of a
    // table.column name), the key column and the update tables.
    QSet<QString> names;
    const XMLNode def = dataSet_->getAttDef()->GetDefNode();
    auto addName = [&](const QString& n) {
        const QString t = qv::upTrim(n);
        if (t.isEmpty())
            return;
        names.insert(t);
        for (const QString& part : t.split(QLatin1Char('.')))
            names.insert(qv::trimStr(part));
    };
    for (XMLNode c = PCXML::getSubNodeByPath(def, "RETRIEVE.COLUMNS").FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElement())
            continue;
        addName(c.Attributes(QStringLiteral("CODE")));
        const QString db = qv::trimStr(c.Attributes(QStringLiteral("DBNAME")));
        static const QRegularExpression plain(
            QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)?$"));
        if (plain.match(db).hasMatch())
            addName(db);
    }
    addName(dataSet_->GetIDCols());
    addName(dataSet_->GetUpdateTable());
    addName(dataSet_->GetRealUpdateTable());
    static const QSet<QString> words{QStringLiteral("NOT"),   QStringLiteral("LIKE"), QStringLiteral("IN"),
                                     QStringLiteral("IS"),    QStringLiteral("NULL"), QStringLiteral("BETWEEN"),
                                     QStringLiteral("ESCAPE")};

    // The server replaces formulas in braces in the whole statement, literals included.
    if (hasBraces(text))
        throw Exception(error);
    QString trailing;
    const PCSQLTokens tokens = PCSQLLexer::tokenize(text, false, &trailing);
    // Only plain blanks between tokens: a comment would hide the rest of the statement.
    auto blanksOnly = [](const QString& space) {
        for (const QChar c : space)
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\v' && c != u'\f' && c != u'\r')
                return false;
        return true;
    };
    if (!blanksOnly(trailing))
        throw Exception(error);
    // Names are plain identifiers; literals are whole '…' texts, quoted names whole "…" names.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QRegularExpression number(QStringLiteral("^[0-9.]+([eE][+-]?[0-9]+)?$"));
    static const QRegularExpression quotedName(QStringLiteral("^\"[^\"]*\"$"));
    static const QSet<QString> logic{QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("TRUE"),
                                     QStringLiteral("FALSE")};
    static const QSet<QString> operators{
        QStringLiteral(","),  QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral(">"), QStringLiteral("<="),
        QStringLiteral(">="), QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("!"), QStringLiteral("+"),
        QStringLiteral("%"),  QStringLiteral("|"),  QStringLiteral("||")};
    int depth = 0;
    QString previous;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const PCSQLToken& t = tokens[i];
        const PCSQLToken* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
        if (!blanksOnly(t.space))
            throw Exception(error);
        switch (t.kind) {
        case PCSQLToken::Word: {
            const QString u = t.text.toUpper();
            if (!identifier.match(t.text).hasMatch())
                throw Exception(error);
            if (logic.contains(u))
                break;
            // A call is no plain condition, whatever the name.
            if (next && next->isPunct("(") && !words.contains(u))
                throw Exception(error);
            if (!names.contains(u) && !words.contains(u))
                throw Exception(error);
            break;
        }
        case PCSQLToken::QuotedName:
            if (!quotedName.match(t.text).hasMatch() || !names.contains(qv::upTrim(t.text.mid(1, t.text.size() - 2))))
                throw Exception(error);
            break;
        case PCSQLToken::String:
            if (!isQuotedLiteral(t.text))
                throw Exception(error);
            break;
        case PCSQLToken::Number:
            if (!number.match(t.text).hasMatch())
                throw Exception(error);
            break;
        case PCSQLToken::Param:
            throw Exception(error);
        case PCSQLToken::Punct:
            if (t.text == QLatin1String("(")) {
                ++depth;
            } else if (t.text == QLatin1String(")")) {
                if (--depth < 0)
                    throw Exception(error);
            } else if (t.text == QLatin1String(".")) {
                // Only the dot of table.column.
                if (!next || next->kind != PCSQLToken::Word || !identifier.match(next->text).hasMatch() ||
                    logic.contains(next->text.toUpper()) || next->hasSpace() || t.hasSpace())
                    throw Exception(error);
            } else if (t.text == QLatin1String("-") || t.text == QLatin1String("/") || t.text == QLatin1String("*")) {
                // Openers and closers of comments, written apart from a comment, stay refused.
                if (!t.hasSpace() && (previous == QLatin1String("-") || previous == QLatin1String("/") ||
                                      previous == QLatin1String("*")))
                    throw Exception(error);
            } else if (!operators.contains(t.text)) {
                throw Exception(error); // ; : :: [ ] @ & \ and the rest
            }
            break;
        }
        previous = t.kind == PCSQLToken::String ? QString() : t.text;
    }
    if (depth != 0)
        throw Exception(error);
}
