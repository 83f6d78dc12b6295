/*
 * Turns a report definition into a filled page. OpenReq reads the action's node and builds the
 * data-set service, the document and the condition panel. After that a conditions text, from the
 * panel or from a verb's prompt, goes to retrieve. From there the data reaches prepareDoc
 * directly, or by way of prepareNaviList and Navi when a navigation field is set, and refreshSheet
 * ends the path. A non-null dataSetSvr_ marks a report as open, and the methods that need data
 * test it first. ExeCommand is the entry for commands and opens the report before it runs the
 * verb.
 */
#include "client/base/services/PPDomainReportSvr.h"

#include "client/base/conditions/TPPDataSetCond.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/documents/PPCellID.h"
#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocOperator.h"
#include "client/base/documents/PPDocPageFormat.h"
#include "client/base/documents/PPDocSheetView.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMenuAndToolBarHost.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPSheetHost.h"
#include "client/base/services/TPPFrameDomainReport.h"
#include "core/base/PCException.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QAction>
#include <QVBoxLayout>

namespace {

const QString kClassName = QStringLiteral("PPDomainReportSvr");
const QString kMenuERI = QStringLiteral("_PP.RPT.REQMTB");
const QString kMenuAction = QStringLiteral("DEFAULT");

// Gives the handler that goes with the report's own menu, both when it is shown and when it is
// hidden. Null when there is no marketplace or no presentation manager.
PPService* globalCommands() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? pp->GlobleCommandSvr : nullptr;
}

} // namespace

PPDomainReportSvr::PPDomainReportSvr(PPEntity* entity, const QString& code, void* sheet)
    : PPServiceVisible(entity, code, sheet), sheet_(static_cast<PPSheetHost*>(sheet)) {
    ServiceOption = 3;
    tabSheet_ = sheet_ ? sheet_->OpenTabSheet() : nullptr;
    if (!tabSheet_)
        throw PCException(etError, GetERI(), kClassName, QStringLiteral("无法打开Frame界面"));
    // The page is already open here, and a constructor that throws never runs its destructor, so
    // the catch has to give the page back itself. The frame goes first because the layout makes it
    // a child of the page.
    try {
        SetParentControl(tabSheet_.data());
        frame_.reset(new TPPFrameDomainReport);
        auto* layout = new QVBoxLayout(tabSheet_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame_.get());
    } catch (...) {
        frame_.reset();
        sheet_->CloseTabSheet(tabSheet_);
        throw;
    }
    // Both hooks hold a bare this, so the frame must not outlive the service; the destructor
    // resets it for that reason among others.
    frame_->OpenEntityUpdateHook = [this](QAction* action) { UpdateEditable(action); };
    frame_->OpenEntityExecuteHook = [this](QAction* action) { ExecuteEditable(action); };
}

PPDomainReportSvr::~PPDomainReportSvr() {
    // A page closed while it is the active one leaves no menu behind that would still run this
    // service's verbs.
    if (Active)
        PPRunUserAction([this] { PageDeactive(); });
    // The condition panel sits in Panel2 of the frame and the document was given one of the
    // frame's controls, so the report is closed while the frame still exists.
    CloseReq();
    frame_.reset();
    // Both are QPointers and turn null when the host or the page was destroyed first; in that case
    // there is nothing left to hand back.
    if (tabSheet_ && sheet_)
        sheet_->CloseTabSheet(tabSheet_);
}

