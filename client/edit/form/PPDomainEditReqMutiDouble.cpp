/*
 * Builds the form of one edit requirement from its definition and keeps it sized, labelled and
 * focused. CreateFrame makes the frame, which Open needs; Open lets the base class do its part,
 * then turns the layout elements into root items for the edit, free and view areas, plus an
 * optional tree. Resizes only set the frame's Resized flag, and Idle does the sizing of data sets
 * and roots later. Idle work, broadcasts and focus requests reach the roots through eachRoot. The
 * destructor takes these parts down in a fixed order.
 */
#include "client/edit/form/PPDomainEditReqMutiDouble.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/edit/form/LayoutItemFrame.h"
#include "client/edit/form/LayoutItemHorizon.h"
#include "client/edit/form/LayoutItemLegacy.h"
#include "client/edit/form/LayoutItemPage.h"
#include "client/edit/form/LayoutItemSingleGrid.h"
#include "client/edit/form/LayoutItemSinglePanel.h"
#include "client/edit/form/LayoutItemSubEditor.h"
#include "client/edit/form/LayoutItemTabs.h"
#include "client/edit/form/LayoutItemVertical.h"
#include "client/edit/form/LayoutItemWebPage.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditTreeMngr.h"
#include "client/edit/form/PPLayoutItemEditButtonPanel.h"
#include "client/edit/form/TPPFrameDomainEditMutiDoubleLayout.h"
#include "core/base/PCSet.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTabWidget>

#include <array>
#include <optional>

namespace {

// Showing and hiding must pass the same ERI and name, or the menu of a page left behind would
// stay.
const QString kMenuERI = QStringLiteral("_PP.EDT.REQMTB");
const QString kMenuName = QStringLiteral("DOUBLE");
constexpr int kMenuOrder = 99;

QString translated(const QString& text, const QString& eri) {
    return Marketplace ? Marketplace->Translate(text, eri) : text;
}

// The page's menu, when the installation defines it: an installation without it shows none.
PPDomainMenuAndToolBarSvr* pageMenus() {
    // A look-up that raises counts as a menu that is not defined: showing the page must not fail
    // for it. The callers test for null.
    try {
        PPEntity* entity = Marketplace ? Marketplace->GetEntityByERI(kMenuERI) : nullptr;
        if (!entity || !entity->GetAttDefByCode(kMenuERI))
            return nullptr;
    } catch (const Exception&) {
        return nullptr;
    }
    return PPDomainMenuAndToolBarSvr::current();
}

} // namespace
PPDomainEditReqMutiDouble::PPDomainEditReqMutiDouble(PPEntity* entity, const QString& code, void* owner)
    : PPDomainEditIReq(entity, code, owner) {}

PPDomainEditReqMutiDouble::~PPDomainEditReqMutiDouble() {
    // The data sets let go of their controls, the frame leaves its host, then the layouts go
    // (their frames stay with the requirement's frame) and the frame last. The tree's nodes go
    // before all of them.
    tree_.reset();
    if (frame_) {
        disconnect(frame_->PageEdit, nullptr, nullptr, nullptr);
        DropManager();
        frame_->setParent(nullptr);
    }
    editRoot_.reset();
    viewRoot_.reset();
    freeRoot_.reset();
    frame_.reset();
}

void PPDomainEditReqMutiDouble::CreateFrame() {
    if (frame_)
        return;
    frame_.reset(new TPPFrameDomainEditMutiDoubleLayout);
    frame_->setObjectName(QStringLiteral("Frame") + QString::number(PPMarketplace::GetSerialNumber()));
}

QWidget* PPDomainEditReqMutiDouble::GetFrame() {
    return frame_.get();
}

TPPFrameDomainEditMutiDoubleLayout* PPDomainEditReqMutiDouble::GetLayoutFrame() const {
    return frame_.get();
}

void PPDomainEditReqMutiDouble::OnFrameResize(QObject*) {
    if (frame_)
        frame_->Resized = true;
}

void PPDomainEditReqMutiDouble::Resize() {
    PPDomainEditIReq::Resize();
    if (frame_)
        frame_->Resized = true;
}

