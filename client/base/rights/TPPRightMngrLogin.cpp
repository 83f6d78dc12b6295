// The logins tab of the rights manager: a login found through the enterprise's login lookup is
// shown with its status, data area, login-first command and roles, and saved as one LOGIN
// document. The server hands the document out without the password and reads an empty password
// as "unchanged", so the password boxes only ever hold what the administrator typed.
#include "client/base/rights/TPPRightMngr.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Must be one well-formed COMMANDS element, as SaveEmployee puts the text of the command box in
// place of the whole element. cxButton9Click reads it with fromLatin1, so characters outside
// Latin-1 would be garbled here.
const char* const kDefaultCommands =
    "<COMMANDS><CMD VERB='BrsOpenView' PARAM='' DOMAIN='.ENTERPRISE.VIEW' ACTION='DEFAULT'/></COMMANDS>";

// Column 0 takes the role's code and column 1 its name. Extended selection lets several roles be
// moved in one step.
void prepareRoleList(QTreeWidget* list) {
    list->setColumnCount(2);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->header()->setStretchLastSection(true);
}

// Moves the selected items, in list order, from one role list to the other.
bool moveSelectedRoles(QTreeWidget* from, QTreeWidget* to, const QIcon& image) {
    // The selection is collected before anything is taken out, because removing items inside this
    // loop would shift the rows still to be visited.
    QList<QTreeWidgetItem*> moved;
    for (int i = 0; i < from->topLevelItemCount(); ++i)
        if (from->topLevelItem(i)->isSelected())
            moved << from->topLevelItem(i);
    for (QTreeWidgetItem* item : moved) {
        // The target gets a new item, so whatever has to survive the move must be copied here. The
        // role ID under Qt::UserRole matters most: SaveEmployee builds the stored role list from
        // it.
        auto* copy = new QTreeWidgetItem(to, {item->text(0), item->text(1)});
        copy->setData(0, Qt::UserRole, item->data(0, Qt::UserRole));
        copy->setIcon(0, image);
    }
    for (QTreeWidgetItem* item : moved) {
        // takeTopLevelItem hands ownership to the caller, so the unique_ptr deletes the item. The
        // row is looked up afresh each time: with rows 1 and 3 selected, the second one sits at
        // row 2 once the first is gone.
        const std::unique_ptr<QTreeWidgetItem> gone(from->takeTopLevelItem(from->indexOfTopLevelItem(item)));
    }
    // False when nothing was selected, so that an empty move does not mark the login as changed.
    return !moved.isEmpty();
}

// Throws rather than returning null when the presentation manager or its lookup service is missing
// or of another type, so callers use the result unchecked.
PPDomainAttendeeSvr* lookups() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    auto* service = pp ? qobject_cast<PPDomainAttendeeSvr*>(pp->AttendeeSvr) : nullptr;
    if (!service)
        throw PPException(QStringLiteral("没有选择服务"), nullptr);
    return service;
}

} // namespace

void TPPRightMngr::CreateLoginTab() {
    QPalette grey = ed_emName->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    ed_emName->setPalette(grey);
    prepareRoleList(lv_UserRoleSource);
    prepareRoleList(lv_UserRoleTarget);
    lv_UserRoleSource->setHeaderLabels({QStringLiteral("可分配角色"), QStringLiteral("角色名称")});
    lv_UserRoleTarget->setHeaderLabels({QStringLiteral("已分配角色"), QStringLiteral("角色名称")});
    tb_emAddRole->setDefaultAction(emAddRole);
    tb_emRemoveRole->setDefaultAction(emRemoveRole);

    onAction(cxButton3, &QPushButton::clicked, [this] { Button8Click(); });
    onAction(cxButton4, &QPushButton::clicked, [this] { cxButton4Click(); });
    onAction(cxButton9, &QPushButton::clicked, [this] { cxButton9Click(); });
    for (QLineEdit* e : {ed_emPass1, ed_emPass2})
        onAction(e, &QLineEdit::textChanged, [this] { ed_emPass1Change(); });
    // textChanged also fires when the program fills the box, so LoadEmployee and ClearEmployee
    // reset EmployeeChanged after their last fill. The clicked signal of the status box comes from
    // the user only.
    onAction(ed_iniCMD, &QPlainTextEdit::textChanged, [this] { ed_emPass1Change(); });
    onAction(cb_emStatus, &QCheckBox::clicked, [this] { cb_emStatusClick(); });
    // Only the user's choice marks a change, not the refill of the list after a data area is
    // saved on the third tab.
    onAction(cb_DataArea, &QComboBox::activated, [this] { cb_DataAreaChange(); });
    onAction(emAddRole, &QAction::triggered, [this] { emAddRoleExecute(); });
    onAction(emRemoveRole, &QAction::triggered, [this] { emRemoveRoleExecute(); });
    onAction(lv_UserRoleSource, &QTreeWidget::itemDoubleClicked, [this] { emAddRoleExecute(); });
    onAction(lv_UserRoleTarget, &QTreeWidget::itemDoubleClicked, [this] { emRemoveRoleExecute(); });
    onAction(emSave, &QAction::triggered, [this] { emSaveExecute(); });
    BindButton(bt_emSave, emSave);
}

