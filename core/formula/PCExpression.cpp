/*
 * Compiles a formula text into a tree by recursive descent, then walks the tree to get its value.
 * Compiler pulls tokens from a PCExpressionPos; a syntax error becomes a Fail node placed behind
 * whatever was already parsed, so it is raised during the walk and not while compiling. Trees for
 * plain texts are kept per thread, while a formula read from a caller's tokenizer is compiled
 * anew. The walk asks resolvers_ for identifiers and for functions that are not built in, so
 * GetValueOfExp sets that field before calling eval. Errors leave wrapped with the formula text,
 * except PCArgIndexError, which passes unchanged.
 */
#include "core/formula/PCExpression.h"

#include "core/formula/PCExpressionNode.h"
#include "core/formula/PCFormulaValues.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QHash>
#include <cmath>

namespace {

using Node = PCExpressionNode;
using NodePtr = PCExpressionNodePtr;
using Tk = PCExpressionPos;

// A syntax error met while compiling: partial holds what must still run before the error is
// raised (everything the formula computes before the place of the error), ending in a Fail.
struct ParseFail {
    NodePtr partial;
};

NodePtr makeNode(Node::Kind kind) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    return n;
}

// The message travels in the name field; eval throws it as an Exception when the walk reaches the
// node.
NodePtr failNode(const QString& message) {
    NodePtr n = makeNode(Node::Fail);
    n->name = message;
    return n;
}

NodePtr constNode(PCVariant v) {
    NodePtr n = makeNode(Node::Const);
    n->value = std::move(v);
    return n;
}

// Runs done (in order) and then the failing part.
NodePtr seqNode(std::vector<NodePtr> done, NodePtr failing) {
    // With nothing to run first, the failing part is returned bare and no Seq level is added.
    if (done.empty())
        return failing;
    NodePtr n = makeNode(Node::Seq);
    n->kids = std::move(done);
    n->kids.push_back(std::move(failing));
    return n;
}

// Form for callers that hold one finished operand; a null done adds nothing to the sequence.
NodePtr seqNode(NodePtr done, NodePtr failing) {
    std::vector<NodePtr> v;
    if (done)
        v.push_back(std::move(done));
    return seqNode(std::move(v), std::move(failing));
}

// The grammar, loosest level first: AND/OR, comparisons, + -, * /, primaries.
class Compiler {
public:
    // The tokenizer is borrowed and advanced in place, so after compile it stands behind the
    // tokens that were read.
    explicit Compiler(Tk& tk) : tk_(tk) {}

    NodePtr compile() {
        try {
            // Parsing stops at the first token that continues no operator level and leaves it
            // unread, because a caller's tokenizer may hold more text after the formula.
            return exp();
        } catch (ParseFail& f) {
            return std::move(f.partial);
        }
    }

private:
    // Tokenizer errors become failures at the place where the token was needed.
    int type(int i) {
        try {
            return tk_.GetTokenType(i);
        } catch (const PCArgIndexError&) {
            // Rethrown unchanged, so it leaves the compilation as itself instead of turning into a
            // Fail node; GetValueOfExp lets it pass in the same way.
            throw;
        } catch (const Exception& e) {
            throw ParseFail{failNode(e.message())};
        }
    }
    QString name(int i) {
        // Called for its error handling: a token that cannot be read becomes a ParseFail here,
        // before GetTokenName runs outside any handler.
        type(i);
        return tk_.GetTokenName(i);
    }
    void advance() {
        try {
            tk_.Advance();
        } catch (const Exception& e) {
            throw ParseFail{failNode(e.message())};
        }
    }
    [[noreturn]] void fail(const QString& message) { throw ParseFail{failNode(message)}; }

    // The loop shared by the four operator levels. next parses one operand of the tighter level,
    // and each operator found makes the tree so far its left operand, so operators group from the
    // left: 8 - 3 - 2 becomes (8 - 3) - 2 = 3.
    template <typename Next, typename IsOp, typename Make> NodePtr binaryLevel(Next next, IsOp isOp, Make make) {
        NodePtr left = (this->*next)();
        try {
            for (int op = type(0); isOp(op); op = type(0)) {
                advance();
                NodePtr right = (this->*next)();
                left = make(op, std::move(left), std::move(right));
            }
        } catch (ParseFail& f) {
            // left is still whole here, since it is moved into a new node only after the right
            // operand has parsed. Putting it ahead of partial makes F(1) + ) call F first and
            // raise the error afterwards.
            f.partial = seqNode(std::move(left), std::move(f.partial));
            throw;
        }
        return left;
    }