// Where the action has a definition, the answer of GetOverideByPath stands, even a null one. The
// attribute is read directly only when the action has none.
XMLNode PPDomainEditReqMutiDouble::layoutNode(const QString& path) const {
    PCAttributeDef* def = GetAttDef();
    if (!def)
        return XMLNode();
    if (PCActionDef* action = def->GetActionDef(ActionCode))
        return action->GetOverideByPath(path);
    return def->getSubDefNode(path);
}

// The trimmed, upper-cased TYPE picks the class, while the message of the exception shows it as
// written. An empty TYPE matches nothing and raises too.
std::unique_ptr<LayoutItem> PPDomainEditReqMutiDouble::CreateItem(PPDomainEditReqMutiDouble* requirement,
                                                                  const XMLNode& element) {
    const QString written = element.Attributes(QStringLiteral("TYPE"));
    const QString type = qv::upTrim(written);
    if (type == QLatin1String("PAGE"))
        return std::make_unique<LayoutItemPage>(requirement, element);
    if (type == QLatin1String("GRID"))
        return std::make_unique<LayoutItemSingleGrid>(requirement, element);
    if (type == QLatin1String("PANEL"))
        return std::make_unique<LayoutItemSinglePanel>(requirement, element);
    if (type == QLatin1String("VERTICAL"))
        return std::make_unique<LayoutItemVertical>(requirement, element);
    if (type == QLatin1String("HORIZON"))
        return std::make_unique<LayoutItemHorizon>(requirement, element);
    if (type == QLatin1String("BUTTONPANEL"))
        return std::make_unique<PPLayoutItemEditButtonPanel>(requirement, element);
    if (type == QLatin1String("FRAME"))
        return std::make_unique<LayoutItemFrame>(requirement, element);
    if (type == QLatin1String("EDITOR"))
        return std::make_unique<LayoutItemSubEditor>(requirement, element);
    if (type == QLatin1String("TABS"))
        return std::make_unique<LayoutItemTabs>(requirement, element);
    if (type == QLatin1String("WEBPAGE"))
        return std::make_unique<LayoutItemWebPage>(requirement, element);
    throw Exception(translated(QStringLiteral("错误布局格式类型"), QString()) + written);
}

void PPDomainEditReqMutiDouble::setUpMainPanel() {
    if (GetEditdsCount() == 0)
        return;
    PPEditDS* main = getEditDSMngr()->getEditdsSet()->Items(0);
    main->SetControl(frame_->MainHost());
    // Only a PPDataSetCFormat is sized by its rectangle: Top 10 and Bottom 90 fix the host at 80.
    // A height of zero or less leaves the host as it is.
    if (auto* format = dynamic_cast<PPDataSetCFormat*>(main->GetDataSetSvr()->GetFormat()))
        if (const int height = format->FormatRect.Bottom - format->FormatRect.Top; height > 0)
            frame_->MainHost()->setFixedHeight(height);
}