// Shows the login of employeeID: the fields come from its document, and the rows of the role table
// are split between the assigned and the assignable list.
void TPPRightMngr::LoadEmployee(const QString& employeeID) {
    // Read into a document of its own: a refusal leaves the login shown as it was.
    auto loaded = std::make_unique<PCXML>(Server().GetLoginInfo(employeeID));
    LoginDoc = std::move(loaded);
    const XMLNode login = LoginDoc->DocumentElement();
    ed_emCode->setText(login.Attributes(QStringLiteral("ecode")));
    ed_emName->setText(login.Attributes(QStringLiteral("ename")));
    // The server hands out no password: the boxes stay empty unless the user types a new one.
    ed_emPass1->setText(login.Attributes(QStringLiteral("loginpassword")));
    ed_emPass2->setText(login.Attributes(QStringLiteral("loginpassword")));

    const QString dataArea = qv::upTrim(login.Attributes(QStringLiteral("dataarea")));
    if (dataArea.isEmpty()) {
        // Without a row the combo's text is empty, which SaveEmployee stores as no data area.
        cb_DataArea->setCurrentIndex(-1);
    } else if (DataAreasDoc) {
        const XMLNode areas = DataAreasDoc->DocumentElement();
        for (int i = 0; i < areas.ChildCount(); ++i)
            if (qv::upTrim(areas.Child(i).Attributes(QStringLiteral("ID"))) == dataArea) {
                // LoadDataAreas puts an empty row in front of the areas, so child i stands at row
                // i + 1: the third area, i = 2, is row 3.
                cb_DataArea->setCurrentIndex(i + 1);
                break;
            }
    }

    const XMLNode commands = LoginDoc->GetSubNode(QStringLiteral("COMMANDS"));
    // The element is shown with its own tag, since SaveEmployee replaces the whole element by this
    // text.
    ed_iniCMD->setPlainText(commands ? commands.XML() : QString());
    cb_emStatus->setChecked(login.Attributes(QStringLiteral("loginstatus")) == QLatin1String("1"));

    QStringList held;
    // ROLES holds the role IDs joined by "~": "3~17" gives "3" and "17". An empty text gives one
    // empty entry, which matches no role that has an ID.
    for (const QString& id : LoginDoc->GetItem(QStringLiteral("ROLES")).split(QLatin1Char('~')))
        held << qv::trimStr(id);
    lv_UserRoleSource->clear();
    lv_UserRoleTarget->clear();
    QVTable* roles = RolesSvr ? RolesSvr->GetDataSet()->GetDS() : nullptr;
    if (roles && roles->active()) {
        for (roles->first(); !roles->eof(); roles->next()) {
            const QString id = qv::trimStr(roles->fieldByName(QStringLiteral("roleid")).asString());
            QTreeWidget* list = held.contains(id) ? lv_UserRoleTarget : lv_UserRoleSource;
            auto* item = new QTreeWidgetItem(list, {roles->fieldByName(QStringLiteral("ecode")).asString(),
                                                    roles->fieldByName(QStringLiteral("ename")).asString()});
            item->setData(0, Qt::UserRole, id.toInt());
            item->setIcon(0, ImageList1.value(0));
        }
    }
    CurEmployeeID = employeeID;
    // Has to come after the boxes are filled: setting their text runs ed_emPass1Change, which
    // raises the flag as soon as the code box holds something.
    EmployeeChanged = false;
}

void TPPRightMngr::ClearEmployee() {
    ed_emName->clear();
    ed_emCode->clear();
    ed_emPass1->clear();
    ed_emPass2->clear();
    ed_iniCMD->clear();
    emSave->setEnabled(false);
    // No login is shown any more: a later save must not reach the one shown before.
    CurEmployeeID.clear();
    EmployeeChanged = false;
}

