/*
 * Turns the text of a filter or aggregate expression into a node tree and computes it over rows of
 * a store. The constructor runs a recursive-descent parser that pulls one token at a time,
 * resolves field names to column numbers and prepares field-against-literal comparisons for direct
 * column reads. test() and evaluate() give the root to Eval, whose truth() and value() call each
 * other down the tree. aggregate() first fills the result kept in each aggregate node, then
 * evaluates the root over those results. The tree holds column numbers and the store by reference,
 * so the store must outlive it with its columns unchanged.
 */
#include "platform/QVTableExpr.h"

#include "platform/QVDateTime.h"
#include "platform/QVText.h"

#include <cmath>

struct QVTableExpr::Node {
    enum Kind { Lit, Field, Neg, Add, Sub, Mul, Div, Cmp, And, Or, Not, IsNull, Like, In, Func, Agg, Star };
    // The order must match the ops table in parseCmp() and the flip table in optimise(), which are
    // both indexed by these values.
    enum Op { EQ, NE, LT, GT, LE, GE };
    // The order must match the aggs table in parseCall(), whose index is stored in agg as it is.
    enum AggKind { Sum, Count, Avg, Min, Max };
    Kind kind;
    PCVariant lit;
    int col = -1;
    int op = EQ;
    // Set for IS NOT NULL, NOT LIKE and NOT IN; a NOT in front of a whole condition makes a Not
    // node instead.
    bool negate = false;
    // Two-sided kinds hold left then right, In holds the tested value and then its list items, and
    // the one-sided kinds use kids[0] alone.
    std::vector<std::unique_ptr<Node>> kids;
    // Field-against-literal comparisons read the column directly: 1 numbers, 2 texts.
    int fast = 0;
    // The literal made ready for the fast path: num serves fast 1 and str serves fast 2. A fast of
    // 3 tests whether the field begins with str.
    double num = 0;
    QString str;
    QString func;
    int agg = Sum;
    // Written by aggregate() and read back by value() for the same call, so two threads must not
    // aggregate through one expression at once.
    mutable PCVariant aggValue;
    explicit Node(Kind k) : kind(k) {}
};

using Node = QVTableExpr::Node;

// ------------------------------------------------------------------------------------------
struct QVTableExprParser {
    enum Tok { End, Ident, Number, Str, Sym, LPar, RPar, Comma };
    // Bound to the text given to the constructor, so the parser must not outlive that call.
    const QString& s;
    const QVTableStore& store;
    bool allowAgg;
    QVTableExpr& owner;
    // Stands just past the current token, not at its start.
    qsizetype pos = 0;
    Tok tok = End;
    // The token's text without quotes or brackets; it stays empty for parentheses, commas and the
    // end.
    QString tv;
    // True while the argument of an aggregate is being parsed: fields and * are accepted there,
    // and a nested aggregate is refused.
    bool inAgg = false;

    [[noreturn]] void fail(const QString& why) const {
        throw QVTableError(QStringLiteral("Invalid expression \"%1\": %2").arg(s, why));
    }

    // Everything above 0x7F counts as part of a name, so names in other scripts need no brackets.
    // A digit may follow but not begin a name.
    static bool identStart(QChar c) {
        return c.isLetter() || c == u'_' || c == u'$' || c == u'#' || c.unicode() > 0x7F;
    }
    static bool identPart(QChar c) { return identStart(c) || c.isDigit(); }

