/*
 * Hosts an edit form in the browser page and moves it along with a list's current row. The
 * constructor only reads settings; ShowDetail makes the edit service through CreateEditSvr when
 * none is made yet, sizes the panels and places the form. CreateEditSvr also attaches the pane to
 * the list's data-set service, which FollowRecord needs to read the row. Until created_ is set,
 * FollowRecord does nothing.
 */
#include "client/browse/browser/PPViewItemDetail.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/QVECTools.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QLayout>
#include <QVBoxLayout>

namespace {

const QString kClassName = QStringLiteral("PPViewItemDetail");

// An empty or zero size gives the default; any other text must be an integer.
int sizeOf(const QString& text, int fallback) {
    // Blank text skips the conversion and so cannot raise its error. With a fallback of 500, ""
    // and "0" both give 500, while "320" gives 320.
    const QString trimmed = qv::trimStr(text);
    const int size = trimmed.isEmpty() ? 0 : PPDomainBrowserReqRes::IntegerOf(trimmed);
    return size == 0 ? fallback : size;
}

} // namespace

PPViewItemDetail::PPViewItemDetail(PPDomainBrowserReqRes_ViewItemDataSet* item, const XMLNode& node)
    : PPDataSetEventListener(nullptr, QString()), item_(item) {
    // The page is measured only here, so a later resize does not change the defaults. Without a
    // page the fallback is 0.
    TPPFrameDomainBrowserRes* frame = item->GetRequirement() ? item->GetRequirement()->GetResFrame() : nullptr;
    width_ = sizeOf(node.Attributes(QStringLiteral("WIDTH")), frame ? frame->width() / 2 : 0);
    height_ = sizeOf(node.Attributes(QStringLiteral("HEIGHT")), frame ? frame->height() / 2 : 0);
    side_ = node.Attributes(QStringLiteral("SIDE"));
    paramValue_ = node.Attributes(QStringLiteral("PARAMVALUE"));
    const QString eri = qv::upTrim(node.Attributes(QStringLiteral("ERI")));
    eri_ = eri.isEmpty() ? QString() : item->GetFullERI(eri);
    action_ = node.Attributes(QStringLiteral("ACTION"));
}

PPViewItemDetail::~PPViewItemDetail() {
    // The pane leaves the list before its form is destroyed.
    setDataSetSvr(nullptr);
    if (editSvr_)
        // The service was never registered with the browser's sheet; it only runs its commands there.
        editSvr_->Sheet = nullptr;
    editSvr_.reset();
}

// SIDE is kept as written and compared exactly, so "RIGHT" must be in capitals without blanks; any
// text that matches neither test puts the form at the bottom.
bool PPViewItemDetail::isRight() const {
    return side_ == QLatin1String("RIGHT");
}

bool PPViewItemDetail::isClient() const {
    return side_ == QLatin1String("CLIENT");
}

// This choice must agree with the sizes ShowDetail sets, or the form would sit in a panel that was
// given no room.
QWidget* PPViewItemDetail::hostPanel() const {
    TPPFrameDomainBrowserRes* frame = item_->GetRequirement()->GetResFrame();
    if (isRight())
        return frame->RightPanel;
    if (isClient())
        return frame->Panel6;
    return frame->BottomPanel;
}

void PPViewItemDetail::CreateEditSvr() {
    // Set again only once the new service is stored, so an exception on the way leaves the pane
    // marked as not made and ShowDetail comes back here.
    created_ = false;
    if (editSvr_) {
        editSvr_->Sheet = nullptr;
        editSvr_.reset();
    }
    PPEntity* entity = Marketplace ? Marketplace->GetEntityByERI(eri_) : nullptr;
    PCAttributeDef* def = entity ? entity->GetAttDefByCode(eri_) : nullptr;
    // The definition's own SVRERI decides: completed against the entity, an empty one would
    // still read as an ERI.
    if (!def || qv::trimStr(def->GetDefNode().Attributes(QStringLiteral("SVRERI"))).isEmpty())
        throw PCException(etError, eri_, kClassName, QStringLiteral("(*错误命令格式,没有指定的服务存在*)") + eri_);
    const QString serviceERI = qv::upTrim(def->GetServiceERI());
    // Marketplace needs no test here, since def could only be found through it.
    PPEntity* serviceEntity = Marketplace->GetEntityByERI(serviceERI);
    std::unique_ptr<PPAttribute> made(serviceEntity ? serviceEntity->CreateAtt(PCTools::ERIAttCode(serviceERI), nullptr)
                                                    : nullptr);
    // The class is checked while made still owns the object, so one of the wrong class is
    // destroyed when this throws.
    if (!qobject_cast<PPDomainEditSvr*>(made.get()))
        throw PCException(etError, serviceERI, kClassName, QStringLiteral("无法创建服务对象") + serviceERI);
    // From here owned holds the service: if OnCommand throws, it is destroyed and editSvr_ stays
    // empty.
    std::unique_ptr<PPDomainEditSvr> owned(static_cast<PPDomainEditSvr*>(made.release()));
    owned->OnCommand(eri_, action_, QString(), QString());
    PPDomainBrowserSvr* browser = item_->GetRequirement()->GetBrowserSvr();
    owned->Sheet = browser ? static_cast<PPSheetHost*>(browser->GetSheetSvr()) : nullptr;
    owned->Embedded = true;
    editSvr_ = std::move(owned);
    created_ = true;
    // The base was constructed without a service, so this is what lets FollowRecord find the list.
    setDataSetSvr(item_->GetDataSetSvr());
}

