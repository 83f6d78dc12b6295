#pragma once
// The tree of the multi-record editor as its DSTREE definition describes it: the definition's
// nodes once, then a record's node (with its descendants read from the tree data set, one
// retrieval per node) added, refreshed in place wherever the record stands, or removed.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QSet>
#include <QString>

#include <memory>

class PPTreeViewMngr;
class QTreeWidget;

class PPDSTreeViewMngr : public PCObject {
    Q_OBJECT

public:
    // eri: the multi-editor's ERI, against which DSERI is completed.
    PPDSTreeViewMngr(QObject* owner, const QString& eri, const XMLNode& dstree, QTreeWidget* treeView);
    ~PPDSTreeViewMngr() override;

    // The definition nodes of the first TREE element.
    void Fill();
    // Adds or replaces the record node of the ID; nothing when the data set has no such record.
    // "出现无限递归树结构" for a row that is its own parent, or a record met again below itself; the
    // tree is left as it was.
    void UpdateTree(const QString& id);
    void ClearTree(const QString& id);
    // Fills the element (a NODE) with the record of the ID and its descendants; false when the data
    // set does not hold the record.
    bool LoadChildren(const XMLNode& element, const QString& id);

    PPTreeViewMngr* TreeViewMngr() const { return treeViewMngr_.get(); }
    QString DataSetERI() const { return dataSetERI_; }

private:
    bool load(const XMLNode& element, const QString& id);

    QString idExp_, labelExp_, parentExp_, iconExp_, selectedIconExp_;
    QString idParam_, dataSetERI_, alias_;
    std::unique_ptr<PPTreeViewMngr> treeViewMngr_;
    XMLNode dstree_;
    // The IDs of the records being loaded, outermost first: one met again is a cycle.
    QSet<QString> path_;
};
