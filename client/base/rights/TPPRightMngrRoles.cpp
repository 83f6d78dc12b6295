// The roles tab of the rights manager: a role is read whole from the server, its grants changed
// in memory along the rights definition tree (name, check boxes, the pop-up menus) and written
// back whole. The tab catches nothing itself: the handlers the controls run go through the
// client's user-action handling, which shows the server's refusal and leaves the role as it was.
#include "client/base/rights/TPPRightMngr.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A null node gives false, so callers may pass the result of a failed lookup. The node's own name
// is trimmed and upper-cased first, which means the name argument has to be written in upper case
// to match.
bool isNamed(const XMLNode& node, const char* name) {
    return node && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// The row carries the address of its RoleRightItem as a number, put there by ShowEntityRights. The
// row does not own the item, so a row must not be read after RoleRights has been emptied.
RoleRightItem* itemOfRow(const QTreeWidgetItem* row) {
    return reinterpret_cast<RoleRightItem*>(row->data(0, Qt::UserRole).value<quintptr>());
}

QString fieldText(QVTable& table, const char* name) {
    return table.fieldByName(QString::fromLatin1(name)).asString();
}

} // namespace

void TPPRightMngr::CreateRolesTab() {
    // The code is what the user typed: no completion loads a role half-way through typing.
    cbx_RoleCode->setCompleter(nullptr);
    tv_RoleEntitys->setContextMenuPolicy(Qt::CustomContextMenu);
    // A press of the right mouse button selects the node under the pointer (the view does so for
    // every button), so that the pop-up menu works on that node.
    lv_Rights->setColumnCount(1);
    lv_Rights->setHeaderLabels({QStringLiteral("可分配权限")});
    lv_Rights->setRootIsDecorated(false);
    lv_Rights->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv_Rights->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv_Rights->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting makes the row order differ from the order in RoleRight::Items, so a row is matched
    // to its grant by the stored pointer and not by its index.
    lv_Rights->setSortingEnabled(true);
    lv_Rights->sortByColumn(0, Qt::AscendingOrder);
    lv_Rights->setContextMenuPolicy(Qt::CustomContextMenu);
    RolesSplitter->setStretchFactor(0, 1);
    RolesSplitter->setStretchFactor(1, 0);
    RolesSplitter->setSizes({400, 250});

    // Each control runs its handler as a user action: an error ends there, shown to the user.
    onAction(cbx_RoleCode, &QComboBox::currentTextChanged, [this] { cb_rlCodeChange(); });
    onAction(ed_rlName, &QLineEdit::textChanged, [this] { ed_rlNameChange(); });
    onAction(tv_RoleEntitys, &QTreeWidget::currentItemChanged, [this] { tv_RoleEntitysChange(); });
    // A check box the user flips: the grants are read back once the list has finished its event.
    connect(lv_Rights, &QTreeWidget::itemChanged, this,
            [this, click = PPUserAction([this] { lv_RightsClick(); })] { QTimer::singleShot(0, this, click); });
    connect(tv_RoleEntitys, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu3->popup(tv_RoleEntitys->viewport()->mapToGlobal(at)); });
    connect(lv_Rights, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu4->popup(lv_Rights->viewport()->mapToGlobal(at)); });

    onAction(rlSave, &QAction::triggered, [this] { rlSaveExecute(); });
    onAction(rlDelete, &QAction::triggered, [this] { rlDeleteExecute(); });
    onAction(PackageAssign, &QAction::triggered, [this] { PackageAssignExecute(); });
    onAction(PackageUnAssign, &QAction::triggered, [this] { PackageUnAssignExecute(); });
    onAction(rlSelectAll, &QAction::triggered, [this] { rlSelectAllExecute(); });
    onAction(rlUnSelectAll, &QAction::triggered, [this] { rlUnSelectAllExecute(); });
    // The buttons stand for their actions: pressed they trigger them, and follow their state.
    BindButton(cxButton5, rlSave);
    BindButton(cxButton6, rlDelete);
    // Both start disabled because no code is typed yet. rlSaveUpdate and rlDeleteUpdate set the
    // state from then on.
    rlSave->setEnabled(false);
    rlDelete->setEnabled(false);
}

