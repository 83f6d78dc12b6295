#pragma once
// What the kernel knows of a sheet's service: it keeps the register of the services living on
// the sheet, closes them at its idle moment and passes packets to all of them. The shell's sheet
// service implements it.
#include "client/base/kernel/PPService.h"

class PPMetaDataMngr;
class QWidget;

class PPSheetHost : public PPService {
    Q_OBJECT

public:
    PPSheetHost(PPEntity* entity, const QString& code);

    // Whether services register with this host: only an object of the sheet service's own class
    // takes them (an object of a subclass does not).
    virtual bool TakesServices() const = 0;
    virtual void RegisterServcie(PPService* service) = 0;
    // Also takes the service out of the close queue.
    virtual void UnRegisterService(PPService* service) = 0;
    // Queues the service; it is destroyed at the next idle moment, never while it runs a command.
    virtual void CloseService(PPService* service) = 0;
    // The pages of the sheet for the services that show one (a report page among them): a new
    // page, its return, and the page the sheet's next idle moment brings to the front. A host
    // without pages gives none.
    virtual QWidget* OpenTabSheet() { return nullptr; }
    virtual void CloseTabSheet(QWidget* tabSheet) { Q_UNUSED(tabSheet); }
    virtual void SetActivePage(QWidget* tabSheet) { Q_UNUSED(tabSheet); }
    // The caption of the sheet's tab that shows the page; a page on no tab keeps none.
    static void SetTabSheetCaption(QWidget* tabSheet, const QString& caption);

    // The metadata manager of the enterprise the sheet shows; not owned.
    PPMetaDataMngr* MetaDataMngr = nullptr;
};
