// The client destroys nothing by hand: widgets belong to their parents, services and models to a
// std::unique_ptr, and an object that may also go by itself to its owning container. A `delete`
// expression is allowed only in the code of an owning container, by the list below; every other
// one in client/ is reported with its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The owning containers of the client, each with what it owns.
const std::map<std::string, std::string> kOwningContainers = {
    {"client/base/kernel/PPOwned.h", "the sole owner of a Qt object that may also go by itself"},
};

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text with its comments and the contents of its literals blanked (line breaks kept), so that
// a word in a comment or a text counts for nothing.
std::string codeOf(const std::string& text) {
    std::string code = text;
    enum { Code, LineComment, BlockComment, Literal, Raw } state = Code;
    char quote = 0;
    std::string rawEnd;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        const char next = i + 1 < code.size() ? code[i + 1] : '\0';
        switch (state) {
        case Code:
            if (c == '/' && next == '/') {
                state = LineComment;
                code[i] = ' ';
            } else if (c == '/' && next == '*') {
                state = BlockComment;
                code[i] = code[i + 1] = ' ';
                ++i;
            } else if (c == 'R' && next == '"' &&
                       (i == 0 || !isWordChar(code[i - 1]) || code[i - 1] == '8' || code[i - 1] == 'u' ||
                        code[i - 1] == 'U' || code[i - 1] == 'L')) {
                const size_t open = code.find('(', i + 2);
                if (open == std::string::npos)
                    return code;
                rawEnd = ")" + code.substr(i + 2, open - i - 2) + "\"";
                state = Raw;
                i = open;
            } else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(code[i - 1])) &&
                                                   isWordChar(next)))) {
                quote = c;
                state = Literal;
            }
            break;
        case LineComment:
            if (c == '\n')
                state = Code;
            else
                code[i] = ' ';
            break;
        case BlockComment:
            if (c == '*' && next == '/') {
                code[i] = code[i + 1] = ' ';
                ++i;
                state = Code;
            } else if (c != '\n') {
                code[i] = ' ';
            }
            break;
        case Literal:
            if (c == '\\') {
                code[i] = ' ';
                if (i + 1 < code.size() && code[i + 1] != '\n')
                    code[++i] = ' ';
            } else if (c == quote || c == '\n') {
                state = Code;
            } else {
                code[i] = ' ';
            }
            break;
        case Raw:
            if (code.compare(i, rawEnd.size(), rawEnd) == 0) {
                i += rawEnd.size() - 1;
                state = Code;
            } else if (c != '\n') {
                code[i] = ' ';
            }
            break;
        }
    }
    return code;
}

// The lines (from 1) holding a `delete` expression or Qt's qDeleteAll; a deleted function
// (`= delete`) is none.
std::vector<int> handDeletes(const std::string& text) {
    const std::string code = codeOf(text);
    std::vector<int> lines;
    for (const std::string word : {"delete", "qDeleteAll"}) {
        for (size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + word.size())) {
            if ((at > 0 && isWordChar(code[at - 1])) ||
                (at + word.size() < code.size() && isWordChar(code[at + word.size()])))
                continue;
            size_t before = at;
            while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1])))
                --before;
            if (before > 0 && code[before - 1] == '=')
                continue;
            lines.push_back(1 + int(std::count(code.begin(), code.begin() + std::ptrdiff_t(at), '\n')));
        }
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(OwnershipTest, TheClientDeletesOnlyInOwningContainers) {
    const fs::path root = QV_SOURCE_DIR;
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root / "client")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        const std::string path = fs::relative(entry.path(), root).generic_string();
        if (kOwningContainers.count(path))
            continue;
        for (const int line : handDeletes(readFile(entry.path())))
            found.push_back(path + ":" + std::to_string(line));
    }
    std::string list;
    for (const std::string& place : found)
        list += "\n  " + place;
    EXPECT_TRUE(found.empty()) << "a delete outside an owning container (own it by a std::unique_ptr or a parent):"
                               << list;
}

TEST(OwnershipTest, EveryOwningContainerListedExists) {
    const fs::path root = QV_SOURCE_DIR;
    for (const auto& [path, what] : kOwningContainers)
        EXPECT_TRUE(fs::is_regular_file(root / path)) << path << " (" << what << ") is gone: take it off the list";
}

TEST(OwnershipTest, DeleteExpressionsAreFound) {
    const struct {
        const char* text;
        std::vector<int> expected;
    } cases[] = {
        {"void f(A* a) {\n    delete a;\n}\n", {2}},
        {"void f(int* a) { delete[] a; }\n", {1}},
        {"void f(A* a) {\n  if (a)\n    delete   a->b;\n}\n", {3}},
        {"struct A {\n    A(const A&) = delete;\n    A& operator=(const A&) =\n        delete;\n};\n", {}},
        {"// delete a;\n/* delete b;\n   delete c; */\nint x;\n", {}},
        {"const char* t = \"delete a;\";\nchar c = 'd';\n", {}},
        {"auto t = R\"(delete a;)\";\nvoid g(A* a) { delete a; }\n", {2}},
        {"void f(QObject* o) { o->deleteLater(); undelete(o); }\n", {}},
        {"void f() {\n    qDeleteAll(items);\n}\n", {2}},
        {"auto t = \"say \\\"delete\\\"\"; delete p;\n", {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(handDeletes(c.text), c.expected) << c.text;
}
