#pragma once
// The administrator's window "权限管理" of one enterprise: its logins (status, data area,
// login-first command, roles, a new password), its roles with the actions each grants, and its
// data areas with read and write conditions per entity and report. Everything lives in the
// enterprise database and goes through the enterprise's server object at each call; the window
// keeps nothing itself, and what it changes takes effect at the user's next login. The server
// holds every one of these operations to the administrators and the sessions granted the
// matching action on ".ENTERPRISE.RIGHT", so hiding a tab only spares a user the refusals. Its
// widgets come from the form TPPRightMngr.ui, one tab page per part.
#include "client/base/kernel/PPWindow.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"
#include "ui_TPPRightMngr.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>

class ASAppServer;
class PCXML;
class PPDomainDataSetSvr;
class QAction;
class QMenu;
class QTreeWidgetItem;
class RoleRight;

// One grantable action of an entity's attribute, as the roles tab shows and grants it.
class RoleRightItem {
public:
    RoleRightItem(RoleRight* owner, const QString& displayText, const QString& attCode, const QString& attID,
                  const QString& actionCode, const QString& actionID, const QString& actionName);

    QString DisplayText; // the attribute's name "." the action's name
    QString AttCode;
    QString AttID;
    QString ActionCode;
    QString ActionID; // what a role's RIGHT list holds
    QString ActionName;
    bool Granted = false;
    RoleRight* Owner; // not owned
};

// The grantable actions of one entity, keyed by attribute code "." action code.
class RoleRight {
public:
    RoleRight(const QString& entityID, const QString& entityCode);
    ~RoleRight();
    RoleRight(const RoleRight&) = delete;
    RoleRight& operator=(const RoleRight&) = delete;

    QString EntityID;
    QString EntityCode; // trimmed, upper case
    // Owning; keys are trimmed and upper-cased, in the order they were added.
    std::unique_ptr<PCSet<RoleRightItem>> Items;
};

class TPPRightMngr : public PPWindow<QDialog>, public Ui::TPPRightMngr {
    Q_OBJECT

public:
    TPPRightMngr(QWidget* owner, const QString& enterpriseCode);
    ~TPPRightMngr() override;

    // ---- the window as a whole ----
    // Who may use which tab: the administrator codes keep all three, other users keep the tabs
    // of the actions "RIGHTMNGR", "ROLEMNGR" and "DATAAREA" they hold on ".ENTERPRISE.RIGHT".
    // A user left with no tab gets no usable window (Usable() false; the window closes).
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void Button2Click();
    static bool IsAdminUser(const QString& userCode);
    void TranslateCaptions();
    // False once FormCreate found no tab the user may use (the caller shows nothing), and once
    // the window closed.
    bool Usable() const { return usable_; }
    // Escape closes through the same question as the close button.
    void reject() override;
    // Runs every action's update handler once (the idle pass runs it after each event).
    void UpdateActions();

    QString EnterpriseCode;
    QString EmployeeERI;
    QString EmployeeAction;
    std::unique_ptr<PPDomainDataSetSvr> RolesSvr;
    std::unique_ptr<PPDomainDataSetSvr> ActionsSvr;
    QString CurRoleID;
    QString CurEmployeeID;
    QString CurDataAreaID;
    XMLNode CurDataAreaNode;
    std::unique_ptr<PCXML> RoleDoc;
    std::unique_ptr<PCXML> LoginDoc;
    std::unique_ptr<PCXML> ActionsDoc;
    std::unique_ptr<PCXML> DataAreaDoc;
    std::unique_ptr<PCXML> DataAreasDoc;
    bool EmployeeChanged = false;
    bool RoleChanged = false;
    bool DataAreaChanged = false;
    bool ShowingDone = true;
    std::unique_ptr<PCSet<RoleRight>> RoleRights;
    QString CurEntityCode;
    QTreeWidgetItem* CurEntityNode = nullptr;

    QAction* emSave = nullptr;
    QAction* emAddRole = nullptr;
    QAction* emRemoveRole = nullptr;
    QAction* rlSave = nullptr;
    QAction* rlDelete = nullptr;
    QAction* daSave = nullptr;
    QAction* daDelete = nullptr;
    QAction* rlSelectAll = nullptr;
    QAction* rlUnSelectAll = nullptr;
    QAction* PackageAssign = nullptr;
    QAction* PackageUnAssign = nullptr;
    // Images 0 (a role), 4 (a package), 5 (a report), 6 (an entity).
    QList<QIcon> ImageList1;
    QMenu* PopupMenu3 = nullptr; // on the role tree
    QMenu* PopupMenu4 = nullptr; // on the rights list