    // Moves to the next token, replacing tok and tv. Whoever still needs the old text must copy it
    // before the call.
    void next() {
        while (pos < s.size() && s.at(pos).isSpace())
            ++pos;
        tv.clear();
        if (pos >= s.size()) {
            tok = End;
            return;
        }
        QChar c = s.at(pos);
        if (c == u'\'' || c == u'"') {
            QChar q = c;
            ++pos;
            while (true) {
                if (pos >= s.size())
                    fail(QStringLiteral("unterminated text"));
                if (s.at(pos) == q) {
                    // A doubled quote stands for one quote inside the text: 'it''s' is read as
                    // it's. The other kind of quote needs no doubling.
                    if (pos + 1 < s.size() && s.at(pos + 1) == q) {
                        tv += q;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                tv += s.at(pos++);
            }
            tok = Str;
            return;
        }
        // Brackets allow a field name with spaces or signs in it; everything up to the first ] is
        // taken as it stands.
        if (c == u'[') {
            qsizetype e = s.indexOf(u']', pos + 1);
            if (e < 0)
                fail(QStringLiteral("missing ]"));
            tv = s.mid(pos + 1, e - pos - 1);
            pos = e + 1;
            tok = Ident;
            return;
        }
        if (c.isDigit() || (c == u'.' && pos + 1 < s.size() && s.at(pos + 1).isDigit())) {
            qsizetype b = pos;
            while (pos < s.size() && (s.at(pos).isDigit() || s.at(pos) == u'.'))
                ++pos;
            // An exponent is taken only when a digit follows it, with or without a sign. 1e5 is
            // one number, while 2em gives the number 2 and then the name em.
            if (pos < s.size() && (s.at(pos) == u'e' || s.at(pos) == u'E')) {
                qsizetype p = pos + 1;
                if (p < s.size() && (s.at(p) == u'+' || s.at(p) == u'-'))
                    ++p;
                if (p < s.size() && s.at(p).isDigit()) {
                    pos = p;
                    while (pos < s.size() && s.at(pos).isDigit())
                        ++pos;
                }
            }
            tv = s.mid(b, pos - b);
            tok = Number;
            return;
        }
        if (identStart(c)) {
            qsizetype b = pos;
            while (pos < s.size() && identPart(s.at(pos)))
                ++pos;
            tv = s.mid(b, pos - b);
            tok = Ident;
            return;
        }
        // Stepping past the character first lets the cases below look at s.at(pos) for the second
        // half of a two-character operator.
        ++pos;
        switch (c.unicode()) {
        case '(':
            tok = LPar;
            return;
        case ')':
            tok = RPar;
            return;
        case ',':
            tok = Comma;
            return;
        case '<':
            if (pos < s.size() && (s.at(pos) == u'=' || s.at(pos) == u'>'))
                tv = QString(c) + s.at(pos++);
            else
                tv = c;
            tok = Sym;
            return;
        case '>':
        case '!':
            if (pos < s.size() && s.at(pos) == u'=')
                tv = QString(c) + s.at(pos++);
            else
                tv = c;
            if (tv == QLatin1String("!"))
                fail(QStringLiteral("unexpected !"));
            tok = Sym;
            return;
        case '=':
        case '+':
        case '-':
        case '*':
        case '/':
            tv = c;
            tok = Sym;
            return;
        default:
            fail(QStringLiteral("unexpected character '%1'").arg(c));
        }
    }

    bool isKw(const char* kw) const { return tok == Ident && tv.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0; }
    bool isSym(const char* sym) const { return tok == Sym && tv == QLatin1String(sym); }
    void expect(Tok t, const char* what) {
        if (tok != t)
            fail(QStringLiteral("%1 expected").arg(QLatin1String(what)));
        next();
    }

    std::unique_ptr<Node> binary(Node::Kind k, std::unique_ptr<Node> a, std::unique_ptr<Node> b) {
        auto n = std::make_unique<Node>(k);
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(b));
        return n;
    }

    // Each level calls the next tighter one: OR, AND, NOT, comparison, + and -, * and /, sign,
    // single value. So A OR B AND C becomes Or(A, And(B, C)), and a new operator must be placed at
    // the level of its binding strength.
    std::unique_ptr<Node> parseOr() {
        auto a = parseAnd();
        while (isKw("OR")) {
            next();
            a = binary(Node::Or, std::move(a), parseAnd());
        }
        return a;
    }
    std::unique_ptr<Node> parseAnd() {
        auto a = parseNot();
        while (isKw("AND")) {
            next();
            a = binary(Node::And, std::move(a), parseNot());
        }
        return a;
    }
    // NOT binds looser than a comparison, so NOT A = 5 negates the whole of A = 5. The recursion
    // lets it be repeated.
    std::unique_ptr<Node> parseNot() {
        if (isKw("NOT")) {
            next();
            auto n = std::make_unique<Node>(Node::Not);
            n->kids.push_back(parseNot());
            return n;
        }
        return parseCmp();
    }
    std::unique_ptr<Node> parseCmp() {
        auto a = parseAdd();
        static const char* ops[] = {"=", "<>", "<", ">", "<=", ">="};
        // The tokenizer has already joined two-character operators, so "<" cannot match the front
        // of "<=" here. Only one comparison is taken: in A < B < C the second < is left over and
        // the constructor refuses it.
        for (int i = 0; i < 6; ++i) {
            if (isSym(ops[i]) || (i == 1 && isSym("!="))) {
                next();
                auto n = binary(Node::Cmp, std::move(a), parseAdd());
                n->op = i;
                // Has to follow the setting of op, which optimise() reads and may turn round.
                optimise(*n);
                return n;
            }
        }
        if (isKw("IS")) {
            next();
            auto n = std::make_unique<Node>(Node::IsNull);
            if (isKw("NOT")) {
                n->negate = true;
                next();
            }
            if (!isKw("NULL"))
                fail(QStringLiteral("NULL expected"));
            next();
            n->kids.push_back(std::move(a));
            return n;
        }
        // This NOT comes after the left operand, as in A NOT LIKE 'x'; once it is read, only LIKE
        // or IN may follow.
        bool neg = false;
        if (isKw("NOT")) {
            neg = true;
            next();
            if (!isKw("LIKE") && !isKw("IN"))
                fail(QStringLiteral("LIKE or IN expected"));
        }
        if (isKw("LIKE")) {
            next();
            auto n = binary(Node::Like, std::move(a), parseAdd());
            n->negate = neg;
            return n;
        }
        if (isKw("IN")) {
            next();
            expect(LPar, "(");
            auto n = std::make_unique<Node>(Node::In);
            n->negate = neg;
            n->kids.push_back(std::move(a));
            while (true) {
                // Items may be arithmetic but not conditions. An empty list fails here, since the
                // closing parenthesis is no value.
                n->kids.push_back(parseAdd());
                if (tok == Comma) {
                    next();
                    continue;
                }
                expect(RPar, ")");
                break;
            }
            return n;
        }
        return a;
    }
    std::unique_ptr<Node> parseAdd() {
        auto a = parseMul();
        while (isSym("+") || isSym("-")) {
            // The sign must be read before next() overwrites tv. The loop groups from the left, so
            // 10 - 4 - 3 is (10 - 4) - 3 = 3.
            Node::Kind k = tv == QLatin1String("+") ? Node::Add : Node::Sub;
            next();
            a = binary(k, std::move(a), parseMul());
        }
        return a;
    }
    std::unique_ptr<Node> parseMul() {
        auto a = parseUnary();
        while (isSym("*") || isSym("/")) {
            Node::Kind k = tv == QLatin1String("*") ? Node::Mul : Node::Div;
            next();
            a = binary(k, std::move(a), parseUnary());
        }
        return a;
    }
    std::unique_ptr<Node> parseUnary() {
        if (isSym("-")) {
            next();
            auto inner = parseUnary();
            // A signed number is folded into one literal, because optimise() looks only for Lit
            // nodes: with a Neg node there, F = -5 would lose the direct column read.
            if (inner->kind == Node::Lit && inner->lit.isNumeric()) {
                inner->lit = -inner->lit;
                return inner;
            }
            auto n = std::make_unique<Node>(Node::Neg);
            n->kids.push_back(std::move(inner));
            return n;
        }
        if (isSym("+")) {
            next();
            return parseUnary();
        }
        return parsePrimary();
    }
    std::unique_ptr<Node> parsePrimary() {
        if (tok == Number) {
            auto n = std::make_unique<Node>(Node::Lit);
            bool ok = false;
            // Whole numbers become int when they fit and 64-bit otherwise: 3000000000 is kept as a
            // qint64. Text that toLongLong() refuses, such as 1.5 or 1e5, is read as a double.
            qint64 i = tv.toLongLong(&ok);
            if (ok)
                n->lit = i >= INT_MIN && i <= INT_MAX ? PCVariant(int(i)) : PCVariant(i);
            else
                n->lit = PCVariant(tv.toDouble());
            next();
            return n;
        }
        if (tok == Str) {
            auto n = std::make_unique<Node>(Node::Lit);
            n->lit = PCVariant(tv);
            next();
            return n;
        }
        if (tok == LPar) {
            next();
            auto n = parseOr();
            expect(RPar, ")");
            return n;
        }
        // A * is met here only where a value is expected; between two values parseMul() has
        // already taken it as multiplication.
        if (isSym("*") && inAgg) {
            next();
            return std::make_unique<Node>(Node::Star);
        }
        if (tok != Ident)
            fail(QStringLiteral("value expected"));
        QString name = tv;
        next();
        // A parenthesis after a name makes it a call, so this is checked before the name is tried
        // as a constant or a field.
        if (tok == LPar)
            return parseCall(name);
        if (name.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
            auto n = std::make_unique<Node>(Node::Lit);
            n->lit = PCVariant::null();
            return n;
        }
        if (name.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
            auto n = std::make_unique<Node>(Node::Lit);
            n->lit = PCVariant(name.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0);
            return n;
        }
        // An aggregate expression is computed for a whole range of rows, so a bare field would
        // have no single row to be read from. Constants were handled above and stay allowed.
        if (allowAgg && !inAgg)
            fail(QStringLiteral("field %1 outside an aggregate").arg(name));
        int col = store.columnOf(name);
        if (col < 0)
            throw QVTableError(QStringLiteral("Field '%1' not found").arg(name));
        auto n = std::make_unique<Node>(Node::Field);
        n->col = col;
        return n;
    }
    std::unique_ptr<Node> parseCall(const QString& name) {
        QString up = name.toUpper();
        static const char* aggs[] = {"SUM", "COUNT", "AVG", "MIN", "MAX"};
        for (int i = 0; i < 5; ++i) {
            if (up != QLatin1String(aggs[i]))
                continue;
            if (!allowAgg || inAgg)
                fail(QStringLiteral("aggregate %1 not allowed here").arg(name));
            next();
            auto n = std::make_unique<Node>(Node::Agg);
            n->agg = i;
            inAgg = true;
            n->kids.push_back(parseOr());
            inAgg = false;
            if (n->kids[0]->kind == Node::Star && i != Node::Count)
                fail(QStringLiteral("* only in COUNT"));
            expect(RPar, ")");
            // The list only points at nodes owned by the tree. Moving the unique_ptr into a parent
            // leaves the node at its address, so the pointer stays good while the tree is built
            // around it.
            owner.aggs_.push_back(n.get());
            return n;
        }
        // A function added here also needs its own branch in Eval::value(), which trims for
        // whatever is not UPPER or LOWER.
        if (up != QLatin1String("UPPER") && up != QLatin1String("LOWER") && up != QLatin1String("TRIM"))
            fail(QStringLiteral("unknown function %1").arg(name));
        next();
        auto n = std::make_unique<Node>(Node::Func);
        n->func = up;
        n->kids.push_back(parseOr());
        expect(RPar, ")");
        return n;
    }

    // A comparison of a field with a literal reads the column directly.
    void optimise(Node& n) {
        // The field is brought to the left, which the tests below and truth() rely on, and the
        // operator is mirrored with it: 5 < F becomes F > 5.
        if (n.kids[0]->kind == Node::Lit && n.kids[1]->kind == Node::Field) {
            std::swap(n.kids[0], n.kids[1]);
            static const int flip[] = {Node::EQ, Node::NE, Node::GT, Node::LT, Node::GE, Node::LE};
            n.op = flip[n.op];
        }
        if (n.kids[1]->kind == Node::Lit && n.kids[1]->lit.isNull() && (n.op == Node::EQ || n.op == Node::NE)) {
            // "F = NULL" asks for blank fields, "F <> NULL" for filled ones.
            n.kind = Node::IsNull;
            n.negate = n.op == Node::NE;
            // IsNull looks at kids[0] alone, so the literal is dropped.
            n.kids.pop_back();
            return;
        }
        // Anything else keeps fast at 0 and is compared as variants: UPPER(F) = 'ab*' has a call
        // on the left, so its star gets no special handling here.
        if (n.kids[0]->kind != Node::Field || n.kids[1]->kind != Node::Lit)
            return;
        const PCVariant& lit = n.kids[1]->lit;
        if (lit.isUnassigned())
            return;
        const QVFieldDef& def = store.defs()[size_t(n.kids[0]->col)];
        QVStorage st = qvft::storageOf(def.type);
        if (st == QVStorage::Text && lit.isString()) {
            n.fast = 2;
            n.str = lit.rawString();
            // A text ending in "*" compared for (in)equality matches by its beginning.
            if ((n.op == Node::EQ || n.op == Node::NE) && n.str.endsWith(QLatin1Char('*'))) {
                // For F = 'ab*' str becomes "ab". Ordering operators keep the star as an ordinary
                // character and stay at 2.
                n.fast = 3;
                n.str.chop(1);
            }
        } else if (qvft::isDateTime(def.type)) {
            double d;
            // The date is parsed once here rather than for each row. A text that is no date leaves
            // fast at 0, and the comparison goes through PCVariant::compare().
            if (lit.isString() && qv::parseDateTime(lit.rawString().trimmed(), d)) {
                n.fast = 1;
                n.num = d;
            } else if (lit.isNumeric()) {
                n.fast = 1;
                n.num = lit.toDouble();
            }
        } else if (st != QVStorage::Text && st != QVStorage::Bytes && st != QVStorage::Int8) {
            // Numeric columns take a numeric literal or a text that reads as a number, so F = '12'
            // compares with 12. Int8 columns do not come here and are compared as variants.
            double d;
            if (lit.isNumeric()) {
                n.fast = 1;
                n.num = lit.toDouble();
            } else if (lit.isString() && qv::strToFloat(lit.rawString().trimmed(), d)) {
                n.fast = 1;
                n.num = d;
            }
        }
    }
};

// ------------------------------------------------------------------------------------------
namespace {

// Computes nodes for one row. It is made anew for each call with the current case setting, and the
// tree keeps no trace of that setting, so it can be changed after parsing.
struct Eval {
    const QVTableStore& st;
    bool ci;

