#pragma once
// The page of the multi-record editor: the record tree on the left (its popup menu opens,
// refreshes or clears the node under the mouse), a splitter, and one tab per editor.
#include <QPoint>
#include <QWidget>

class PPDomainMultiEditSvr;
class QAction;
class QMenu;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TPPDomainMultiEditMain : public QWidget {
    Q_OBJECT

public:
    explicit TPPDomainMultiEditMain(PPDomainMultiEditSvr* service);

    // The node under the point the popup menu was opened at (shown "x / y" in the status line);
    // none there.
    QTreeWidgetItem* GetPopupNode();
    // Opens the popup menu as a right click at the point (tree coordinates) would.
    void PopupAt(const QPoint& point, bool show = true);

    void OpenRecExecute();
    void OpenRecUpdate();
    void FreshTreeExecute();
    void FreshTreeUpdate();
    void ClearTreeExecute();
    void ClearTreeUpdate();
    void cxTreeView1Change(QTreeWidgetItem* node);

    QTreeWidget* cxTreeView1;
    QSplitter* cxSplitter1;
    QTabWidget* cxPageControl1;
    QMenu* PopupMenu1;
    QAction* OpenRec;
    QAction* FreshTree;
    QAction* ClearTree;

private:
    // A new size lays the editors out anew.
    void resizeEvent(QResizeEvent* event) override;

    PPDomainMultiEditSvr* service_; // the owner
    QPoint popupPoint_;             // global
    bool hasPopupPoint_ = false;
};
