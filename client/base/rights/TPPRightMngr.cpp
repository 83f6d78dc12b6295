/*
 * Runs the frame of the rights window: construction, access to its tabs, captions, closing, and
 * helpers for its trees and buttons. The constructor makes the actions, lets each tab build itself
 * and loads only the records the login's grants allow. FormCreate is a separate step for the
 * caller; it removes tabs without a grant, or closes the window when none remains, and then
 * translates the captions. An idle handler keeps refreshing the actions, whose enabled save states
 * also tell FormCloseQuery whether changes are unsaved. FormClose releases the documents and
 * clears usable_, which stops those refreshes.
 */
#include "client/base/rights/TPPRightMngr.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVIdleDispatcher.h"
#include "platform/QVText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <type_traits>

namespace {

// What the login of the enterprise may do in this window: everything for the administrator
// codes, else the actions granted on ".ENTERPRISE.RIGHT".
struct Grants {
    bool admin = false;
    QStringList actions; // trimmed, upper case
    // The comparison is exact and the list is in upper case, so the action has to be passed in
    // upper case too.
    bool has(const char* action) const { return actions.contains(QLatin1String(action)); }
};

// Without a manager or a session the result is no administrator and no actions, which callers
// treat as no rights at all. The granted codes come joined by "~"; " rolemngr~~DataArea" becomes
// ROLEMNGR and DATAAREA, the empty part being skipped.
Grants grantsOf(const QString& enterpriseCode) {
    Grants grants;
    PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(enterpriseCode);
    PCLoginSession* session = manager ? manager->getSession() : nullptr;
    if (!session)
        return grants;
    grants.admin = TPPRightMngr::IsAdminUser(session->getUserCode());
    const QString granted = manager->GetActionsOfAtt(qv::upTrim(enterpriseCode) + QStringLiteral(".ENTERPRISE.RIGHT"));
    for (const QString& action : granted.split(QLatin1Char('~'), Qt::SkipEmptyParts))
        if (const QString code = qv::upTrim(action); !code.isEmpty())
            grants.actions << code;
    return grants;
}

} // namespace