    static bool cmpResult(int op, int c) {
        switch (op) {
        case Node::EQ:
            return c == 0;
        case Node::NE:
            return c != 0;
        case Node::LT:
            return c < 0;
        case Node::GT:
            return c > 0;
        case Node::LE:
            return c <= 0;
        default:
            return c >= 0;
        }
    }

    // The whole text must match the pattern, not just a part of it. With "%b" on "abcb", the b at
    // index 1 leaves text over, so the match goes back to the % and succeeds with the last b.
    static bool like(QStringView text, QStringView pat, bool ci) {
        // Iterative match of % (any run) and _ (one character) with backtracking to the last %.
        qsizetype t = 0, p = 0, starP = -1, starT = 0;
        auto eq = [ci](QChar a, QChar b) { return ci ? a.toCaseFolded() == b.toCaseFolded() : a == b; };
        while (t < text.size()) {
            if (p < pat.size() && (pat[p] == u'_' || (pat[p] != u'%' && eq(pat[p], text[t])))) {
                ++p;
                ++t;
            } else if (p < pat.size() && pat[p] == u'%') {
                // First lets the % cover nothing, remembering where to resume if the rest of the
                // pattern fails.
                starP = p++;
                starT = t;
            } else if (starP >= 0) {
                // Lets the last % swallow one more character and tries the pattern after it again.
                // Going back to an earlier % is not needed, as the later one can cover any further
                // run.
                p = starP + 1;
                t = ++starT;
            } else {
                return false;
            }
        }
        // The text is used up, so what is left of the pattern may only be % signs.
        while (p < pat.size() && pat[p] == u'%')
            ++p;
        return p == pat.size();
    }

