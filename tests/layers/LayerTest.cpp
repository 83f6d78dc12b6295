// The include lines of every source file against the tables that state which way dependencies
// point: the "Tiers" table of the root README (modules) and the "Layers" table of every README
// below a module that has one (folders inside the folder of that README). A file may include its
// own module or folder, those of lower rows, and those of its own row where the row allows it;
// where a Layers row names the modules of lower tiers its folders reach, no other module. A
// table that cannot be read is an error, and so is a module of several folders without one.
// Beside the includes, every `Class::member` definition lies in the folder of its class's header,
// so no class reaches above its layer through members defined higher up.
#include "SourceText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sourcetext::readFile;

const fs::path kRoot = QV_SOURCE_DIR;

// Classes the tree still declares ahead of their layer ("header class"), each with why. The list
// only shrinks: a declaration that is gone is reported until its entry goes too.
const std::map<std::string, std::string> kDeclaredAhead = {
    {"appserver/enterprise/ASEnterprise.h ASAppServer", "the enterprise keeps the facade the facade folder makes"},
    {"appserver/enterprise/ASEnterprise.h ASWfManager", "the enterprise keeps the workflow manager made above"},
    {"appserver/enterprise/ASEnterprise.h QVInvoker", "the enterprise keeps the invoker the invoker folder makes"},
};

struct Row {
    int rank = 0;
    std::set<std::string> names;
    bool sideways = false;
    // The modules outside the table's scope the row may include; none named: any the tiers allow.
    std::optional<std::set<std::string>> modules;
};

// A dependency table: its rows by the names they hold.
struct Table {
    bool present = false; // the heading is there
    std::vector<Row> rows;
    std::vector<std::string> errors; // what could not be read
    std::optional<Row> rowOf(const std::string& name) const {
        for (const Row& row : rows)
            if (row.names.count(name))
                return row;
        return std::nullopt;
    }
};

struct Source {
    std::string path;                                  // relative to the root, with "/"
    std::vector<std::pair<int, std::string>> includes; // line number, include of a project path
    std::vector<std::string> classes;                  // classes and structs a header defines
    std::vector<std::pair<int, std::string>> members;  // line number, class of a Class::member definition
    std::vector<std::pair<int, std::string>> declared; // line number, class declared ahead (`class X;`)
};

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t`");
    if (first == std::string::npos)
        return std::string();
    const auto last = s.find_last_not_of(" \t`/");
    return s.substr(first, last - first + 1);
}

std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

bool isSeparator(const std::string& line) {
    return line.find_first_not_of("|-: \t") == std::string::npos;
}

bool isRank(const std::string& cell) {
    const std::string t = trim(cell);
    return !t.empty() &&
           std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The markdown table under the heading: a header line, a separator, then rows
// | rank | names (comma separated) | what | sideways (yes/no/–) | [modules (comma separated, – for any)] |.
// Not present when the heading is missing; a heading whose table cannot be read in full leaves
// its errors.
Table readTable(const std::string& markdown, const std::string& heading) {
    Table table;
    std::stringstream in(markdown);
    std::string line;
    bool inSection = false;
    int tableLine = 0; // lines of the table read so far
    bool ended = false;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("#", 0) == 0) {
            if (inSection)
                break;
            inSection = trim(line.substr(line.find_first_not_of('#'))) == heading;
            table.present = table.present || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.rfind("|", 0) != 0) {
            ended = ended || tableLine > 0;
            continue;
        }
        if (ended) {
            table.errors.push_back(where + "a second table under the heading");
            continue;
        }
        ++tableLine;
        if (tableLine == 1)
            continue; // the header
        if (tableLine == 2) {
            if (!isSeparator(line))
                table.errors.push_back(where + "the header is not followed by a separator line");
            continue;
        }
        std::string body = line.substr(1);
        if (!body.empty() && body.back() == '|')
            body.pop_back();
        const std::vector<std::string> cells = split(body, '|');
        if (cells.size() < 4 || cells.size() > 5 || !isRank(cells[0])) {
            table.errors.push_back(where + "not a row | rank | folders | what | sideways | [modules] |: " + line);
            continue;
        }
        Row row;
        row.rank = std::stoi(trim(cells[0]));
        for (const std::string& name : split(cells[1], ','))
            if (!trim(name).empty())
                row.names.insert(trim(name));
        const std::string sideways = trim(cells[3]);
        row.sideways = sideways == "yes";
        if (row.names.empty())
            table.errors.push_back(where + "a row without folders");
        if (sideways != "yes" && sideways != "no" && sideways != "–" && sideways != "-")
            table.errors.push_back(where + "sideways is neither yes, no nor –: " + sideways);
        if (cells.size() == 5) {
            const std::string modules = trim(cells[4]);
            if (modules != "–" && modules != "-") {
                row.modules.emplace();
                for (const std::string& name : split(modules, ','))
                    if (!trim(name).empty())
                        row.modules->insert(trim(name));
            }
        }
        table.rows.push_back(row);
    }
    if (table.present && table.rows.empty() && table.errors.empty())
        table.errors.push_back("the heading \"" + heading + "\" has no table");
    return table;
}

// The folder of a path relative to the root ("" at the root).
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The code of a text line by line, without comments and directives, its literals emptied ("" and
// ''), so that a brace or a semicolon in a text or a comment counts for nothing.
std::vector<std::string> codeLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    sourcetext::ReadState state;
    bool directive = false; // a directive continued with a backslash
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        const bool startsDirective = !state.open() && first != std::string::npos && line[first] == '#';
        if (directive || startsDirective) {
            directive = !line.empty() && line.back() == '\\';
            lines.emplace_back();
            continue;
        }
        lines.push_back(sourcetext::codeOf(line, state));
    }
    return lines;
}

