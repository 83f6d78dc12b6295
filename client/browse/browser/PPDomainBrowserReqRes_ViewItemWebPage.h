#pragma once
// A web page in the browser's content area (TYPE WEBPAGE): the page at URL, or at the address
// URLEXP computes over the current record of an optional data set (DATASET, ALIAS). The first
// showing retrieves the data set and opens the page; later showings keep the page as the user
// left it. Links of the client's scheme ("qv:") from pages of the deployment's web origin focus
// the view item they name ("VIEW://" and its ID) or queue their commands on the browser's sheet.
// Only http and https pages open.
#include "client/base/dialogs/TfrmWebPage.h"
#include "client/base/kernel/PPOwned.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItem.h"

#include <QFrame>

#include <memory>

class PPDomainDataSetSvr;

class PPDomainBrowserReqRes_ViewItemWebPage : public PPDomainBrowserReqRes_ViewItem {
    Q_OBJECT

public:
    // Reads the item and makes its data-set service with its alias (nothing retrieved): an
    // unknown entity or alias fails the view. The page frame is made on the first showing, so
    // views that never show it start no browser engine.
    PPDomainBrowserReqRes_ViewItemWebPage(PPDomainBrowserReqRes* requirement, PPDomainBrowserReqRes_ViewItem* parent,
                                          const XMLNode& node);
    // The page frame, the panel, then the data-set service.
    ~PPDomainBrowserReqRes_ViewItemWebPage() override;

    // Shown: the tab's caption names the label, the picture area replaces the grid, the panel
    // shows; the first time also the retrieval and the page's address (an error then is not
    // tried again). Hidden: the picture area and the panel hide.
    void SetVisible(bool visible) override;
    bool HasView() override { return true; }
    bool FocusFirst() override;
    void Resize() override;
    // A "VIEW://" link focuses the item of its ID (an unknown ID does nothing); otherwise the
    // link's commands are queued on the browser's sheet for the next idle moment.
    void WebPageLinkClicked(TfrmWebPage* sender);

    // The address the first showing computes: URLEXP's value over the current record, URL when
    // that is empty; an "HTTP" template has its {expression} parts percent-encoded.
    QString ComputeAddress();
    // Whether an address may open in the page: http and https only.
    static bool IsWebAddress(const QString& address);

    QString GetURL() const { return url_; }
    QString GetURLExp() const { return urlExp_; }
    bool GetLoaded() const { return loaded_; }
    // The address the page was sent to; empty before, or when it was refused.
    QString GetAddress() const { return address_; }
    PPDomainDataSetSvr* GetDataSetSvr() const { return service_.get(); }
    QFrame* GetPanel() const { return panel_.get(); }
    // Null until the item was first shown.
    TfrmWebPage* GetWebPage() const { return page_.get(); }

private:
    void makePage();

    PPOwned<QFrame> panel_;
    PPOwned<TfrmWebPage> page_;
    QString url_;
    QString urlExp_;
    bool loaded_ = false;
    QString address_;
    std::unique_ptr<PPDomainDataSetSvr> service_;
};