    // Gives a node's value; conditions come out as a boolean through truth(). The default branches
    // here and in truth() call each other, so each Kind needs its own case in one of the two, or
    // the recursion would not end.
    PCVariant value(const Node& n, quint32 slot) const {
        switch (n.kind) {
        case Node::Lit:
            return n.lit;
        case Node::Field:
            return st.value(slot, n.col);
        case Node::Neg:
            return -value(*n.kids[0], slot);
        case Node::Add:
            return value(*n.kids[0], slot) + value(*n.kids[1], slot);
        case Node::Sub:
            return value(*n.kids[0], slot) - value(*n.kids[1], slot);
        case Node::Mul:
            return value(*n.kids[0], slot) * value(*n.kids[1], slot);
        case Node::Div: {
            // Division is done in doubles, so 7 / 2 is 3.5. A null operand or a zero divisor gives
            // null instead of an error.
            PCVariant a = value(*n.kids[0], slot), b = value(*n.kids[1], slot);
            if (a.isNull() || b.isNull())
                return PCVariant::null();
            double d = b.toDouble();
            if (d == 0)
                return PCVariant::null();
            return PCVariant(a.toDouble() / d);
        }
        case Node::Func: {
            PCVariant a = value(*n.kids[0], slot);
            if (a.isNull())
                return a;
            if (n.func == QLatin1String("UPPER"))
                return PCVariant(a.toString().toUpper());
            if (n.func == QLatin1String("LOWER"))
                return PCVariant(a.toString().toLower());
            return PCVariant(a.toString().trimmed());
        }
        case Node::Agg:
            return n.aggValue;
        case Node::Star:
            return PCVariant(1);
        default:
            return PCVariant(truth(n, slot));
        }
    }

