#pragma once
// The page of one record's panel: on its verb "PnlOpen" it shows the first record of the
// command's packet in the PANEL format of a data set, on a tab page of its sheet that it opens
// once and reuses. The command's requirement names them in its PANEL element: DATASET (the data
// set's ERI), FORMAT (the format code in the data set's FORMATS), PARAM (the data set's parameter
// that takes the record's ID) and TITLE (the page's caption). The record shows writable.
#include "client/base/kernel/PPOwned.h"
#include "client/base/kernel/PPService.h"

#include <QPointer>

#include <memory>

class PPDomainDataSetSvr;
class PPDomainSheetSvr;
class QWidget;

class PPDomainPanelSvr : public PPServiceVisible {
    Q_OBJECT

public:
    // The sheet is the one the page opens on; "没有页面" without one.
    PPDomainPanelSvr(PPEntity* entity, const QString& code, void* sheet);
    ~PPDomainPanelSvr() override;

    // "PnlOpen": the record of the packet's first ID for the command's entity on the page;
    // nothing without an ID. A requirement without its PANEL element or a data set without the
    // format raises.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    // The page has no menus of its own; the panel follows the page's size by itself.
    void PageActive() override {}
    void PageDeactive() override {}
    void Resize() override {}

    PPDomainDataSetSvr* GetDataSetSvr() const { return dataSet_.get(); }
    // The panel the format places its editors on; none before the first record.
    QWidget* GetPanel() const;
    QWidget* GetTabSheet() const;

private:
    void open(const QString& requirementERI, const QString& id);

    QPointer<PPDomainSheetSvr> sheet_;
    QPointer<QWidget> tabSheet_; // the sheet's page control owns it
    std::unique_ptr<PPDomainDataSetSvr> dataSet_;
    QPointer<QWidget> panel_; // the tab page's child
    QString dataSetERI_;
};