// Turns the flat action rows into a three-level document, ENTITY over ATT over ACTION, which
// BuildRoleRights walks for each role. Groups are found by comparing a row with the one before it,
// so the rows have to arrive grouped by entity and, within it, by attribute; a code that came back
// later would open a second element.
void TPPRightMngr::LoadActions() {
    ActionsSvr->Retrieve();
    if (!ActionsDoc)
        ActionsDoc = std::make_unique<PCXML>();
    // Starting from an empty root lets the method run again without doubling the entities of an
    // earlier load.
    ActionsDoc->LoadFromXML(QStringLiteral("<ACTIONS></ACTIONS>"));
    const XMLNode root = ActionsDoc->DocumentElement();
    XMLNode entity, attribute;
    QString entityCode, attCode;
    QVTable& rows = *ActionsSvr->GetDataSet()->GetDS();
    for (rows.first(); !rows.eof(); rows.next()) {
        bool newGroup = false;
        const QString rowEntity = fieldText(rows, "s_entity_ecode");
        // The null test opens a group for the first row even if its entity code is empty and so
        // equal to the initial entityCode.
        if (!entity || rowEntity != entityCode) {
            entity = root.AddChild(QStringLiteral("ENTITY"));
            entity.SetAttribute(QStringLiteral("CODE"), rowEntity);
            entity.SetAttribute(QStringLiteral("ID"), fieldText(rows, "s_entity_entityid"));
            entity.SetAttribute(QStringLiteral("NAME"), fieldText(rows, "s_entity_ename"));
            entityCode = rowEntity;
            newGroup = true;
        }
        const QString rowAtt = fieldText(rows, "s_attribute_ecode");
        // newGroup matters when two neighbouring entities share an attribute code. With the rows
        // A/x, A/y, B/y the third has the same attribute code as the second, and without the flag
        // its action would land under A's y.
        if (newGroup || rowAtt != attCode) {
            attribute = entity.AddChild(QStringLiteral("ATT"));
            attribute.SetAttribute(QStringLiteral("CODE"), rowAtt);
            attribute.SetAttribute(QStringLiteral("ID"), fieldText(rows, "s_attribute_attributeid"));
            attribute.SetAttribute(QStringLiteral("NAME"), fieldText(rows, "s_attribute_ename"));
            attCode = rowAtt;
        }
        const XMLNode action = attribute.AddChild(QStringLiteral("ACTION"));
        action.SetAttribute(QStringLiteral("CODE"), fieldText(rows, "ecode"));
        action.SetAttribute(QStringLiteral("ID"), fieldText(rows, "actionid"));
        action.SetAttribute(QStringLiteral("NAME"), fieldText(rows, "ename"));
    }
}

void TPPRightMngr::LoadRoles() {
    RolesSvr->Retrieve();
    QStringList codes;
    QVTable& rows = *RolesSvr->GetDataSet()->GetDS();
    for (rows.first(); !rows.eof(); rows.next())
        codes << fieldText(rows, "ecode");
    // Only the drop-down's items change: the text typed or shown stays, and nothing is run.
    const QSignalBlocker quiet(cbx_RoleCode);
    // The text is taken before clear, which empties the edit field together with the items.
    const QString text = cbx_RoleCode->currentText();
    cbx_RoleCode->clear();
    cbx_RoleCode->addItems(codes);
    // Adding items to an empty combo box makes the first one current and shows its code. Dropping
    // the selection and then restoring the text keeps a half-typed code from turning into that of
    // another role.
    cbx_RoleCode->setCurrentIndex(-1);
    cbx_RoleCode->setEditText(text);
}

void TPPRightMngr::LoadRole(const QString& roleID) {
    const QString text = Server().GetRoleInfo(roleID);
    // The ID changes only after the server has answered. If GetRoleInfo throws, CurRoleID, RoleDoc
    // and the tree still belong together.
    CurRoleID = roleID;
    RoleDoc->LoadFromXML(text);
    ShowRole();
}

