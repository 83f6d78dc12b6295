// Private and protected data members end in an underscore. Every header and source file of the
// modules is read class by class; a data member declared in a private or protected section whose
// name does not end in "_" is reported, unless other classes know it by that name (the allow-list
// below). A class defined in a source file (a helper class, the private part of another class) is
// seen by no other file: its members with the old `m_` or `F` prefix are reported whatever their
// access.
#include "SourceText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sourcetext::codeOf;
using sourcetext::isWordChar;
using sourcetext::readFile;
using sourcetext::ReadState;

// Protected or public members that keep their name without the underscore because other classes
// (the subclasses that fill them) use that name; each with why. A private member is never one.
const std::map<std::string, std::string> kPublished = {
    {"ASAttribute::FERI", "the object's ERI, filled by every service under this published name"},
};

// One open brace: the class it opens (empty for any other block) and its current access.
struct Scope {
    std::string className;
    std::string access;
};

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The names a data member declaration declares: "bool bof_ = true, m_eof = true;" declares bof_
// and m_eof. Template arguments, brackets and initializers are skipped; what is left is split at
// its commas, and each part's last word is a name.
std::vector<std::string> declaredNames(const std::string& declaration) {
    std::vector<std::string> parts(1);
    int depth = 0;
    bool initializer = false;
    for (const char c : declaration.substr(0, declaration.rfind(';'))) {
        const bool opens = c == '(' || c == '[' || c == '{' || (c == '<' && !initializer);
        const bool closes = c == ')' || c == ']' || c == '}' || (c == '>' && !initializer);
        if (opens || closes) {
            depth += opens ? 1 : -1;
            parts.back() += ' ';
        } else if (depth > 0) {
            continue;
        } else if (c == ',') {
            parts.emplace_back();
            initializer = false;
        } else if (c == '=') {
            initializer = true;
        } else if (!initializer) {
            parts.back() += c;
        }
    }
    static const std::regex lastWord(R"((\w+)\W*$)");
    std::vector<std::string> names;
    for (const std::string& part : parts) {
        std::smatch m;
        if (std::regex_search(part, m, lastWord))
            names.push_back(m[1]);
    }
    return names;
}

// "Class::member (file:line)" for every private or protected data member with an old prefix, and
// in a source file (path ending in ".cpp") for every such member of a class defined there.
std::vector<std::string> prefixedMembers(const std::string& path, const std::string& text) {
    static const std::regex classHead(R"(^\s*(?:template\s*<.*>\s*)?(class|struct|union)\s*(\w+(?:::\w+)*)?[^;]*$)");
    static const std::regex access(R"(^\s*(public|private|protected)\s*(?:slots\s*)?:)");
    static const std::regex member(R"(^\s*(?:(?:static|mutable|inline|const|constexpr)\s+)*[A-Za-z_][\w:<>, *&]*?)"
                                   R"([\s*&>]+\w+\s*(?:\[[^\]]*\])?\s*(?:=[^=;][^;]*|\{[^;]*\})?;)");
    static const std::regex prefixed(R"(m_\w+|F[A-Z]\w*)");
    // What declares no data member: friends, names of types, nested classes declared ahead, constants.
    static const std::regex notData(
        R"(^\s*(?:(?:friend|using|typedef|enum|template|constexpr|static\s+constexpr)\b|(?:class|struct|union)\s+\w+\s*;))");
    const bool source = endsWith(path, ".cpp");
    std::vector<std::string> found;
    std::vector<Scope> scopes;
    std::optional<Scope> pending;
    std::istringstream in(text);
    ReadState state;
    int number = 0;
    int parens = 0; // parentheses open at the start of the line
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string code = codeOf(line, state);
        std::smatch m;
        if (std::regex_search(code, m, access) && !scopes.empty()) {
            scopes.back().access = m[1];
            continue;
        }
        if (std::regex_search(code, m, classHead)) {
            const bool isClass = m[1] == "class";
            // An anonymous union or struct shares its enclosing class and access.
            if (m[2].length() == 0 && !scopes.empty())
                pending = scopes.back();
            else
                pending = Scope{m[2], isClass ? "private" : "public"};
        }
        // A line that goes on with the arguments of a call or a declaration above declares nothing.
        const bool continued = parens > 0;
        for (const char c : code)
            parens += c == '(' ? 1 : c == ')' && parens > 0 ? -1 : 0;
        if (!continued && !scopes.empty() && !scopes.back().className.empty() &&
            (source || scopes.back().access != "public") && !std::regex_search(code, notData) &&
            std::regex_search(code, m, member)) {
            const bool hidden = scopes.back().access != "public";
            for (const std::string& declared : declaredNames(m[0])) {
                const std::string name = scopes.back().className + "::" + declared;
                const bool misnamed = hidden ? !endsWith(declared, "_") : std::regex_match(declared, prefixed);
                const std::string where = " (" + path + ":" + std::to_string(number) + ")";
                if (misnamed && !kPublished.count(name))
                    found.push_back(name + where);
                else if (kPublished.count(name) && scopes.back().access == "private")
                    found.push_back(name + where + " is private: no other class can know it by its name");
            }
        }
        for (const char c : code) {
            if (c == '{') {
                scopes.push_back(pending.value_or(Scope{}));
                pending.reset();
            } else if (c == '}' && !scopes.empty()) {
                scopes.pop_back();
            }
        }
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(MemberNameTest, PrivateMembersEndInAnUnderscore) {
    const fs::path root = QV_SOURCE_DIR;
    std::vector<std::string> found;
    int files = 0;
    for (const char* module : {"platform", "core", "appserver", "web", "client", "devices", "wrappers"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / module)) {
            if (!entry.is_regular_file() || (entry.path().extension() != ".h" && entry.path().extension() != ".cpp"))
                continue;
            ++files;
            const std::string path = fs::relative(entry.path(), root).generic_string();
            for (const std::string& name : prefixedMembers(path, readFile(entry.path())))
                found.push_back(name);
        }
    }
    ASSERT_GT(files, 0);
    EXPECT_EQ(joined(found), "");
}

