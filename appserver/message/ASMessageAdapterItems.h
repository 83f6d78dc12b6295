#pragma once
// The two kinds of item of a message adapter. A notification item hands every record of the
// adapter's data set that passes its CONDITION to the message service of its SERVICEERI; an event
// item fires one workflow entity event per such record on the enterprise's workflow manager.
// Both are made by the factory this module installs into the adapter base.
#include "appserver/data/ASMessageAdapter.h"

#include <QString>

#include <utility>
#include <vector>

class ASMessageAdapterItemNotify : public ASMessageAdapterItem {
    Q_OBJECT

public:
    ASMessageAdapterItemNotify(ASMessageAdapter* adapter, const XMLNode& node);
    // The message service of the item's definition is made first, so a faulty definition raises
    // even without records; then generateMessage for each record's id. The sum of its results.
    int GenerateMessage() override;

    QString getServiceERI() const { return serviceERI_; }
    QString getOperation() const { return operation_; }
    QString getUpdateCondition() const { return updateCondition_; }

private:
    QString serviceERI_;
    QString operation_;
    QString updateCondition_;
};

class ASMessageAdapterItemEvent : public ASMessageAdapterItem {
    Q_OBJECT

public:
    ASMessageAdapterItemEvent(ASMessageAdapter* adapter, const XMLNode& node);
    // One entity event per record with an id: the id under the entity code, then the PARAM
    // values. The number of events fired. An enterprise without a workflow manager cannot take
    // them: "{没有工作流管理器,无法触发事件}" and the event's code.
    int GenerateMessage() override;

    QString getEntity() const { return entity_; }
    QString getEvent() const { return event_; }
    // PARAM CODE → VALUE formula, in document order, a repeated CODE keeping its later VALUE.
    const std::vector<std::pair<QString, QString>>& getParams() const { return params_; }

private:
    std::vector<std::pair<QString, QString>> params_;
    QString entity_;
    QString event_;
};
