#pragma once
// Follows a data-set service for a display format whose cell colours depend on some fields: a
// change of one of them, a retrieval or a deletion recolours the cells of the service's current
// format (not necessarily the one that made the monitor).
#include "client/base/dataset/PPDataSetEventListener.h"

class PPDataSetCFormatColorChangeMonitor : public PPDataSetEventListener {
    Q_OBJECT

public:
    // fields: "~"-separated names on which the colours depend.
    PPDataSetCFormatColorChangeMonitor(PPDomainDataSetSvr* service, const QString& fields);

    void dataChange(QVField* field) override;
    void afterRetrieve() override;
    void afterDeleteRec(const QString& id) override;
};