// An include of the project: a quoted one, or one in angle brackets whose first part is a folder
// of the root (<core/base/PCObject.h>); a system or library header (<QString>, <gtest/gtest.h>)
// is none.
std::optional<std::string> projectInclude(const std::string& line) {
    static const std::regex include(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
    std::smatch m;
    if (!std::regex_search(line, m, include))
        return std::nullopt;
    if (m[1].matched)
        return m[1].str();
    const std::string target = m[2].str();
    const auto slash = target.find('/');
    if (slash == std::string::npos || slash == 0 || !fs::is_directory(kRoot / target.substr(0, slash)))
        return std::nullopt;
    return target;
}

// What a block of code is: the body of a namespace (or of extern "C"), of a class, or anything
// else (a function, an initializer, an enumeration), whose inside declares nothing here.
enum class Block { Namespace, Class, Other };

// The reading of one head, the code from the end of the last declaration to a "{" or ";" at the
// level of a namespace or a class, with the line each of its characters came from.
struct Head {
    std::string text;
    std::vector<int> lines;
    void clear() {
        text.clear();
        lines.clear();
    }
    int lineAt(size_t position) const { return lines.empty() ? 0 : lines[std::min(position, lines.size() - 1)]; }
};

// The class a head defines a member of, with the position of its name: a function
// (`T Class::name(`, `Class<T>::~Class(`, `Class::operator==(`) when the head opens a body, a
// static data member (`T Class::name = …`, `T Class::name[…];`) or a nested class
// (`struct Class::Private {`) either way. Nothing for a head after an "=" (an initializer) or one
// that only names a class (`using`, `typedef`, `friend`).
std::optional<std::pair<std::string, size_t>> memberOf(const std::string& head, bool body) {
    static const std::regex skipped(
        R"(^\s*(?:using|typedef|friend|static_assert|namespace|extern\s+template|template\s+(?:class|struct))\b)");
    static const std::regex function(R"((\w+)(?:<[^<>;{}]*>)?::(?:~\s*\w+|operator[^(]*|\w+)\s*\()");
    static const std::regex data(R"((\w+)(?:<[^<>;{}]*>)?::\w+\s*(?:\[[^\]]*\]\s*)*$)");
    std::smatch m;
    if (std::regex_search(head, m, skipped))
        return std::nullopt;
    const std::string beforeValue = head.substr(0, head.find('='));
    if (body && std::regex_search(head, m, function) && beforeValue.size() >= static_cast<size_t>(m.position(0)))
        return std::make_pair(m[1].str(), static_cast<size_t>(m.position(1)));
    if (std::regex_search(beforeValue, m, data))
        return std::make_pair(m[1].str(), static_cast<size_t>(m.position(1)));
    return std::nullopt;
}

// A source's class definitions (of a header), its member definitions and its classes declared
// ahead, read block by block: a declaration is seen wherever it stands (indented, over several
// lines, after a template head), a call or a local in a body is not. Only what stands at the
// level of a namespace counts as a definition or a declaration ahead; classes nest.
void readDefinitions(Source& source, const std::string& text) {
    static const std::regex namespaceHead(R"(^(?:.*\)\s*)?\s*(?:(?:inline\s+)?namespace\b|extern\s*""\s*$))");
    static const std::regex classHead(R"(^(?:.*\)\s*)?\s*(?:template\s*<[^{]*?>\s*)?(?:class|struct|union)\s+)"
                                      R"((?:[A-Z_]+_EXPORT\s+)?(?:alignas\([^)]*\)\s*)?(\w+(?:::\w+)*)?\s*(?:<[^{]*>)?)"
                                      R"(\s*(?:final\b)?\s*(?::[^:][^{]*)?$)");
    static const std::regex ahead(
        R"(^(?:.*\)\s*)?\s*(?:template\s*<[^;]*?>\s*)?(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?(\w+)\s*$)");
    static const std::regex access(
        R"((?:^|\s)(?:public|private|protected|signals|Q_SIGNALS)(?:\s+(?:slots|Q_SLOTS))?\s*$)");
    const bool header = source.path.size() > 2 && source.path.compare(source.path.size() - 2, 2, ".h") == 0;
    std::vector<Block> blocks;
    int opaque = 0; // blocks of other code open around this point
    Head head;
    int number = 0;
    const auto atNamespace = [&] {
        return std::all_of(blocks.begin(), blocks.end(), [](Block b) { return b == Block::Namespace; });
    };
    for (const std::string& line : codeLines(text)) {
        ++number;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (opaque > 0) {
                if (c == '{') {
                    blocks.push_back(Block::Other);
                    ++opaque;
                } else if (c == '}' && !blocks.empty()) {
                    opaque -= blocks.back() == Block::Other ? 1 : 0;
                    blocks.pop_back();
                }
                continue;
            }
            std::smatch m;
            if (c == '{') {
                Block kind = Block::Other;
                if (std::regex_search(head.text, m, namespaceHead)) {
                    kind = atNamespace() ? Block::Namespace : Block::Other;
                } else if (std::regex_search(head.text, m, classHead)) {
                    kind = Block::Class;
                    const std::string name = m[1].str();
                    const auto scope = name.rfind("::");
                    if (scope != std::string::npos && atNamespace()) {
                        const std::string owner = name.substr(0, scope);
                        const auto outer = owner.rfind("::");
                        source.members.emplace_back(head.lineAt(static_cast<size_t>(m.position(1))),
                                                    outer == std::string::npos ? owner : owner.substr(outer + 2));
                    } else if (header && !name.empty()) {
                        source.classes.push_back(name);
                    }
                } else if (atNamespace()) {
                    if (const auto member = memberOf(head.text, true))
                        source.members.emplace_back(head.lineAt(member->second), member->first);
                }
                blocks.push_back(kind);
                opaque += kind == Block::Other ? 1 : 0;
                head.clear();
            } else if (c == '}') {
                if (!blocks.empty())
                    blocks.pop_back();
                head.clear();
            } else if (c == ';') {
                if (atNamespace()) {
                    if (std::regex_search(head.text, m, ahead))
                        source.declared.emplace_back(head.lineAt(static_cast<size_t>(m.position(1))), m[1].str());
                    else if (const auto member = memberOf(head.text, false))
                        source.members.emplace_back(head.lineAt(member->second), member->first);
                }
                head.clear();
            } else if (c == ':' && (i + 1 >= line.size() || line[i + 1] != ':') && (i == 0 || line[i - 1] != ':') &&
                       !blocks.empty() && blocks.back() == Block::Class && std::regex_search(head.text, m, access)) {
                head.clear();
            } else {
                head.text += c;
                head.lines.push_back(number);
            }
        }
        head.text += ' ';
        head.lines.push_back(number);
    }
}

