// The include lines of every source file against the tables that state which way dependencies
// point: the "Tiers" table of the root README (modules) and the "Layers" table of each module's
// README that has one (folders inside the module). A file may include its own module or folder,
// those of lower rows, and those of its own row where the row allows it; nothing else.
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
};

// A dependency table: its rows by the names they hold.
struct Table {
    std::vector<Row> rows;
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

// The markdown table under the heading: | rank | names (comma separated) | what | sideways |.
// Empty when the heading or its table is missing.
Table readTable(const std::string& markdown, const std::string& heading) {
    Table table;
    std::stringstream in(markdown);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) {
            if (inSection)
                break;
            inSection = trim(line.substr(line.find_first_not_of('#'))) == heading;
            continue;
        }
        if (!inSection || line.rfind("|", 0) != 0)
            continue;
        std::vector<std::string> cells = split(line.substr(1), '|');
        if (cells.size() < 4 || !std::isdigit(static_cast<unsigned char>(trim(cells[0]).c_str()[0])))
            continue; // the header and the separator
        Row row;
        row.rank = std::stoi(trim(cells[0]));
        for (const std::string& name : split(cells[1], ','))
            if (!trim(name).empty())
                row.names.insert(trim(name));
        row.sideways = trim(cells[3]) == "yes";
        table.rows.push_back(row);
    }
    return table;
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
        Source source{fs::relative(entry.path(), kRoot).generic_string(), {}};
        std::stringstream in(readFile(entry.path()));
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch m;
            if (std::regex_search(line, m, include))
                source.includes.emplace_back(number, m[1].str());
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

// What is wrong with the include lines of the sources under the table of the scope: includes of a
// higher row, of another unit of the same row where the row forbids it, of a unit the table does
// not name; and units holding sources that the table does not name.
std::vector<std::string> violations(const Table& table, const std::vector<Source>& sources, const std::string& scope) {
    std::vector<std::string> found;
    std::set<std::string> unplaced;
    for (const Source& source : sources) {
        const std::string from = unitOf(source.path, scope);
        if (from.empty())
            continue;
        const std::optional<Row> fromRow = table.rowOf(from);
        if (!fromRow) {
            if (unplaced.insert(from).second)
                found.push_back(scope + from + " holds sources but has no row in the table");
            continue;
        }
        for (const auto& [line, target] : source.includes) {
            const std::string to = unitOf(target, scope);
            if (to.empty() || to == from)
                continue;
            const std::string where = source.path + ":" + std::to_string(line) + " includes " + target;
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

TEST(LayerTest, ModulesIncludeOnlyLowerTiers) {
    const Table table = tiers();
    ASSERT_GE(table.rows.size(), 4u) << "no Tiers table in README.md";
    const std::vector<Source> sources = everySource(table);
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(joined(violations(table, sources, "")), "");
}

TEST(LayerTest, ModuleFoldersIncludeOnlyLowerLayers) {
    int checked = 0;
    for (const Row& row : tiers().rows)
        for (const std::string& module : row.names) {
            const fs::path readme = kRoot / module / "README.md";
            if (!fs::exists(readme))
                continue;
            const Table table = readTable(readFile(readme), "Layers");
            if (table.rows.empty())
                continue;
            ++checked;
            EXPECT_EQ(joined(violations(table, readSources(module), module + "/")), "") << module;
        }
    EXPECT_GE(checked, 1) << "appserver/README.md has no Layers table";
}

// Files planted among the real ones: each include is refused or let through as the tables say.
TEST(LayerTest, PlantedIncludesAreJudgedByTheTables) {
    const Table tierTable = tiers();
    const Table layerTable = readTable(readFile(kRoot / "appserver/README.md"), "Layers");
    const std::vector<Source> real = everySource(tierTable);
    const std::vector<Source> realAppserver = readSources("appserver");
    struct Case {
        const char* file;
        const char* include;
        bool tiers; // judged by the tier table, else by the appserver layers
        bool refused;
    } cases[] = {
        {"appserver/db/Planted.cpp", "appserver/meta/ASMetaSvr.h", false, true},
        {"appserver/base/Planted.cpp", "appserver/invoker/QVInvoker.h", false, true},
        {"appserver/meta/Planted.cpp", "appserver/facade/ASAppServer.h", false, true},
        {"appserver/nowhere/Planted.cpp", "appserver/db/ASQuery.h", false, true},
        {"appserver/db/Planted.cpp", "appserver/nowhere/X.h", false, true},
        {"appserver/market/Planted.cpp", "appserver/enterprise/ASEnterprise.h", false, false},
        {"appserver/cache/Planted.cpp", "appserver/meta/ASMetaSvr.h", false, false},
        {"appserver/db/Planted.cpp", "appserver/db/ASQuery.h", false, false},
        {"core/base/Planted.cpp", "appserver/db/ASQuery.h", true, true},
        {"core/tools/Planted.cpp", "devices/QVPCDelBase/TPCHostInfo.h", true, true},
        {"platform/Planted.cpp", "core/base/PCObject.h", true, true},
        {"appserver/db/Planted.cpp", "tests/TestErrors.h", true, true},
        {"devices/QVPCDelBase/Planted.cpp", "core/tools/PCTools.h", true, false},
        {"appserver/db/Planted.cpp", "platform/PCVariant.h", true, false},
        {"appserver/invoker/Planted.cpp", "web/common/QVWebExtension.h", true, true},
        {"web/soap/Planted.cpp", "client/base/PPMarketplace.h", true, true},
        {"web/common/Planted.cpp", "appserver/db/ASQuery.h", true, false},
    };
    for (const Case& c : cases) {
        std::vector<Source> sources = c.tiers ? real : realAppserver;
        sources.push_back(Source{c.file, {{7, c.include}}});
        const std::vector<std::string> found =
            c.tiers ? violations(tierTable, sources, "") : violations(layerTable, sources, "appserver/");
        const std::string planted = std::string(c.file) + ":7 includes " + c.include;
        const bool refused = std::any_of(found.begin(), found.end(), [&](const std::string& v) {
            return v.rfind(planted, 0) == 0 || v.rfind(std::string("appserver/nowhere"), 0) == 0;
        });
        EXPECT_EQ(refused, c.refused) << c.file << " -> " << c.include << "\n" << joined(found);
        // Nothing of the real tree is refused beside it.
        EXPECT_EQ(found.size(), c.refused ? 1u : 0u) << joined(found);
    }
}

} // namespace
