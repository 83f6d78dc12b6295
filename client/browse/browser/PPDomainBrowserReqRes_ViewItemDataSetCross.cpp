/*
 * Shows the rows of a data-set list as a cross table. The constructor keeps the table's
 * definition, and both ways of loading data, ReFresh and ResRetrieve, end in BuildCrossTable. That
 * method copies the fresh rows aside, converts the service's own data set in place, fills it from
 * the copy and binds the result to the grid.
 */
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSetCross.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetCrossTableMngr.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

PPDomainBrowserReqRes_ViewItemDataSetCross::PPDomainBrowserReqRes_ViewItemDataSetCross(
    PPDomainBrowserReqRes* requirement, PPDomainBrowserReqRes_ViewItem* parent, const XMLNode& node)
    : PPDomainBrowserReqRes_ViewItemDataSet(requirement, parent, node) {
    // The test of crossTable_ in the loop condition ends the search at the first CROSSTABLE child.
    // Its text is parsed into a document of the item's own, whose root element BuildCrossTable
    // later passes on.
    for (XMLNode child = node.FirstChild(); child && !crossTable_; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("CROSSTABLE"))
            crossTable_ = std::make_unique<PCXML>(child.XML());
    if (!crossTable_)
        throw PCException(3, GetRefERI(), QStringLiteral("PPDomainBrowserReqRes_ViewItemDataSetCross"),
                          QStringLiteral("交叉表视图定义错误"));
}

PPDomainBrowserReqRes_ViewItemDataSetCross::~PPDomainBrowserReqRes_ViewItemDataSetCross() = default;

void PPDomainBrowserReqRes_ViewItemDataSetCross::ReFresh() {
    PPDomainBrowserReqRes_ViewItemDataSet::ReFresh();
    BuildCrossTable();
}

void PPDomainBrowserReqRes_ViewItemDataSetCross::ResRetrieve() {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service)
        return;
    service->OfferSaveAsDefault = false;
    const QString answer = service->PromptForConditions(false);
    // An empty answer returns before anything is retrieved, so the cross table already shown stays
    // as it is.
    if (answer.isEmpty())
        return;
    service->Retrieve(answer);
    BuildCrossTable();
}

void PPDomainBrowserReqRes_ViewItemDataSetCross::BuildCrossTable() {
    PPDomainDataSetSvr* service = GetService();
    if (!service)
        return;
    // The destructor turns the controls on again on the early returns and on an exception alike.
    // As off is declared before rows, the copy is destroyed first and the controls come on last.
    struct ControlsOff {
        PPDomainDataSetSvr* service;
        explicit ControlsOff(PPDomainDataSetSvr* s) : service(s) { service->DisableControls(); }
        ~ControlsOff() { service->EnableControls(); }
    } off(service);
    PCDataSet* data = service->GetDataSet();
    QVTable* table = data ? data->GetDS() : nullptr;
    if (!table || !table->active())
        return;
    table->first();
    if (table->recordCount() == 0)
        return;
    // The rows as retrieved, for this fill only: the table itself becomes the cross table.
    PCDataSet rows(data->getAttDef());
    // The copy must be taken before ConvertToCrossTable, which changes the data set these rows
    // come from.
    rows.SetXMLData(service->GetXMLData());
    PCDataSetCrossTableMngr* cross = data->ConvertToCrossTable(data, crossTable_->DocumentElement());
    // SourceDS points at a local object, so it is cleared both after a normal fill and before
    // rethrowing; otherwise the manager would keep a dangling pointer once rows goes out of scope.
    cross->SourceDS = &rows;
    try {
        cross->UpdateDataFrom(QString());
    } catch (...) {
        cross->SourceDS = nullptr;
        throw;
    }
    cross->SourceDS = nullptr;
    // Format and grid are set only after the fill has succeeded; without a result frame the grid
    // is left out, but the data still becomes read-only.
    service->SetCurFormatCode(GetFormates());
    if (PPDomainBrowserReqRes* requirement = GetRequirement(); requirement && requirement->GetResFrame())
        service->SetControl(requirement->GetResFrame()->cxGrid1);
    service->SetReadOnly(true);
}
