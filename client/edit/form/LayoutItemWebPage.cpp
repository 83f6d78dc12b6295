/*
 * Keeps a web view in step with the current record of a data set. Data-set events reach the
 * listener, which fills the address template again and calls Navigate when the result differs from
 * the last one. Navigate notes the address and loads it, or leaves it pending until the holder's
 * Show event creates the page. The listener reads the item's fields, service and URL through a raw
 * pointer, so the constructor sets these before it makes the listener.
 */
#include "client/edit/form/LayoutItemWebPage.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/dialogs/TfrmWebPage.h"
#include "client/base/kernel/PPException.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditLinkAddress.h"
#include "core/base/PCStringList.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QEvent>
#include <QUrl>
#include <QWebEngineView>

LayoutItemWebPageListener::LayoutItemWebPageListener(LayoutItemWebPage* item, PPDomainDataSetSvr* service,
                                                     const QString& fields)
    : PPDataSetEventListener(service, fields), item_(item) {}

void LayoutItemWebPageListener::afterdataChange(QVField* field) {
    PCStringList* fields = item_->GetFields();
    if (!field || fields->Count() == 0) {
        Refresh();
        return;
    }
    const QString name = qv::upTrim(field->name());
    for (int i = 0; i < fields->Count(); ++i)
        if (qv::upTrim(fields->Strings(i)) == name) {
            Refresh();
            return;
        }
}

void LayoutItemWebPageListener::Refresh() {
    const QString url = PPEditLinkAddress::Fill(item_->GetURL(), item_->GetDataSetSvr());
    // lastURL_ starts empty, so a blank first address causes no navigation; an address that turns
    // blank later counts as a change and is passed on.
    if (qv::upTrim(url) == qv::upTrim(lastURL_))
        return;
    lastURL_ = url;
    item_->Navigate(url);
}

LayoutItemWebPage::LayoutItemWebPage(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
    : LayoutItem(requirement, node) {
    dataSet_ = qv::trimStr(node.Attributes(QStringLiteral("DATASET")));
    PPEditDSMngr* manager = requirement->getEditDSMngr();
    // Editable data sets are searched first, so a code found in both sets means the editable one.
    if (PPEditDSEditable* edit = manager->getEditdsSet()->Find(dataSet_))
        service_ = edit->GetDataSetSvr();
    else if (PPEditDSBrowse* browse = manager->getBrowsedsSet()->Find(dataSet_))
        service_ = browse->GetDataSetSvr();
    else
        throw PPException(QStringLiteral("错误数据集代码不能打开网页链接"), nullptr);
    const QString fields = qv::trimStr(node.Attributes(QStringLiteral("FIELDS")));
    fields_ = std::make_unique<PCStringList>(fields);
    url_ = qv::trimStr(node.Attributes(QStringLiteral("URL")));
    // The holder starts hidden, so the Show event that creates the page is still to come when the
    // filter is installed.
    holder_ = new QWidget(OwnerFrame());
    holder_->setObjectName(NextFrameName());
    holder_->hide();
    holder_->installEventFilter(this);
    listener_ = std::make_unique<LayoutItemWebPageListener>(this, service_, fields);
}

LayoutItemWebPage::~LayoutItemWebPage() {
    listener_.reset();
    if (holder_)
        holder_->removeEventFilter(this);
}

TfrmWebPage* LayoutItemWebPage::GetWebPage() const {
    return page_.data();
}

void LayoutItemWebPage::SetParent(QWidget* parent) {
    LayoutItem::SetParent(parent);
    PlaceInto(parent, holder_);
}

void LayoutItemWebPage::Navigate(const QString& address) {
    navigations_ << address;
    pending_ = address;
    hasPending_ = true;
    if (page_ || (holder_ && holder_->isVisible()))
        loadPending();
}

void LayoutItemWebPage::loadPending() {
    if (!holder_)
        return;
    if (!page_) {
        page_ = new TfrmWebPage(holder_);
        page_->setObjectName(QStringLiteral("WebPage"));
        PlaceInto(holder_, page_);
    }
    // A page shown before any address was set stays unloaded. Of several addresses set while
    // hidden, the last one loads, because each overwrites pending_.
    if (!hasPending_)
        return;
    hasPending_ = false;
    page_->WebBrowser1->load(pending_.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl(pending_));
}

bool LayoutItemWebPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == holder_ && event->type() == QEvent::Show && !page_)
        loadPending();
    return LayoutItem::eventFilter(watched, event);
}
