// The include lines of every source file against the tables that state which way dependencies
// point: the "Tiers" table of the root README (modules) and the "Layers" table of every README
// below a module that has one (folders inside the folder of that README). A file may include its
// own module or folder, those of lower rows, and those of its own row where the row allows it;
// where a Layers row names the modules of lower tiers its folders reach, no other module. A
// table that cannot be read is an error, and so is a module of several folders without one.
// Beside the includes, every `Class::member` definition lies in the folder of its class's header,
// so no class reaches above its layer through members defined higher up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = QV_SOURCE_DIR;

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
    std::vector<std::pair<int, std::string>> includes; // line number, quoted include
    std::vector<std::string> classes;                  // classes and structs a header defines
    std::vector<std::pair<int, std::string>> members;  // line number, class of a Class::member definition
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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

// A header's class definitions, and the member definitions of a source: a line that starts in
// the first column (no declaration inside a body, no directive, no comment) and names
// Class::member( before any ";" or "=".
void readDefinitions(Source& source, const std::string& line) {
    static const std::regex classDef(
        R"(^\s*(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?(\w+)\s*(?:final\s*)?(?::[^;{]*)?\{)");
    static const std::regex memberDef(R"(^(?=[^\s#/])[^;=]*?\b(\w+)::~?(?:\w+|operator[^(\s]*)\s*\()");
    std::smatch m;
    if (source.path.size() > 2 && source.path.compare(source.path.size() - 2, 2, ".h") == 0 &&
        std::regex_search(line, m, classDef))
        source.classes.push_back(m[1].str());
    if (std::regex_search(line, m, memberDef))
        source.members.emplace_back(0, m[1].str());
}

std::vector<Source> readSources(const std::string& module) {
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Source> sources;
    if (!fs::is_directory(kRoot / module))
        return sources;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / module)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        Source source{fs::relative(entry.path(), kRoot).generic_string(), {}, {}, {}};
        std::stringstream in(readFile(entry.path()));
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch m;
            if (std::regex_search(line, m, include))
                source.includes.emplace_back(number, m[1].str());
            const size_t members = source.members.size();
            readDefinitions(source, line);
            if (source.members.size() > members)
                source.members.back().first = number;
        }
        sources.push_back(std::move(source));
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

// What is wrong with the include lines of the sources under the table of the scope: includes of a
// higher row, of another unit of the same row where the row forbids it, of a unit the table does
// not name, of a module outside the scope that the row does not reach; units holding sources that
// the table does not name; and, below the root, sources standing at the scope's root.
std::vector<std::string> violations(const Table& table, const std::vector<Source>& sources, const std::string& scope) {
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
        for (const auto& [line, target] : source.includes) {
            const std::string where = source.path + ":" + std::to_string(line) + " includes " + target;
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
// several folders define is left alone: which one a definition means is not known here.
std::vector<std::string> misplacedMembers(const std::vector<Source>& sources) {
    std::map<std::string, std::string> home; // class -> folder of its header; "" when ambiguous
    for (const Source& source : sources)
        for (const std::string& name : source.classes) {
            const auto [it, fresh] = home.emplace(name, folderOf(source.path));
            if (!fresh && it->second != folderOf(source.path))
                it->second.clear();
        }
    std::vector<std::string> found;
    for (const Source& source : sources)
        for (const auto& [line, name] : source.members) {
            const auto it = home.find(name);
            if (it != home.end() && !it->second.empty() && it->second != folderOf(source.path))
                found.push_back(source.path + ":" + std::to_string(line) + " defines a member of " + name +
                                ", whose header is in " + it->second);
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
    EXPECT_EQ(joined(violations(table, sources, "")), "");
}

TEST(LayerTest, ModuleFoldersIncludeOnlyLowerLayers) {
    const std::map<std::string, fs::path> scopes = layeredScopes();
    for (const std::string expected : {"appserver/", "client/", "client/base/", "core/", "web/"})
        EXPECT_TRUE(scopes.count(expected)) << expected << "README.md has no Layers table";
    for (const auto& [scope, readme] : scopes) {
        const Table table = layersOf(scope);
        EXPECT_EQ(joined(table.errors), "") << readme.generic_string();
        EXPECT_EQ(joined(violations(table, readSources(scope), scope)), "") << scope;
    }
}

TEST(LayerTest, MembersAreDefinedInTheFolderOfTheirClass) {
    const std::vector<Source> sources = everySource(tiers());
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(joined(misplacedMembers(sources)), "");
}

// Definitions planted among the real sources: a member defined beside its header passes, one
// defined in another folder (higher or lower) is refused.
TEST(LayerTest, PlantedMemberDefinitionsAreJudgedByTheirHeader) {
    const struct {
        const char* file;
        const char* line;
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
    };
    const std::vector<Source> everything = everySource(tiers());
    for (const auto& c : cases) {
        std::vector<Source> sources = everything;
        Source planted{c.file, {}, {}, {}};
        readDefinitions(planted, c.line);
        for (auto& member : planted.members)
            member.first = 7;
        sources.push_back(planted);
        const std::vector<std::string> found = misplacedMembers(sources);
        const bool refused =
            std::any_of(found.begin(), found.end(), [&](const std::string& v) { return v.rfind(c.file, 0) == 0; });
        EXPECT_EQ(refused, c.refused) << c.file << ": " << c.line << "\n" << joined(found);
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
        sources.push_back(Source{c.file, {{7, c.include}}, {}, {}});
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

} // namespace
