#pragma once
// The model designer page's service: "MdlOpen" opens one enterprise's model as a tree of model
// items, loaded one level ahead; items open in tabs (with a history for back and forward), are
// saved, closed and deleted from the tree's popup menu and the page's "Mdl" verbs. One service
// per sheet; the page's menus while it is active.
#include "client/base/kernel/PPOwned.h"
#include "client/base/kernel/PPService.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/model/designer/PPDomainModelItem.h"
#include "client/model/designer/TPPFrameDomainModel.h"

#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QTreeWidgetItem;

class PPDomainModelSvr : public PPServiceVisible {
    Q_OBJECT

public:
    // sheet: the PPDomainSheetSvr the page opens in ("没有页面" without one).
    PPDomainModelSvr(PPEntity* entity, const QString& code, void* sheet);
    ~PPDomainModelSvr() override;

    void UpdCommand(PPCommand* command) override;
    bool CanClose() override;
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    void PageActive() override;
    void PageDeactive() override;
    void Resize() override {}
    virtual void LoadDef();

    void OpenEnterprise(const QString& hostName, const QString& code);
    // "不支持此种类型的节点" for a kind outside the table; none for a workflow (4).
    PPDomainModelItem* CreateItemByType(PPDomainModelItemType type, PPDomainModelItem* parent, const QString& id);
    int OpenItem(PPDomainModelItem* item);
    void ActiveItem(PPDomainModelItem* item);
    int CloseItem(PPDomainModelItem* item, bool ask);
    int CloseItemAll(PPDomainModelItem* item, bool ask);
    void OpenItemAttribute(PPDomainModelItem* item);
    void FreshTreeItem(PPDomainModelItem* item);
    void NextPage();
    void PreviousPage();
    void UpLevel();
    void Save();
    void SaveAll();
    PPDomainModelItem* getSubItem(const QString& path, PPDomainModelItem* start);
    PPDomainModelItem* FindItem(const QString& code, PPDomainModelItemType type, PPDomainModelItem* start);
    int DeleteSubItemByCode(PPDomainModelItem* parent, const QString& code);
    void DeleteAllSubItem(PPDomainModelItem* item);
    // The link to the view of an attribute and action added to the enterprise's default view.
    void AddLinkViewItemEP(const QString& eri, const QString& action);
    void AddActionToAdmin(const QString&) {}
    bool getIsVersioning();
    void ExeTestCommand();

    // The popup menu's actions on the item under the point where the menu opened.
    void ActionList1Execute(QAction* action);
    void ActionList1Update(QAction* action);
    void TabSetChange(int index);
    void TreeView1Change(QTreeWidgetItem* node);
    void TreeView1Expanding(QTreeWidgetItem* node);
    void sbClose();
    void sbNext() { NextPage(); }
    void sbPrevious() { PreviousPage(); }
    void sbUpper() { UpLevel(); }
    // The node the popup menu works on (where it opened).
    void SetPopupNode(QTreeWidgetItem* node) { popupNode_ = node; }
    // An item being freed leaves the tabs, the history and the current item.
    void ForgetItem(PPDomainModelItem* item);

    QWidget* GetTabSheet() const { return tabSheet_; }
    PPDomainSheetSvr* GetSheetSvr() const { return sheet_; }

    QString EnterpriseCode;
    QString DesignerERI;
    PPOwned<TPPFrameDomainModel> Frame;
    std::unique_ptr<PPDomainModelItem> RootItem;
    PPDomainModelItem* CurrentItem = nullptr;
    QList<PPDomainModelItem*> History;
    int HistoryIndex = -1;
    bool TabChanging = false;

private:
    int tabOf(PPDomainModelItem* item) const;
    PPDomainModelItem* tabItem(int index) const;
    void showPopup(const QPoint& at);
    // The tabs and the title bar show the items as they are now: a save can give a new code.
    void showCaptions();

    QPointer<PPDomainSheetSvr> sheet_; // not owned
    QPointer<QWidget> tabSheet_;
    QTreeWidgetItem* popupNode_ = nullptr;
};
