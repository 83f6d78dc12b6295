/*
 * Reads a record and its descendants from the tree data set into nested NODE elements, which
 * PPTreeViewMngr then turns into tree nodes. UpdateTree builds the elements in a document of its
 * own and touches the tree only when load has succeeded. The load method calls itself for each
 * child with a non-blank ID, and the levels share path_ to detect cycles. Texts come from
 * expressions in the DSTREE definition, evaluated on the current row, so a row has to be current
 * before textOf is called.
 */
#include "client/edit/embedded/PPDSTreeViewMngr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/embedded/PPDSTreeNode.h"
#include "client/edit/embedded/PPTreeViewMngr.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

namespace {

// A blank expression is not evaluated, so an attribute left out of the definition yields empty
// text.
QString textOf(PPDomainDataSetSvr* rows, const QString& expression) {
    if (qv::trimStr(expression).isEmpty())
        return QString();
    const PCVariant value = rows->GetValues(expression);
    return value.isNull() || value.isEmpty() ? QString() : value.toString();
}

const QString kCycle = QStringLiteral("出现无限递归树结构");

} // namespace

PPDSTreeViewMngr::PPDSTreeViewMngr(QObject* owner, const QString& eri, const XMLNode& dstree, QTreeWidget* treeView)
    : PCObject(owner), dstree_(dstree) {
    const auto att = [&dstree](const char* name) { return dstree.Attributes(QString::fromLatin1(name)); };
    idExp_ = att("ID");
    labelExp_ = att("LABEL");
    parentExp_ = att("PARENTID");
    iconExp_ = att("ICON");
    selectedIconExp_ = att("SELECTEDICON");
    idParam_ = att("IDPARAM");
    dataSetERI_ = PCTools::GetFullERI(eri, att("DSERI"));
    alias_ = att("ALIAS");
    treeViewMngr_ = std::make_unique<PPTreeViewMngr>(nullptr, treeView);
}

PPDSTreeViewMngr::~PPDSTreeViewMngr() = default;

void PPDSTreeViewMngr::Fill() {
    for (XMLNode tree = dstree_.FirstChild(); tree; tree = tree.NextSibling()) {
        if (!tree.IsElementNamed("TREE"))
            continue;
        for (XMLNode node = tree.FirstChild(); node; node = node.NextSibling())
            if (node.IsElementNamed("NODE"))
                treeViewMngr_->AddNode(node, dtkDefinition, nullptr);
        // Ends after the first TREE element; later ones are not read.
        return;
    }
}

void PPDSTreeViewMngr::UpdateTree(const QString& id) {
    PCXML doc(QStringLiteral("<NODE/>"));
    const XMLNode element = doc.DocumentElement();
    // The whole description is read before the tree changes: a failure leaves it as it was.
    if (LoadChildren(element, id))
        treeViewMngr_->AddRecordNode(element);
}

void PPDSTreeViewMngr::ClearTree(const QString& id) {
    treeViewMngr_->RemoveNode(id);
}

bool PPDSTreeViewMngr::LoadChildren(const XMLNode& element, const QString& id) {
    path_.clear();
    return load(element, id);
}

bool PPDSTreeViewMngr::load(const XMLNode& element, const QString& id) {
    const QString key = qv::upTrim(id);
    // A record met again below itself (A under B, B under A) would load without end.
    if (path_.contains(key))
        throw Exception(kCycle);
    path_.insert(key);
    // Taking the key out on return leaves just the ancestors in path_. A record D below both B and
    // C, themselves below A, is therefore loaded twice without error, while A below B below A
    // throws.
    auto leave = qScopeGuard([this, key] { path_.remove(key); });

    // Each level has its own data-set service, because the caller is still walking its rows when
    // it descends and must not lose its position.
    std::unique_ptr<PPDomainDataSetSvr> rows = PPDomainDataSetSvr::CreateOf(dataSetERI_);
    PCDataSet* data = rows->GetDataSet();
    data->GetParams()->SetAliasCode(alias_);
    data->GetParams()->SetParams(idParam_, id);
    rows->Retrieve();
    QVTable* table = data->GetDS();
    if (!table->active() || table->isEmpty())
        return false;

    bool found = false;
    // The first pass finds the record itself and checks the rows for self-parents before any child
    // is added. Two blank texts compare equal as well, so a row with neither ID nor parent also
    // throws.
    for (table->first(); !table->eof(); table->next()) {
        const QString rowID = textOf(rows.get(), idExp_);
        const QString rowParent = textOf(rows.get(), parentExp_);
        if (qv::upTrim(rowID) == key) {
            // Only the topmost element arrives without an ID. A child was already filled from its
            // parent's rows, and those values stay.
            if (element.Attributes(QStringLiteral("ID")).isEmpty()) {
                element.SetAttribute(QStringLiteral("ID"), id);
                element.SetAttribute(QStringLiteral("ICON"), textOf(rows.get(), iconExp_));
                element.SetAttribute(QStringLiteral("SELECTEDICON"), textOf(rows.get(), selectedIconExp_));
                element.SetAttribute(QStringLiteral("LABEL"), textOf(rows.get(), labelExp_));
                element.SetAttribute(QStringLiteral("PARENTID"), rowParent);
            }
            found = true;
        }
        if (qv::upTrim(rowParent) == qv::upTrim(rowID))
            throw Exception(kCycle);
    }
    if (!found)
        return false;

    const PCXML blank(QStringLiteral("<NODE/>"));
    for (table->first(); !table->eof(); table->next()) {
        const QString rowParent = textOf(rows.get(), parentExp_);
        if (qv::upTrim(rowParent) != key)
            continue;
        const QString rowID = qv::trimStr(textOf(rows.get(), idExp_));
        // New children go first, so the tree, inserting each first, shows them in row order.
        const XMLNode child = element.InsertCopy(0, blank.DocumentElement());
        child.SetAttribute(QStringLiteral("ID"), rowID);
        child.SetAttribute(QStringLiteral("ICON"), textOf(rows.get(), iconExp_));
        child.SetAttribute(QStringLiteral("SELECTEDICON"), textOf(rows.get(), selectedIconExp_));
        child.SetAttribute(QStringLiteral("LABEL"), textOf(rows.get(), labelExp_));
        child.SetAttribute(QStringLiteral("PARENTID"), rowParent);
        // The result is not needed: when the child's own retrieval does not hold it, the child
        // stays in the tree with the texts set above and no descendants. A blank ID cannot be
        // retrieved, so it is not followed.
        if (!rowID.isEmpty())
            load(child, rowID);
    }
    return true;
}