    // The rights definition's node that a tree item stands for (both trees); null for none.
    XMLNode DefinitionOf(const QTreeWidgetItem* item) const;
    void SetDefinitionOf(const QTreeWidgetItem* item, const XMLNode& node);
    void ForgetDefinitions(const QTreeWidget* tree);
    // Whether a rights-definition node stands for a report (TYPE "REPT", any case and blanks).
    static bool IsReportNode(const XMLNode& node);
    // The image of a rights-definition node: 4 for PACKAGE, 5 for a report, 6 else.
    static int DefinitionImage(const XMLNode& node);
    // The sub-node "PACKAGE" of the definition ".ENTERPRISE.RIGHT" and the translated name of
    // ".ENTERPRISE.DEFAULT", the root of both trees.
    XMLNode RightPackageNode() const;
    QString EnterpriseName() const;
    // A text translated for the enterprise (empty enterprise code: the client's own texts).
    QString Tr(const QString& text, bool ofEnterprise = false) const;
    // The enterprise's facade, found anew at each call.
    ASAppServer& Server() const;
    // A push button standing for an action: it takes the action's caption, follows its enabled
    // state and triggers it.
    static void BindButton(QPushButton* button, QAction* action);

    // ---- logins tab ----
    void LoadEmployee(const QString& employeeID);
    void ClearEmployee();
    void SaveEmployee();
    void Button8Click();
    void cxButton4Click();
    void cxButton9Click();
    void ed_emPass1Change();
    void cb_emStatusClick();
    void cb_DataAreaChange();
    void emAddRoleExecute();
    void emRemoveRoleExecute();
    void emAddRoleUpdate();
    void emRemoveRoleUpdate();
    void emSaveUpdate();
    void emSaveExecute() { SaveEmployee(); }
    // Shows the login of the code through the login lookup; clears the tab when none has it.
    void findEmployee(const QString& code);

    // ---- roles tab ----
    void LoadActions();
    void LoadRoles();
    void LoadRole(const QString& roleID);
    void ShowRole();
    void BuildRoleRights();
    void AddRightNodes(QTreeWidgetItem* treeNode, const XMLNode& definitionNode);
    QString GetNodeCaption(const XMLNode& definitionNode) const;
    void RefreshEntityCaption(QTreeWidgetItem* treeNode);
    bool SelectFirstEntity(QTreeWidgetItem* treeNode);
    void ShowEntityRights(const QString& entityCode);
    void AssignNodeRights(QTreeWidgetItem* treeNode, bool grant);
    void SaveRole();
    void DeleteCurRole();
    RoleRight* FindRoleRight(const QString& code) const;
    void cb_rlCodeChange();
    void ed_rlNameChange();
    void rlSaveUpdate();
    void rlSaveExecute() { SaveRole(); }
    void rlDeleteUpdate();
    void rlDeleteExecute();
    void tv_RoleEntitysChange();
    void lv_RightsClick();
    void PackageAssignExecute();
    void PackageUnAssignExecute();
    void rlSelectAllExecute();
    void rlUnSelectAllExecute();

    // ---- data-area tab ----
    void LoadDataAreas();
    void AddDataAreaNodes();
    void LoadDataAreaDef();
    void ShowDataAreaNode();
    void SetReadType();
    void SetWriteType();
    void EditReadCondition();
    void EditWriteCondition();
    void EditCondition(XMLNode stored, bool report);
    void SaveCurDataArea();
    void DeleteCurDataArea();
    void DataAreaCodeChange();
    void TreeView1Change();
    void Button4Click() { EditReadCondition(); }
    void Button5Click() { EditWriteCondition(); }
    void daSaveUpdate();
    void daSaveExecute() { SaveCurDataArea(); }
    void daDeleteUpdate();
    void daDeleteExecute();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Each tab builds its controls and connects its handlers (one file per tab).
    void CreateLoginTab();
    void CreateRolesTab();
    void CreateDataAreaTab();

    std::unordered_map<const QTreeWidgetItem*, XMLNode> definitions_;
    int idleHandler_ = -1;
    bool usable_ = true;
};
