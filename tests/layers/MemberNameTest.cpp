// Private and protected data members end in an underscore. Every header of the modules is read
// class by class; a member declared in a private or protected section with the old `m_` or `F`
// prefix is reported, unless other classes know it by that name (the allow-list below).
#include <gtest/gtest.h>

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

// Members that keep their prefixed name because other classes, scripts and the metadata
// documentation use that name; each with why.
const std::map<std::string, std::string> kPublished = {
    {"PCLoginSession::FValues", "the session's value list, read by name by the services"},
    {"PCActionDef::FActionNode", "the action's definition node, a published member of the action"},
    {"PCActionDef::FDisableCmds", "the commands an action disables, a published member"},
    {"PCActionDef::FPostActions", "the actions run after an action, a published member"},
    {"PCActionDef::FAttDef", "the attribute definition that made the action, a published member"},
    {"PCDataDef::FAttDef", "the attribute definition that made the data definition, a published member"},
    {"PCTables::FTables", "the table set, a published member"},
    {"PCAttributeDef::FActionDefs", "the attribute's action definitions, a published member"},
    {"PCAttributeDef::FERI", "the attribute's ERI, a published member"},
    {"PCAttributeDef::FDefNode", "the attribute's definition node, a published member"},
    {"PCScriptUnit::FERI", "the unit's ERI, a published member"},
    {"PCScripts::FParams", "the script parameters, a published member"},
    {"ASMessageAdapterData::FOperations", "the adapter's operations, a published member"},
    {"ASDataSvr::FTables", "the data service's tables, a published member"},
    {"ASDataSvr::FAdapters", "the data service's message adapters, a published member"},
    {"ASDataSvr::FCheckStatus", "CHECKSTATUS of the definition, a published member"},
    {"ASDataSvr::FFinalizeField", "FIELD of FINALIZE in the definition, a published member"},
    {"ASDataSvr::FEditLogField", "EDITLOGFIELD of the definition, a published member"},
    {"ASDataSvr::FMaxCon", "MAXCON of TABLES in the definition, a published member"},
    {"ASAttribute::FERI", "the object's ERI, filled by every service under this published name"},
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One open brace: the class it opens (empty for any other block) and its current access.
struct Scope {
    std::string className;
    std::string access;
};

// "Class::member (file:line)" for every private or protected data member with an old prefix.
std::vector<std::string> prefixedMembers(const std::string& path, const std::string& text) {
    static const std::regex classHead(R"(^\s*(?:template\s*<.*>\s*)?(class|struct|union)\s*(\w*)[^;]*$)");
    static const std::regex access(R"(^\s*(public|private|protected)\s*(?:slots\s*)?:)");
    static const std::regex member(R"(^\s*(?:(?:static|mutable|inline|const|constexpr)\s+)*[A-Za-z_][\w:<>, *&]*?)"
                                   R"([\s*&>]+(m_\w+|F[A-Z]\w*)\s*(?:\[[^\]]*\])?\s*(?:=[^=;][^;]*|\{[^;]*\})?;)");
    std::vector<std::string> found;
    std::vector<Scope> scopes;
    std::optional<Scope> pending;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string code = line.substr(0, line.find("//"));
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
        if (!scopes.empty() && !scopes.back().className.empty() && scopes.back().access != "public" &&
            std::regex_search(code, m, member)) {
            const std::string name = scopes.back().className + "::" + m[1].str();
            if (!kPublished.count(name))
                found.push_back(name + " (" + path + ":" + std::to_string(number) + ")");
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
    int headers = 0;
    for (const char* module : {"platform", "core", "appserver", "web", "client", "devices"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / module)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".h")
                continue;
            ++headers;
            const std::string path = fs::relative(entry.path(), root).generic_string();
            for (const std::string& name : prefixedMembers(path, readFile(entry.path())))
                found.push_back(name);
        }
    }
    ASSERT_GT(headers, 0);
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
        {"class A {\n    void m_run();\n    int Fine;\n};\n", ""},
        {"class ASAttribute {\nprotected:\n    QString FERI;\n};\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joined(prefixedMembers("a.h", c.header)), c.expected) << c.header;
}

} // namespace
