/*
 * Prints through a data set service made for a single command and dropped afterwards, so the
 * form's own data sets are only read for the record's IDs. The command runs in a fixed order:
 * match the verb, take the IDs, make the service, fetch the record, choose the format, print.
 */
#include "client/edit/form/PPEditPrint.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCException.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <memory>

PPEditPrint::PPEditPrint(PPEditDSMngr* manager, const XMLNode& element)
    : PPEditEventListener(manager), verb_(QStringLiteral("PRINT:") + element.Attributes(QStringLiteral("CODE"))),
      eri_(PCTools::GetFullERI(manager->GetERI(), element.Attributes(QStringLiteral("ERI")))),
      alias_(element.Attributes(QStringLiteral("ALIAS"))), formats_(element.Attributes(QStringLiteral("FORMATS"))),
      show_(qv::upTrim(element.Attributes(QStringLiteral("SHOW"))) == QLatin1String("TRUE")) {}

void PPEditPrint::doCommand(const QString& verb) {
    // doCommand hears other verbs too; the comparison ignores case and outer blanks.
    if (qv::upTrim(verb) != qv::upTrim(verb_))
        return;
    PPEditDSMngr* manager = GetManager();
    // The record the form shows: the main data set's IDs while a stored record is open.
    QString id;
    // In any other state, or without an open main data set, id stays empty and the method ends
    // further down without printing.
    if ((manager->editStatus == psModify || manager->editStatus == psView) && manager->getEditdsSet()->Count() > 0)
        if (PPDomainDataSetSvr* main = manager->getEditdsSet()->Items(0)->GetDataSetSvr())
            if (main->GetDataSet()->GetDS() && main->GetDataSet()->GetDS()->active())
                id = main->GetDataSet()->GetIDs();
    PPEntity* entity = Marketplace->GetEntityByERI(eri_);
    // This pointer owns the service, so it is freed on each way out, the exceptions included.
    std::unique_ptr<PPAttribute> made(entity ? entity->CreateAtt(eri_, nullptr) : nullptr);
    auto* service = qobject_cast<PPDomainDataSetSvr*>(made.get());
    if (!service)
        throw Exception(QStringLiteral("错误ERI") + eri_);
    service->GetDataSet()->GetParams()->SetAliasCode(alias_);
    service->PRINTFORMATS = formats_;
    // The ERI has been checked by now, so a wrong one raises even when there is no record to
    // print.
    if (qv::trimStr(id).isEmpty())
        return;
    // A data set that declares the manager's ID parameter is fetched through its own query with
    // that parameter filled; one without it is fetched by IDs directly.
    if (service->GetDataSet()->GetParamsNode(manager->editIdParam)) {
        service->GetDataSet()->GetParams()->SetParams(manager->editIdParam, id);
        service->Retrieve();
    } else {
        service->RetrieveByIDs(id);
    }
    QVTable* rows = service->GetDataSet()->GetDS();
    if (!rows || !rows->active() || rows->isEmpty())
        throw Exception(QStringLiteral("数据不存在,可能已经被删除"));
    // "A~B" makes the user choose, while a single "A" goes to Print as it stands.
    const QString format = formats_.contains(QLatin1Char('~')) ? service->PromptForFormat(formats_) : formats_;
    service->Print(format, show_);
}
