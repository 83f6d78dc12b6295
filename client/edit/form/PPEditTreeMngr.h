#pragma once
// The tree beside an edit form. The definition's TREE names a data set whose rows are the nodes
// (each placed under the node its parent columns name) and the fixed nodes of XML (at least a
// root, "根" when none is given). A click on a node of the record type opens that record; the
// tree follows the record's events: MODE "NODE" loads a node's children when it is first
// expanded or selected from one unfiltered retrieval (and may be rebuilt on a timer), "TREE"
// rebuilds everything on every record event, any other mode retrieves with the PARAMS over the
// form's main data set and refreshes the saved record's node only. Every node's data belongs to
// the manager; the whole tree goes with it.
#include "client/edit/form/PPEditEventListener.h"
#include "client/edit/form/PPEditTreeParam.h"
#include "core/base/XMLNode.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class PCXML;
class PPDomainDataSetSvr;
class PPEditTreeFresher;
class PPEditTreeNode;
class QVField;
class QVTable;

class PPEditTreeMngr : public PPEditEventListener {
    Q_OBJECT

public:
    // Reads the TREE element, builds the tree once and takes the tree view's clicks, expansions
    // and selection changes. "编辑树结构定义错误，数据集定义错误" without ERI or ALIAS; a REFRESH
    // INTERVAL that is no number raises the conversion error.
    PPEditTreeMngr(PPEditDSMngr* manager, const XMLNode& element, QTreeWidget* treeView);
    ~PPEditTreeMngr() override;

    void recCreated() override;
    void recLoaded() override;
    void afterSave() override;
    // Builds the whole tree anew: the fixed nodes, the rows, the record's node selected.
    void refresh() override;
    // The record shown was deleted: as after a save.
    virtual void beforeRecDeleted();

    // A click on the node: a node of the record type opens its record.
    void clickNode(QTreeWidgetItem* item);
    // A node's children from the tree rows, once (until the node is reloaded).
    void loadChildren(QTreeWidgetItem* item);
    // Depth-first from the start node, or from the first top-level node: the first node of that
    // ID and type (both trimmed, any case).
    QTreeWidgetItem* findNode(const QString& id, const QString& type, QTreeWidgetItem* start = nullptr) const;
    // The data of a node of this tree; null for none.
    static PPEditTreeNode* nodeOf(const QTreeWidgetItem* item);
    // findNode from start down, with the ID and type already through qv::upTrim.
    static QTreeWidgetItem* findBelow(QTreeWidgetItem* start, const QString& upperId, const QString& upperType);

    // Opens the record of that ID in the form (set by the requirement).
    std::function<void(const QString& id)> openRecord;

    PPDomainDataSetSvr* GetTreeDataSet() const { return treeData_.get(); }
    PPEditTreeFresher* GetFresher() const { return fresher_.get(); }
    QTreeWidget* GetTreeView() const { return treeView_.data(); }
    QString GetMode() const { return mode_; }
    int GetParamCount() const { return int(params_.size()); }

private:
    QString eri_;
    std::unique_ptr<PPDomainDataSetSvr> treeData_;
    std::vector<PPEditTreeParam> params_;
    std::unique_ptr<PCXML> fixedNodes_; // a NODES element holding the fixed NODE elements
    QPointer<QTreeWidget> treeView_;
    QString typeExp_, parentTypeExp_, idExp_, parentIdExp_, labelExp_, iconExp_, selectedIconExp_, editIdExp_,
        editType_, pathType_, pathId_, mode_;
    std::unique_ptr<PPEditTreeFresher> fresher_;
    // The tree rows by the key of their parent (ID and type), in row order; made when first
    // asked after the rows changed.
    QHash<QString, QVector<int>> childRows_;
    bool childRowsValid_ = false;
    // The tree rows' fields named by formulas that are a bare column name, read without the
    // formula machinery; null for the other formulas. Made anew after every retrieval.
    QHash<QString, QVField*> plainFields_;
    // The tree is being built: the view's handlers stand still.
    bool building_ = false;

    bool isTreeMode() const;
    QVTable* treeRows() const;
    bool rowsOpen() const;
    PPDomainDataSetSvr* mainData() const;
    bool mainHasData() const;
    QString overMain(const QString& formula) const;
    QString overRow(PPDomainDataSetSvr* service, const QString& formula);
    static QString key(const QString& id, const QString& type);
    const QVector<int>& rowsUnder(const QString& id, const QString& type);
    bool retrieveRows(PPDomainDataSetSvr* target, bool withParams);
    void clearNodes();
    void buildFixed(const XMLNode& element, QTreeWidgetItem* parent);
    void setPictures(QTreeWidgetItem* item);
    void expandAll(QTreeWidgetItem* item);
    void loadAll(QTreeWidgetItem* item);
    void selectRecordNode();
    QTreeWidgetItem* searchBelow(QTreeWidgetItem* item, const QString& id, const QString& type);
    void refreshRecordNode();
    void afterChange();
};
