#pragma once
// The service of a sheet window: the register of the services living on the sheet, the pages
// they show as tabs, the switch of their pages (and so of their menus and buttons) when the page
// or the sheet changes, the closing of a page's or the whole sheet's services, the queue of
// services that asked to be closed, and packets passed to all of them. When the last sheet of an
// enterprise closes, the enterprise is logged off.
#include "client/base/kernel/PPSheetHost.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class PCStringList;
class PPAttribute;
class PPServiceVisible;
class TPPSheet;

class PPDomainSheetSvr : public PPSheetHost {
    Q_OBJECT

public:
    // window: the sheet window (not owned; it learns its service here); may be null.
    PPDomainSheetSvr(PPEntity* entity, const QString& code, TPPSheet* window);
    // Destroys the services still registered, the last first.
    ~PPDomainSheetSvr() override;

    TPPSheet* GetWindow() const { return window_; }

    // A new page on the sheet's page control; its service gives it back with CloseTabSheet.
    QWidget* OpenTabSheet() override;
    void CloseTabSheet(QWidget* tabSheet) override;
    // The services of the page shown so far leave it, those of the active page come; each inside
    // one update of the main window's bars.
    void SheetBeforeTabChange();
    void SheetAfterTabChange();
    void SheetActive() override;
    void SheetDeactive();
    // The services hosted by the page at index, in registration order.
    void GetPageServiceByIndex(int index, QList<PPService*>& list) const;
    // Asks every service (the last first) whether it may close; when all agree, frees them and,
    // unless another open sheet shows the same enterprise, logs the enterprise off.
    void SheetCloseQuery(bool& mayClose);
    // Whether the sheet has agreed to close: it no longer counts as an open sheet of its enterprise.
    bool IsClosing() const { return closing_; }

    // Only an object of exactly this class takes services (an object of a subclass does not).
    bool TakesServices() const override;
    void RegisterServcie(PPService* service) override;
    void UnRegisterService(PPService* service) override;
    int GetServiceCount() const;
    PPAttribute* GetServiceByIndex(int index) const;
    // The page the next idle moment makes the active one.
    void SetActivePage(QWidget* tabSheet) override;
    // The close button of the active page: when every service on it is closable and agrees, they
    // leave the page and go at the next idle moment, with their page; the neighbour page (the
    // previous one after the last page) becomes active then. The first page never closes.
    void CloseServiceOnTabPage();
    // Queues the service; it is destroyed at the next idle moment, never while it runs a command.
    void CloseService(PPService* service) override;
    // The sheet's idle moment: the remembered page becomes active, the queued services go (last
    // queued first), then the registered ones do their idle work in order.
    void AppIdleEvent();
    void BroadcastMsg(PPDataPack* packet) override;
    // The first registered service of the ERI, else a new one of the ERI on this sheet.
    PPAttribute* GetPerSheetService(const QString& eri);

private:
    QList<PPServiceVisible*> servicesOn(const QWidget* page) const;
    void logOffUnlessOpenElsewhere();

    TPPSheet* window_;                       // not owned
    std::unique_ptr<PCStringList> services_; // service code -> service (not owned by the list)
    QPointer<QWidget> pageToActivate_;
    QPointer<QWidget> shownPage_; // the page whose services were activated last
    QList<PPService*> closeQueue_;
    bool closing_ = false;
};