    // kids[0] is the left operand and kids[1] the right one, the order in which eval runs them.
    static NodePtr binary(Node::Kind kind, int op, NodePtr l, NodePtr r) {
        NodePtr n = makeNode(kind);
        n->op = op;
        n->kids.push_back(std::move(l));
        n->kids.push_back(std::move(r));
        return n;
    }

    NodePtr exp() {
        // Each bracket and argument list compiles a nested expression on the stack: a text nested
        // deeper than any formula is written fails instead of running out of stack.
        constexpr int kMaxNesting = 200;
        // Tested before the increment, so a refused level has nothing to undo: 200 nested levels
        // pass and the 201st fails.
        if (nesting_ >= kMaxNesting)
            fail(QStringLiteral("表达式嵌套过深"));
        ++nesting_;
        // Undoes the increment on every way out, a thrown ParseFail included. Brackets side by
        // side therefore do not add up: (1)+(2) reaches depth two, not three.
        struct Leave {
            int& nesting;
            ~Leave() { --nesting; }
        } leave{nesting_};
        // AND and OR share one level and group from the left, so A OR B AND C is read as (A OR B)
        // AND C.
        return binaryLevel(
            &Compiler::expLogic, [](int k) { return k == Tk::tkAnd || k == Tk::tkOr; },
            [](int op, NodePtr l, NodePtr r) { return binary(Node::Logic, op, std::move(l), std::move(r)); });
    }
    // Each level is named after the operators whose operands it supplies: this one reads
    // comparisons, expRelation reads + and -, expPlusMin reads * and /, and expMultiDiv reads the
    // primaries.
    NodePtr expLogic() {
        // The range test needs the comparison token codes to lie together from tkGreater to
        // tkNotEqual; a new operator must be numbered inside that range.
        return binaryLevel(
            &Compiler::expRelation, [](int k) { return k >= Tk::tkGreater && k <= Tk::tkNotEqual; },
            [](int op, NodePtr l, NodePtr r) { return binary(Node::Compare, op, std::move(l), std::move(r)); });
    }
    NodePtr expRelation() {
        // These nodes have the same Binary kind as * and /; op tells eval which operation to run.
        return binaryLevel(
            &Compiler::expPlusMin, [](int k) { return k == Tk::tkPlus || k == Tk::tkMinus; },
            [](int op, NodePtr l, NodePtr r) { return binary(Node::Binary, op, std::move(l), std::move(r)); });
    }
    NodePtr expPlusMin() {
        return binaryLevel(
            &Compiler::expMultiDiv, [](int k) { return k == Tk::tkStar || k == Tk::tkSlash; },
            [](int op, NodePtr l, NodePtr r) { return binary(Node::Binary, op, std::move(l), std::move(r)); });
    }

    // "(" or "{" already consumed: a whole formula and its closing token.
    NodePtr enclosed(int closing) {
        NodePtr inner = exp();
        try {
            if (type(0) != closing)
                fail(QStringLiteral("错误表达式"));
            advance();
        } catch (ParseFail& f) {
            // The inner formula is complete when the closing token is missing or of the other
            // kind, so it runs before the error is raised: (F(1) still calls F.
            f.partial = seqNode(std::move(inner), std::move(f.partial));
            throw;
        }
        return inner;
    }

    // The "(" consumed; reads arguments up to ")" and consumes it.
    NodePtr callArguments(const QString& fname) {
        std::vector<NodePtr> args;
        try {
            // An empty list is accepted, so NOW() compiles to a Call without kids.
            while (type(0) != Tk::tkRParen) {
                if (type(0) == Tk::tkEnd)
                    fail(QStringLiteral("表达式函数错误"));
                args.push_back(exp());
                if (type(0) == Tk::tkRParen)
                    break;
                advance();
            }
        } catch (ParseFail& f) {
            // Arguments already read are still evaluated before the error, but the call itself is
            // not made.
            f.partial = seqNode(std::move(args), std::move(f.partial));
            throw;
        }
        NodePtr n = makeNode(Node::Call);
        n->name = qv::upTrim(fname);
        // Looked up once at compile time. A negative id sends the call to the resolvers, so a
        // built-in function wins over a resolver's function of the same name.
        n->builtin = PCExpressionBuiltinId(n->name);
        n->kids = std::move(args);
        advance();
        return n;
    }

