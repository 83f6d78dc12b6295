#pragma once
// A report list in the browser (TYPE REPORT): the stored reports of one report definition, read
// through the enterprise's report data set (".REPORT.VIEWDS", parameters ATTID and PATH), and a
// new report asked for ("RptNew") each time the list becomes the current item.
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"

class PPDomainBrowserReqRes_ViewItemReport : public PPDomainBrowserReqRes_ViewItemDataSet {
    Q_OBJECT

public:
    // Reads the report's ERI (completed against the item's REFERI), action and path.
    PPDomainBrowserReqRes_ViewItemReport(PPDomainBrowserReqRes* requirement, PPDomainBrowserReqRes_ViewItem* parent,
                                         const XMLNode& node);

    // The report data set with the definition's data-set attribute and the report's place as its
    // parameters; "错误报表定义" when the report's action has no DATASET. A service made before an
    // error stays with the item.
    void CreateDataSetSvr() override;
    void SetVisible(bool visible) override;
    // While visible, the current row's ID reported to the menus as the ID of the report entity.
    void RecordChange() override;

    QString GetReportERI() const { return reportERI_; }
    QString GetReportAction() const { return reportAction_; }
    QString GetReportPath() const { return reportPath_; }

private:
    QString reportERI_;
    QString reportAction_;
    QString reportPath_;
};