void PPViewItemDetail::place(QWidget* host) {
    QWidget* form = editSvr_->GetPlainFrame();
    if (!form)
        return;
    // The layout is made once per host and used again at later showings.
    if (!host->layout()) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    form->setParent(host);
    host->layout()->addWidget(form);
    // In Qt, changing a widget's parent hides it, so the form has to be shown explicitly.
    form->show();
    placedIn_ = host;
}

// Takes the form out of the layout without destroying it, so the next showing places the same form
// with its record. placedIn_ clears itself if the host has gone in the meantime.
void PPViewItemDetail::release() {
    QWidget* form = editSvr_ ? editSvr_->GetPlainFrame() : nullptr;
    if (!form)
        return;
    form->hide();
    if (placedIn_ && placedIn_->layout())
        placedIn_->layout()->removeWidget(form);
    placedIn_ = nullptr;
}

void PPViewItemDetail::ShowDetail(bool show) {
    if (show == shown_)
        return;
    TPPFrameDomainBrowserRes* frame = item_->GetRequirement()->GetResFrame();
    if (show) {
        // Done before any panel is touched: if it throws, the page's layout and shown_ are as they
        // were.
        if (!created_)
            CreateEditSvr();
        if (isRight()) {
            frame->SetBottomHeight(0);
            frame->SetRightWidth(width_);
        } else if (isClient()) {
            // The form stands where the list's grid stood; the grid comes back when it hides.
            frame->SetBottomHeight(-1);
            frame->SetRightWidth(-1);
            // isHidden reports an explicit hide, whereas isVisible would also be false while the
            // page itself is off screen. A grid that was hidden beforehand thus stays hidden
            // afterwards.
            gridWasHidden_ = frame->cxGrid1->isHidden();
            frame->cxGrid1->hide();
        } else {
            frame->SetBottomHeight(height_);
            frame->SetRightWidth(0);
        }
        place(hostPanel());
        shown_ = true;
        return;
    }
    // The size must be read before the calls below overwrite it. A CLIENT pane has no panel size
    // to keep.
    if (isRight())
        width_ = frame->GetRightWidth();
    else if (!isClient())
        height_ = frame->GetBottomHeight();
    frame->SetBottomHeight(-1);
    frame->SetRightWidth(-1);
    release();
    if (isClient() && !gridWasHidden_)
        frame->cxGrid1->show();
    shown_ = false;
}

void PPViewItemDetail::FollowRecord() {
    if (!created_ || !editSvr_)
        return;
    PPDomainDataSetSvr* list = getDataSetSvr();
    if (!list || !list->GetHasData()) {
        editSvr_->Idle();
        return;
    }
    TPPFrameDomainBrowserRes* frame = item_->GetRequirement()->GetResFrame();
    // A CLIENT pane is exempt because ShowDetail sets both panel sizes to -1 for it, and this test
    // would stop it from following.
    if (!isClient() && frame->GetBottomHeight() < 1 && frame->GetRightWidth() < 1)
        return;
    const QString id = qv::trimStr(VariantToStr(list->GetValues(paramValue_)));
    if (id.isEmpty() || id == lastID_)
        return;
    const int status = static_cast<int>(editSvr_->GetEditStatus());
    // If the form refuses record 7 while its status is 2, both are stored and further calls with 7
    // and 2 end here. A new status, or another row, lets OpenRec be tried again.
    if (id == refusedID_ && status == refusedStatus_)
        return;
    if (editSvr_->OpenRec(id, true)) {
        lastID_ = id;
        refusedID_.clear();
        refusedStatus_ = -1;
    } else {
        refusedID_ = id;
        // Read again because the attempt itself may have changed the status; the value from before
        // the call could then cause a needless second request.
        refusedStatus_ = static_cast<int>(editSvr_->GetEditStatus());
    }
    editSvr_->Idle();
}