    // [NAME(a, b, ~formula)]: literal arguments, passed as texts.
    NodePtr literalCall() {
        // Entered with the [ at position 0, the name at 1 and the ( at 2, as the caller has
        // checked. The three advances leave the first argument at position 0.
        QString fname = name(1);
        advance();
        advance();
        advance();
        std::vector<NodePtr> args;
        try {
            while (type(0) != Tk::tkRParen) {
                if (type(0) == Tk::tkEnd)
                    fail(QStringLiteral("表达式函数错误"));
                QString t = name(0);
                // A token starting with ~ is skipped and the formula behind it is compiled, its
                // value being turned into text by AsText. The other arguments are constants
                // holding the token's own text.
                if (t.startsWith(QLatin1Char('~'))) {
                    advance();
                    NodePtr n = makeNode(Node::AsText);
                    n->kids.push_back(exp());
                    args.push_back(std::move(n));
                } else {
                    int k = type(0);
                    // Only the outer quotes go: 'ab' has 4 characters, and mid(1, 2) leaves ab.
                    if (k == Tk::tkSingleQuoted || k == Tk::tkDoubleQuoted)
                        t = t.mid(1, t.size() - 2);
                    advance();
                    args.push_back(constNode(PCVariant(t)));
                }
                if (type(0) == Tk::tkComma)
                    advance();
            }
        } catch (ParseFail& f) {
            f.partial = seqNode(std::move(args), std::move(f.partial));
            throw;
        }
        NodePtr n = makeNode(Node::ParserCall);
        // The name stays as written and no built-in id is looked up, because eval takes a
        // ParserCall straight to the resolvers: [ABS(1)] does not run the built-in ABS.
        n->name = fname;
        n->kids = std::move(args);
        advance();
        advance();
        return n;
    }

    // Reads one primary and leaves the tokenizer on the token after it.
    NodePtr expMultiDiv() {
        const int k = type(0);
        switch (k) {
        case Tk::tkLParen:
            advance();
            return enclosed(Tk::tkRParen);
        case Tk::tkLBrace:
            advance();
            return enclosed(Tk::tkRBrace);
        case Tk::tkMinus:
        case Tk::tkNot: {
            advance();
            NodePtr n = makeNode(Node::Unary);
            n->op = k;
            // Recursing into this level binds the sign tighter than any binary operator: -2 * 3 is
            // (-2) * 3, and NOT A = B negates A before comparing.
            n->kids.push_back(expMultiDiv());
            return n;
        }
        case Tk::tkTrue:
        case Tk::tkFalse:
            advance();
            return constNode(PCVariant(k == Tk::tkTrue));
        case Tk::tkNumber: {
            QString t = name(0);
            double d = 0;
            if (!qv::strToFloat(t, d))
                throw ParseFail{failNode(QStringLiteral("'%1' is not a valid floating point value").arg(t))};
            advance();
            // Numbers are held as double even when written without decimals, so 7 enters the
            // arithmetic as 7.0.
            return constNode(PCVariant(d));
        }
        case Tk::tkSingleQuoted:
        case Tk::tkDoubleQuoted: {
            QString t = name(0);
            advance();
            return constNode(PCVariant(t.mid(1, t.size() - 2)));
        }
        case Tk::tkIdentifier: {
            QString t = name(0);
            // Only a ( right after the name makes it a call; a bare ABS is an identifier and is
            // asked from the resolvers.
            if (type(1) == Tk::tkLParen) {
                advance();
                advance();
                return callArguments(t);
            }
            advance();
            QString u = qv::upTrim(t);
            // Compared after upper-casing, so null works too. The word becomes a constant and is
            // not asked from the resolvers, while NULL() has taken the call branch above.
            if (u == QLatin1String("NULL"))
                return constNode(PCVariant::null());
            NodePtr n = makeNode(Node::Ident);
            n->name = u;
            return n;
        }
        case Tk::tkLBracket: {
            // Two tokens of lookahead tell a literal call from a bracketed name.
            if (type(1) == Tk::tkIdentifier && type(2) == Tk::tkLParen)
                return literalCall();
            advance();
            QString joined;
            while (type(0) != Tk::tkRBracket) {
                if (type(0) == Tk::tkEnd)
                    fail(QStringLiteral("表达式函数错误"));
                // Token texts are joined with nothing between them, so the tokens Order, . and No
                // make the single identifier ORDER.NO.
                joined += name(0);
                advance();
            }
            advance();
            NodePtr n = makeNode(Node::Ident);
            n->name = qv::upTrim(joined);
            return n;
        }
        case Tk::tkPoint: {
            QString fname;
            // The loop starts on the point itself, so the point's token text opens the function
            // name.
            while (type(0) != Tk::tkLParen) {
                if (type(0) == Tk::tkEnd)
                    fail(QStringLiteral("表达式错误，用户函数调用错误"));
                fname += name(0);
                advance();
            }
            advance();
            return callArguments(fname);
        }
        case Tk::tkEnd:
            // fail does not return, so this case does not run on into default.
            fail(QStringLiteral("错误表达式"));
        default:
            fail(QStringLiteral("错误表达式 ") + name(0));
        }
    }

