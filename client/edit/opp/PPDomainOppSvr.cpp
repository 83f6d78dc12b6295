/*
 * Runs one operation plan on a tab page of a sheet host. The constructor takes the page and puts
 * the frame on it; ExeCommand opens the requirement on the first command from elsewhere and passes
 * verbs on to exeVerb, which calls the requirement. OpenReq ties the two halves together: the task
 * data set gets the frame's grid, and the indicators' frames get tabs ahead of the message tab.
 * Most of the other methods depend on req_, which is null until the plan has opened and again
 * while the service is torn down.
 */
#include "client/edit/opp/PPDomainOppSvr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMenuAndToolBarHost.h"
#include "client/base/kernel/PPSheetHost.h"
#include "client/edit/opp/PPDomainOppIReq.h"
#include "client/edit/opp/PPPlnOpIndicator.h"
#include "client/edit/opp/TPPFrameDomainOpIndicator.h"
#include "client/edit/opp/TPPFrameDomainOpPlan.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVText.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kClassName = QStringLiteral("PPDomainOppSvr");
const QString kMenuERI = QStringLiteral("_PP.OPP.REQMTB");
const QString kMenuAction = QStringLiteral("DEFAULT");

} // namespace

PPDomainOppSvr::PPDomainOppSvr(PPEntity* entity, const QString& code, void* sheet)
    : PPServiceVisible(entity, code, sheet), host_(static_cast<PPSheetHost*>(sheet)) {
    ServiceOption = 0;
    sheet_ = host_ ? host_->OpenTabSheet() : nullptr;
    if (!sheet_)
        throw PCException(etError, GetERI(), kClassName, QStringLiteral("无法打开Frame界面"));
    try {
        SetParentControl(sheet_.data());
        frame_.reset(new TPPFrameDomainOpPlan);
        auto* layout = new QVBoxLayout(sheet_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame_.get());
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the frame and the
        // page are given back here, in the same order as there.
        frame_.reset();
        host_->CloseTabSheet(sheet_);
        throw;
    }
}

PPDomainOppSvr::~PPDomainOppSvr() {
    // A page closed while it is the active one leaves no menu behind that would still run this
    // service's verbs.
    if (Active)
        PPRunUserAction([this] { PageDeactive(); });
    if (req_) {
        // The indicators' frames go with the requirement, before the tabs that hold them.
        PPDomainOppIReq* gone = req_;
        // Cleared before the closing starts, so that CanClose, GetEditStatus or Resize called in
        // the meantime find no plan instead of a half-destroyed one.
        req_ = nullptr;
        CloseRequirement(gone);
    }
    if (frame_)
        while (frame_->pgInfo->count() > 1) {
            // QTabWidget::removeTab does not delete the page, so the pointer takes it first and
            // deletes it at the end of the turn. The loop stops at one tab because the last is the
            // message tab, which is the frame's own.
            const std::unique_ptr<QWidget> tab(frame_->pgInfo->widget(0));
            frame_->pgInfo->removeTab(0);
        }
    frame_.reset();
    if (sheet_ && host_)
        host_->CloseTabSheet(sheet_);
    SetParentControl(nullptr);
}

void PPDomainOppSvr::UpdCommand(PPCommand* command) {
    // Verbs stay enabled throughout; whether one has an effect is settled when it runs, as with
    // OppSave outside psModify.
    if (command)
        command->EnabledState = true;
}

bool PPDomainOppSvr::CanClose() {
    return !req_ || req_->CanClose();
}

void PPDomainOppSvr::SetEditStatus(PPEditStatus status) {
    if (req_)
        req_->SetEditStatus(status);
}

PPEditStatus PPDomainOppSvr::GetEditStatus() const {
    return req_ ? req_->GetEditStatus() : psNone;
}

void PPDomainOppSvr::ExeCommand(PPCommand* command, PPDataPack*) {
    if (!command)
        return;
    // A command whose EnvService is this service goes straight to its verb; one from elsewhere
    // must name a plan. A DomainERI or ActionCode of blanks only counts as missing, because both
    // are trimmed before the test.
    if (command->EnvService != this) {
        const QString eri = qv::upTrim(command->DomainERI);
        const QString action = qv::upTrim(command->ActionCode);
        if (eri.isEmpty() || action.isEmpty())
            throw PCException(etError, GetERI(), kClassName, QStringLiteral("错误命令格式"));
        if (host_ && sheet_)
            host_->SetActivePage(sheet_);
        OpenReq(eri, action);
    }
    if (!req_)
        throw PCException(etError, GetERI(), kClassName, QStringLiteral("无法创建需求对象"));
    exeVerb(command);
}

