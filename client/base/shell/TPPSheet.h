#pragma once
// A sheet window: an MDI child of the main window in which the services of one enterprise show
// their pages as tabs, with a bottom panel for working frames under them. At every idle moment of
// the application it runs its service's idle event. A tab's close button never closes the tab
// itself: it asks the sheet service to close the page's services, whose pages go with them.
// Its widgets come from the form TPPSheet.ui (the pages over the bottom panel in a splitter).
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPSheet.h"

#include <QWidget>

#include <memory>

class PPDomainSheetSvr;
class PPPanel;
class PPPanelInSheet;
class PPPanelPopup;
class QCloseEvent;

class TPPSheet : public PPWindow<QWidget>, public Ui::TPPSheet {
    Q_OBJECT

public:
    explicit TPPSheet(QWidget* parent = nullptr);
    ~TPPSheet() override;

    void ApplicationEvents1Idle();
    // The bottom panel shows at least 100 pixels high with the splitter above it.
    void ShowPanel(PPPanel* panel);
    void HidePanel(PPPanel* panel);
    // The bottom panel's height, taken from the pages above it.
    void SetBottomHeight(int height);

    PPPanelInSheet* GetBottomPanel() const { return bottomPanel_.get(); }
    PPPanelPopup* GetPopupPanel() const { return popupPanel_.get(); }

    PPDomainSheetSvr* SheetSvr = nullptr; // set by the service; not owned

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormActivate();
    void FormDeactivate();
    // Whether the sheet may close: the user's answer unless the application exits, then the
    // sheet service.
    bool FormCloseQuery();
    void FormClose();
    void PageControl1Change();
    void PageControl1CanClose(int index);
    void watchSubWindow();

    int idleHandler_;
    bool active_ = false;
    QWidget* watched_ = nullptr; // the MDI child frame whose activation is followed; not owned
    std::unique_ptr<PPPanelInSheet> bottomPanel_;
    std::unique_ptr<PPPanelPopup> popupPanel_;
};