// Rebuilds the whole tab from CurRoleID and RoleDoc: first everything that refers to the old role
// is dropped, then the grants are built, then the tree over them. It asks the server for nothing,
// so SaveRole can use it to show the document it has just written.
void TPPRightMngr::ShowRole() {
    tv_RoleEntitys->setUpdatesEnabled(false);
    CurEntityCode.clear();
    // The node it points to is deleted by the clear below, and lv_RightsClick, which may still be
    // queued from an earlier click, tests this pointer before using it.
    CurEntityNode = nullptr;
    ForgetDefinitions(tv_RoleEntitys);
    tv_RoleEntitys->clear();
    // The rows go before RoleRights is emptied, because each holds a bare pointer to one of its
    // items.
    lv_Rights->clear();
    ed_rlName->clear();
    RoleRights->FreeAll();
    // Without a role the tab stays empty and RoleChanged is not reset, so that a newly typed code
    // can still be saved as a new role.
    if (qv::trimStr(CurRoleID).isEmpty()) {
        tv_RoleEntitys->setUpdatesEnabled(true);
        return;
    }
    ed_rlName->setText(RoleDoc->DocumentElement().Attributes(QStringLiteral("ename")));
    auto* root = new QTreeWidgetItem(tv_RoleEntitys, QStringList{EnterpriseName()});
    // The grants have to exist before the nodes, since GetNodeCaption reads them to write the
    // granted actions behind an entity's label.
    BuildRoleRights();
    AddRightNodes(root, RightPackageNode());
    tv_RoleEntitys->expandAll();
    tv_RoleEntitys->setUpdatesEnabled(true);
    // Making the entity current runs tv_RoleEntitysChange, which fills the rights list. No
    // separate call is needed here.
    SelectFirstEntity(root);
    // This comes last because setting the name above runs ed_rlNameChange, which marks the role as
    // changed though the user has done nothing.
    RoleChanged = false;
}

// Creates one RoleRight for each ENTITY of ActionsDoc with one item for each action, granted or
// not, so the list can also offer what the role lacks. LoadActions must have run before; without
// ActionsDoc the role is left with no rights to show.
void TPPRightMngr::BuildRoleRights() {
    if (qv::trimStr(CurRoleID).isEmpty())
        return;
    const XMLNode right = RoleDoc->GetSubNode(QStringLiteral("RIGHT"));
    // The grants are action IDs joined by "~". The text "12~15" gives the entries 12 and 15, and
    // comparing whole entries keeps an action with the ID 112 from passing for 12. A missing RIGHT
    // element gives a single empty entry, which matches no action that has an ID.
    const QStringList granted = (right ? right.Text() : QString()).split(QLatin1Char('~'));
    RoleRights->FreeAll();
    if (!ActionsDoc)
        return;
    const XMLNode root = ActionsDoc->DocumentElement();
    for (XMLNode entity = root.FirstChild(); entity; entity = entity.NextSibling()) {
        if (!isNamed(entity, "ENTITY"))
            continue;
        auto* roleRight = new RoleRight(entity.Attributes(QStringLiteral("ID")),
                                        qv::upTrim(entity.Attributes(QStringLiteral("CODE"))));
        for (XMLNode att = entity.FirstChild(); att; att = att.NextSibling()) {
            if (!isNamed(att, "ATT"))
                continue;
            for (XMLNode action = att.FirstChild(); action; action = action.NextSibling()) {
                if (!isNamed(action, "ACTION"))
                    continue;
                const QString attCode = att.Attributes(QStringLiteral("CODE"));
                const QString actionCode = action.Attributes(QStringLiteral("CODE"));
                const QString actionID = action.Attributes(QStringLiteral("ID"));
                auto* item = new RoleRightItem(roleRight,
                                               att.Attributes(QStringLiteral("NAME")) + QLatin1Char('.') +
                                                   action.Attributes(QStringLiteral("NAME")),
                                               attCode, att.Attributes(QStringLiteral("ID")), actionCode, actionID,
                                               action.Attributes(QStringLiteral("NAME")));
                item->Granted = granted.contains(actionID);
                // The key joins both codes, as the same action code may occur under several
                // attributes of one entity.
                roleRight->Items->Add(attCode + QLatin1Char('.') + actionCode, item);
            }
        }
        RoleRights->Add(roleRight->EntityCode, roleRight);
    }
}

// Binds the node to its definition, then does the same for each child element, so the tree mirrors
// the definition document. The binding comes first because RefreshEntityCaption reads the
// definition back from the node.
void TPPRightMngr::AddRightNodes(QTreeWidgetItem* treeNode, const XMLNode& definitionNode) {
    SetDefinitionOf(treeNode, definitionNode);
    treeNode->setIcon(0, ImageList1.value(DefinitionImage(definitionNode)));
    // A PACKAGE keeps the caption its node was created with. For a root bound to a PACKAGE that is
    // the enterprise's name, which the definition's LABEL would otherwise replace.
    if (!isNamed(definitionNode, "PACKAGE"))
        RefreshEntityCaption(treeNode);
    if (!definitionNode)
        return;
    for (XMLNode child = definitionNode.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        auto* node = new QTreeWidgetItem(treeNode, QStringList{GetNodeCaption(child)});
        AddRightNodes(node, child);
    }
}

