#pragma once
// The frame of a report page: the sheet controls in Panel1 (F1Book1 for ".vts" templates, Cell1
// for ".cll" ones; the report service shows one of them), the condition panel Panel2 on the
// right behind a splitter, and the sheet's popup menu: open the record behind a linked cell, lock
// or unlock the sheet. What the open-record entry shows and does is the report service's, through
// the two hooks it sets.
#include <QWidget>

#include <functional>

class PPDocSheetView;
class QAction;
class QFrame;
class QMenu;
class QSplitter;

class TPPFrameDomainReport : public QWidget {
    Q_OBJECT

public:
    explicit TPPFrameDomainReport(QWidget* owner = nullptr);

    // Hides the condition panel; nothing shows it again.
    void hideRightPanel();

    void actEditableStatusExecute();
    void actEditableStatusUpdate();
    void actOpenEntityUpdate();
    void actOpenEntityExecute();
    // Brings the entries up to date and shows the popup menu at the screen position.
    void Cell1MouseRClick(const QPoint& globalPos);

    QFrame* Panel1 = nullptr;
    PPDocSheetView* F1Book1 = nullptr;
    PPDocSheetView* Cell1 = nullptr;
    QWidget* Panel2 = nullptr;
    QSplitter* cxSplitter1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* actOpenEntity = nullptr;
    QAction* actEditableStatus = nullptr;

    std::function<void(QAction*)> OpenEntityUpdateHook;
    std::function<void(QAction*)> OpenEntityExecuteHook;
};