Source readSource(const std::string& path, const std::string& text) {
    Source source{path, {}, {}, {}, {}};
    std::stringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (const auto target = projectInclude(line))
            source.includes.emplace_back(number, *target);
    }
    readDefinitions(source, text);
    return source;
}

std::vector<Source> readSources(const std::string& module) {
    std::vector<Source> sources;
    if (!fs::is_directory(kRoot / module))
        return sources;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / module)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        sources.push_back(readSource(fs::relative(entry.path(), kRoot).generic_string(), readFile(entry.path())));
    }
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
    return sources;
}

// The unit (module or folder) a path belongs to: its first part below the scope ("" for the
// root, "appserver/" for a module); empty when the path is not below the scope or names a file
// of the scope itself.
std::string unitOf(const std::string& path, const std::string& scope) {
    if (path.rfind(scope, 0) != 0)
        return std::string();
    const std::string rest = path.substr(scope.size());
    const auto slash = rest.find('/');
    return slash == std::string::npos ? std::string() : rest.substr(0, slash);
}

// Whether the modules of a row reach an include of another module: the module by its name, or a
// path of it (one header, or a folder) that the include names or lies below, which the row then
// reaches alone of that module.
bool reaches(const std::set<std::string>& modules, const std::string& module, const std::string& target) {
    if (modules.count(module))
        return true;
    return std::any_of(modules.begin(), modules.end(), [&](const std::string& path) {
        return path.find('/') != std::string::npos && (target == path || target.rfind(path + "/", 0) == 0);
    });
}

// The header of each class the headers define; "" for a class name that headers of several
// folders define, since which one a name means is not known here.
std::map<std::string, std::string> classHomes(const std::vector<Source>& sources) {
    std::map<std::string, std::string> home;
    for (const Source& source : sources)
        for (const std::string& name : source.classes) {
            const auto [it, fresh] = home.emplace(name, source.path);
            if (!fresh && !it->second.empty() && folderOf(it->second) != folderOf(source.path))
                it->second.clear();
        }
    return home;
}

// What is wrong with the include lines and the classes declared ahead of the sources under the
// table of the scope: includes of a higher row, of another unit of the same row where the row
// forbids it, of a unit the table does not name, of a module outside the scope that the row does
// not reach; a class declared ahead is judged as an include of its header (homes: each class's
// header); units holding sources that the table does not name; and, below the root,
// sources standing at the scope's root.
std::vector<std::string> violations(const Table& table, const std::vector<Source>& sources, const std::string& scope,
                                    const std::map<std::string, std::string>& homes = {}) {
    std::vector<std::string> found;
    std::set<std::string> unplaced;
    for (const Source& source : sources) {
        if (source.path.rfind(scope, 0) != 0)
            continue;
        const std::string from = unitOf(source.path, scope);
        if (from.empty()) {
            if (!scope.empty())
                found.push_back(source.path + ": a source at the root of " + scope + ", in no folder of its table");
            continue;
        }
        const std::optional<Row> fromRow = table.rowOf(from);
        if (!fromRow) {
            if (unplaced.insert(from).second)
                found.push_back(scope + from + " holds sources but has no row in the table");
            continue;
        }
        // line, the path reached, what reaches it
        std::vector<std::tuple<int, std::string, std::string>> reached;
        for (const auto& [line, target] : source.includes)
            reached.emplace_back(line, target, "includes " + target);
        for (const auto& [line, name] : source.declared) {
            const auto home = homes.find(name);
            if (home != homes.end() && !home->second.empty())
                reached.emplace_back(line, home->second,
                                     "declares " + name + " ahead, whose header is in " + folderOf(home->second));
        }
        for (const auto& [line, target, what] : reached) {
            const std::string where = source.path + ":" + std::to_string(line) + " " + what;
            if (!scope.empty() && target.rfind(scope, 0) != 0) {
                // Outside the scope: the tiers judge the module; the row may narrow the modules.
                const auto slash = target.find('/');
                const std::string module = slash == std::string::npos ? std::string() : target.substr(0, slash);
                // The scope's own module is judged by the table of the folder above.
                if (module == scope.substr(0, scope.find('/')))
                    continue;
                if (fromRow->modules && !module.empty() && fs::is_directory(kRoot / module) &&
                    !reaches(*fromRow->modules, module, target))
                    found.push_back(where + ": a module its row does not reach");
                continue;
            }
            const std::string to = unitOf(target, scope);
            if (to.empty() || to == from)
                continue;
            const std::optional<Row> toRow = table.rowOf(to);
            if (!toRow) {
                // Below the root only the folders that are modules of the table count.
                if (!scope.empty() || fs::is_directory(kRoot / to))
                    found.push_back(where + ": " + scope + to + " has no row in the table");
            } else if (toRow->rank > fromRow->rank) {
                found.push_back(where + ": a higher layer");
            } else if (toRow->rank == fromRow->rank && !fromRow->sideways) {
                found.push_back(where + ": a neighbour its row keeps apart");
            }
        }
    }
    return found;
}