void PPDomainOppSvr::exeVerb(PPCommand* command) {
    const auto is = [command](const char* verb) { return command->IsSameVerb(QString::fromLatin1(verb)); };
    if (is("OppSave")) {
        // Saves only from psModify. The status returns to psView after SaveToDB has come back, so
        // an exception there leaves the plan in modification.
        if (GetEditStatus() == psModify) {
            req_->SaveToDB();
            SetEditStatus(psView);
        }
    } else if (is("OppSaveAS")) {
    } else if (is("OppModify")) {
        SetEditStatus(psModify);
    } else if (is("OppMail")) {
    } else if (is("OppAutoArrange")) {
        Caculate();
    } else if (is("OppFresh")) {
        req_->Fresh();
    } else if (is("OppPrint") || is("OppPrintIM") || is("OppPrintPreview")) {
        QString format;
        // Ownership of the data set comes with the result: it is deleted once printed, and a null
        // result prints nothing.
        const std::unique_ptr<PPDomainDataSetSvr> printed(req_->GetPrintDS(format));
        if (printed) {
            if (is("OppPrintPreview"))
                printed->PrintPreview(format);
            else
                printed->Print(format, is("OppPrint"));
        }
    } else if (is("OppRetrieveTask")) {
        req_->PromptConTaskDS();
    } else if (is("OppSaveDefaultAlias")) {
        req_->SaveAlias();
    } else if (is("OppSaveDefaultFormat")) {
        req_->SaveView();
    } else if (is("OppLoadDefaultAlias")) {
        req_->RestoreAlias();
    } else if (is("OppLoadDefaultFormat")) {
        req_->RestoreView();
    } else if (is("OppParamSet")) {
        req_->OpenSetParamWin();
    }
}

void PPDomainOppSvr::OpenReq(const QString& eri, const QString& action) {
    if (req_)
        return;
    PPEntity* entity = Marketplace->GetEntityByERI(eri);
    if (!entity)
        throw PCException(etError, eri, kClassName, QStringLiteral("错误ERI"));
    // Held by the unique_ptr until Open has returned: if the cast fails or Open throws, the object
    // is deleted and req_ stays null, so the next command from elsewhere starts the opening
    // afresh.
    std::unique_ptr<PPAttribute> made(entity->CreateAtt(eri, static_cast<void*>(this)));
    auto* requirement = qobject_cast<PPDomainOppIReq*>(made.get());
    if (!requirement)
        throw PCException(etError, eri, kClassName, QStringLiteral("无法创建需求对象"));
    requirement->SetActionCode(action);
    requirement->Open();
    made.release();
    AddRequirement(requirement);
    req_ = requirement;

    req_->GetTaskSvr()->SetControl(frame_->gridOpTask);
    if (PCActionDef* def = req_->GetActionDef())
        PPSheetHost::SetTabSheetCaption(sheet_, Marketplace->Translate(def->getActionName(), eri));
    PCSet<PPPlnOpIndicator>* indicators = req_->GetIndicators();
    // Walking backwards and inserting at 0 keeps the list's order in front of the message tab: for
    // A, B, C the tabs grow from C to B C to A B C.
    for (int i = indicators->Count() - 1; i >= 0; --i) {
        PPPlnOpIndicator* indicator = indicators->Items(i);
        auto* tab = new QWidget;
        auto* layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(indicator->GetFrame());
        frame_->pgInfo->insertTab(0, tab, indicator->GetCaption());
    }
    frame_->pgInfo->setCurrentIndex(0);
    ResizePending = true;
    // Comes after the grids are bound and req_ is set, since it does the first load and may
    // restore the stored view.
    req_->AfterOpened();
    SetEditStatus(psView);
}

void PPDomainOppSvr::Caculate() {
    QString message;
    const int result = req_->Calculate(message);
    if (result == 0)
        return;
    ShowMessage(message);
    Marketplace->MessageBoxA(
        result < 0 ? QStringLiteral("排产错误,请查看信息") : QStringLiteral("自动排产完成请查看处理消息"), 0);
}

void PPDomainOppSvr::ShowMessage(const QString& text) {
    QPlainTextEdit* memo = frame_->memMsg;
    // An empty QPlainTextEdit still counts one block, hence the separate 0. With two lines there,
    // the text "late~ ~done" adds "3 late" and "4 done": a blank item uses up no number.
    int n = memo->toPlainText().isEmpty() ? 0 : memo->blockCount();
    const PCStringList items(text, QStringLiteral("~"));
    for (int i = 0; i < items.Count(); ++i) {
        const QString item = qv::trimStr(items.Strings(i));
        if (item.isEmpty())
            continue;
        memo->appendPlainText(QString::number(++n) + QLatin1Char(' ') + item);
    }
    frame_->pgInfo->setCurrentIndex(frame_->pgInfo->count() - 1);
}

void PPDomainOppSvr::PageActive() {
    if (PPMenuAndToolBarHost* menus = PPMenuAndToolBarHost::current())
        menus->ShowMenuAndToolBar(kMenuERI, kMenuAction, this, this, 1000);
}

// Must name the same ERI, action and service as PageActive, so that the menu hidden is the one
// shown there.
void PPDomainOppSvr::PageDeactive() {
    if (PPMenuAndToolBarHost* menus = PPMenuAndToolBarHost::current())
        menus->HideMenuAndToolBar(kMenuERI, kMenuAction, this, this);
}

void PPDomainOppSvr::Resize() {
    if (!req_)
        return;
    PCSet<PPPlnOpIndicator>* indicators = req_->GetIndicators();
    for (int i = 0; i < indicators->Count(); ++i)
        indicators->Items(i)->GetDataSetSvr()->Resize();
}

namespace {

const PPClassRegistration registration("PPDomainOppSvr", PPMakeWithParam<PPDomainOppSvr>);

} // namespace