// An entity's label is followed by what the role may do with it. For the label Order with the
// actions Read, Edit and Print, grants for the first two give "Order(Read,Edit)", all three give
// "Order(全部)" and none gives plain "Order". Other nodes, and entities without a RoleRight, show
// the label alone.
QString TPPRightMngr::GetNodeCaption(const XMLNode& definitionNode) const {
    const QString label = Tr(definitionNode.Attributes(QStringLiteral("LABEL")), true);
    if (!isNamed(definitionNode, "ENTITY"))
        return label;
    const RoleRight* right = FindRoleRight(PCTools::ERIEntityCode(definitionNode.Attributes(QStringLiteral("ERI"))));
    if (!right)
        return label;
    QStringList granted;
    const int count = right->Items->Count();
    for (int i = 0; i < count; ++i)
        if (right->Items->Items(i)->Granted)
            granted << right->Items->Items(i)->ActionName;
    if (granted.size() == count)
        return label + QStringLiteral("(全部)");
    if (granted.isEmpty())
        return label;
    return label + QLatin1Char('(') + granted.join(QLatin1Char(',')) + QLatin1Char(')');
}

void TPPRightMngr::RefreshEntityCaption(QTreeWidgetItem* treeNode) {
    if (treeNode)
        treeNode->setText(0, GetNodeCaption(DefinitionOf(treeNode)));
}

// Searches depth first and stops at the first ENTITY in tree order. The true result travels up
// through the recursion, so no later sibling takes the selection over.
bool TPPRightMngr::SelectFirstEntity(QTreeWidgetItem* treeNode) {
    if (!treeNode)
        return false;
    if (isNamed(DefinitionOf(treeNode), "ENTITY")) {
        tv_RoleEntitys->setCurrentItem(treeNode);
        return true;
    }
    for (int i = 0; i < treeNode->childCount(); ++i)
        if (SelectFirstEntity(treeNode->child(i)))
            return true;
    return false;
}

// Fills the list with one check box for each action of the entity. The caller sets CurEntityNode
// first, as that node's caption is rewritten at the end. An unknown code leaves the list empty and
// CurEntityCode unchanged.
void TPPRightMngr::ShowEntityRights(const QString& entityCode) {
    // Setting the check states would otherwise raise itemChanged and queue lv_RightsClick as if
    // the user had clicked.
    const QSignalBlocker quiet(lv_Rights);
    lv_Rights->clear();
    RoleRight* right = FindRoleRight(entityCode);
    if (!right)
        return;
    CurEntityCode = entityCode;
    for (int i = 0; i < right->Items->Count(); ++i) {
        RoleRightItem* item = right->Items->Items(i);
        auto* row = new QTreeWidgetItem(QStringList{item->DisplayText});
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
        row->setCheckState(0, item->Granted ? Qt::Checked : Qt::Unchecked);
        lv_Rights->addTopLevelItem(row);
    }
    RefreshEntityCaption(CurEntityNode);
}

// An entity gets all its actions granted or withdrawn; any other node passes the order on to its
// children, so a package covers every entity with rights below it. Nothing reaches the server
// before SaveRole.
void TPPRightMngr::AssignNodeRights(QTreeWidgetItem* treeNode, bool grant) {
    if (!treeNode)
        return;
    const XMLNode definition = DefinitionOf(treeNode);
    RoleRight* right = isNamed(definition, "ENTITY")
                           ? FindRoleRight(PCTools::ERIEntityCode(definition.Attributes(QStringLiteral("ERI"))))
                           : nullptr;
    if (right) {
        for (int i = 0; i < right->Items->Count(); ++i)
            right->Items->Items(i)->Granted = grant;
        RefreshEntityCaption(treeNode);
    } else {
        for (int i = 0; i < treeNode->childCount(); ++i)
            AssignNodeRights(treeNode->child(i), grant);
    }
    // The rows on show may belong to one of the entities just changed, so their boxes are set
    // again from the items, quietly, to keep this from being read as clicks.
    const QSignalBlocker quiet(lv_Rights);
    for (int i = 0; i < lv_Rights->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lv_Rights->topLevelItem(i);
        row->setCheckState(0, itemOfRow(row)->Granted ? Qt::Checked : Qt::Unchecked);
    }
    RoleChanged = true;
}