// Member definitions outside the folder of their class's header. A class name that headers of
// several folders define is left alone.
std::vector<std::string> misplacedMembers(const std::vector<Source>& sources) {
    const std::map<std::string, std::string> home = classHomes(sources);
    std::vector<std::string> found;
    for (const Source& source : sources)
        for (const auto& [line, name] : source.members) {
            const auto it = home.find(name);
            if (it != home.end() && !it->second.empty() && folderOf(it->second) != folderOf(source.path))
                found.push_back(source.path + ":" + std::to_string(line) + " defines a member of " + name +
                                ", whose header is in " + folderOf(it->second));
        }
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

Table tiers() {
    return readTable(readFile(kRoot / "README.md"), "Tiers");
}

std::vector<Source> everySource(const Table& tierTable) {
    std::vector<Source> sources;
    for (const Row& row : tierTable.rows)
        for (const std::string& module : row.names) {
            std::vector<Source> more = readSources(module);
            sources.insert(sources.end(), more.begin(), more.end());
        }
    return sources;
}

// Every README.md below the modules of the tiers whose text has a "Layers" heading, by the scope
// it rules (its folder, relative to the root, ending with "/").
std::map<std::string, fs::path> layeredScopes() {
    std::map<std::string, fs::path> scopes;
    for (const Row& row : tiers().rows)
        for (const std::string& module : row.names) {
            if (!fs::is_directory(kRoot / module))
                continue;
            for (const auto& entry : fs::recursive_directory_iterator(kRoot / module)) {
                if (!entry.is_regular_file() || entry.path().filename() != "README.md")
                    continue;
                if (readTable(readFile(entry.path()), "Layers").present)
                    scopes[fs::relative(entry.path().parent_path(), kRoot).generic_string() + "/"] = entry.path();
            }
        }
    return scopes;
}

Table layersOf(const std::string& scope) {
    return readTable(readFile(kRoot / scope / "README.md"), "Layers");
}

// The folders right below the folder that hold sources somewhere beneath them.
std::vector<std::string> foldersWithSources(const fs::path& folder) {
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_directory())
            continue;
        for (const auto& inner : fs::recursive_directory_iterator(entry.path())) {
            const std::string ext = inner.path().extension().string();
            if (inner.is_regular_file() && (ext == ".cpp" || ext == ".h")) {
                folders.push_back(entry.path().filename().string());
                break;
            }
        }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

TEST(LayerTest, ModulesIncludeOnlyLowerTiers) {
    const Table table = tiers();
    ASSERT_GE(table.rows.size(), 4u) << "no Tiers table in README.md";
    EXPECT_EQ(joined(table.errors), "") << "README.md";
    const std::vector<Source> sources = everySource(table);
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(joined(violations(table, sources, "", classHomes(sources))), "");
}

// The workbook model stands below the server by its tier, yet only the client uses it: no source
// of the server or its web front ends includes it, and no build file of theirs links it.
TEST(LayerTest, TheServerNeverReachesTheWorkbookModel) {
    std::vector<std::string> found;
    for (const Source& source : everySource(tiers())) {
        if (source.path.rfind("appserver/", 0) != 0 && source.path.rfind("web/", 0) != 0)
            continue;
        for (const auto& [line, include] : source.includes)
            if (include.rfind("wrappers/", 0) == 0)
                found.push_back(source.path + ":" + std::to_string(line) + " includes " + include);
    }
    for (const char* module : {"appserver", "web"})
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / module))
            if (entry.path().filename() == "CMakeLists.txt" &&
                readFile(entry.path()).find("QVImport") != std::string::npos)
                found.push_back(fs::relative(entry.path(), kRoot).generic_string() + " links QVImport");
    EXPECT_EQ(joined(found), "");
}

TEST(LayerTest, ModuleFoldersIncludeOnlyLowerLayers) {
    const std::map<std::string, fs::path> scopes = layeredScopes();
    for (const std::string expected : {"appserver/", "client/", "client/base/", "core/", "web/"})
        EXPECT_TRUE(scopes.count(expected)) << expected << "README.md has no Layers table";
    const std::map<std::string, std::string> homes = classHomes(everySource(tiers()));
    std::set<std::string> stillDeclared;
    for (const auto& [scope, readme] : scopes) {
        const Table table = layersOf(scope);
        EXPECT_EQ(joined(table.errors), "") << readme.generic_string();
        std::vector<std::string> found;
        for (const std::string& violation : violations(table, readSources(scope), scope, homes)) {
            // "path:line declares Name ahead, …"
            static const std::regex declaration(R"(^([^:]+):\d+ declares (\w+) ahead)");
            std::smatch m;
            if (std::regex_search(violation, m, declaration) && kDeclaredAhead.count(m[1].str() + " " + m[2].str()))
                stillDeclared.insert(m[1].str() + " " + m[2].str());
            else
                found.push_back(violation);
        }
        EXPECT_EQ(joined(found), "") << scope;
    }
    for (const auto& [declared, why] : kDeclaredAhead)
        EXPECT_TRUE(stillDeclared.count(declared)) << declared << " is no longer declared ahead: its entry goes";
}