TPPRightMngr::TPPRightMngr(QWidget* owner, const QString& enterpriseCode)
    : PPWindow(owner), EnterpriseCode(enterpriseCode) {
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    openForm(this);
    // The keyboard's order of old: the close button right after the tabs, so that it is the
    // dialog's default button (Enter closes), and the logins tab in the order its fields were made.
    setTabOrder(cxPageControl1->tabBar(), cxButton2);
    setTabOrder(ed_emPass2, cxButton4);
    setTabOrder(cxButton4, cxButton3);
    setTabOrder(cxButton9, cb_emStatus);
    setTabOrder(lv_UserRoleTarget, tb_emAddRole);
    setTabOrder(tb_emAddRole, tb_emRemoveRole);

    QStyle* style = QApplication::style();
    // The positions are the image numbers DefinitionImage returns, so the empty icons must stay to
    // keep package, report and entity at 4, 5 and 6.
    ImageList1 = {style->standardIcon(QStyle::SP_FileDialogContentsView),
                  QIcon(),
                  QIcon(),
                  QIcon(),
                  style->standardIcon(QStyle::SP_DirIcon),
                  style->standardIcon(QStyle::SP_FileDialogDetailedView),
                  style->standardIcon(QStyle::SP_FileIcon)};

    auto action = [this](const char* name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    emSave = action("emSave", QStringLiteral("保存(&S)"));
    emAddRole = action("emAddRole", QStringLiteral("增加角色(&A)"));
    emRemoveRole = action("emRemoveRole", QStringLiteral("减少角色(&R)"));
    rlSave = action("rlSave", QStringLiteral("保存(&S)"));
    rlDelete = action("rlDelete", QStringLiteral("删除(&D)"));
    daSave = action("daSave", QStringLiteral("保存(&S)"));
    daDelete = action("daDelete", QStringLiteral("删除(&D)"));
    rlSelectAll = action("rlSelectAll", QStringLiteral("全选授予"));
    rlUnSelectAll = action("rlUnSelectAll", QStringLiteral("全部取消"));
    PackageAssign = action("PackageAssign", QStringLiteral("授予所有模块权限"));
    PackageUnAssign = action("PackageUnAssign", QStringLiteral("撤销所有模块权限"));
    PopupMenu3 = new QMenu(this);
    PopupMenu3->addAction(PackageAssign);
    PopupMenu3->addAction(PackageUnAssign);
    PopupMenu4 = new QMenu(this);
    PopupMenu4->addAction(rlSelectAll);
    PopupMenu4->addAction(rlUnSelectAll);

    onAction(cxButton2, &QPushButton::clicked, [this] { Button2Click(); });

    CreateLoginTab();
    CreateRolesTab();
    CreateDataAreaTab();

    // The login lookup named by the rights definition of the enterprise entity.
    PPEntity* entity = Marketplace->GetEntityByERI(qv::upTrim(EnterpriseCode) + QStringLiteral(".ENTERPRISE"));
    const XMLNode employee =
        entity->GetAttDefByCode(QStringLiteral("RIGHT"))->getSubDefNode(QStringLiteral("EMPLOYEE"));
    EmployeeERI = entity->AttFullERI(employee.Attributes(QStringLiteral("ERI")));
    EmployeeAction = employee.Attributes(QStringLiteral("ACTION"));

    RolesSvr = PPDomainDataSetSvr::CreateOf(entity->AttFullERI(QStringLiteral("DSROLES")));
    RolesSvr->GetDataSet()->GetParams()->SetAliasCode(QStringLiteral("DEFAULT"));
    ActionsSvr = PPDomainDataSetSvr::CreateOf(entity->AttFullERI(QStringLiteral("DSACTIONS")));
    ActionsSvr->GetDataSet()->GetParams()->SetAliasCode(QStringLiteral("DEFAULT"));

    // Each document starts with its bare root structure, so it is there even when the grants below
    // skip its load. ActionsDoc gets no such start here.
    RoleDoc = std::make_unique<PCXML>(QStringLiteral("<ROLE><RIGHT/></ROLE>"));
    LoginDoc = std::make_unique<PCXML>(QStringLiteral("<LOGIN><ROLES/><COMMANDS/></LOGIN>"));
    DataAreaDoc = std::make_unique<PCXML>(QStringLiteral("<DATAAREA/>"));
    DataAreasDoc = std::make_unique<PCXML>(QStringLiteral("<DATAAREAS/>"));
    CurRoleID.clear();
    CurEmployeeID.clear();
    EmployeeChanged = RoleChanged = DataAreaChanged = false;
    // An enabled save action counts as unsaved work in FormCloseQuery, so all three start
    // disabled.
    emSave->setEnabled(false);
    rlSave->setEnabled(false);
    daSave->setEnabled(false);
    ShowingDone = true;
    // Made before the loads below: the roles tab may build rights while it loads.
    RoleRights = std::make_unique<PCSet<RoleRight>>(true);

    // Only what the server lets this user read is fetched: a user granted one of the three
    // actions gets a working window instead of a refusal for another tab's records.
    const Grants grants = grantsOf(EnterpriseCode);
    // One action can need the records of several tabs, since logins are given both roles and a
    // data area. RIGHTMNGR alone loads roles and data areas, ROLEMNGR alone loads actions and
    // roles, and DATAAREA alone loads only the data areas.
    if (grants.admin || grants.has("ROLEMNGR"))
        LoadActions();
    if (grants.admin || grants.has("RIGHTMNGR") || grants.has("ROLEMNGR"))
        LoadRoles();
    if (grants.admin || grants.has("RIGHTMNGR") || grants.has("DATAAREA"))
        LoadDataAreas();

    CurRoleID = QStringLiteral("-1");
    // An editable box keeps its typed text apart from the selected entry, so that text is cleared;
    // a plain list is emptied by selecting no entry.
    if (DataAreaCode) {
        if (DataAreaCode->isEditable())
            DataAreaCode->clearEditText();
        else
            DataAreaCode->setCurrentIndex(-1);
    }
    if (DataAreaName)
        DataAreaName->clear();
    AddDataAreaNodes();
    CurDataAreaNode = XMLNode();

    // Registered last: a construction that fails leaves no handler behind.
    idleHandler_ = QVIdleDispatcher::instance().add([this] { UpdateActions(); });
}

TPPRightMngr::~TPPRightMngr() {
    // The handler captures this window, so it has to be gone before the members are destroyed.
    QVIdleDispatcher::instance().remove(idleHandler_);
}

// Decides what the login may see, after the constructor has finished. Administrators skip the tab
// checks and go straight to the captions; on either early close the captions are left
// untranslated.
void TPPRightMngr::FormCreate() {
    // FormClose goes first because it clears usable_, and closeEvent then closes without asking
    // about changes. closeEvent calls FormClose a second time, where resetting the empty pointers
    // does nothing.
    const auto closeAtOnce = [this] {
        FormClose();
        close();
    };
    const Grants grants = grantsOf(EnterpriseCode);
    if (!grants.admin) {
        if (grants.actions.isEmpty()) {
            closeAtOnce();
            return;
        }
        const struct {
            QWidget* sheet;
            const char* action;
        } tabs[] = {{cxTabSheet1, "RIGHTMNGR"}, {cxTabSheet2, "ROLEMNGR"}, {cxTabSheet3, "DATAAREA"}};
        // Each removal shifts the pages behind it, so the index is looked up anew by sheet. With
        // only DATAAREA granted, the first two sheets go and cxTabSheet3 ends at index 0.
        // removeTab does not delete the page, so its controls still exist for TranslateCaptions.
        for (const auto& tab : tabs)
            if (!grants.has(tab.action))
                cxPageControl1->removeTab(cxPageControl1->indexOf(tab.sheet));
        // Reached when the login holds actions, but none of the three that open a tab.
        if (cxPageControl1->count() == 0) {
            closeAtOnce();
            return;
        }
    }
    TranslateCaptions();
}

// Returns true when the window may close. With no save action enabled it does so without a
// question; otherwise only the answer 6 lets the close go on, and the changes are dropped without
// being saved.
bool TPPRightMngr::FormCloseQuery() {
    const bool unsaved =
        (emSave && emSave->isEnabled()) || (rlSave && rlSave->isEnabled()) || (daSave && daSave->isEnabled());
    if (!unsaved)
        return true;
    return Marketplace->MessageBoxA(Tr(QStringLiteral("是否放弃对数据的修改")), 4) == 6;
}

void TPPRightMngr::FormClose() {
    RoleDoc.reset();
    LoginDoc.reset();
    ActionsDoc.reset();
    DataAreaDoc.reset();
    DataAreasDoc.reset();
    RolesSvr.reset();
    ActionsSvr.reset();
    // Nothing is left for the update pass to look at.
    usable_ = false;
}

void TPPRightMngr::Button2Click() {
    close();
}

// Blanks around the code and its case do not count, so " admin " is an administrator as well.
bool TPPRightMngr::IsAdminUser(const QString& userCode) {
    const QString code = qv::upTrim(userCode);
    return code == QLatin1String("ADMIN") || code == QLatin1String("MADMIN");
}

namespace {

// A group box has a title and no setText, so the choice is made at compile time; an ordinary if
// would not compile for it. A null control is skipped.
template <typename W> void setCaption(W* control, const QString& text) {
    if (!control)
        return;
    if constexpr (std::is_base_of_v<QGroupBox, W>)
        control->setTitle(text);
    else
        control->setText(text);
}

void setHint(QWidget* control, const QString& text) {
    if (control)
        control->setToolTip(text);
}

void setColumns(QTreeWidget* list, const QString& first, const QString& second) {
    if (list)
        list->setHeaderLabels({first, second});
}

} // namespace

// Replaces the captions set by the form and the constructor. The shortcut marks are added after
// the translation, so the looked-up text is the bare word and the shortcut letter is the same in
// every language.
void TPPRightMngr::TranslateCaptions() {
    const QString save = Tr(QStringLiteral("保存")) + QStringLiteral("(&S)");
    const QString remove = Tr(QStringLiteral("删除")) + QStringLiteral("(&D)");
    const QString condition = Tr(QStringLiteral("设定条件"));
    const QString all = Tr(QStringLiteral("全部"));
    const QString none = Tr(QStringLiteral("无授权"));
    const QString conditional = Tr(QStringLiteral("条件授权"));

    const struct {
        QWidget* sheet;
        const char* caption;
    } tabs[] = {{cxTabSheet1, "登录用户"}, {cxTabSheet2, "角色权限"}, {cxTabSheet3, "数据分区"}};
    // A tab that FormCreate removed has index -1 and is passed over.
    for (const auto& tab : tabs)
        if (const int index = cxPageControl1->indexOf(tab.sheet); index >= 0)
            cxPageControl1->setTabText(index, Tr(QString::fromUtf8(tab.caption)));

    const struct {
        QLabel* label;
        const char* caption;
    } labels[] = {{Label1, "登录代码"}, {Label2, "用户姓名"}, {Label3, "登录密码"},
                  {Label4, "确认密码"}, {Label8, "数据分区"}, {Label6, "角色代码"},
                  {Label7, "角色名称"}, {Label9, "分区代码"}, {Label10, "分区名称"}};
    for (const auto& l : labels)
        setCaption(l.label, Tr(QString::fromUtf8(l.caption)));

    setCaption(cxButton4, Tr(QStringLiteral("查询")));
    setCaption(cb_emStatus, Tr(QStringLiteral("允许登录")));
    // BindButton's change handler carries over only the enabled state, so captions set here
    // outlast later changes of an action.
    for (QPushButton* b : {bt_emSave, cxButton5, cxButton7})
        setCaption(b, save);
    for (QPushButton* b : {cxButton6, cxButton8})
        setCaption(b, remove);
    setCaption(cxButton2, Tr(QStringLiteral("关闭")) + QStringLiteral("(&C)"));
    setHint(lv_UserRoleSource, Tr(QStringLiteral("可以分配的角色")));
    setHint(lv_UserRoleTarget, Tr(QStringLiteral("已经分配的角色")));
    setCaption(cxButton11, condition);
    setCaption(cxButton10, condition);
    setCaption(rb_Write1, all);
    setCaption(rb_Read1, all);
    setCaption(rb_Write0, none);
    setCaption(rb_Read0, none);
    setCaption(rb_Write2, conditional);
    setCaption(rb_Read2, conditional);
    setColumns(lv_UserRoleSource, Tr(QStringLiteral("可分配角色")), Tr(QStringLiteral("角色名称")));
    setColumns(lv_UserRoleTarget, Tr(QStringLiteral("已分配角色")), Tr(QStringLiteral("角色名称")));
    setCaption(gb_Read, Tr(QStringLiteral("读授权")));
    setCaption(gb_Write, Tr(QStringLiteral("写授权(修改删除)")));
    setWindowTitle(Tr(QStringLiteral("权限管理")));
}

// The idle pass can still come after FormClose has released the documents, so the update handlers
// are reached only while the window is usable.
void TPPRightMngr::UpdateActions() {
    if (!usable_)
        return;
    emAddRoleUpdate();
    emRemoveRoleUpdate();
    emSaveUpdate();
    rlSaveUpdate();
    rlDeleteUpdate();
    daSaveUpdate();
    daDeleteUpdate();
}

// The one place where closing is decided: the close button and reject() both arrive here through
// close(). A refused question ignores the event and leaves everything loaded; once FormClose has
// run, the question is not asked again.
void TPPRightMngr::closeEvent(QCloseEvent* event) {
    if (usable_ && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    // The base class is named explicitly because this window's own reject() calls close() and
    // would lead back here. The base version hides the dialog and ends a modal exec() with the
    // rejected result.
    if (isVisible())
        QDialog::reject();
}

// Escape and the window's own rejection close through the same question as the close button.
void TPPRightMngr::reject() {
    close();
}

// An item without an entry gives a null node, so callers can test the result instead of looking
// the item up first.
XMLNode TPPRightMngr::DefinitionOf(const QTreeWidgetItem* item) const {
    const auto found = definitions_.find(item);
    return found == definitions_.end() ? XMLNode() : found->second;
}

void TPPRightMngr::SetDefinitionOf(const QTreeWidgetItem* item, const XMLNode& node) {
    definitions_[item] = node;
}

// Call this while the items still belong to the tree: it asks each stored item for its tree, and
// after the tree is cleared those pointers would dangle. Both trees share the one map, so entries
// of the other tree are kept. erase returns the next position, which keeps the loop valid while it
// removes.
void TPPRightMngr::ForgetDefinitions(const QTreeWidget* tree) {
    for (auto it = definitions_.begin(); it != definitions_.end();)
        it = it->first->treeWidget() == tree ? definitions_.erase(it) : std::next(it);
}

// The node name is tested before the type, so a PACKAGE node gets image 4 even if its TYPE is
// REPT.
int TPPRightMngr::DefinitionImage(const XMLNode& node) {
    if (qv::upTrim(node.NodeName()) == QLatin1String("PACKAGE"))
        return 4;
    return IsReportNode(node) ? 5 : 6;
}

bool TPPRightMngr::IsReportNode(const XMLNode& node) {
    return qv::upTrim(node.Attributes(QStringLiteral("TYPE"))) == QLatin1String("REPT");
}

// Gives a null node when the attribute definition is not found.
XMLNode TPPRightMngr::RightPackageNode() const {
    const QString eri = PCTools::GetFullERI(EnterpriseCode, QStringLiteral(".ENTERPRISE.RIGHT"));
    PCAttributeDef* def = Marketplace->GetAttDefByERI(eri);
    return def ? def->getSubDefNode(QStringLiteral("PACKAGE")) : XMLNode();
}

// A missing definition or NAME node does not fail; an empty text then goes to the translation.
QString TPPRightMngr::EnterpriseName() const {
    const QString eri = PCTools::GetFullERI(EnterpriseCode, QStringLiteral(".ENTERPRISE.DEFAULT"));
    PCAttributeDef* def = Marketplace->GetAttDefByERI(eri);
    const XMLNode name = def ? def->getSubDefNode(QStringLiteral("NAME")) : XMLNode();
    return Tr(name ? name.Text() : QString(), true);
}

QString TPPRightMngr::Tr(const QString& text, bool ofEnterprise) const {
    return Marketplace->Translate(text, ofEnterprise ? EnterpriseCode : QString());
}

ASAppServer& TPPRightMngr::Server() const {
    return *PPEnterpriseServer::of(EnterpriseCode).GetFacade();
}

// The caption is copied once, while the enabled state is copied now and again at each change,
// because the signal reports only later changes. A click goes through trigger(), so the action's
// own handlers run just as they do from a menu.
void TPPRightMngr::BindButton(QPushButton* button, QAction* action) {
    button->setText(action->text());
    button->setEnabled(action->isEnabled());
    // The button is the context object here and the action in the next connection, so each link
    // ends when the object its lambda uses as receiver is destroyed.
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
}
