/*
 * Puts the editors of a single record on a tab page. ExeCommand takes an ID from the packet and
 * hands it to open, which reads the requirement's PANEL element, makes or reuses the data set
 * service, retrieves the record and then places the editors. The definition is checked before the
 * tab is made, so a wrong one opens no empty page. Bringing the tab to the front is left to the
 * sheet's next idle moment.
 */
#include "client/base/shell/PPDomainPanelSvr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

// The untyped pointer must come from a PPSheetHost, as the static_cast checks nothing; the
// qobject_cast then tests the kind. Null or another kind of host ends as null and raises in the
// body.
PPDomainPanelSvr::PPDomainPanelSvr(PPEntity* entity, const QString& code, void* sheet)
    : PPServiceVisible(entity, code, sheet), sheet_(qobject_cast<PPDomainSheetSvr*>(static_cast<PPSheetHost*>(sheet))) {
    // One page for each sheet.
    ServiceOption = 1;
    if (!sheet_)
        throw Exception(QStringLiteral("没有页面"));
}

PPDomainPanelSvr::~PPDomainPanelSvr() {
    // The editors leave the panel before the page goes.
    dataSet_.reset();
    // Both pointers turn null when their object is destroyed, so a page that went with its window
    // is not deleted twice.
    if (tabSheet_ && sheet_)
        sheet_->CloseTabSheet(tabSheet_);
}

QWidget* PPDomainPanelSvr::GetPanel() const {
    return panel_.data();
}

QWidget* PPDomainPanelSvr::GetTabSheet() const {
    return tabSheet_.data();
}

void PPDomainPanelSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    if (!command->IsSameVerb(QStringLiteral("PnlOpen")))
        return;
    const QString eri = qv::trimStr(command->DomainERI);
    // With the IDs "12~15" the record 12 opens and 15 is ignored.
    const PCStringList ids(packet ? packet->GetIDsOfERI(eri) : QString(), QStringLiteral("~"));
    if (ids.Count() == 0)
        return;
    open(eri, ids.Strings(0));
}

void PPDomainPanelSvr::open(const QString& requirementERI, const QString& id) {
    PCAttributeDef* def = Marketplace->GetAttDefByERI(requirementERI);
    const XMLNode node = def ? def->getSubDefNode(QStringLiteral("PANEL")) : XMLNode();
    if (node.isNull())
        throw Exception(QStringLiteral("没有定义面板:") + requirementERI);
    const QString dataSetERI =
        PCTools::GetFullERI(requirementERI, qv::trimStr(node.Attributes(QStringLiteral("DATASET"))));
    const QString formatCode = qv::trimStr(node.Attributes(QStringLiteral("FORMAT")));
    const QString param = qv::trimStr(node.Attributes(QStringLiteral("PARAM")));
    PPEntity* entity = Marketplace->GetEntityByERI(dataSetERI);
    if (!entity)
        throw Exception(QStringLiteral("错误ERI") + dataSetERI);
    // The same data set, whatever the case of its ERI, is kept from record to record. The old
    // service is destroyed before the new one is made; should that raise, dataSet_ stays null and
    // the next call tries again.
    if (!dataSet_ || dataSetERI_.compare(dataSetERI, Qt::CaseInsensitive) != 0) {
        dataSet_.reset();
        dataSet_ = std::make_unique<PPDomainDataSetSvr>(entity, entity->AttCode(dataSetERI));
        dataSetERI_ = dataSetERI;
    }
    PCDataSet* dataSet = dataSet_->GetDataSet();
    const XMLNode format = dataSet->GetForamtNode(formatCode);
    if (format.isNull())
        throw Exception(QStringLiteral("数据集不存在格式") + formatCode);
    // The ID has to be in the parameters before Retrieve runs. Without PARAM the data set is
    // retrieved with its parameters as they stand.
    if (!param.isEmpty())
        dataSet->GetParams()->SetParams(param, id);
    dataSet_->Retrieve();
    dataSet_->SetReadOnly(false);

    if (!tabSheet_) {
        tabSheet_ = sheet_->OpenTabSheet();
        // The sheet finds the services of a page by their ParentControl; without this the panel
        // would not be activated with its tab.
        SetParentControl(tabSheet_.data());
        auto* layout = new QVBoxLayout(tabSheet_);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(tabSheet_);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new QWidget(page);
        panel->setObjectName(QStringLiteral("qvRecordPanel"));
        panel->setProperty("qvHostKind", QStringLiteral("TPanel"));
        pageLayout->addWidget(panel);
        // The stretch takes the spare height below, so the panel stays at the top of the scrolled
        // page.
        pageLayout->addStretch(1);
        scroll->setWidget(page);
        layout->addWidget(scroll);
        panel_ = panel;
    }
    dataSet_->SetFormat(format.XML());
    dataSet_->SetControl(panel_);
    if (sheet_->GetWindow()) {
        QTabWidget* tabs = sheet_->GetWindow()->PageControl1;
        const QString title = node.Attributes(QStringLiteral("TITLE"));
        tabs->setTabText(tabs->indexOf(tabSheet_), Marketplace->Translate(title, requirementERI));
    }
    sheet_->SetActivePage(tabSheet_);
    dataSet_->SetFocus();
}

namespace {

const PPClassRegistration registration("PPDomainPanelSvr", PPMakeWithParam<PPDomainPanelSvr>);

} // namespace