TEST(LayerTest, MembersAreDefinedInTheFolderOfTheirClass) {
    const std::vector<Source> sources = everySource(tiers());
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(joined(misplacedMembers(sources)), "");
}

// Definitions planted among the real sources: a member defined beside its header passes, one
// defined in another folder (higher or lower) is refused, in whatever form it is written.
TEST(LayerTest, PlantedMemberDefinitionsAreJudgedByTheirHeader) {
    const struct {
        const char* file;
        const char* text;
        bool refused;
    } cases[] = {
        {"appserver/script/Planted.cpp", "void ASDBConnection::planted() {", true},
        {"appserver/base/Planted.cpp", "QString ASDBConnection::planted(const QString& text) const {", true},
        {"core/gui/Planted.cpp", "QString PCTools::planted() {", true},
        {"appserver/db/Planted.cpp", "void ASDBConnection::planted() {", false},
        {"core/tools/Planted.cpp", "QString PCTools::planted() {", false},
        {"core/gui/Planted.cpp", "    PCTools::GetGUIDStr();", false}, // a call inside a body
        {"core/gui/Planted.cpp", "const QString planted = PCTools::GetGUIDStr();", false},
        // a constructor at the start of its line, with an initialiser calling another class
        {"appserver/script/Planted.cpp", "ASDBConnection::ASDBConnection() : planted_(0) {", true},
        {"client/base/shell/Planted.cpp", "TPPMDIForm::TPPMDIForm() : planted_(PCTools::GetGUIDStr()) {", false},
        // indented inside a namespace, its return type on a line of its own
        {"appserver/script/Planted.cpp", "namespace qv {\n    void\n    ASDBConnection::planted() {\n    }\n}\n", true},
        // a member of a class template, after its template head
        {"client/base/shell/Planted.cpp",
         "template <typename Maker>\nvoid PPNamedMakers<Maker>::planted() {\n    PCTools::GetGUIDStr();\n}\n", true},
        {"client/base/kernel/Planted.cpp", "template <typename Maker>\nvoid PPNamedMakers<Maker>::planted() {\n}\n",
         false},
        // a destructor, an operator, a static data member, a nested class defined out of line
        {"core/gui/Planted.cpp", "PCTools::~PCTools() {}\n", true},
        {"core/gui/Planted.cpp", "bool PCTools::operator==(const PCTools& other) const {\n    return true;\n}\n", true},
        {"core/gui/Planted.cpp", "const QString PCTools::planted_ = QStringLiteral(\"a\");\n", true},
        {"core/gui/Planted.cpp", "struct PCTools::Planted {\n    int count_ = 0;\n};\n", true},
        // calls and locals inside bodies, a definition inside a comment or a text
        {"core/gui/Planted.cpp",
         "void planted() {\n    if (PCTools::planted()) {\n        PCTools::GetGUIDStr();\n    }\n}\n", false},
        {"core/gui/Planted.cpp",
         "// QString PCTools::planted() {\nconst char* text = \"QString PCTools::planted() {\";\n", false},
        {"core/gui/Planted.cpp", "const auto planted = [](int value) {\n    return PCTools::GetGUIDStr();\n};\n",
         false},
    };
    const std::vector<Source> everything = everySource(tiers());
    for (const auto& c : cases) {
        std::vector<Source> sources = everything;
        Source planted{c.file, {}, {}, {}, {}};
        readDefinitions(planted, c.text);
        sources.push_back(planted);
        const std::vector<std::string> found = misplacedMembers(sources);
        const bool refused =
            std::any_of(found.begin(), found.end(), [&](const std::string& v) { return v.rfind(c.file, 0) == 0; });
        EXPECT_EQ(refused, c.refused) << c.file << ": " << c.text << "\n" << joined(found);
    }
}

// The reader of a source: the project's includes in either form, the classes a header defines
// (templates, heads over several lines, nested), the classes declared ahead at the level of a
// namespace, and the line of each.
TEST(LayerTest, SourcesAreReadInEveryForm) {
    const struct {
        const char* path;
        const char* text;
        const char* includes; // "line:target " each
        const char* classes;  // "name " each
        const char* declared; // "line:name " each
        const char* members;  // "line:class " each
    } cases[] = {
        {"a.h",
         "#include \"core/base/PCObject.h\"\n#include <core/tools/PCTools.h>\n#include <QString>\n"
         "#include <gtest/gtest.h>\n#  include <memory>\n",
         "1:core/base/PCObject.h 2:core/tools/PCTools.h ", "", "", ""},
        {"a.h",
         "template <typename T> class A {\n};\nclass B\n    : public A<int>,\n      public C {\n    struct D {\n    "
         "};\n};\n",
         "", "A B D ", "", ""},
        {"a.cpp", "class Local {\n};\n", "", "", "", ""},
        {"a.h",
         "class A;\nstruct B;\ntemplate <typename T> class C;\nnamespace qv {\n    class D;\n}\n"
         "class E {\n    friend class F;\n    class G;\n};\nenum class H;\n",
         "", "E ", "1:A 2:B 3:C 5:D ", ""},
        {"a.cpp", "/* class A; */\nconst char* text = \"class B;\";\n#define C class C;\nvoid f() {\n    class D;\n}\n",
         "", "", "", ""},
        {"a.cpp", "A::A()\n    : b_(B::make()) {}\n\nint\nA::count() const {\n    return 0;\n}\nint A::total_ = 0;\n",
         "", "", "", "1:A 5:A 8:A "},
    };
    for (const auto& c : cases) {
        const Source source = readSource(c.path, c.text);
        std::string includes, classes, declared, members;
        for (const auto& [line, target] : source.includes)
            includes += std::to_string(line) + ":" + target + " ";
        for (const std::string& name : source.classes)
            classes += name + " ";
        for (const auto& [line, name] : source.declared)
            declared += std::to_string(line) + ":" + name + " ";
        for (const auto& [line, name] : source.members)
            members += std::to_string(line) + ":" + name + " ";
        EXPECT_EQ(includes, c.includes) << c.text;
        EXPECT_EQ(classes, c.classes) << c.text;
        EXPECT_EQ(declared, c.declared) << c.text;
        EXPECT_EQ(members, c.members) << c.text;
    }
}

