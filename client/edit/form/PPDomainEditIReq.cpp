/*
 * Carries one record of an edit form from opening to saving. Open builds the data-set manager that
 * the other data-set methods work through; apart from Idle and the two counts, they need it to
 * exist. BeforeSave and Verify prepare and check the rows, and SaveRec packs them, sends them and
 * loads the server's answer into the same data sets. SaveRec calls neither of the two directly, so
 * a caller that wants them runs them first.
 */
#include "client/edit/form/PPDomainEditIReq.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngrIReq.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

PPDomainEditIReq::PPDomainEditIReq(PPEntity* entity, const QString& code, void* owner)
    : PPRequirement(entity, code, owner), userDefaults_(std::make_unique<PCValueList>()) {
    LoadDefaultColValue();
}

PPDomainEditIReq::~PPDomainEditIReq() {
    // The data sets leave their controls before the frame of the subclass goes.
    manager_.reset();
}

PPDomainEditSvr* PPDomainEditIReq::editSvr() const {
    // Owner is an untyped pointer, so it must have been stored as a QObject pointer for this cast
    // to hold. An owner of another class gives null, which callers have to check.
    return Owner ? qobject_cast<PPDomainEditSvr*>(static_cast<QObject*>(Owner)) : nullptr;
}

void PPDomainEditIReq::Open() {
    CreateFrame();
    GetFrame();
    // Assigning alone would build the new manager while the old one still lived. Dropping the old
    // one first keeps the two from existing side by side.
    manager_.reset();
    manager_ = std::make_unique<PPEditDSMngrIReq>(this);
    saveAndNew_ = false;
    modifyAtOnce_ = false;
    localMenu_ = true;
    PCAttributeDef* def = GetAttDef();
    const XMLNode option = def ? def->getSubDefNode(QStringLiteral("OPTION")) : XMLNode();
    if (!option.isNull()) {
        const auto flag = [&](const char* name) { return qv::upTrim(option.Attributes(QString::fromLatin1(name))); };
        saveAndNew_ = flag("SAVEANDNEW") == QLatin1String("TRUE");
        modifyAtOnce_ = flag("IMMODIFY") == QLatin1String("TRUE");
        // Opposite default to the two flags above: a missing LOCALMENU leaves the menu on, and
        // only "FALSE" turns it off.
        localMenu_ = flag("LOCALMENU") != QLatin1String("FALSE");
    }
}

int PPDomainEditIReq::GetEditdsCount() const {
    return manager_ ? manager_->getEditdsSet()->Count() : 0;
}

int PPDomainEditIReq::GetBrowsedsCount() const {
    return manager_ ? manager_->getBrowsedsSet()->Count() : 0;
}

PPDomainDataSetSvr* PPDomainEditIReq::GetEditdsByIndex(int i) const {
    return manager_->getEditdsSet()->Items(i)->GetDataSetSvr();
}

PPDomainDataSetSvr* PPDomainEditIReq::GetBrowsedsByIndex(int i) const {
    return manager_->getBrowsedsSet()->Items(i)->GetDataSetSvr();
}

bool PPDomainEditIReq::hasCommandRight(const QString& verb) const {
    PCAttributeDef* def = GetAttDef();
    PCActionDef* action = def ? def->GetActionDef(ActionCode) : nullptr;
    // Without an action definition there is nothing to forbid the verb, so it is allowed.
    return !action || action->GetIsEnabledCommand(verb);
}

void PPDomainEditIReq::OnNewRec(bool addRow) {
    manager_->OnNewRec(addRow);
}

void PPDomainEditIReq::RetrieveFormat() {
    manager_->RetrieveFormat();
}

void PPDomainEditIReq::SetEditStatus(PPEditStatus status) {
    manager_->SetEditStatus(status);
}

void PPDomainEditIReq::Idle() {
    if (manager_)
        manager_->Idle();
}

void PPDomainEditIReq::BeforeSave() {
    PCSet<PPEditDSEditable>* set = manager_->getEditdsSet();
    for (int i = 1; i < set->Count(); ++i) {
        PPEditDSEditable* dataSet = set->Items(i);
        QVTable* rows = dataSet->GetDataSet();
        if (!dataSet->GetSaveToDB() || !rows || !rows->active())
            continue;
        const XMLNode del = PCXML::getSubNodeByPath(dataSet->GetDefNode(), QStringLiteral("DELETE"));
        const QString listed = del.isNull() ? QString() : qv::trimStr(del.Attributes(QStringLiteral("REQUIRECOL")));
        QStringList columns;
        if (!listed.isEmpty()) {
            const PCStringList items(listed, QStringLiteral("~"));
            for (int k = 0; k < items.Count(); ++k)
                columns << items.Strings(k);
        } else if (PCStringList* required = dataSet->getRequiredCols()) {
            for (int k = 0; k < required->Count(); ++k)
                columns << required->Strings(k);
        }
        // With no columns to test every row would count as empty and be deleted, so such a data
        // set is skipped.
        if (columns.isEmpty())
            continue;
        rows->first();
        while (!rows->eof()) {
            bool empty = true;
            // One filled column keeps the row: with columns A and B, an empty A and a filled B
            // stop the search at B.
            for (const QString& column : columns)
                if (!PCTools::IsEmptyField(&rows->fieldByName(column))) {
                    empty = false;
                    break;
                }
            // Deleting brings the following row under the cursor, so next() is called only for a
            // kept row; calling it after a delete too would skip a row unchecked.
            if (empty)
                rows->deleteRecord();
            else
                rows->next();
        }
    }
}

