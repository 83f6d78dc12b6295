/*
 * Loads the text of a script node and, recursively, of the units it imports, then joins them into
 * one script. Building a unit runs Load, which calls importUnit for each IMPORT child, and that
 * builds the next unit before the loop goes on. While this lasts, each unit's chain_ points to
 * that of its importer, which is how loops and excessive depth are found. Afterwards GetScriptNest
 * walks the finished tree, imports before the importing text.
 */
#include "core/script/PCScriptUnit.h"

#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"

namespace {

// Imports nest no deeper than this even when a definition provider hands out fresh nodes on
// every request, so that no chain of definitions can exhaust the stack.
constexpr int kMaxImportDepth = 64;

// Being noreturn, it lets importUnit use the hook, the definition and the node after their tests
// without further branches.
[[noreturn]] void cannotImport(const QString& eri, const QString& path, const QString& reason = QString()) {
    throw PCScriptError(QStringLiteral("无法导入脚本:") + eri + QStringLiteral(" 路径 ") + path + reason);
}

} // namespace

PCScriptUnit::PCScriptUnit(const QString& eri, const XMLNode& node, PCGetAttDefFunc definitions)
    : PCScriptUnit(eri, node, QString(), nullptr, std::move(definitions)) {}

PCScriptUnit::PCScriptUnit(const QString& eri, const XMLNode& node, const QString& importPath, const Chain* parent,
                           PCGetAttDefFunc definitions)
    : eri_(eri), node_(node),
      definitions_(std::move(definitions)), chain_{eri,  importPath, parent != nullptr,
                                                   node, parent,     parent ? parent->depth + 1 : 0} {
    construct();
}

// A constructor that throws does not get its destructor run, so the imports loaded so far are
// released here before the error passes on.
void PCScriptUnit::construct() {
    try {
        Load();
    } catch (...) {
        UnLoad();
        throw;
    }
}

PCScriptUnit::~PCScriptUnit() {
    UnLoad();
}

// Clearing first lets Load run again on the same unit. The position of CONTENT among the imports
// does not matter, since imports are joined first anyway. If there are several CONTENT elements,
// the last one stands.
void PCScriptUnit::Load() {
    lines_.clear();
    imports_.clear();
    for (XMLNode child = node_.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        const QString name = child.NodeName().trimmed().toUpper();
        if (name == QLatin1String("IMPORT"))
            importUnit(child);
        else if (name == QLatin1String("CONTENT"))
            lines_ = child.Text();
    }
}

void PCScriptUnit::importUnit(const XMLNode& importNode) {
    const QString eri = PCTools::GetFullERI(eri_, importNode.Attributes(QStringLiteral("ERI")));
    const QString path = importNode.Attributes(QStringLiteral("PATH"));
    // The unit's own source, else one reading of the hook: another thread may clear it between a
    // test and a call.
    const PCGetAttDefFunc hook = definitions_ ? definitions_ : globleVariableGetAttDef.get();
    if (!hook)
        cannotImport(eri, path);
    PCAttributeDef* def = hook(eri);
    if (!def)
        cannotImport(eri, path);
    const XMLNode node = def->getSubDefNode(path);
    if (!node)
        cannotImport(eri, path);
    const QString eriKey = eri.trimmed().toUpper();
    // Only the units on the way to the root are compared, so importing the same unit twice side by
    // side is allowed and yields its text twice. The root has no import path and is matched by
    // node alone. If a provider returns fresh nodes, a root that imports itself passes once, and
    // the nested import is then caught by its equal ERI and path.
    for (const Chain* c = &chain_; c; c = c->parent) {
        const bool sameImport = c->imported && c->eri.trimmed().toUpper() == eriKey && c->path == path;
        if (c->node == node || sameImport)
            cannotImport(eri, path, QStringLiteral(" 循环导入"));
    }
    // The root has depth 0, so a unit at depth 63 may still import, while one at depth 64 is
    // refused.
    if (chain_.depth + 1 > kMaxImportDepth)
        cannotImport(eri, path, QStringLiteral(" 导入层次过深"));
    auto unit = std::unique_ptr<PCScriptUnit>(new PCScriptUnit(eri, node, path, &chain_, definitions_));
    // The way to the root only serves the loading: the units above may move or go later.
    unit->chain_.parent = nullptr;
    imports_.push_back(std::move(unit));
}

void PCScriptUnit::UnLoad() {
    // Frees the imports from last to first. The node and ERI remain, so Load can fill the unit
    // again.
    while (!imports_.empty())
        imports_.pop_back();
    lines_.clear();
}

void PCScriptUnit::GetScriptNest(QStringList& list) {
    for (const auto& unit : imports_)
        unit->GetScriptNest(list);
    firstEntry_ = qint32(list.size() - 1);
    list.append(lines_);
    lastEntry_ = qint32(list.size() - 1);
}

// If the root R imports A and A imports B, the result is B, A, R, each followed by CR LF. An entry
// may itself hold many lines.
QString PCScriptUnit::GetScript() {
    QStringList list;
    GetScriptNest(list);
    QString text;
    for (const QString& entry : list)
        text += entry + QStringLiteral("\r\n");
    return text;
}

PCScriptUnit* PCScriptUnit::GetUnitByLine(int n) {
    if (firstEntry_ <= n && lastEntry_ >= n)
        return this;
    for (const auto& unit : imports_)
        if (PCScriptUnit* found = unit->GetUnitByLine(n))
            return found;
    return nullptr;
}

// Any STYPE other than C, B or P, in either case, selects JScript.
QString PCScriptUnit::GetScriptType() const {
    const QString t = node_.Attributes(QStringLiteral("STYPE")).trimmed().toUpper();
    if (t == QLatin1String("C"))
        return QStringLiteral("C++Script");
    if (t == QLatin1String("B"))
        return QStringLiteral("BasicScript");
    if (t == QLatin1String("P"))
        return QStringLiteral("PascalScript");
    return QStringLiteral("JScript");
}
