#include "client/base/rights/TPPRightMngr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVIdleDispatcher.h"
#include "platform/QVText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

TPPRightMngr::TPPRightMngr(QWidget* owner, const QString& enterpriseCode)
    : QDialog(owner), EnterpriseCode(enterpriseCode) {
    setObjectName(QStringLiteral("PPRightMngr"));
    resize(685, 501);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    QStyle* style = QApplication::style();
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

    auto* layout = new QVBoxLayout(this);
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    cxTabSheet2 = new QWidget;
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    cxTabSheet3 = new QWidget;
    cxTabSheet3->setObjectName(QStringLiteral("cxTabSheet3"));
    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("登录用户"));
    cxPageControl1->addTab(cxTabSheet2, QStringLiteral("角色权限"));
    cxPageControl1->addTab(cxTabSheet3, QStringLiteral("数据分区"));
    layout->addWidget(cxPageControl1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    cxButton2 = new QPushButton(QStringLiteral("关闭(&C)"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    bottom->addWidget(cxButton2);
    layout->addLayout(bottom);
    connect(cxButton2, &QPushButton::clicked, this, [this] { Button2Click(); });

    CreateLoginTab();
    CreateRolesTab();
    CreateDataAreaTab();

    RoleDoc = std::make_unique<PCXML>(QStringLiteral("<ROLE><RIGHT/></ROLE>"));
    LoginDoc = std::make_unique<PCXML>(QStringLiteral("<LOGIN><ROLES/><COMMANDS/></LOGIN>"));
    DataAreaDoc = std::make_unique<PCXML>(QStringLiteral("<DATAAREA/>"));
    DataAreasDoc = std::make_unique<PCXML>(QStringLiteral("<DATAAREAS/>"));
    RoleRights = std::make_unique<PCSet<RoleRight>>(true);
    CurRoleID = QStringLiteral("-1");

    idleHandler_ = QVIdleDispatcher::instance().add([this] { UpdateActions(); });
}

TPPRightMngr::~TPPRightMngr() {
    QVIdleDispatcher::instance().remove(idleHandler_);
}

void TPPRightMngr::FormCreate() {}

bool TPPRightMngr::FormCloseQuery() {
    return true;
}

void TPPRightMngr::FormClose() {}

void TPPRightMngr::Button2Click() {
    close();
}

bool TPPRightMngr::IsAdminUser(const QString& userCode) {
    const QString code = qv::upTrim(userCode);
    return code == QLatin1String("ADMIN") || code == QLatin1String("MADMIN");
}

void TPPRightMngr::TranslateCaptions() {}

void TPPRightMngr::UpdateActions() {
    emAddRoleUpdate();
    emRemoveRoleUpdate();
    emSaveUpdate();
    rlSaveUpdate();
    rlDeleteUpdate();
    daSaveUpdate();
    daDeleteUpdate();
}

void TPPRightMngr::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

XMLNode TPPRightMngr::DefinitionOf(const QTreeWidgetItem* item) const {
    const auto found = definitions_.find(item);
    return found == definitions_.end() ? XMLNode() : found->second;
}

void TPPRightMngr::SetDefinitionOf(const QTreeWidgetItem* item, const XMLNode& node) {
    definitions_[item] = node;
}

void TPPRightMngr::ForgetDefinitions(const QTreeWidget* tree) {
    for (auto it = definitions_.begin(); it != definitions_.end();)
        it = it->first->treeWidget() == tree ? definitions_.erase(it) : std::next(it);
}

int TPPRightMngr::DefinitionImage(const XMLNode& node) {
    if (qv::upTrim(node.NodeName()) == QLatin1String("PACKAGE"))
        return 4;
    return qv::upTrim(node.Attributes(QStringLiteral("TYPE"))) == QLatin1String("REPT") ? 5 : 6;
}

XMLNode TPPRightMngr::RightPackageNode() const {
    const QString eri = PCTools::GetFullERI(EnterpriseCode, QStringLiteral(".ENTERPRISE.RIGHT"));
    PCAttributeDef* def = Marketplace->GetAttDefByERI(eri);
    return def ? def->getSubDefNode(QStringLiteral("PACKAGE")) : XMLNode();
}

QString TPPRightMngr::EnterpriseName() const {
    const QString eri = PCTools::GetFullERI(EnterpriseCode, QStringLiteral(".ENTERPRISE.DEFAULT"));
    PCAttributeDef* def = Marketplace->GetAttDefByERI(eri);
    const XMLNode name = def ? def->getSubDefNode(QStringLiteral("NAME")) : XMLNode();
    return Tr(name ? name.Text() : QString(), true);
}

QString TPPRightMngr::Tr(const QString& text, bool ofEnterprise) const {
    return Marketplace->Translate(text, ofEnterprise ? EnterpriseCode : QString());
}

PPEnterpriseServer& TPPRightMngr::Server() const {
    return PPEnterpriseServer::of(EnterpriseCode);
}