// The reader itself: which declarations it reports, table by table.
TEST(MemberNameTest, PrefixedMembersAreFoundByAccess) {
    const struct {
        const char* header;
        const char* expected;
    } cases[] = {
        {"class A {\n    int m_count = 0;\n};\n", "A::m_count (a.h:2)\n"},
        {"class A {\nprotected:\n    QString FName;\n};\n", "A::FName (a.h:3)\n"},
        {"struct A {\n    int m_count;\n};\n", ""},
        {"class A {\npublic:\n    int m_count;\nprivate:\n    int count_;\n};\n", ""},
        {"class A {\n    union {\n        qint64 m_i = 0;\n    };\n};\n", "A::m_i (a.h:3)\n"},
        {"class A {\n    void m_run();\n    int Fine;\n};\n", "A::Fine (a.h:3)\n"},
        // Any name of a private or protected data member without the underscore, not only the old prefixes.
        {"class A {\n    QByteArray fText;\nprotected:\n    bool CheckStatus = true;\n    int count_ = 0;\n};\n",
         "A::fText (a.h:2)\nA::CheckStatus (a.h:4)\n"},
        {"struct A {\nprivate:\n    A* parent = nullptr;\npublic:\n    int count;\n};\n", "A::parent (a.h:3)\n"},
        // What declares no data member: friends, type names, nested classes ahead, enumerations,
        // constants, functions, and the arguments of a declaration going on over lines.
        {"class A {\n    friend class B;\n    using Rows = QList<int>;\n    typedef int Size;\n    struct C;\n"
         "    enum : quint8 { Dead = 4 };\n    static constexpr int kMax = 16;\n    void run(int first,\n"
         "             int* at = nullptr) const;\n    Q_OBJECT\n    int rows_ = 0;\n};\n",
         ""},
        {"class ASAttribute {\nprotected:\n    QString FERI;\n};\n", ""},
        // The allow-list holds published members only: a private one is known to no other class.
        {"class ASAttribute {\n    QString FERI;\n};\n",
         "ASAttribute::FERI (a.h:2) is private: no other class can know it by its name\n"},
        {"class A {\n    bool bof_ = true, m_eof = true;\n    QHash<QString, int> counts_, m_sizes;\n};\n",
         "A::m_eof (a.h:2)\nA::m_sizes (a.h:3)\n"},
        {"class A {\n    QString m_name, m_expression, index_;\n    int count_ = std::max(1, m_size);\n};\n",
         "A::m_name (a.h:2)\nA::m_expression (a.h:2)\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joined(prefixedMembers("a.h", c.header)), c.expected) << c.header;
}

// Classes defined in a source file: a helper class, the private part of a class, classes whose
// texts hold braces, and what is not a class there (a function's own variables, a plain record).
TEST(MemberNameTest, ClassesDefinedInSourceFilesAreRead) {
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"namespace {\nclass Cache {\npublic:\n    int m_size = 0;\n};\n} // namespace\n", "Cache::m_size (a.cpp:4)\n"},
        {"struct Widget::Private {\n    QString FName;\n    int count_;\n};\n", "Widget::Private::FName (a.cpp:2)\n"},
        {"void Widget::run() {\n    int m_local = 0;\n    QString FText;\n}\n", ""},
        {"struct Row {\n    QString name;\n};\n", ""},
        {"class Writer {\n    void open() { out_ += '{'; }\n    int m_depth = 0;\n};\n", "Writer::m_depth (a.cpp:3)\n"},
        {"class Query {\n    QString sql_ = R\"(select\n{ from t)\";\n    /* { */ int m_rows = 0;\n};\n",
         "Query::m_rows (a.cpp:4)\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joined(prefixedMembers("a.cpp", c.source)), c.expected) << c.source;
}

} // namespace