// Writes name and grants into RoleDoc and sends the document whole. RIGHT is built anew from
// RoleRights, so the items in memory, and not the earlier text, decide what the role may do
// afterwards.
void TPPRightMngr::SaveRole() {
    const XMLNode root = RoleDoc->DocumentElement();
    // Only a new role takes its code from the edit field. An existing one keeps its own, which
    // matters when cb_rlCodeChange saves the old role while the field already shows the code of
    // the next.
    if (qv::trimStr(CurRoleID).isEmpty())
        root.SetAttribute(QStringLiteral("ecode"), qv::trimStr(cbx_RoleCode->currentText()));
    root.SetAttribute(QStringLiteral("ename"), qv::trimStr(ed_rlName->text()));
    QStringList granted;
    for (int r = 0; r < RoleRights->Count(); ++r) {
        const RoleRight* right = RoleRights->Items(r);
        for (int i = 0; i < right->Items->Count(); ++i)
            if (right->Items->Items(i)->Granted)
                granted << right->Items->Items(i)->ActionID;
    }
    RoleDoc->GetNodeByPath(QStringLiteral("RIGHT")).SetText(granted.join(QLatin1Char('~')));
    // The call works on a copy, and CurRoleID takes the value over only after it has returned. A
    // refusal thrown by the server therefore leaves the current ID as it was.
    QString roleID = CurRoleID;
    Server().SetRoleInfo(roleID, root.XML());
    CurRoleID = roleID;
    LoadRoles();
    ShowRole();
}

void TPPRightMngr::DeleteCurRole() {
    // A code that names no stored role has nothing to delete on the server; only the typed text is
    // removed.
    if (qv::trimStr(CurRoleID).isEmpty()) {
        cbx_RoleCode->setEditText(QString());
        return;
    }
    Server().DeleteRole(CurRoleID);
    // The ID is cleared before the text, since emptying the field runs cb_rlCodeChange. With the
    // ID still set, that handler could offer to save the role just deleted.
    CurRoleID.clear();
    cbx_RoleCode->setEditText(QString());
    LoadRoles();
    ShowRole();
}

RoleRight* TPPRightMngr::FindRoleRight(const QString& code) const {
    return RoleRights ? RoleRights->Find(code) : nullptr;
}

// Runs on each change of the code, also while typing, and decides which role the tab shows. With
// role ABC on show, typing ABCD first offers to save pending changes; if no role has the new code,
// CurRoleID is cleared and the tab emptied, and a later save creates ABCD.
void TPPRightMngr::cb_rlCodeChange() {
    // "-1" stands for no role shown yet: a name typed before any role is nothing to save.
    const bool roleShown = !CurRoleID.isEmpty() && CurRoleID != QLatin1String("-1");
    if (RoleChanged && roleShown && Marketplace->MessageBoxA(QStringLiteral("是否保存修改"), 4) == 6) {
        SaveRole();
        RoleChanged = false;
    }
    // A code without a role counts as a change, which enables saving it as a new role. When the
    // code does name another role, ShowRole resets the mark after loading.
    RoleChanged = true;
    const QString code = qv::upTrim(cbx_RoleCode->currentText());
    if (!code.isEmpty()) {
        QVTable& rows = *RolesSvr->GetDataSet()->GetDS();
        for (rows.first(); !rows.eof(); rows.next()) {
            if (qv::upTrim(fieldText(rows, "ecode")) != code)
                continue;
            const QString roleID = qv::trimStr(fieldText(rows, "roleid"));
            // A role already on show is not read again, since that would discard the grants
            // changed in memory.
            if (roleID != CurRoleID)
                LoadRole(roleID);
            return;
        }
    }
    if (!CurRoleID.isEmpty()) {
        CurRoleID.clear();
        ShowRole();
    }
}

void TPPRightMngr::ed_rlNameChange() {
    RoleChanged = true;
}

void TPPRightMngr::rlSaveUpdate() {
    // The test uses the typed code and not CurRoleID, because a new role has no ID until it is
    // saved.
    rlSave->setEnabled(cbx_RoleCode && !qv::trimStr(cbx_RoleCode->currentText()).isEmpty() && RoleChanged);
}

void TPPRightMngr::rlDeleteUpdate() {
    rlDelete->setEnabled(cbx_RoleCode && !qv::trimStr(cbx_RoleCode->currentText()).isEmpty());
}

void TPPRightMngr::rlDeleteExecute() {
    if (Marketplace->MessageBoxA(QStringLiteral("是否删除此记录?"), 1) == 1)
        DeleteCurRole();
}

