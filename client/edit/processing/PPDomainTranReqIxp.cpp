/*
 * Drives an exchange between this account set and another one through a single frame and two data
 * sets. A command sets the direction, makes the frame if there is none and builds this side's data
 * set; choosing an account set in the frame fills the counterpart list, and choosing a counterpart
 * builds the other side's data set. importing_ decides which slot is whose: this side is the
 * destination when importing and the source when exporting. Before the work is handed to
 * ASynProcess, the chosen counterpart is compared with the data set built for it.
 */
#include "client/edit/processing/PPDomainTranReqIxp.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPService.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/edit/processing/TPPFrameInPanel_Ixp.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

const char* const kBusy = "任务正在处理中,不能重复启动任务";

// A null definition, an unknown action and an absent element all end in the same exception, so
// callers use the result without testing it.
XMLNode actionElement(PCAttributeDef* def, const QString& action, const QString& element) {
    PCActionDef* node = def ? def->GetActionDef(action) : nullptr;
    const XMLNode found = node ? node->GetNodeByPath(element) : XMLNode();
    if (!found)
        throw Exception(QStringLiteral("错误属性定义") + element);
    return found;
}

QString attribute(const XMLNode& node, const char* name) {
    return qv::trimStr(node.Attributes(QString::fromLatin1(name)));
}

} // namespace

PPDomainTranReqIxp::PPDomainTranReqIxp(PPEntity* entity, const QString& code, void* owner)
    : PPDomainTranIReq(entity, code, owner), actionList_(std::make_unique<PCStringList>()) {}

PPDomainTranReqIxp::~PPDomainTranReqIxp() {
    // The data sets are detached and destroyed while the frame still exists; the frame is closed
    // afterwards.
    for (auto* dataSet : {&sourceDataSet_, &destDataSet_})
        if (*dataSet) {
            (*dataSet)->SetControl(nullptr);
            dataSet->reset();
        }
    if (frame_) {
        // Going away: the frame leaves its panel whatever its close query would say.
        frame_->OnCloseQuery = nullptr;
        if (frame_->GetPanel())
            frame_->Close();
        frame_.reset();
    }
}

// Last stop for errors in RetrieveInfo and Process, which run as callbacks of the frame: they are
// logged and shown here instead of passing into the frame's code.
void PPDomainTranReqIxp::report(const std::exception& error) const {
    Exception e(qv::messageOf(error));
    if (Marketplace) {
        Marketplace->LogException(e);
        Marketplace->ShowSysMessage(e);
    }
}

// Names both the element of the action definition and the prefix of the remembered local
// parameters, so a changed string would miss the definitions and the values stored under the old
// key.
QString PPDomainTranReqIxp::directionKey() const {
    return importing_ ? QStringLiteral("IMPORT") : QStringLiteral("EXPORT");
}

void PPDomainTranReqIxp::ExeCommand(PPCommand* command, PPDataPack* packet) {
    if (GetProcessing())
        throw Exception(QString::fromUtf8(kBusy));
    if (command->IsSameVerb(QStringLiteral("IxpExport"))) {
        // Set before ShowFrame, which reads the remembered account set and lists the counterparts
        // for the current direction.
        importing_ = false;
        if (!frame_)
            ShowFrame();
        ChangeImpExp();
        // The packet is asked for the IDs under the ERI of the data set just built, so
        // ChangeImpExp has to run first. Without a packet or IDs nothing is retrieved and the
        // frame is not docked.
        const QString ids =
            packet && sourceDataSet_ ? qv::trimStr(packet->GetIDsOfERI(sourceDataSet_->GetERI())) : QString();
        if (!ids.isEmpty()) {
            sourceDataSet_->RetrieveByIDs(ids);
            dock();
        }
        return;
    }
    const bool importWin = command->IsSameVerb(QStringLiteral("IxpImportWin"));
    if (!importWin && !command->IsSameVerb(QStringLiteral("IxpExportWin")))
        return;
    // A repeated command in the same direction rebuilds nothing, so rows already retrieved stay in
    // the frame. Only a new frame or a changed direction builds this side again.
    if (!frame_) {
        importing_ = importWin;
        ShowFrame();
        ChangeImpExp();
    } else if (importing_ != importWin) {
        importing_ = importWin;
        ChangeImpExp();
    }
    ShowMessageInFrame(importWin ? QStringLiteral("选择需要导入数据的创建日期范围，然后进行导入处理。")
                                 : QStringLiteral("选择需要导出数据的创建日期范围，然后进行导出处理。"));
}