void PPDomainReportSvr::OpenReq(const QString& eri, const QString& action) {
    CloseReq();
    // Both codes are kept trimmed and upper-cased, the form in which ExeCommand and HasRequirement
    // compare, while the lookups below use the text as it was passed in.
    reportERI_ = qv::upTrim(eri);
    actionCode_ = qv::upTrim(action);
    try {
        PPEntity* entity = nullptr;
        PCAttributeDef* def = nullptr;
        try {
            entity = Marketplace ? Marketplace->GetEntityByERI(eri) : nullptr;
            def = entity ? entity->GetAttDefByCode(eri) : nullptr;
        } catch (const Exception&) {
            // An unknown entity is the report's wrong ERI to the user, whatever the marketplace said.
        }
        // One error covers three cases: no marketplace, an unknown entity, and an entity without
        // this attribute.
        if (!def)
            throw PCException(etError, GetERI(), kClassName, QStringLiteral("错误ERI"));
        // Emptied before the MENU node is read, so a report without one does not take over the
        // menu of the report opened before it.
        menuERI_.clear();
        menuAction_.clear();
        if (const XMLNode menu = def->getSubDefNode(QStringLiteral("MENU"))) {
            menuERI_ = entity->AttFullERI(menu.Attributes(QStringLiteral("MENUERI")));
            menuAction_ = menu.Attributes(QStringLiteral("MENUACTION"));
        }
        // An action the attribute does not define gives an empty node and so ends in the same
        // error as an action definition without content.
        PCActionDef* actionDef = def->GetActionDef(action);
        const XMLNode node = actionDef ? actionDef->GetActionNode() : XMLNode();
        if (!node)
            throw PCException(etError, GetERI(), kClassName, QStringLiteral("错误ERI"));

        // SHOWWIN counts only when the panel is shown. With SHOWPANEL="true" and SHOWWIN="false"
        // the panel stays and "RptNew" does nothing; with SHOWPANEL missing or set to anything
        // else the panel is hidden and "RptNew" stays allowed, whatever SHOWWIN says.
        newQueryAllowed_ = true;
        if (qv::upTrim(node.Attributes(QStringLiteral("SHOWPANEL"))) == QLatin1String("TRUE")) {
            if (qv::upTrim(node.Attributes(QStringLiteral("SHOWWIN"))) == QLatin1String("FALSE"))
                newQueryAllowed_ = false;
        } else {
            frame_->hideRightPanel();
        }

        XMLNode dataSet;
        naviField_.clear();
        naviParam_.clear();
        // The first DATASET child wins, and its name must be in capitals. NAVI is matched in
        // either case, and with several of them the last one wins.
        for (XMLNode c = node.FirstChild(); c; c = c.NextSibling()) {
            if (!c.IsElement())
                continue;
            if (!dataSet && qv::trimStr(c.NodeName()) == QLatin1String("DATASET"))
                dataSet = c;
            if (qv::upTrim(c.NodeName()) == QLatin1String("NAVI")) {
                naviField_ = c.Attributes(QStringLiteral("FIELD"));
                naviParam_ = c.Attributes(QStringLiteral("PARAM"));
            }
        }
        const QString dsERI = dataSet ? dataSet.Attributes(QStringLiteral("ERI")) : QString();
        const QString alias = dataSet ? dataSet.Attributes(QStringLiteral("ALIAS")) : QString();
        const QString format = dataSet ? dataSet.Attributes(QStringLiteral("FORMAT")) : QString();
        const QString aliases = dataSet ? dataSet.Attributes(QStringLiteral("ALIASES")) : QString();
        const QString formats = dataSet ? dataSet.Attributes(QStringLiteral("FORMATS")) : QString();
        // All five attributes are required. A missing DATASET node leaves the five texts empty and
        // is refused here too, so the code below can rely on them.
        for (const QString* item : {&dsERI, &alias, &format, &aliases, &formats})
            if (qv::trimStr(*item).isEmpty())
                throw PCException(etError, eri, kClassName, QStringLiteral("错误属性定义"));

        const QString fullDataSetERI = entity->AttFullERI(dsERI);
        PPEntity* dsEntity = Marketplace->GetEntityByERI(fullDataSetERI);
        if (!dsEntity)
            throw PCException(etError, fullDataSetERI, kClassName, QStringLiteral("错误ERI"));
        // Held by att until the type is known, so an attribute of another class is deleted when
        // the throw below leaves the block.
        std::unique_ptr<PPAttribute> att(dsEntity->CreateAtt(fullDataSetERI, nullptr));
        auto* service = qobject_cast<PPDomainDataSetSvr*>(att.get());
        if (!service)
            throw PCException(etError, fullDataSetERI, kClassName, QStringLiteral("错误属性定义"));
        // Ownership moves to dataSetSvr_ only after the cast has succeeded. From here on CloseReq
        // has something to undo; for an error before this point it returns at once.
        att.release();
        dataSetSvr_.reset(service);
        // Checked before the parameters take the format code, which would refuse it in words of
        // its own.
        const XMLNode formatNode = dataSetSvr_->GetDataSet()->GetForamtNode(format);
        if (!formatNode)
            throw Exception(QStringLiteral("错误格式定义"));
        dataSetSvr_->ALIASES = aliases;
        dataSetSvr_->FORMATS = formats;
        PCDataSetParams* params = dataSetSvr_->GetDataSet()->GetParams();
        params->SetAliasCode(alias);
        params->SetFormatCode(format);
        dataSetSvr_->SetAliasPath(PCTools::GetRelativeEntityERI(reportERI_));

        document_ = std::make_unique<PPDocFormula>(nullptr);
        document_->SetDataSetSvr(dataSetSvr_.get());
        // The last three characters of FILENAME pick the control: "daily.vts" gives "VTS" and
        // F1Book1, "daily.cll" gives "CLL" and Cell1, and any other ending hides both and uses
        // Panel1. The visibility set here is also what refreshSheet and the popup's methods later
        // go by.
        const QString kind = qv::upTrim(qv::trimStr(formatNode.Attributes(QStringLiteral("FILENAME"))).right(3));
        if (kind == QLatin1String("VTS")) {
            frame_->F1Book1->show();
            frame_->Cell1->hide();
            document_->SetFormat(format, frame_->F1Book1);
        } else if (kind == QLatin1String("CLL")) {
            frame_->Cell1->show();
            frame_->F1Book1->hide();
            document_->SetFormat(format, frame_->Cell1);
        } else {
            frame_->F1Book1->hide();
            frame_->Cell1->hide();
            document_->SetFormat(format, frame_->Panel1);
        }

        const QString name = qv::trimStr(def->GetAttName());
        if (!name.isEmpty())
            PPSheetHost::SetTabSheetCaption(tabSheet_, Marketplace->Translate(name, reportERI_));

        condFrame_.reset();
        // The panel is tied to the data-set service made above, so each opening needs a new one.
        condFrame_.reset(new TPPDataSetCondFrame(frame_->Panel2, dataSetSvr_.get()));
        // This is how the panel's conditions reach the report. The bare this is good because the
        // panel is destroyed with the report or with the service.
        condFrame_->OnConfirm = [this](const QString& conditions) { retrieve(conditions); };
        frame_->Panel2->layout()->addWidget(condFrame_.get());
        condFrame_->SetActivated(true);
    } catch (...) {
        // Takes down whatever was built so far, so a failure halfway does not leave a service that
        // IsOpened would report as open.
        CloseReq();
        throw;
    }
}