// A module of the tiers, or a folder of a layered table, that holds sources in more than one of
// its folders rules them with a Layers table.
TEST(LayerTest, ModulesOfSeveralFoldersHaveLayers) {
    const std::map<std::string, fs::path> scopes = layeredScopes();
    std::vector<std::string> candidates;
    for (const Row& row : tiers().rows)
        for (const std::string& module : row.names)
            candidates.push_back(module + "/");
    for (const auto& [scope, readme] : scopes)
        for (const Row& row : layersOf(scope).rows)
            for (const std::string& folder : row.names)
                candidates.push_back(scope + folder + "/");
    std::vector<std::string> missing;
    for (const std::string& folder : candidates)
        if (fs::is_directory(kRoot / folder) && foldersWithSources(kRoot / folder).size() > 1 && !scopes.count(folder))
            missing.push_back(folder + " holds sources in several folders but no Layers table");
    EXPECT_EQ(joined(missing), "");
}

// Whether a README opens with its road: before its first section, a paragraph that begins with
// "Road", or a first section whose heading names the road ("## Road", "## The road through …").
bool opensWithRoad(const std::string& markdown) {
    std::stringstream in(markdown);
    bool paragraphStart = true;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("## ", 0) == 0) {
            std::string heading = line.substr(3);
            std::transform(heading.begin(), heading.end(), heading.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return heading.find("road") != std::string::npos;
        }
        if (number > 1 && paragraphStart && line.rfind("Road", 0) == 0)
            return true;
        paragraphStart = line.find_first_not_of(" \t") == std::string::npos;
    }
    return false;
}

// What is wrong with the README.md of each folder the Layers tables name: missing, or not opening
// with its road. Rows naming folders still to come are passed by.
// exists: whether a folder is there; readme: its README.md's text, none when it has none.
std::vector<std::string> folderReadmes(const std::map<std::string, Table>& tables,
                                       const std::function<bool(const std::string&)>& exists,
                                       const std::function<std::optional<std::string>(const std::string&)>& readme) {
    std::vector<std::string> found;
    for (const auto& [scope, table] : tables)
        for (const Row& row : table.rows)
            for (const std::string& folder : row.names) {
                if (!exists(scope + folder))
                    continue;
                const std::optional<std::string> text = readme(scope + folder);
                if (!text)
                    found.push_back(scope + folder + "/ has no README.md");
                else if (!opensWithRoad(*text))
                    found.push_back(scope + folder + "/README.md does not open with its road");
            }
    return found;
}

std::optional<std::string> readmeOnDisk(const std::string& folder) {
    if (!fs::is_regular_file(kRoot / folder / "README.md"))
        return std::nullopt;
    return readFile(kRoot / folder / "README.md");
}

TEST(LayerTest, FoldersOfLayersTablesHaveAReadmeOpeningWithTheirRoad) {
    std::map<std::string, Table> tables;
    for (const auto& [scope, readme] : layeredScopes())
        tables[scope] = layersOf(scope);
    const auto exists = [](const std::string& folder) { return fs::is_directory(kRoot / folder); };
    EXPECT_EQ(joined(folderReadmes(tables, exists, readmeOnDisk)), "");
}

// Planted READMEs: each form of a road passes, a README without one and a missing README are
// refused.
TEST(LayerTest, PlantedReadmesAreJudgedByTheirOpening) {
    const struct {
        const char* text; // nullptr: no README
        bool refused;
    } cases[] = {
        {"# a\n\nRoad: a caller → `A::run` → the database.\n", false},
        {"# a\n\n## Road\n\nA caller → `A::run`.\n", false},
        {"# a (QVA)\n\nThe library of a.\n\n## The road through a\n\n1. start\n", false},
        {"# a\n\nThe library of a.\n\n## Classes\n\n## Road\n", true},
        {"# a\n\nSome text.\nRoad: in the middle of a paragraph.\n", true},
        {"# Road\n\nonly the title\n", true},
        {nullptr, true},
    };
    Table table;
    table.rows.push_back(Row{1, {"planted"}, false, std::nullopt});
    for (const auto& c : cases) {
        const auto readme = [&](const std::string& folder) -> std::optional<std::string> {
            if (folder != "core/planted" || !c.text)
                return std::nullopt;
            return std::string(c.text);
        };
        const auto exists = [](const std::string& folder) { return folder == "core/planted"; };
        const std::vector<std::string> found = folderReadmes({{"core/", table}}, exists, readme);
        EXPECT_EQ(!found.empty(), c.refused) << (c.text ? c.text : "(none)") << joined(found);
    }
}

