#pragma once
// WEBPAGE: a web page whose address (URL, every "{expression}" filled from the current record of
// the data set DATASET, percent-encoded after the host) follows that record: a new record, a
// retrieve, a deleted row and a change of one of FIELDS (empty: any field) build it again, and
// the page is loaded only when the address changes (compared trimmed, without regard to case).
// Only http and https addresses open. The browser engine is started only for a page somebody
// sees: the web-page frame is made inside its holder when the holder is first shown, and an
// address set before then loads at that moment. Sizes do not concern it.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/edit/form/LayoutItem.h"

#include <QPointer>

#include <memory>

class LayoutItemWebPage;
class PCStringList;
class TfrmWebPage;

class LayoutItemWebPageListener : public PPDataSetEventListener {
public:
    LayoutItemWebPageListener(LayoutItemWebPage* item, PPDomainDataSetSvr* service, const QString& fields);

    void afterdataChange(QVField* field) override;
    void afterRetrieve() override { Refresh(); }
    void afterDeleteRec(const QString&) override { Refresh(); }
    void afternewRecord(const QString&) override { Refresh(); }

    void Refresh();
    QString GetLastURL() const { return lastURL_; }

private:
    LayoutItemWebPage* item_; // not owned
    QString lastURL_;
};

class LayoutItemWebPage : public LayoutItem {
    Q_OBJECT

public:
    // "错误数据集代码不能打开网页链接" when DATASET names no data set of the requirement.
    LayoutItemWebPage(PPDomainEditReqMutiDouble* requirement, const XMLNode& node);
    ~LayoutItemWebPage() override;

    void SetParent(QWidget* parent) override;
    void Arrange() override {}
    void Resize() override {}

    // The page goes to the address (at once when shown, else when first shown).
    void Navigate(const QString& address);

    // The frame the web page lives in, and the page once it was shown; null before.
    QWidget* GetHolder() const { return holder_.data(); }
    TfrmWebPage* GetWebPage() const;
    PPDomainDataSetSvr* GetDataSetSvr() const { return service_; }
    PCStringList* GetFields() const { return fields_.get(); }
    QString GetURL() const { return url_; }
    LayoutItemWebPageListener* GetListener() const { return listener_.get(); }
    // The addresses the page was sent to, in order (also those still waiting for the page).
    const QStringList& GetNavigations() const { return navigations_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadPending();

    QPointer<QWidget> holder_;   // owned by the requirement's frame
    QPointer<TfrmWebPage> page_; // owned by the holder
    QString dataSet_;
    PPDomainDataSetSvr* service_ = nullptr; // not owned
    std::unique_ptr<PCStringList> fields_;
    QString url_;
    std::unique_ptr<LayoutItemWebPageListener> listener_;
    QString pending_;
    bool hasPending_ = false;
    QStringList navigations_;
};