    bool truth(const Node& n, quint32 slot) const {
        switch (n.kind) {
        case Node::And:
            return truth(*n.kids[0], slot) && truth(*n.kids[1], slot);
        case Node::Or:
            return truth(*n.kids[0], slot) || truth(*n.kids[1], slot);
        case Node::Not:
            // There are only two truth values, and a comparison with a null field is false. So NOT
            // A = 5 accepts a row whose A is null, while A <> 5 rejects it.
            return !truth(*n.kids[0], slot);
        case Node::Cmp: {
            if (n.fast) {
                int col = n.kids[0]->col;
                // A null field fails each operator, <> included; blank fields are asked for
                // through IsNull.
                if (st.isNull(slot, col))
                    return false;
                if (n.fast == 1) {
                    double d = st.numberAt(slot, col);
                    return cmpResult(n.op, d < n.num ? -1 : (d > n.num ? 1 : 0));
                }
                // Only = and <> reach this: the first wants the beginning to match, the second
                // wants it not to.
                if (n.fast == 3)
                    return st.textStartsWith(slot, col, n.str, ci ? Qt::CaseInsensitive : Qt::CaseSensitive) ==
                           (n.op == Node::EQ);
                return cmpResult(n.op, st.compareText(slot, col, n.str, ci ? Qt::CaseInsensitive : Qt::CaseSensitive));
            }
            PCVariant a = value(*n.kids[0], slot), b = value(*n.kids[1], slot);
            if (a.isUnassigned() || b.isUnassigned())
                return false;
            try {
                return cmpResult(n.op, PCVariant::compare(a, b, ci));
            } catch (const Exception&) {
                // Values that cannot be compared make the condition false rather than stopping the
                // filter.
                return false;
            }
        }
        case Node::IsNull: {
            const Node& k = *n.kids[0];
            bool isNull = k.kind == Node::Field ? st.isNull(slot, k.col) : value(k, slot).isUnassigned();
            return isNull != n.negate;
        }
        case Node::Like: {
            // A missing operand gives false before negate is applied, so NOT LIKE rejects such
            // rows too.
            PCVariant a = value(*n.kids[0], slot), b = value(*n.kids[1], slot);
            if (a.isUnassigned() || b.isUnassigned())
                return false;
            return like(a.toString(), b.toString(), ci) != n.negate;
        }
        case Node::In: {
            PCVariant a = value(*n.kids[0], slot);
            // As with LIKE, a missing tested value is false for both IN and NOT IN.
            if (a.isUnassigned())
                return false;
            bool found = false;
            for (size_t i = 1; i < n.kids.size() && !found; ++i) {
                PCVariant b = value(*n.kids[i], slot);
                // The try block is inside the loop so that an item that cannot be compared counts
                // as no match and the later items are still tried.
                try {
                    found = !b.isUnassigned() && PCVariant::compare(a, b, ci) == 0;
                } catch (const Exception&) {
                }
            }
            return found != n.negate;
        }
        default: {
            PCVariant v = value(n, slot);
            if (v.isUnassigned())
                return false;
            try {
                return v.toBool();
            } catch (const Exception&) {
                return false;
            }
        }
        }
    }
};

} // namespace

QVTableExpr::QVTableExpr(const QString& text, const QVTableStore& store, bool allowAggregates)
    : store_(store), text_(text) {
    // The values fill the parser's fields in their order of declaration, so a field added or moved
    // there must be followed here.
    QVTableExprParser p{text, store, allowAggregates, *this, 0, QVTableExprParser::End, QString(), false};
    // The parse functions expect the current token to be loaded already.
    p.next();
    if (p.tok == QVTableExprParser::End)
        p.fail(QStringLiteral("empty"));
    root_ = p.parseOr();
    // Parentheses and commas have no text in tv, so the message takes the character just before
    // pos instead.
    if (p.tok != QVTableExprParser::End)
        p.fail(QStringLiteral("unexpected \"%1\"").arg(p.tv.isEmpty() ? text.mid(p.pos - 1, 1) : p.tv));
    // With aggregates allowed at least one is required, so a plain 1 + 2 is refused in that mode.
    if (allowAggregates && aggs_.empty())
        p.fail(QStringLiteral("no aggregate function"));
}

// Defined here because destroying root_ needs the full Node type, which the header only declares.
QVTableExpr::~QVTableExpr() = default;

bool QVTableExpr::test(quint32 slot) const {
    return Eval{store_, ci_}.truth(*root_, slot);
}

PCVariant QVTableExpr::evaluate(quint32 slot) const {
    return Eval{store_, ci_}.value(*root_, slot);
}

PCVariant QVTableExpr::aggregate(const quint32* begin, const quint32* end) const {
    Eval ev{store_, ci_};
    for (Node* a : aggs_) {
        const Node& arg = *a->kids[0];
        // When the argument is a bare field, the loops below can ask the store about the column
        // without building a variant for each row.
        int col = arg.kind == Node::Field ? arg.col : -1;
        bool numericCol = col >= 0 && qvft::storageOf(store_.defs()[size_t(col)].type) != QVStorage::Text &&
                          qvft::storageOf(store_.defs()[size_t(col)].type) != QVStorage::Bytes;
        qint64 count = 0;
        switch (a->agg) {
        case Node::Sum:
        case Node::Avg: {
            double sum = 0;
            // Whether all values are whole is known only at the end, so both totals are kept. For
            // 1, 2 and 2.5 isum stops at 3 and the result is the double total 5.5.
            bool allInt = true;
            qint64 isum = 0;
            for (const quint32* p = begin; p != end; ++p) {
                if (numericCol) {
                    if (store_.isNull(*p, col))
                        continue;
                    sum += store_.numberAt(*p, col);
                    ++count;
                    continue;
                }
                PCVariant v = ev.value(arg, *p);
                if (v.isUnassigned())
                    continue;
                if (v.isOrdinal() && allInt)
                    isum += v.toInt64();
                else
                    allInt = false;
                sum += v.toDouble();
                ++count;
            }
            // Nulls were skipped and not counted: the average of 4, null and 8 is 12 / 2 = 6. With
            // nothing counted the result is null, not 0. A numeric column read directly sums to a
            // double, even if it holds integers.
            if (count == 0)
                a->aggValue = PCVariant::null();
            else if (a->agg == Node::Avg)
                a->aggValue = PCVariant(sum / double(count));
            else if (!numericCol && allInt)
                a->aggValue = PCVariant(isum);
            else
                a->aggValue = PCVariant(sum);
            break;
        }
        case Node::Count: {
            for (const quint32* p = begin; p != end; ++p) {
                if (arg.kind == Node::Star)
                    ++count;
                else if (col >= 0 ? !store_.isNull(*p, col) : !ev.value(arg, *p).isUnassigned())
                    ++count;
            }
            a->aggValue = PCVariant(int(count));
            break;
        }
        default: {
            PCVariant best = PCVariant::null();
            for (const quint32* p = begin; p != end; ++p) {
                PCVariant v = ev.value(arg, *p);
                if (v.isUnassigned())
                    continue;
                // A null best means no value has been taken yet, so the first one is accepted
                // without comparing. Later ones must be strictly better, so among equals the
                // earliest row's value stays.
                int c = best.isNull() ? 0 : PCVariant::compare(v, best, ci_);
                if (best.isNull() || (a->agg == Node::Min ? c < 0 : c > 0))
                    best = v;
            }
            a->aggValue = best;
        }
        }
    }
    // With aggregates allowed, fields stand only inside them and their stored results are used
    // here, so the slot is not read and 0 will do for an empty range. SUM(A) / COUNT(*) over no
    // rows is null / 0, which gives null.
    return ev.value(*root_, begin == end ? 0 : *begin);
}