void PPDomainReportSvr::CloseReq() {
    if (!dataSetSvr_)
        return;
    // The condition panel works on the data-set service: it goes first.
    condFrame_.reset();
    dataSetSvr_.reset();
    document_.reset();
}

// With a navigation field this first retrieval serves to collect the values; the rows that fill
// the sheet come from the second one, made in Navi.
void PPDomainReportSvr::retrieve(const QString& conditions) {
    if (!dataSetSvr_ || qv::trimStr(conditions).isEmpty())
        return;
    dataSetSvr_->Retrieve(conditions);
    if (qv::trimStr(naviField_).isEmpty())
        prepareDoc();
    else
        prepareNaviList();
}

void PPDomainReportSvr::prepareNaviList() {
    QVTable* table = dataSetSvr_ ? dataSetSvr_->GetDataSet()->GetDS() : nullptr;
    if (!table)
        return;
    table->first();
    // The list is emptied before the field is looked up, so an unknown field leaves no values of
    // an earlier retrieval to step through.
    naviValues_.clear();
    QVField* field = table->findField(qv::trimStr(naviField_));
    if (!field)
        throw Exception(QStringLiteral("错误导航字段设定"));
    // Rows with "A01", "a01" and "B02" give the list "A01", "B02": the spelling met first is kept.
    // The loop must finish before Navi is called, because Navi retrieves again through the same
    // data-set service.
    for (; !table->eof(); table->next()) {
        const QString value = field->asString();
        if (!naviValues_.contains(value, Qt::CaseInsensitive))
            naviValues_ << value;
    }
    // Stands for no step shown yet. It remains -1 when no values were found, and then hasPre and
    // hasNext are both false.
    naviIndex_ = -1;
    if (!naviValues_.isEmpty())
        Navi(0);
}

// Shows the data of one navigation value. An index outside the list, or a call without an open
// report, changes nothing.
void PPDomainReportSvr::Navi(int index) {
    if (index < 0 || index >= naviValues_.size() || !dataSetSvr_)
        return;
    naviIndex_ = index;
    PCDataSetParams* params = dataSetSvr_->GetDataSet()->GetParams();
    // The value is set for this one retrieval and emptied on both ways out. If it stayed in the
    // parameters, the next retrieve would still carry it and could not collect the full list of
    // values.
    params->SetParams(qv::trimStr(naviParam_), naviValues_.at(index));
    try {
        dataSetSvr_->Retrieve();
    } catch (...) {
        params->SetParams(qv::trimStr(naviParam_), QString());
        throw;
    }
    params->SetParams(qv::trimStr(naviParam_), QString());
    prepareDoc();
}