// Tables that cannot be read are errors, never passed by.
TEST(LayerTest, UnreadableTablesAreErrors) {
    const struct {
        const char* markdown;
        bool present;
        size_t rows;
        bool errors;
    } cases[] = {
        {"# M\n\nno heading\n", false, 0, false},
        {"## Layers\n\n| layer | folders | what | sideways |\n|---|---|---|---|\n| 1 | a | x | – |\n| 2 | b, c | y | "
         "no |\n",
         true, 2, false},
        {"## Layers\n\n| layer | folders | what | sideways | modules |\n|---|---|---|---|---|\n| 1 | a | x | – | core, "
         "platform |\n",
         true, 1, false},
        {"## Layers\n\nno table at all\n", true, 0, true},
        {"## Layers\n\n| layer | folder | may include |\n|---|---|---|\n| 1 | framework/ | framework/ |\n", true, 0,
         true},
        {"## Layers\n\n| layer | folders | what | sideways |\n|---|---|---|---|\n| one | a | x | – |\n", true, 0, true},
        {"## Layers\n\n| layer | folders | what | sideways |\n| 1 | a | x | – |\n", true, 0, true},
        {"## Layers\n\n| layer | folders | what | sideways |\n|---|---|---|---|\n| 1 | a | x | maybe |\n", true, 1,
         true},
        {"## Layers\n\n| layer | folders | what | sideways |\n|---|---|---|---|\n| 1 | a | x | – |\n\ntext\n\n| 2 | b "
         "| y "
         "| – |\n",
         true, 1, true},
    };
    for (const auto& c : cases) {
        const Table table = readTable(c.markdown, "Layers");
        EXPECT_EQ(table.present, c.present) << c.markdown;
        EXPECT_EQ(table.rows.size(), c.rows) << c.markdown;
        EXPECT_EQ(!table.errors.empty(), c.errors) << c.markdown << joined(table.errors);
    }
}

// Files planted among the real ones: each include is refused or let through as the tables say.
TEST(LayerTest, PlantedIncludesAreJudgedByTheTables) {
    struct Case {
        const char* scope; // "" for the tiers, else the folder whose Layers table judges
        const char* file;
        const char* include;
        bool refused;
    } cases[] = {
        {"appserver/", "appserver/db/Planted.cpp", "appserver/meta/ASMetaSvr.h", true},
        {"appserver/", "appserver/base/Planted.cpp", "appserver/invoker/QVInvoker.h", true},
        {"appserver/", "appserver/meta/Planted.cpp", "appserver/facade/ASAppServer.h", true},
        {"appserver/", "appserver/nowhere/Planted.cpp", "appserver/db/ASQuery.h", true},
        {"appserver/", "appserver/db/Planted.cpp", "appserver/nowhere/X.h", true},
        {"appserver/", "appserver/Planted.cpp", "appserver/db/ASQuery.h", true},
        {"appserver/", "appserver/market/Planted.cpp", "appserver/enterprise/ASEnterprise.h", false},
        {"appserver/", "appserver/cache/Planted.cpp", "appserver/meta/ASMetaSvr.h", false},
        {"appserver/", "appserver/db/Planted.cpp", "appserver/db/ASQuery.h", false},
        {"", "core/base/Planted.cpp", "appserver/db/ASQuery.h", true},
        {"", "core/tools/Planted.cpp", "devices/QVPCDelBase/TPCHostInfo.h", true},
        {"", "platform/Planted.cpp", "core/base/PCObject.h", true},
        {"", "appserver/db/Planted.cpp", "tests/TestErrors.h", true},
        {"", "devices/QVPCDelBase/Planted.cpp", "core/tools/PCTools.h", false},
        {"", "appserver/db/Planted.cpp", "platform/PCVariant.h", false},
        {"", "appserver/invoker/Planted.cpp", "web/common/QVWebExtension.h", true},
        {"", "web/soap/Planted.cpp", "client/base/kernel/PPMarketplace.h", true},
        {"", "web/common/Planted.cpp", "appserver/db/ASQuery.h", false},
        // The client's libraries.
        {"client/", "client/base/kernel/Planted.cpp", "client/edit/PPEditSvr.h", true},
        {"client/", "client/edit/Planted.cpp", "client/model/PPModelSvr.h", true},
        {"client/", "client/browse/Planted.cpp", "client/program/Planted.h", true},
        // Of the server the libraries reach the facade's header alone; base's server folder more.
        {"client/", "client/edit/Planted.cpp", "appserver/facade/ASAppServer.h", false},
        {"client/", "client/edit/Planted.cpp", "appserver/enterprise/ASEnterprise.h", true},
        {"client/", "client/browse/Planted.cpp", "appserver/facade/ASEnterpriseLinkedLogins.h", true},
        {"client/", "client/program/Planted.cpp", "appserver/facade/ASAppServer.hpp", true},
        {"client/", "client/base/server/Planted.cpp", "appserver/enterprise/ASEnterprise.h", false},
        {"client/", "client/edit/Planted.cpp", "client/base/kernel/PPService.h", false},
        {"client/", "client/program/Planted.cpp", "client/browse/PPBrowseSvr.h", false},
        // The folders of the client core.
        {"client/base/", "client/base/kernel/Planted.cpp", "client/base/shell/TPPMDIForm.h", true},
        {"client/base/", "client/base/kernel/Planted.cpp", "client/base/server/PPEnterpriseServer.h", true},
        {"client/base/", "client/base/dataset/Planted.cpp", "client/base/services/PPDomainDataSvr.h", true},
        {"client/base/", "client/base/shell/Planted.cpp", "client/base/login/PPDomainRightSvr.h", true},
        {"client/base/", "client/base/Planted.cpp", "client/base/kernel/PPService.h", true},
        {"client/base/", "client/base/kernel/Planted.cpp", "appserver/facade/ASAppServer.h", false},
        {"client/base/", "client/base/dataset/Planted.cpp", "appserver/facade/ASAppServer.h", false},
        {"client/base/", "client/base/kernel/Planted.cpp", "appserver/invoker/QVInvoker.h", true},
        {"client/base/", "client/base/rights/Planted.cpp", "appserver/facade/ASEnterpriseLinkedLogins.h", true},
        {"client/base/", "client/base/login/Planted.cpp", "appserver/market/ASMarketplace.h", true},
        {"client/base/", "client/base/shell/Planted.cpp", "appserver/db/ASQuery.h", true},
        {"client/base/", "client/base/server/Planted.cpp", "appserver/facade/ASAppServer.h", false},
        {"client/base/", "client/base/shell/Planted.cpp", "client/base/kernel/PPFrame.h", false},
        {"client/base/", "client/base/login/Planted.cpp", "client/base/server/PPEnterpriseServer.h", false},
        {"client/base/", "client/base/shell/Planted.cpp", "core/gui/QVUserInteraction.h", false},
        // The folders of the core: each row above the last, none beside another.
        {"core/", "core/base/Planted.cpp", "core/tools/PCTools.h", true},
        {"core/", "core/base/Planted.cpp", "core/formula/PCExpression.h", true},
        {"core/", "core/formula/Planted.cpp", "core/script/PCScripts.h", true},
        {"core/", "core/tools/Planted.cpp", "core/formula/PCExpression.h", true},
        {"core/", "core/data/Planted.cpp", "core/script/PCScripts.h", true},
        {"core/", "core/session/Planted.cpp", "core/gui/QVUserInteraction.h", true},
        {"core/", "core/formula/Planted.cpp", "core/tools/PCTools.h", false},
        {"core/", "core/script/Planted.cpp", "core/data/PCDataSet.h", false},
        {"core/", "core/gui/Planted.cpp", "core/data/PCDataSet.h", false},
    };
    const Table tierTable = tiers();
    const std::vector<Source> everything = everySource(tierTable);
    for (const Case& c : cases) {
        const std::string scope = c.scope;
        const Table table = scope.empty() ? tierTable : layersOf(scope);
        ASSERT_FALSE(table.rows.empty()) << scope;
        std::vector<Source> sources = scope.empty() ? everything : readSources(scope);
        sources.push_back(Source{c.file, {{7, c.include}}, {}, {}, {}});
        const std::vector<std::string> found = violations(table, sources, scope);
        const std::string file = c.file;
        const std::string unit = scope + unitOf(file, scope);
        const bool refused = std::any_of(found.begin(), found.end(), [&](const std::string& v) {
            return v.rfind(file, 0) == 0 || v.rfind(unit + " ", 0) == 0;
        });
        EXPECT_EQ(refused, c.refused) << c.file << " -> " << c.include << "\n" << joined(found);
        // Nothing of the real tree is refused beside it.
        EXPECT_EQ(found.size(), c.refused ? 1u : 0u) << joined(found);
    }
}