    Tk& tk_;
    // Number of exp calls open at the moment.
    int nesting_ = 0;
};

// Compiled formulas of this thread, by their trimmed text. Trees are immutable and shared, so a
// nested evaluation that clears the cache never frees a tree in use.
std::shared_ptr<const Node> compiled(const QString& text) {
    constexpr int Capacity = 2048;
    // One cache per thread, so lookups and inserts need no lock.
    thread_local QHash<QString, std::shared_ptr<const Node>> cache;
    auto it = cache.constFind(text);
    if (it != cache.constEnd())
        return it.value();
    Tk tk(text, true);
    // A formula with a syntax error yields a tree as well, so it is cached and not parsed again. A
    // PCArgIndexError leaves before the insert and caches nothing.
    std::shared_ptr<const Node> tree(Compiler(tk).compile().release());
    // A full cache is emptied as a whole: the 2049th different text clears the 2048 entries and is
    // then the only one.
    if (cache.size() >= Capacity)
        cache.clear();
    cache.insert(text, tree);
    return tree;
}

// A nested formula arrives here already wrapped, so a failure inside VALUEOF shows one prefix and
// text per level.
Exception wrapped(const QString& text, const Exception& e) {
    return Exception(QStringLiteral("错误表达式:") + text + e.message());
}

} // namespace

PCVariant PCExpression::eval(const PCExpressionNode& n) {
    using namespace pcformula;
    switch (n.kind) {
    case Node::Const:
        return n.value;
    case Node::Ident:
        return GetValueOfIdentifer(n.name);
    case Node::Call:
    case Node::ParserCall: {
        PCVariantArray args;
        args.reserve(qsizetype(n.kids.size()));
        // Arguments run from left to right before the function is chosen. IF therefore cannot keep
        // an error in the branch it does not take from being raised.
        for (const NodePtr& k : n.kids)
            args.append(eval(*k));
        if (n.kind == Node::ParserCall)
            return GetValueOfParserFunction(n.name, args);
        if (n.builtin >= 0)
            return callBuiltin(n.builtin, args);
        return GetValueOfParserFunction(n.name, args);
    }
    case Node::AsText:
        return PCVariant(text(eval(*n.kids[0])));
    case Node::Unary: {
        PCVariant v = eval(*n.kids[0]);
        return n.op == Tk::tkMinus ? negate(v) : logicalNot(v);
    }
    case Node::Binary: {
        // Separate statements fix the order, left before right; C++ would not promise it for two
        // arguments of one call.
        PCVariant l = eval(*n.kids[0]);
        PCVariant r = eval(*n.kids[1]);
        switch (n.op) {
        case Tk::tkPlus:
            return add(l, r);
        case Tk::tkMinus:
            return subtract(l, r);
        case Tk::tkStar:
            return multiply(l, r);
        default:
            // Only tkSlash is left, since the compiler makes Binary nodes for the four arithmetic
            // operators alone.
            return divide(l, r);
        }
    }
    case Node::Compare: {
        PCVariant l = eval(*n.kids[0]);
        PCVariant r = eval(*n.kids[1]);
        return PCVariant(compare(n.op, l, r));
    }
    case Node::Logic: {
        // Both sides are always evaluated; the right one is converted only when the left does not decide.
        PCVariant l = eval(*n.kids[0]);
        PCVariant r = eval(*n.kids[1]);
        bool a = truth(l);
        if (n.op == Tk::tkAnd)
            return PCVariant(a && truth(r));
        return PCVariant(a || truth(r));
    }
    case Node::Seq:
        // The values are dropped; the kids run for their effects and errors. The last kid is or
        // ends in a Fail, so the walk throws before the loop finishes.
        for (const NodePtr& k : n.kids)
            eval(*k);
        return PCVariant();
    case Node::Fail:
        throw Exception(n.name);
    }
    return PCVariant();
}

PCVariant PCExpression::GetValueOfExp(const QString& text, PCExpTkParserList* resolvers) {
    const QString t = qv::trimStr(text);
    try {
        if (t.isEmpty())
            throw Exception(QStringLiteral("表达式不能为空"));
        std::shared_ptr<const Node> tree = compiled(t);
        // Left set after the walk, so later direct calls on this evaluator use the same list,
        // which the caller must keep alive.
        resolvers_ = resolvers;
        tokenizer_ = nullptr;
        return eval(*tree);
    } catch (const PCArgIndexError&) {
        throw;
    } catch (const Exception& e) {
        throw wrapped(t, e);
    }
}