bool PPDomainReportSvr::hasNext() const {
    // With three values this is true at index 0 and 1 and false at 2; hasPre is true at 1 and 2.
    return !naviValues_.isEmpty() && naviIndex_ < naviValues_.size() - 1;
}

bool PPDomainReportSvr::hasPre() const {
    return !naviValues_.isEmpty() && naviIndex_ > 0;
}

// Stepping stops at the last value and does not wrap round to the first; pre does the same at the
// other end.
void PPDomainReportSvr::next() {
    if (hasNext())
        Navi(naviIndex_ + 1);
}

void PPDomainReportSvr::pre() {
    if (hasPre())
        Navi(naviIndex_ - 1);
}

void PPDomainReportSvr::prepareDoc() {
    if (!document_)
        return;
    // The sheet is refreshed on failure as well, so it shows the state the document was left in,
    // and the error then goes on to the caller.
    try {
        document_->PrepareDoc();
    } catch (...) {
        refreshSheet();
        throw;
    }
    refreshSheet();
}

void PPDomainReportSvr::refreshSheet() {
    if (!frame_)
        return;
    for (PPDocSheetView* view : {frame_->F1Book1, frame_->Cell1})
        if (view->isVisibleTo(frame_.get()))
            view->Refresh();
    frame_->actEditableStatusUpdate();
}

void PPDomainReportSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    if (!command)
        return;
    if (command->GetIsGloble()) {
        // Opening comes before the verb, so one global command can open the report and then run
        // its verb on it.
        if (qv::upTrim(command->ActionCode) != actionCode_)
            OpenReq(command->DomainERI, command->ActionCode);
        if (sheet_ && tabSheet_)
            sheet_->SetActivePage(tabSheet_);
    }
    try {
        if (command->IsSameVerb(QStringLiteral("RptOpen"))) {
            if (!dataSetSvr_ || !packet)
                return;
            // The IDs are looked up under the ERI of the report's entity, not under the report's
            // own ERI. They replace the conditions, and the sheet is filled directly, without
            // navigation steps.
            const QString ids = qv::trimStr(packet->GetIDsOfERI(PCTools::EntityERI(reportERI_)));
            if (ids.isEmpty())
                return;
            dataSetSvr_->RetrieveByLoginAlias(ids);
            prepareDoc();
        } else {
            exeVerb(command);
        }
    } catch (Exception& error) {
        Marketplace->LogException(error);
        Marketplace->ShowSysMessage(error);
    }
}

void PPDomainReportSvr::exeVerb(PPCommand* command) {
    if (command->IsSameVerb(QStringLiteral("RptNew"))) {
        // Only "RptNew" obeys newQueryAllowed_; "RptRetrieve" asks for conditions whenever a
        // report is open.
        if (!dataSetSvr_ || !newQueryAllowed_)
            return;
        const QString conditions = dataSetSvr_->PromptForConditions(false);
        if (!conditions.isEmpty())
            retrieve(conditions);
    } else if (command->IsSameVerb(QStringLiteral("RptRetrieve"))) {
        if (!dataSetSvr_)
            return;
        const QString conditions = dataSetSvr_->PromptForConditions(false);
        // An empty text from the prompt means no retrieval, so the sheet and the panel's loaded
        // state stay as they are.
        if (!conditions.isEmpty()) {
            retrieve(conditions);
            if (condFrame_.get())
                condFrame_->SetLoaded(false);
        }
    } else if (command->IsSameVerb(QStringLiteral("RptPre"))) {
        pre();
    } else if (command->IsSameVerb(QStringLiteral("RptNext"))) {
        next();
    } else {
        // The remaining verbs work on the document's operator and are dropped without a message
        // when there is none, as is a verb that matches no branch.
        PPDocOperator* sheet = document_ ? document_->GetOperator() : nullptr;
        if (!dataSetSvr_ || !sheet)
            return;
        if (command->IsSameVerb(QStringLiteral("RptPrint"))) {
            sheet->Print(true);
        } else if (command->IsSameVerb(QStringLiteral("RptPrintIM"))) {
            sheet->Print(false);
        } else if (command->IsSameVerb(QStringLiteral("RptPrintPreview"))) {
            sheet->PrintPreview();
        } else if (command->IsSameVerb(QStringLiteral("RptSaveAs"))) {
            QString fileName;
            sheet->SaveAs(fileName);
        }
    }
}