void PPDomainEditReqMutiDouble::Open() {
    PPDomainEditIReq::Open();
    viewRoot_.reset();
    if (layoutNode(QStringLiteral("DATASETS.LAYOUT"))) {
        // A free layout replaces both the main panel and EDLAYOUT, which is then not read at all.
        // BRLAYOUT is handled the same either way.
        if (const XMLNode free = layoutNode(QStringLiteral("DATASETS.LAYOUT.FRLAYOUT.LAYOUT"))) {
            frame_->ShowEditPages(false);
            freeRoot_ = CreateItem(this, free);
            freeRoot_->SetParent(frame_->Panel6);
        } else {
            // Goes before the edit layout, so that an item showing data set 0 can take it over
            // from the main panel. The test after the layout notices this because GetControl is no
            // longer MainHost.
            setUpMainPanel();
            if (const XMLNode edit = layoutNode(QStringLiteral("DATASETS.LAYOUT.EDLAYOUT"))) {
                editRoot_ = CreateItem(this, edit);
                editRoot_->SetParent(frame_->PageEdit);
            }
            // A layout that shows the main data set elsewhere leaves PanelMain to the labels.
            if (GetEditdsCount() && GetEditdsByIndex(0)->GetControl() != frame_->MainHost())
                frame_->MainHost()->hide();
        }
        if (const XMLNode view = layoutNode(QStringLiteral("DATASETS.LAYOUT.BRLAYOUT"))) {
            viewRoot_ = CreateItem(this, view);
            viewRoot_->SetParent(frame_->PageView);
            frame_->SetViewWidth(viewRoot_->GetWidth());
        } else {
            frame_->SetViewWidth(0);
        }
    } else {
        setUpMainPanel();
        editRoot_ = std::make_unique<LayoutItemLegacy>(this, true);
        viewRoot_ = std::make_unique<LayoutItemLegacy>(this, false);
        editRoot_->SetParent(frame_->PageEdit);
        viewRoot_->SetParent(frame_->PageView);
    }
    if (const XMLNode tree = layoutNode(QStringLiteral("TREE"))) {
        tree_.reset(new PPEditTreeMngr(getEditDSMngr(), tree, frame_->cxTreeView1));
        // The handler holds this, so the tree must not outlive the requirement; the destructor
        // drops the tree first. The service is looked up at each call because there may be none.
        tree_->openRecord = [this](const QString& id) {
            if (PPDomainEditSvr* service = editSvr())
                service->OpenRec(id, false);
        };
        const QString width = qv::trimStr(tree.Attributes(QStringLiteral("WIDTH")));
        frame_->SetTreeWidth(width.isEmpty() ? 130 : PCTools::StrToInt(width));
    }
    // Makes the next Idle size the new layout even if no resize arrives.
    frame_->Resized = true;
}

template <typename F> void PPDomainEditReqMutiDouble::eachRoot(F&& f, bool freeBeforeView) {
    // The order is edit, view, free by default, or edit, free, view on request. Roots that were
    // not built are null and are skipped. The pointers are copied up front, so f must not replace
    // a root.
    const std::array<LayoutItem*, 3> roots =
        freeBeforeView ? std::array<LayoutItem*, 3>{editRoot_.get(), freeRoot_.get(), viewRoot_.get()}
                       : std::array<LayoutItem*, 3>{editRoot_.get(), viewRoot_.get(), freeRoot_.get()};
    for (LayoutItem* root : roots)
        if (root)
            f(root);
}

void PPDomainEditReqMutiDouble::Idle() {
    PPDomainEditIReq::Idle();
    if (frame_ && frame_->Resized) {
        for (int i = 0; i < GetEditdsCount(); ++i)
            if (PPDomainDataSetSvr* service = GetEditdsByIndex(i))
                service->Resize();
        eachRoot([](LayoutItem* root) {
            root->Resize();
            root->Arrange();
        });
        // Cleared after the work, so that resizes set off by the arranging itself do not start
        // another pass at the next idle step.
        frame_->Resized = false;
    }
    eachRoot([](LayoutItem* root) { root->Idle(); });
}

PPEditTreeMngr* PPDomainEditReqMutiDouble::GetTree() const {
    return tree_.get();
}

void PPDomainEditReqMutiDouble::BeforeRecDeleted() {
    if (tree_)
        tree_->beforeRecDeleted();
}

void PPDomainEditReqMutiDouble::BroadcastMsg(PPDataPack* pack) {
    if (frame_)
        eachRoot([pack](LayoutItem* root) { root->BroadcastMsg(pack); });
}

void PPDomainEditReqMutiDouble::focusDS(PPDomainDataSetSvr* service) {
    eachRoot([service](LayoutItem* root) { root->focusDS(service); }, true);
}

void PPDomainEditReqMutiDouble::ExeCommand(PPCommand* command) {
    // Other verbs are ignored here. The focus moves only if the view layout reports that it shows
    // browse data set 0.
    if (command->IsSameVerb(QStringLiteral("EdtHideHistory")) && viewRoot_ && GetBrowsedsCount() > 0) {
        PPDomainDataSetSvr* history = GetBrowsedsByIndex(0);
        if (viewRoot_->focusDS(history))
            history->SetFocus();
    }
}