bool PPDomainTranReqIxp::EnvIDChanged(PPCommand*, PPDataPack*) {
    return !GetProcessing();
}

void PPDomainTranReqIxp::CloseQuery(QObject*, bool& canClose) {
    canClose = !GetProcessing();
}

void PPDomainTranReqIxp::ShowFrame() {
    if (frame_)
        return;
    auto* service = static_cast<PPService*>(Owner);
    // The qobject_cast yields null for any other kind of sheet, and the frame is then made without
    // one.
    auto* sheet = service ? qobject_cast<PPDomainSheetSvr*>(static_cast<QObject*>(service->Sheet)) : nullptr;
    frame_ = std::make_unique<TPPFrameInPanel_Ixp>(nullptr, sheet);
    try {
        TPPFrameInPanel_Ixp* frame = frame_.get();
        frame->OnProcess = [this](QObject* sender) { Process(sender); };
        frame->OnRetrieve = [this](QObject* sender) { RetrieveInfo(sender); };
        frame->OnCloseQuery = [this](TPPFrameInPanel* sender, bool& canClose) { CloseQuery(sender, canClose); };
        frame->OnEnterpriseChange = [this](QObject* sender) { OnFrameEnterpriseChange(sender); };
        frame->OnEntityChange = [this](QObject* sender) { OnFramembChange(sender); };
        {
            // Filling the box would otherwise signal a change for the first entry before the
            // remembered one is set. The blocker ends with this scope, and the handler is then
            // called once by hand.
            const QSignalBlocker blocked(frame->cb_zt);
            frame->cb_zt->addItems(PPEnterpriseServer::AvailableEnterprises());
            const QString remembered =
                qv::trimStr(Marketplace->GetLocalParam(GetERI(), directionKey() + QStringLiteral("ENTERPRISE")));
            if (remembered.isEmpty()) {
                if (frame->cb_zt->count() > 0)
                    frame->cb_zt->setCurrentIndex(0);
            } else {
                frame->cb_zt->setEditText(remembered);
            }
        }
        OnFrameEnterpriseChange(frame->cb_zt);
    } catch (...) {
        // A half-built frame must not stay: ShowFrame and ExeCommand take a non-null frame_ as
        // ready for use.
        frame_.reset();
        throw;
    }
}

std::unique_ptr<PPDomainDataSetSvr> PPDomainTranReqIxp::makeDataSet(const QString& eri) const {
    std::unique_ptr<PPDomainDataSetSvr> made = PPDomainDataSetSvr::CreateOf(eri);
    made->SetReadOnly(true);
    return made;
}

void PPDomainTranReqIxp::ChangeImpExp() {
    const QString element = directionKey();
    // Looked up before the old data set is dropped, so a missing definition throws and leaves the
    // current one in place. The frame must exist by now, as its members are used below without a
    // test.
    const XMLNode side = actionElement(GetEntity()->GetAttDefByCode(GetERI()), ActionCode, element);
    const QString eri = GetEntity()->AttFullERI(attribute(side, "DATASET"));
    std::unique_ptr<PPDomainDataSetSvr>& slot = importing_ ? destDataSet_ : sourceDataSet_;
    if (slot) {
        slot->SetControl(nullptr);
        slot.reset();
    }
    slot = makeDataSet(eri);
    slot->SetCurFormatCode(attribute(side, "FORMAT"));
    slot->SetCurAlias(attribute(side, "ALIAS"));
    // Own ERI E1.A.B and data set E1.C.D give "E1.A.B:E1.C.D:IMPORT". OnFramembChange puts an
    // underscore before the direction, which keeps the two sides' paths apart.
    slot->SetAliasPath(GetERI() + QLatin1Char(':') + slot->GetERI() + QLatin1Char(':') + element);
    if (importing_)
        frame_->SetDestDataSet(slot.get());
    else
        frame_->SetSourceDataSet(slot.get());
    frame_->SetTitleColor(importing_ ? QColor(192, 220, 192) : QColor(160, 160, 164));
    const QString title = side.Attributes(QStringLiteral("TITLE"));
    frame_->SetCaption(side.Attributes(QStringLiteral("CAPTION")));
    frame_->SetTitle(title);
    frame_->Panel_Title->setText(title);
}

