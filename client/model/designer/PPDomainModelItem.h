#pragma once
// A node of the model designer's tree: the definition of one metadata object as the server hands
// it out (XML, its SUBITEM list of children taken out into SubItemRefs when the item loads), its
// place in the tree and the life cycle every kind shares: children loaded one level ahead of what
// the user sees, a page opened, changes saved through the server, questions before changes are
// lost, closing and deleting. The kinds supply templates, captions, pages and their server calls.
// Items of a tree are freed by their parent (Unload, DeleteSubItem) and the root by the service.
#include "client/base/kernel/PPOwned.h"
#include "client/model/designer/TPPFrameDomainModelViewItemMemo.h"
#include "core/base/PCObject.h"

#include <QList>
#include <QString>

#include <memory>

class PCStringList;
class PCXML;
class PPDomainModelSvr;
class QTreeWidgetItem;

enum PPDomainModelItemType : quint8 {
    mitPackage = 0,
    mitEntity = 1,
    mitAttribute = 2,
    mitAction = 3,
    mitWorkflow = 4, // has no item class
    mitRole = 6,
    mitEnterprise = 7,
    mitDataSet = 8,
    mitEdit = 9,
};

class PPDomainModelItem : public PCObject {
    Q_OBJECT

public:
    PPDomainModelItem(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent);
    // The node forgets the item; XML, the list and SubItemRefs go (the children are freed by
    // Unload or DeleteSubItem, not here).
    ~PPDomainModelItem() override;

    virtual QString GetCaption() = 0;
    virtual bool CanOpenAttribute() = 0;
    virtual bool CanActive() = 0;
    virtual bool GetModified() = 0;
    virtual void SetModified(bool modified) = 0;
    virtual QString GetTitle() { return GetCaption(); }
    virtual void CreateSubItems();
    virtual bool CanAddSubItem(PPDomainModelItemType type);
    virtual QString GetCode();
    virtual bool GetReadOnly() { return false; }
    virtual void FreshView() = 0;
    virtual void LoadSubItems();
    virtual void LoadNextLevel();
    virtual void SetActive(bool active);
    virtual void Fresh() {}
    virtual void LoadDef() = 0;
    virtual void LoadDefAll();
    virtual bool Save() = 0;
    virtual bool SaveAll();
    virtual bool CanDelete() = 0;
    virtual void DeleteDef() = 0;
    virtual void DeleteSubItem(PPDomainModelItem* child);
    virtual int PromptForSave();
    virtual int PromptForSaveAll();
    virtual void Unload();
    virtual void ClosePage() = 0;
    virtual void OpenAttribute() = 0;

    PPDomainModelItem* SubItem(int index) const;
    int SubItemCount() const { return int(SubItems.size()); }
    bool HasModifiedSubItems();
    void SetID(const QString& id);
    PPDomainModelItem* NewSubItem(PPDomainModelItemType type);
    PPDomainModelItem* ReplaceSubItemByCode(const QString& code, PPDomainModelItemType type);
    // Re-indents XML: quoted runs are copied as they stand (a backslash in stored SQL stays), a
    // line break after each ">".
    void FormatXML();
    void FormatAndSave();

    // The item a tree node shows; null for a placeholder or a node of none.
    static PPDomainModelItem* ItemOf(QTreeWidgetItem* node);
    // The node shows the item from now on.
    void BindNode(QTreeWidgetItem* node);
    // The node's icon from the designer's definition of the item's class.
    void SetNodeIcon();
    // The document element's attribute, or empty.
    QString RootAtt(const QString& name) const;
    // The server's enterprise code of the open model.
    QString EnterpriseCode() const;

    QString ID;
    bool Loaded = false;
    PPDomainModelItem* Parent = nullptr;
    QList<PPDomainModelItem*> SubItems;
    QTreeWidgetItem* Node = nullptr;
    PPDomainModelSvr* Svr = nullptr;
    bool SubItemsLoaded = false;
    std::unique_ptr<PCXML> XML;
    std::unique_ptr<PCStringList> SubItemRefs;
    PPDomainModelItemType ItemType = mitPackage;

protected:
    // The memo page of the kinds that show their definition as text.
    TPPFrameDomainModelViewItemMemo* Page() const { return page_.get(); }
    // Made on the first activation, in the frame's right panel; newMarked: a new object's page
    // starts modified, so it can be saved without an edit.
    void ActivateMemoPage(bool active, bool newMarked);
    void CloseMemoPage();
    // The memo shows XML; its modified mark cleared, read-only as the item says.
    void ShowXMLInPage();
    // The definition text of the page (XML's text without a page).
    QString PageText() const;
    bool PageModified() const;
    void SetPageModified(bool modified);
    // ecode + "(" + ename + ")", or the fallback without a document.
    QString CodeNameCaption(const QString& fallback) const;
    // The parent's title, ".", ecode, "[", ename, "]".
    QString PathTitle();
    // Adds a node for the child below this item's node; a placeholder keeps the arrow of a child
    // whose own children are not loaded.
    QTreeWidgetItem* AddChildNode(PPDomainModelItem* child, const QString& text);

private:
    // The page lives in the frame's right panel: gone with the frame when that goes first.
    PPOwned<TPPFrameDomainModelViewItemMemo> page_;
};
