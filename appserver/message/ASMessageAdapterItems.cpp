/*
 * Turns the records of an adapter's data set into service messages or workflow events. A factory
 * installed at start-up picks the item class, and each constructor reads its settings from the
 * definition node once. GenerateMessage then moves the cursor of the client table through the
 * records, and the condition, the id expression and the formulas are evaluated through the data
 * set for the record the cursor is on. Both loops leave that shared cursor at the end of the
 * table.
 */
#include "appserver/message/ASMessageAdapterItems.h"

#include "appserver/data/ASDataSetSvr.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/message/ASMessageSvr.h"
#include "appserver/workflow/ASWfEvent.h"
#include "appserver/workflow/ASWfManager.h"
#include "core/base/PCVariantList.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <algorithm>

namespace {

// The adapter base makes its items through this factory.
const bool itemFactoryInstalled = [] {
    // The constant exists for its initialiser, which installs the factory during static
    // initialisation, before any adapter needs it.
    ASMessageAdapter::setItemFactory(
        [](ASMessageAdapter* adapter, const XMLNode& node, bool notify) -> std::unique_ptr<ASMessageAdapterItem> {
            if (notify)
                return std::make_unique<ASMessageAdapterItemNotify>(adapter, node);
            return std::make_unique<ASMessageAdapterItemEvent>(adapter, node);
        });
    return true;
}();

} // namespace

ASMessageAdapterItemNotify::ASMessageAdapterItemNotify(ASMessageAdapter* adapter, const XMLNode& node)
    : ASMessageAdapterItem(adapter, node),
      serviceERI_(PCTools::GetFullERI(adapter->getERI(), qv::trimStr(node.Attributes(QStringLiteral("SERVICEERI"))))),
      operation_(qv::trimStr(node.Attributes(QStringLiteral("OPERATION")))),
      updateCondition_(qv::trimStr(node.Attributes(QStringLiteral("MESSAGEUPDATECONDITION")))) {
    // A definition without OPERATION passes "C" to the message service for each record.
    if (operation_.isEmpty())
        operation_ = QStringLiteral("C");
}

// One service instance takes all the records, and it receives the adapter's batch context before
// its first generateMessage.
int ASMessageAdapterItemNotify::GenerateMessage() {
    ASMessageSvr service(adapter_->getConnection(), serviceERI_);
    service.setBatchContext(adapter_->getBatchContext());
    ASDataSetSvr* dataSet = adapter_->getDataSet();
    QVTable& rows = *dataSet->getClientDS();
    int total = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        if (!ASMessageAdapter::ConditionHolds(dataSet, condition_))
            continue;
        // Trimming only decides whether the id is blank; the service gets the id as evaluated. A
        // blank id adds nothing to the total.
        const QString id = dataSet->GetValues(idExp_).toString();
        if (!qv::trimStr(id).isEmpty())
            total += service.generateMessage(id, operation_, updateCondition_);
    }
    return total;
}

ASMessageAdapterItemEvent::ASMessageAdapterItemEvent(ASMessageAdapter* adapter, const XMLNode& node)
    : ASMessageAdapterItem(adapter, node), entity_(qv::trimStr(node.Attributes(QStringLiteral("ENTITY")))),
      event_(node.Attributes(QStringLiteral("EVENT"))) {
    if (entity_.isEmpty())
        entity_ = adapter->getEntityCode();
    for (XMLNode p = node.FirstChild(); p; p = p.NextSibling()) {
        if (!p.IsElement() || qv::upTrim(p.NodeName()) != QLatin1String("PARAM"))
            continue;
        const QString code = qv::trimStr(p.Attributes(QStringLiteral("CODE")));
        const QString value = qv::trimStr(p.Attributes(QStringLiteral("VALUE")));
        // A PARAM lacking either part is dropped whole, so an empty VALUE does not clear an
        // earlier one of the same CODE.
        if (code.isEmpty() || value.isEmpty())
            continue;
        // Codes name values as a value list does: trimmed and in any letter case.
        auto same = [&code](const auto& entry) { return entry.first.compare(code, Qt::CaseInsensitive) == 0; };
        // CODE "A" with VALUE "x" followed by CODE "a" with VALUE "y" leaves one entry, "A" with
        // "y", in the first one's place and spelling.
        if (auto it = std::find_if(params_.begin(), params_.end(), same); it != params_.end())
            it->second = value;
        else
            params_.emplace_back(code, value);
    }
}

int ASMessageAdapterItemEvent::GenerateMessage() {
    ASDataSetSvr* dataSet = adapter_->getDataSet();
    ASDBConnection* connection = adapter_->getConnection();
    QVTable& rows = *dataSet->getClientDS();
    int fired = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        if (!ASMessageAdapter::ConditionHolds(dataSet, condition_))
            continue;
        // System values in the event and entity codes are replaced anew for each record; the
        // stored texts stay as defined.
        const QString eventCode = dataSet->replaceSysValue(event_);
        const QString entityCode = dataSet->replaceSysValue(entity_);
        const QString id = dataSet->GetValues(idExp_).toString();
        if (qv::trimStr(id).isEmpty())
            continue;
        ASWfEntityEvent event(connection, dataSet, entityCode, eventCode, adapter_->getBatchContext());
        PCVariantList* params = event.getParams();
        params->setValue(entityCode, PCVariant(id));
        for (const auto& [code, formula] : params_)
            params->setValue(code, dataSet->GetValues(formula));
        ASEnterprise* enterprise = ASEnterprise::of(connection);
        ASWfManager* manager = enterprise ? enterprise->getWfManager() : nullptr;
        // The manager is looked up only once a record has passed the condition and has an id, so a
        // data set with nothing to fire returns 0 even without a manager.
        if (!manager)
            throw Exception(QStringLiteral("{没有工作流管理器,无法触发事件}") + event.getCode());
        manager->getDispather()->fireEvent(&event);
        ++fired;
    }
    return fired;
}