QString PPDomainTranReqIxp::ServerActions(bool importing, const QString& otherEnterprise) {
    PPEnterpriseServer& server = PPEnterpriseServer::of(GetERI());
    return importing ? server.GetImportableActions(GetERI(), ActionCode, otherEnterprise)
                     : server.GetExportableActions(GetERI(), ActionCode, otherEnterprise);
}

void PPDomainTranReqIxp::OnFrameEnterpriseChange(QObject* sender) {
    if (!frame_)
        return;
    // The list and the box are emptied together, even when no account set is chosen, because
    // counterpart pairs their entries by index.
    actionList_->Clear();
    {
        const QSignalBlocker blocked(frame_->cb_mb);
        frame_->cb_mb->clear();
    }
    otherEnterprise_ = qv::upTrim(frame_->cb_zt->currentText());
    if (otherEnterprise_.isEmpty())
        return;
    // When this throws, list and box are already empty, so counterpart finds nothing for the
    // refused account set.
    if (!Marketplace->GetMetaDataMngrCOMP(otherEnterprise_))
        throw Exception(QStringLiteral("请首相登录对方帐套"));
    actionList_->SetSeparatorString(ServerActions(importing_, otherEnterprise_));
    {
        const QSignalBlocker blocked(frame_->cb_mb);
        for (int i = 0; i < actionList_->Count(); ++i)
            frame_->cb_mb->addItem(actionList_->ValueFromIndex(i));
        // The choice is remembered per direction and account set: importing from E2 reads the key
        // "IMPORTE2ACTION".
        const QString remembered = qv::trimStr(
            Marketplace->GetLocalParam(GetERI(), directionKey() + otherEnterprise_ + QStringLiteral("ACTION")));
        if (!remembered.isEmpty())
            frame_->cb_mb->setEditText(remembered);
        else if (frame_->cb_mb->count() > 0)
            frame_->cb_mb->setCurrentIndex(0);
    }
    OnFramembChange(sender);
}

bool PPDomainTranReqIxp::counterpart(QString& eri, QString& action) const {
    const QString text = frame_->cb_mb->currentText();
    // The entry is found by its text, ignoring case, and the first match wins. Its index then
    // leads to the list item's name: with E2 chosen, "P.Q.R" gives the ERI "E2.P.Q" and the action
    // "R". Parts absent from the name come out empty.
    for (int i = 0; i < frame_->cb_mb->count() && i < actionList_->Count(); ++i)
        if (frame_->cb_mb->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            const QStringList parts = actionList_->Names(i).split(QLatin1Char('.'));
            eri = otherEnterprise_ + QLatin1Char('.') + parts.value(0) + QLatin1Char('.') + parts.value(1);
            action = parts.value(2);
            return true;
        }
    return false;
}

XMLNode PPDomainTranReqIxp::counterpartElement(const QString& eri, const QString& action, QString& dataSetERI) const {
    PPEntity* entity = Marketplace->GetEntityByERI(eri);
    // An entity that is not found goes on as a null definition, which actionElement turns into its
    // exception.
    const XMLNode side = actionElement(entity ? entity->GetAttDefByCode(eri) : nullptr, action,
                                       importing_ ? QStringLiteral("EXPORT") : QStringLiteral("IMPORT"));
    dataSetERI = PCTools::GetFullERI(eri, attribute(side, "DATASET"));
    return side;
}

void PPDomainTranReqIxp::OnFramembChange(QObject*) {
    if (!frame_ || otherEnterprise_.isEmpty() || qv::trimStr(frame_->cb_mb->currentText()).isEmpty())
        return;
    QString eri;
    QString action;
    // Text that is none of the entries leaves the earlier data set standing; Process stops at the
    // same test, so that data set is not used for it.
    if (!counterpart(eri, action))
        return;
    QString dataSetERI;
    const XMLNode side = counterpartElement(eri, action, dataSetERI);
    // The mirror of the choice in ChangeImpExp: here the slot is the other account set's side.
    std::unique_ptr<PPDomainDataSetSvr>& slot = importing_ ? sourceDataSet_ : destDataSet_;
    if (slot) {
        slot->SetControl(nullptr);
        slot.reset();
    }
    slot = makeDataSet(dataSetERI);
    // Through the service, as on this side, so that the grid shows the format's columns.
    slot->SetCurFormatCode(attribute(side, "FORMAT"));
    slot->SetCurAlias(attribute(side, "ALIAS"));
    slot->SetAliasPath(GetERI() + QLatin1Char(':') + slot->GetERI() +
                       (importing_ ? QStringLiteral(":_IMPORT") : QStringLiteral(":_EXPORT")));
    if (importing_)
        frame_->SetSourceDataSet(slot.get());
    else
        frame_->SetDestDataSet(slot.get());
}

