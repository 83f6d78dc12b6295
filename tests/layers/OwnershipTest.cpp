// The client destroys nothing by hand: widgets belong to their parents, services and models to a
// std::unique_ptr, and an object that may also go by itself to its owning container. A `delete`
// expression is allowed only in the code of an owning container, by the list below; every other
// one in client/ is reported with its file and line.
#include "SourceText.h"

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
using sourcetext::readFile;

// The owning containers of the client, each with what it owns.
const std::map<std::string, std::string> kOwningContainers = {
    {"client/base/kernel/PPOwned.h", "the sole owner of a Qt object that may also go by itself"},
};

// The lines (from 1) holding a `delete` expression or Qt's qDeleteAll; a deleted function
// (`= delete`, the "=" on that line or at the end of an earlier one) is none.
std::vector<int> handDeletes(const std::string& text) {
    const std::vector<std::string> lines = sourcetext::codeLinesOf(text);
    std::vector<int> found;
    char lastBefore = ' '; // the last non-blank character of the code before the current line
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& code = lines[n];
        for (const std::string word : {"delete", "qDeleteAll"}) {
            for (size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + word.size())) {
                if ((at > 0 && sourcetext::isWordChar(code[at - 1])) ||
                    (at + word.size() < code.size() && sourcetext::isWordChar(code[at + word.size()])))
                    continue;
                const size_t before = code.find_last_not_of(" \t", at == 0 ? std::string::npos : at - 1);
                const char previous = at == 0 || before == std::string::npos ? lastBefore : code[before];
                if (previous != '=')
                    found.push_back(int(n) + 1);
            }
        }
        const size_t last = code.find_last_not_of(" \t");
        if (last != std::string::npos)
            lastBefore = code[last];
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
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