void PPDomainReportSvr::UpdCommand(PPCommand* command) {
    if (!command)
        return;
    if (command->IsSameVerb(QStringLiteral("RptPre")) || command->IsSameVerb(QStringLiteral("RptNext"))) {
        const bool navigates = !qv::trimStr(naviField_).isEmpty();
        command->setVisible(navigates);
        // With two values and the first one shown, "RptPre" is disabled and "RptNext" enabled.
        command->EnabledState = navigates && (command->IsSameVerb(QStringLiteral("RptPre")) ? hasPre() : hasNext());
        return;
    }
    // Enabled even without an open report; the verbs check for one themselves and then do nothing.
    command->EnabledState = true;
}

void PPDomainReportSvr::PrepareSelectedIDs(PPDataPack* packet) {
    if (!packet)
        return;
    packet->SetSource(this, reportERI_, actionCode_);
    // Without an open report the packet names its source and carries no IDs.
    if (dataSetSvr_) {
        packet->SetIDsOfERI(reportERI_, dataSetSvr_->GetCurAliasID());
        // Lent, not handed over: the pointer is good until CloseReq destroys the service.
        packet->DataSetSvr = dataSetSvr_.get();
    }
}

bool PPDomainReportSvr::HasRequirement(const QString& eri) {
    return qv::upTrim(eri) == reportERI_;
}

void PPDomainReportSvr::PageActive() {
    PPMenuAndToolBarHost* menus = PPMenuAndToolBarHost::current();
    if (!menus)
        return;
    // The common report menu is handled by this service, the report's own menu by the global
    // command service. PageDeactive has to name the same ERI, action and handlers to take them
    // away again.
    menus->ShowMenuAndToolBar(kMenuERI, kMenuAction, this, this, 1);
    if (!menuERI_.isEmpty())
        menus->ShowMenuAndToolBar(menuERI_, menuAction_, this, globalCommands(), 2);
    // Tells the menus which ID is current now that this page is in front.
    PPDataPack packet(dptEnvironment);
    PrepareSelectedIDs(&packet);
    menus->EnvServiceIDChange(&packet);
}

void PPDomainReportSvr::PageDeactive() {
    PPMenuAndToolBarHost* menus = PPMenuAndToolBarHost::current();
    if (!menus)
        return;
    menus->HideMenuAndToolBar(kMenuERI, kMenuAction, this, this);
    if (!menuERI_.isEmpty())
        menus->HideMenuAndToolBar(menuERI_, menuAction_, this, globalCommands());
}

const PPCellID* PPDomainReportSvr::selectedLink() const {
    if (!document_ || !frame_)
        return nullptr;
    // Cell links exist only in a page-format document; for another kind the cast gives null and
    // there is no link.
    auto* page = dynamic_cast<PPDocPageFormat*>(document_->getPageFormat());
    if (!page)
        return nullptr;
    int col = 0;
    int row = 0;
    if (frame_->Cell1->GetFirstSelectedCell(col, row) != 0)
        return nullptr;
    // The key is the column, a comma and the row: column 3, row 12 is looked up as "3,12".
    // Swapping the two would find the link of another cell or none.
    return page->GetCellIDs().Find(QString::number(col) + QLatin1Char(',') + QString::number(row));
}

void PPDomainReportSvr::UpdateEditable(QAction* action) {
    if (!action)
        return;
    // Cell1 must be the control in use, because the selection is read from it even when the report
    // is shown elsewhere.
    if (!frame_ || !frame_->Cell1->isVisibleTo(frame_.get()) || !selectedLink()) {
        action->setVisible(false);
        return;
    }
    action->setText(QStringLiteral("打开连接(&L)"));
    action->setVisible(true);
}

void PPDomainReportSvr::ExecuteEditable(QAction*) {
    if (!frame_ || !frame_->Cell1->isVisibleTo(frame_.get()))
        return;
    // The link is looked up again and not kept from UpdateEditable, so the entry opens what is
    // selected at this moment.
    if (const PPCellID* link = selectedLink())
        Marketplace->openEntityEditor(link->GetERI(), link->GetID());
}

namespace {

// Built during static initialization, it ties the class name to a factory, so the service can be
// made from its name.
const PPClassRegistration registration("PPDomainReportSvr", PPMakeWithParam<PPDomainReportSvr>);

} // namespace