QString PPDomainTranReqIxp::PromptConditions(PPDomainDataSetSvr* source) {
    return source->PromptForConditions(false);
}

void PPDomainTranReqIxp::RetrieveInfo(QObject*) {
    try {
        if (!frame_ || !sourceDataSet_)
            return;
        const QString condition = PromptConditions(sourceDataSet_.get());
        // An empty condition retrieves nothing and leaves the rows shown as they are.
        if (!condition.isEmpty())
            sourceDataSet_->Retrieve(condition);
    } catch (const std::exception& e) {
        report(e);
    }
}

void PPDomainTranReqIxp::Process(QObject*) {
    try {
        if (!frame_ || otherEnterprise_.isEmpty())
            return;
        QString eri;
        QString action;
        if (!counterpart(eri, action))
            return;
        const QString sameCode =
            frame_->rb_gm->isChecked() ? QStringLiteral(" SAMECODE=1 ") : QStringLiteral(" SAMECODE=0 ");
        QString dataSetERI;
        // Resolved again from the box's present text, because the data set was built at an earlier
        // change and the two may differ by now.
        counterpartElement(eri, action, dataSetERI);
        const QString wanted = qv::upTrim(dataSetERI);
        // Only the other side's slot is compared, ignoring case and outer blanks. If the box now
        // leads to E2.P.Q while the source was built for E2.P.R, the run stops here.
        if (importing_ && (!sourceDataSet_ || qv::upTrim(sourceDataSet_->GetERI()) != wanted))
            throw Exception(QStringLiteral("错误数据源"));
        if (!importing_ && (!destDataSet_ || qv::upTrim(destDataSet_->GetERI()) != wanted))
            throw Exception(QStringLiteral("错误数据目标"));
        const QString ids = sourceDataSet_ ? sourceDataSet_->GetDataSet()->GetIDs() : QString();
        ASynProcess(eri, action, sameCode, ids);
    } catch (const std::exception& e) {
        report(e);
    }
}

void PPDomainTranReqIxp::ASynProcess(const QString&, const QString&, const QString&, const QString&) {}

void PPDomainTranReqIxp::ProcessSucess(QObject*) {}

void PPDomainTranReqIxp::ProcessError(QObject*) {}

void PPDomainTranReqIxp::dock() {
    auto* service = static_cast<PPService*>(Owner);
    auto* sheet = service ? qobject_cast<PPDomainSheetSvr*>(static_cast<QObject*>(service->Sheet)) : nullptr;
    // Without a sheet or its window nothing happens and the frame stays where it is. Callers make
    // sure that frame_ exists.
    if (TPPSheet* window = sheet ? sheet->GetWindow() : nullptr) {
        PPPanel* bottom = window->GetBottomPanel();
        frame_->SetParentPanel(bottom);
        bottom->SetVisible(true);
        frame_->SetActive(true);
    }
}

void PPDomainTranReqIxp::ShowMessageInFrame(const QString& text) {
    if (!frame_)
        return;
    dock();
    frame_->lb_InfoList->clear();
    const QStringList items = text.split(QLatin1Char('~'));
    // Wide enough for the highest number and its dot: 12 items give a width of 3, so " 1." lines
    // up with "12.".
    const int width = int(QString::number(items.size()).size()) + 1;
    for (int i = 0; i < items.size(); ++i)
        if (!qv::trimStr(items[i]).isEmpty())
            frame_->AddInfoLine((QString::number(i + 1) + QLatin1Char('.')).rightJustified(width, QLatin1Char(' ')) +
                                items[i]);
}

namespace {

// Registers the class during static initialization under this string, the key by which the
// registry knows it, so the string must stay in step with whatever asks for it.
const PPClassRegistration registration("PPDomainTranReqIxp", PPMakeWithParam<PPDomainTranReqIxp>);

} // namespace