void PPDomainEditIReq::Verify() {
    PCSet<PPEditDSEditable>* set = manager_->getEditdsSet();
    for (int i = 0; i < set->Count(); ++i) {
        PPEditDSEditable* dataSet = set->Items(i);
        PPDomainDataSetSvr* service = dataSet->GetDataSetSvr();
        const XMLNode rules = PCXML::getSubNodeByPath(dataSet->GetDefNode(), QStringLiteral("PRSAVERULES"));
        if (rules.isNull() || !service)
            continue;
        for (XMLNode item = rules.FirstChild(); item; item = item.NextSibling()) {
            if (!item.IsElement() || qv::upTrim(item.NodeName()) != QLatin1String("ITEM"))
                continue;
            const QString expression = qv::trimStr(item.Attributes(QStringLiteral("EXPRESSION")));
            QString message = qv::trimStr(item.Attributes(QStringLiteral("MESSAGE")));
            if (message.isEmpty())
                message = expression;
            const bool confirm = qv::upTrim(item.Attributes(QStringLiteral("CONFIRM"))) == QLatin1String("TRUE");
            const bool each = qv::upTrim(item.Attributes(QStringLiteral("EACH"))) == QLatin1String("TRUE");
            // Returns only when the user confirms, and checking then goes on with the next row or
            // rule. In the other cases it throws, so the first broken rule ends Verify.
            const auto broken = [&] {
                const QString text = service->ReplaceSysValue(message);
                if (confirm && Marketplace->MessageBoxA(text, 4) == 6)
                    return;
                // The flag is lowered before the throw so that the service can tell a declined
                // question from an error still to be shown.
                if (confirm)
                    if (PPDomainEditSvr* svr = editSvr())
                        svr->raiseSaveError = false;
                throw Exception(text);
            };
            QVTable* rows = dataSet->GetDataSet();
            // A rule with EACH holds trivially for an open data set without rows, and is passed
            // over when the data set is not open. A rule without it is evaluated once, whatever
            // the rows.
            if (each) {
                if (!rows || !rows->active())
                    continue;
                for (rows->first(); !rows->eof(); rows->next())
                    if (!service->GetValues(expression).toBool())
                        broken();
            } else if (!service->GetValues(expression).toBool()) {
                broken();
            }
        }
    }
}

QString PPDomainEditIReq::MakeSavePacket() const {
    PCValueList packet;
    PCSet<PPEditDSEditable>* set = manager_->getEditdsSet();
    for (int i = 0; i < set->Count(); ++i) {
        PPEditDSEditable* dataSet = set->Items(i);
        PPDomainDataSetSvr* service = dataSet->GetDataSetSvr();
        if (!dataSet->GetSaveToDB() || !service)
            continue;
        PCDataSet* data = service->GetDataSet();
        const QString code = dataSet->GetCode();
        // A data set with the code "D" yields the entries "D", "__D" and "__NULLVALUE__D".
        packet.SetValue(code, data->GetXMLData());
        packet.SetValue(QStringLiteral("__") + code, data->GetParams()->GetParamsStr());
        packet.SetValue(QStringLiteral("__NULLVALUE__") + code, data->getUpdatedNullField());
    }
    return packet.GetValuesStr();
}

void PPDomainEditIReq::SaveRec(const QString&, bool post) {
    manager_->SetEventEnabled(false);
    manager_->SetControlsEnabled(false);
    // Events and controls come back on every way out, including an exception from the server call.
    // On success that is after FireAfterSave, so its handlers still run with both switched off.
    auto on = qScopeGuard([this] {
        manager_->SetEventEnabled(true);
        manager_->SetControlsEnabled(true);
    });
    if (QVTable* main = manager_->getEditdsSet()->Count() ? manager_->getEditdsSet()->Items(0)->GetDataSet() : nullptr;
        main && main->active() && !main->isEmpty()) {
        main->first();
        main->edit();
    }
    // Fired before the packet is built, so that what its handlers write into the data sets is sent
    // along.
    manager_->FireBeforeSave();
    const QString sent = MakeSavePacket();
    // If this call throws, nothing has been reloaded yet and the rows stay as they were sent.
    const PCValueList answer(PPEnterpriseServer::of(GetERI()).SaveEditds(GetERI(), ActionCode, sent, post));
    // The server took the record: from here on field changes are those of the reload.
    if (PPDomainEditSvr* svr = editSvr())
        svr->isSaving = false;
    manager_->BeforeLoad();
    PCSet<PPEditDSEditable>* set = manager_->getEditdsSet();
    for (int i = 0; i < set->Count(); ++i) {
        PPEditDSEditable* dataSet = set->Items(i);
        // The same condition as in MakeSavePacket: a data set that was not sent has no rows in the
        // answer to expect and keeps its own. Change both together.
        if (dataSet->GetSaveToDB() && dataSet->GetDataSetSvr())
            dataSet->GetDataSetSvr()->SetXMLData(answer.GetPropValue(dataSet->GetCode()));
    }
    manager_->AfterLoad();
    // Comes after the reload, so the browse lists are fetched when the record already has the
    // server's values, and the after-save handlers see both.
    FreshBrowseDS();
    manager_->FireAfterSave();
}
