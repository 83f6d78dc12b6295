#pragma once
// The client's main window: an MDI frame whose child windows are the sheets, with the main
// menu and the marketplace's one-second timer.
#include <QMainWindow>

class QMdiArea;
class QMenu;
class QTimer;

class TPPMDIForm : public QMainWindow {
    Q_OBJECT

public:
    // Publishes itself in PPMDIForm; the marketplace does not exist yet, so Marketplace is cleared.
    explicit TPPMDIForm(QWidget* parent = nullptr);
    ~TPPMDIForm() override;

    // Re-captions the sub-menus of the main menu in the current language.
    void LanguageChanged();
    int MDIChildCount() const;
    QMdiArea* MdiArea() const { return mdiArea_; }

    // The marketplace's timer (1 second); its handler and its switching belong to the marketplace.
    QTimer* Timer2;
    QMenu* mn_File;
    QMenu* mn_Edit;
    QMenu* mn_View;
    QMenu* mn_Object;
    QMenu* mn_Tools;
    QMenu* mn_Window;
    QMenu* mn_Help;

private:
    QMdiArea* mdiArea_;
};

// The main window while it exists.
extern TPPMDIForm* PPMDIForm;
