#pragma once
// A cross table in the browser (TYPE DATASETCROSS): a data-set list whose retrieved rows are shown
// as the cross table of its CROSSTABLE child, rebuilt after every refresh and every retrieval with
// conditions (not on the first selection's default retrieval). It reports no current record.
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"

#include <memory>

class PCXML;

class PPDomainBrowserReqRes_ViewItemDataSetCross : public PPDomainBrowserReqRes_ViewItemDataSet {
    Q_OBJECT

public:
    // "交叉表视图定义错误" without a CROSSTABLE child.
    PPDomainBrowserReqRes_ViewItemDataSetCross(PPDomainBrowserReqRes* requirement,
                                               PPDomainBrowserReqRes_ViewItem* parent, const XMLNode& node);
    ~PPDomainBrowserReqRes_ViewItemDataSetCross() override;

    void RecordChange() override {}
    void ReFresh() override;
    // The condition dialog without its default check box; no per-user setting is read or written.
    void ResRetrieve() override;
    // The service's rows turned into the cross table, filled from a copy of them; nothing for a
    // closed or empty data set. The controls come on again however it ends.
    virtual void BuildCrossTable();

    PCXML* GetCrossTable() const { return crossTable_.get(); }

private:
    std::unique_ptr<PCXML> crossTable_;
};
