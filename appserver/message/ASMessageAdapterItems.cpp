#include "appserver/message/ASMessageAdapterItems.h"

#include "appserver/data/ASDataSetSvr.h"
#include "appserver/message/ASMessageSvr.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <algorithm>

namespace {

// The adapter base makes its items through this factory.
const bool itemFactoryInstalled = [] {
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
    if (operation_.isEmpty())
        operation_ = QStringLiteral("C");
}

int ASMessageAdapterItemNotify::GenerateMessage() {
    ASMessageSvr service(adapter_->getConnection(), serviceERI_);
    ASDataSetSvr* dataSet = adapter_->getDataSet();
    QVTable& rows = *dataSet->getClientDS();
    int total = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        if (!ASMessageAdapter::ConditionHolds(dataSet, condition_))
            continue;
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
        if (code.isEmpty() || value.isEmpty())
            continue;
        auto same = [&code](const auto& entry) { return entry.first == code; };
        if (auto it = std::find_if(params_.begin(), params_.end(), same); it != params_.end())
            it->second = value;
        else
            params_.emplace_back(code, value);
    }
}

int ASMessageAdapterItemEvent::GenerateMessage() {
    // Events have no receiver until the workflow engine is part of the server.
    return 0;
}