// Selecting a package, or an entity without rights, changes nothing here: the list keeps the last
// entity, and CurEntityNode may then differ from the tree's current node.
void TPPRightMngr::tv_RoleEntitysChange() {
    QTreeWidgetItem* node = tv_RoleEntitys->currentItem();
    const XMLNode definition = node ? DefinitionOf(node) : XMLNode();
    if (!isNamed(definition, "ENTITY"))
        return;
    const QString code = PCTools::ERIEntityCode(definition.Attributes(QStringLiteral("ERI")));
    if (!FindRoleRight(code))
        return;
    lv_Rights->clear();
    // Set before ShowEntityRights, which rewrites the caption of this node.
    CurEntityNode = node;
    ShowEntityRights(code);
    lv_Rights->headerItem()->setText(0, definition.Attributes(QStringLiteral("LABEL")));
}

// Copies the check boxes back into the items. It runs from a timer after the click, when the role
// may already have been replaced, hence the tests on the role and the node.
void TPPRightMngr::lv_RightsClick() {
    if (qv::trimStr(CurRoleID).isEmpty() || !CurEntityNode || !tv_RoleEntitys->currentItem())
        return;
    const XMLNode definition = DefinitionOf(CurEntityNode);
    if (isNamed(definition, "ENTITY") &&
        FindRoleRight(PCTools::ERIEntityCode(definition.Attributes(QStringLiteral("ERI"))))) {
        for (int i = 0; i < lv_Rights->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = lv_Rights->topLevelItem(i);
            RoleRightItem* item = itemOfRow(row);
            const bool checked = row->checkState(0) == Qt::Checked;
            // Only a real difference marks the role as changed, so an itemChanged that left the
            // boxes as they were does not enable saving.
            if (item->Granted != checked) {
                item->Granted = checked;
                RoleChanged = true;
            }
        }
    }
    RefreshEntityCaption(CurEntityNode);
    // The tree may meanwhile stand on a package; this brings it back to the entity whose list was
    // clicked.
    tv_RoleEntitys->setCurrentItem(CurEntityNode);
}

void TPPRightMngr::PackageAssignExecute() {
    if (qv::trimStr(CurRoleID).isEmpty() || !tv_RoleEntitys->currentItem())
        return;
    // Works on the node selected in the tree, which may be a package, and not on CurEntityNode.
    AssignNodeRights(tv_RoleEntitys->currentItem(), true);
    // The list still belongs to CurEntityCode, so it is filled again for that entity, which also
    // renews its caption.
    ShowEntityRights(CurEntityCode);
}

void TPPRightMngr::PackageUnAssignExecute() {
    if (qv::trimStr(CurRoleID).isEmpty() || !tv_RoleEntitys->currentItem())
        return;
    AssignNodeRights(tv_RoleEntitys->currentItem(), false);
    ShowEntityRights(CurEntityCode);
}

namespace {

void grantAll(RoleRight* right, bool grant) {
    if (right)
        for (int i = 0; i < right->Items->Count(); ++i)
            right->Items->Items(i)->Granted = grant;
}

} // namespace

// Grants every action of the entity in the list, whatever node the tree stands on;
// PackageAssignExecute follows the tree instead.
void TPPRightMngr::rlSelectAllExecute() {
    if (qv::trimStr(CurEntityCode).isEmpty())
        return;
    grantAll(FindRoleRight(CurEntityCode), true);
    ShowEntityRights(CurEntityCode);
    tv_RoleEntitys->setCurrentItem(CurEntityNode);
    RoleChanged = true;
}

void TPPRightMngr::rlUnSelectAllExecute() {
    if (qv::trimStr(CurEntityCode).isEmpty())
        return;
    grantAll(FindRoleRight(CurEntityCode), false);
    // Filling the list again brings the boxes and the caption in line with the items just changed.
    ShowEntityRights(CurEntityCode);
    tv_RoleEntitys->setCurrentItem(CurEntityNode);
    RoleChanged = true;
}

RoleRightItem::RoleRightItem(RoleRight* owner, const QString& displayText, const QString& attCode, const QString& attID,
                             const QString& actionCode, const QString& actionID, const QString& actionName)
    : DisplayText(displayText), AttCode(attCode), AttID(attID), ActionCode(actionCode), ActionID(actionID),
      ActionName(actionName), Owner(owner) {}

// EntityCode is normalised here because it becomes the key in RoleRights under which FindRoleRight
// looks the entity up.
RoleRight::RoleRight(const QString& entityID, const QString& entityCode)
    : EntityID(entityID), EntityCode(qv::upTrim(entityCode)), Items(std::make_unique<PCSet<RoleRightItem>>(true)) {}

RoleRight::~RoleRight() = default;