// Whole files planted among the real ones, read as the real ones are: an include in angle
// brackets of a project path and a class declared ahead whose header sits in a higher row are
// refused as a quoted include of it would be.
TEST(LayerTest, PlantedFilesAreReadAndJudged) {
    const struct {
        const char* scope; // "" for the tiers, else the folder whose Layers table judges
        const char* file;
        const char* text;
        bool refused;
    } cases[] = {
        {"", "platform/Planted.cpp", "#include <core/base/PCObject.h>\n", true},
        {"", "platform/Planted.cpp", "#include <QString>\n#include <gtest/gtest.h>\n#include <memory>\n", false},
        {"", "core/tools/Planted.cpp", "#include <platform/QVText.h>\n", false},
        {"", "platform/Planted.h", "class PCObject;\n", true},
        {"", "core/base/Planted.h", "namespace qv {\n    class ASDBConnection;\n}\n", true},
        {"", "appserver/db/Planted.h", "class PCObject;\nstruct PCLoginSession;\n", false},
        {"", "core/base/Planted.h", "class Planted {\n    friend class ASDBConnection;\n};\n", false},
        {"client/base/", "client/base/kernel/Planted.h", "class TPPMDIForm;\n", true},
        {"client/base/", "client/base/kernel/Planted.cpp", "#include <client/base/shell/TPPMDIForm.h>\n", true},
        {"client/base/", "client/base/kernel/Planted.cpp", "#include <appserver/facade/ASEnterpriseLinkedLogins.h>\n",
         true},
        {"client/base/", "client/base/kernel/Planted.cpp", "#include <appserver/facade/ASAppServer.h>\n", false},
        {"client/base/", "client/base/shell/Planted.h", "class PPService;\nclass PPEnterpriseServer;\n", false},
        {"core/", "core/base/Planted.h", "template <typename T>\nclass PCExpression;\n", true},
        {"core/", "core/script/Planted.h", "class PCExpression;\n", false},
        {"client/", "client/edit/Planted.cpp", "#include <client/model/Planted.h>\n", true},
    };
    const Table tierTable = tiers();
    const std::vector<Source> everything = everySource(tierTable);
    const std::map<std::string, std::string> homes = classHomes(everything);
    for (const auto& c : cases) {
        const std::string scope = c.scope;
        const Table table = scope.empty() ? tierTable : layersOf(scope);
        ASSERT_FALSE(table.rows.empty()) << scope;
        std::vector<Source> sources = scope.empty() ? everything : readSources(scope);
        sources.push_back(readSource(c.file, c.text));
        const std::vector<std::string> found = violations(table, sources, scope, homes);
        const std::string file = c.file;
        const bool refused =
            std::any_of(found.begin(), found.end(), [&](const std::string& v) { return v.rfind(file, 0) == 0; });
        EXPECT_EQ(refused, c.refused) << c.file << ": " << c.text << "\n" << joined(found);
    }
}

} // namespace