// Writes the state of the boxes and lists into a copy of LoginDoc, sends it, and takes the copy
// over as LoginDoc once the server has accepted it. Without a login shown it does nothing.
void TPPRightMngr::SaveEmployee() {
    if (qv::trimStr(CurEmployeeID).isEmpty() || !LoginDoc)
        return;
    const QString password = qv::trimStr(ed_emPass1->text());
    if (password.toUpper() != qv::upTrim(ed_emPass2->text()))
        throw PPException(QStringLiteral("两次输入的秘密不同"), nullptr);

    // The document sent is a copy: a refusal leaves the shown login as it was.
    PCXML doc(LoginDoc->DocumentElement().XML());
    const XMLNode login = doc.DocumentElement();
    login.SetAttribute(QStringLiteral("loginpassword"), password);
    const QString command = qv::trimStr(ed_iniCMD->toPlainText());
    const XMLNode commands = doc.GetNodeByPath(QStringLiteral("COMMANDS"));
    // An empty box keeps the COMMANDS element and drops only its children. Otherwise the typed
    // text becomes the element itself.
    if (command.isEmpty())
        commands.ClearChildren();
    else
        PCXML::ReplaceNode(commands, command);
    login.SetAttribute(QStringLiteral("loginstatus"),
                       cb_emStatus->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    QString dataArea;
    if (!qv::trimStr(cb_DataArea->currentText()).isEmpty() && DataAreasDoc) {
        // Undoes the empty first row: row 3 is child 2. Row 0 and "no row" have an empty text and
        // do not get here.
        const XMLNode area = DataAreasDoc->DocumentElement().Child(cb_DataArea->currentIndex() - 1);
        if (area)
            dataArea = area.Attributes(QStringLiteral("ID"));
    }
    // Written even when empty, so that choosing the empty row removes a data area stored before.
    login.SetAttribute(QStringLiteral("dataarea"), dataArea);
    QStringList roles;
    for (int i = 0; i < lv_UserRoleTarget->topLevelItemCount(); ++i)
        roles << lv_UserRoleTarget->topLevelItem(i)->data(0, Qt::UserRole).toString();
    // The format LoadEmployee splits again: roles 3 and 17 are stored as "3~17", no roles as an
    // empty text.
    doc.GetNodeByPath(QStringLiteral("ROLES")).SetText(roles.join(QLatin1Char('~')));

    // If this throws, the steps below are skipped: EmployeeChanged stays set and the save can be
    // retried.
    Server().SetLoginInfo(CurEmployeeID, login.XML());
    // Kept without the password: a later save of other changes sends what the boxes hold then.
    login.SetAttribute(QStringLiteral("loginpassword"), QString());
    // Parsed anew from the text, because login belongs to the local doc, which ends with this
    // method.
    LoginDoc = std::make_unique<PCXML>(login.XML());
    EmployeeChanged = false;
}

// The lookup answers with the login's code, not its ID, so a choice goes through findEmployee just
// like a typed code.
void TPPRightMngr::Button8Click() {
    PPDomainAttendeeSvr* service = lookups();
    PCValueList none;
    QString answer, mapping;
    service->prompt(EmployeeERI, EmployeeAction, &none, QStringLiteral("ecode"), false, answer, false, mapping,
                    QString(), true, QString(), nullptr, nullptr, false);
    // Nothing chosen leaves the login shown as it is.
    if (qv::trimStr(answer).isEmpty() || qv::upTrim(answer) == qv::upTrim(ed_emCode->text()))
        return;
    findEmployee(qv::trimStr(answer));
}

void TPPRightMngr::cxButton4Click() {
    const QString code = qv::trimStr(ed_emCode->text());
    if (code.isEmpty()) {
        ClearEmployee();
        return;
    }
    findEmployee(code);
}

// Turns a code into the employee ID that LoadEmployee needs. The params carry the code to search
// for; values names the field wanted and holds its value after the call.
void TPPRightMngr::findEmployee(const QString& code) {
    PCValueList params;
    params.SetValue(QStringLiteral("ecode"), code);
    PCValueList values;
    values.SetValue(QStringLiteral("employeeid"), QStringLiteral("employeeid"));
    if (lookups()->AttendeeValue(EmployeeERI, EmployeeAction, &params, &values) > 0) {
        const QString id = qv::trimStr(values.GetPropValue(QStringLiteral("employeeid")));
        // A hit without an ID leaves the tab as it is, while no hit at all clears it.
        if (!id.isEmpty())
            LoadEmployee(id);
    } else {
        ClearEmployee();
    }
}

// Only fills the box; the commands reach the server with the next save.
void TPPRightMngr::cxButton9Click() {
    ed_iniCMD->setPlainText(QString::fromLatin1(kDefaultCommands));
    EmployeeChanged = true;
}

// Shared by the password and command boxes, the status box and the data area list. With an empty
// code box there is no login to change, so the flag stays as it is.
void TPPRightMngr::ed_emPass1Change() {
    if (!qv::trimStr(ed_emCode->text()).isEmpty())
        EmployeeChanged = true;
}

void TPPRightMngr::cb_emStatusClick() {
    ed_emPass1Change();
}

void TPPRightMngr::cb_DataAreaChange() {
    ed_emPass1Change();
}

// Moves items between the lists only. LoginDoc still holds the old roles until SaveEmployee reads
// the assigned list.
void TPPRightMngr::emAddRoleExecute() {
    if (moveSelectedRoles(lv_UserRoleSource, lv_UserRoleTarget, ImageList1.value(0)))
        EmployeeChanged = true;
}

void TPPRightMngr::emRemoveRoleExecute() {
    if (moveSelectedRoles(lv_UserRoleTarget, lv_UserRoleSource, ImageList1.value(0)))
        EmployeeChanged = true;
}

void TPPRightMngr::emAddRoleUpdate() {
    emAddRole->setEnabled(lv_UserRoleSource && !lv_UserRoleSource->selectedItems().isEmpty());
}

void TPPRightMngr::emRemoveRoleUpdate() {
    emRemoveRole->setEnabled(lv_UserRoleTarget && !lv_UserRoleTarget->selectedItems().isEmpty());
}

// The flag falls when a login is loaded, cleared or successfully saved, and the save action is
// disabled with it.
void TPPRightMngr::emSaveUpdate() {
    emSave->setEnabled(EmployeeChanged);
}
