#pragma once
// A sheet window: an MDI child of the main window in which the services of one enterprise show
// their pages. At every idle moment of the application it runs its service's idle event.
#include <QWidget>

class PPDomainSheetSvr;

class TPPSheet : public QWidget {
    Q_OBJECT

public:
    explicit TPPSheet(QWidget* parent = nullptr);
    ~TPPSheet() override;

    void ApplicationEvents1Idle();

    PPDomainSheetSvr* SheetSvr = nullptr; // set by the service; not owned

private:
    int idleHandler_;
};