PCVariant PCExpression::GetValueOfExp(const QString& text) {
    // A separate object leaves this evaluator's resolvers_ and tokenizer_ untouched while its own
    // tree is still being walked.
    PCExpression nested;
    return nested.GetValueOfExp(text, resolvers_);
}

PCVariant PCExpression::GetValueOfExp(PCExpTkParserList* resolvers, PCExpressionPos* tokenizer) {
    try {
        resolvers_ = resolvers;
        tokenizer_ = tokenizer;
        // Not cached, because compiling is also what moves the caller's tokenizer past the
        // formula.
        NodePtr tree = Compiler(*tokenizer).compile();
        return eval(*tree);
    } catch (const PCArgIndexError&) {
        throw;
    } catch (const Exception& e) {
        throw wrapped(tokenizer->GetExp(), e);
    }
}

QString PCExpression::replaceSysValue(const QString& text, PCExpTkParserList* resolvers, bool sqlLiterals) {
    // The text is read once from left to right: a value inserted for a formula is never scanned
    // again, so values holding braces are not evaluated and cannot make the replacement loop.
    QString out;
    qsizetype from = 0;
    bool inLiteral = false; // inside a quoted SQL literal of the text itself
    for (;;) {
        qsizetype open = text.indexOf(QLatin1Char('{'), from);
        if (open < 0) {
            out += QStringView(text).mid(from);
            return out;
        }
        // The nearest } ends the formula, so neither brace grouping nor a quoted } can be used
        // inside one here.
        qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            // The message shows the text as replaced so far, and its position counts from 1 in
            // that text. In x{1}y{2, with {1} written as 1, current is x1y{2 and the position is 2
            // + 1 + 1 = 4, the open brace.
            QString current = out + text.mid(from);
            throw Exception(QStringLiteral("SQL 表达式没有关闭位置在") +
                            QString::number(out.size() + (open - from) + 1) + QStringLiteral(" 内容是:") + current);
        }
        const QStringView before = QStringView(text).mid(from, open - from);
        out += before;
        // An odd number of quotes flips the state and an even number keeps it, so a doubled quote
        // inside a literal changes nothing. Only the text's own quotes count, not those of
        // inserted values.
        if (sqlLiterals)
            inLiteral ^= before.count(QLatin1Char('\'')) % 2 == 1;
        PCExpression e;
        QString value = pcformula::text(e.GetValueOfExp(text.mid(open + 1, close - open - 1), resolvers));
        // A value written into a literal stays inside it.
        if (inLiteral)
            value.replace(QLatin1Char('\''), QStringLiteral("''"));
        out += value;
        from = close + 1;
    }
}

double PCExpression::roundA(double x, int places) {
    return PCTools::roundA(x, places);
}

PCVariant PCExpression::GetValueOfIdentifer(const QString& name) {
    const QString u = qv::upTrim(name);
    if (!resolvers_)
        return PCVariant();
    PCVariant value;
    PCVariantArray args;
    bool handled = false;
    for (PCExpTkParser* r : *resolvers_) {
        value = r->GetValueOfToken(u, args, handled);
        // The first resolver that handles the name wins, so list order is precedence.
        if (handled)
            break;
    }
    // An identifier that nobody handles is no error: the value from the last resolver asked is
    // returned. An unhandled function name raises instead.
    return value;
}

PCVariant PCExpression::GetValueOfParserFunction(const QString& name, PCVariantArray& args) {
    if (resolvers_) {
        bool handled = false;
        for (PCExpTkParser* r : *resolvers_) {
            // The name is passed as given: Call nodes and GetValueOfFunction have upper-cased it,
            // ParserCall nodes keep the written form.
            PCVariant value = r->GetValueOfToken(name, args, handled);
            if (handled)
                return value;
        }
    }
    throw Exception(QStringLiteral("函数名错误或参数") + name + QStringLiteral("(...)"));
}

// For callers that already hold evaluated arguments; precedence is that of a Call node, built-in
// functions first and then the resolvers.
PCVariant PCExpression::GetValueOfFunction(const QString& name, PCVariantArray& args) {
    const QString u = qv::upTrim(name);
    int id = PCExpressionBuiltinId(u);
    if (id >= 0)
        return callBuiltin(id, args);
    return GetValueOfParserFunction(u, args);
}