void PPDomainEditReqMutiDouble::SetEditStatus(PPEditStatus status) {
    if (frame_) {
        PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
        PPRecordOperations* data = pp ? pp->DataSvr : nullptr;
        const QString expression =
            data ? qv::trimStr(data->GetFieldExpression(GetERI(), QStringLiteral("XSTATUS"))) : QString();
        // Cleared first, because several paths below set no text and the previous record's would
        // stay.
        frame_->Label1->clear();
        frame_->Label2->clear();
        QVTable* rows = GetEditdsCount() ? getEditDSMngr()->getEditdsSet()->Items(0)->GetDataSet() : nullptr;
        // Tells two cases apart: nullopt when the field or the data set is missing, empty text
        // when the field exists but there are no rows.
        const auto text = [rows](const char* name) -> std::optional<QString> {
            QVField* field = rows ? rows->findField(QString::fromLatin1(name)) : nullptr;
            if (!field)
                return std::nullopt;
            return rows->recordCount() > 0 ? field->asString() : QString();
        };
        if (const auto xstatus = text("xstatus"); !expression.isEmpty() && xstatus) {
            // xstatus is the name looked up in the list: if the entry named 1 has the value
            // Closed, a record with xstatus 1 shows Closed.
            const PCStringList labels(expression, QStringLiteral("~"));
            frame_->Label2->setText(translated(labels.Values(*xstatus), GetERI()));
        }
        // A new record shows the name of status 1 without a look at its estatus. Otherwise an
        // estatus of 3 gives the name of status 3, while a blank one, or psNone, leaves Label1
        // empty.
        if (status == psNew) {
            frame_->Label1->setText(translated(PCTools::StatusName(1), GetERI()));
        } else if (status != psNone) {
            if (const auto estatus = text("estatus"); estatus && !qv::trimStr(*estatus).isEmpty())
                frame_->Label1->setText(
                    translated(PCTools::StatusName(PCTools::StrToInt(qv::trimStr(*estatus))), GetERI()));
        }
    }
    PPDomainEditIReq::SetEditStatus(status);
}

void PPDomainEditReqMutiDouble::OnNewRec(bool addRow) {
    PPDomainEditIReq::OnNewRec(addRow);
    if (frame_ && frame_->PageEdit->count() > 0)
        frame_->PageEdit->setCurrentIndex(0);
}

void PPDomainEditReqMutiDouble::OnPageActive() {
    auto* service = editSvr();
    if (PPDomainMenuAndToolBarSvr* menus = pageMenus(); menus && service)
        menus->ShowMenuAndToolBar(kMenuERI, kMenuName, service, service, kMenuOrder);
}

void PPDomainEditReqMutiDouble::OnPageDeactive() {
    auto* service = editSvr();
    if (PPDomainMenuAndToolBarSvr* menus = pageMenus(); menus && service)
        menus->HideMenuAndToolBar(kMenuERI, kMenuName, service, service);
}

// For the main data set the base class reads the history's first record. A detail data set looks
// at its own rows instead and takes the value from the row above the current one.
QString PPDomainEditReqMutiDouble::SetLastRecordValue(int i, const QString& column) {
    if (i <= 0)
        return PPDomainEditIReq::SetLastRecordValue(i, column);
    PPDomainDataSetSvr* svr = GetEditdsByIndex(i);
    QVTable* rows = svr->GetDataSet()->GetDS();
    const int at = rows ? rows->recNo() : 0;
    svr->DisableControls();
    // The step to the row above must not show in the controls; the guard turns them on again on
    // each way out.
    auto enable = qScopeGuard([svr] { svr->EnableControls(); });
    // Row numbers start at 1, so a current row of 1 or less has none before it.
    if (!rows || !rows->active() || at <= 1)
        return QString();
    rows->prior();
    const QString value = rows->fieldByName(column).asString();
    // Goes back to where the user was: from row 4 the value is read in row 3, then row 4 is made
    // current again.
    if (rows->recNo() != at && at >= 1)
        rows->setRecNo(at);
    return value;
}

namespace {

// Definitions may use any of the three names; all of them create this class.
const PPClassRegistration registration({"PPDomainEditReqMutiDouble", "PPDomainEditReqDouble", "PPDomainEditReqSingle"},
                                       PPMakeWithParam<PPDomainEditReqMutiDouble>);

} // namespace
