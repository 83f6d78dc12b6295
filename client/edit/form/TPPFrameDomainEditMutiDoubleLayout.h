#pragma once
// The frame of the edit form: the tree Panel5 (cxTreeView1) on the left, the view part Panel4
// (PageView) on the right, each behind its own 8-pixel splitter, and between them the edit part
// Panel2 (PanelMain with the record's main data set and the status labels Label1 and Label2 above
// the edit pages PageEdit) or, in its place, Panel6 with a free layout. The layout is redone at the next idle step
// after a page change or a resize of the page controls, never at once: they only set Resized.
#include <QWidget>

class QLabel;
class QSplitter;
class QTabWidget;
class QTreeWidget;

class TPPFrameDomainEditMutiDoubleLayout : public QWidget {
    Q_OBJECT

public:
    explicit TPPFrameDomainEditMutiDoubleLayout(QWidget* owner = nullptr);

    // The edit part (true) or the free-layout panel Panel6 (false) fills the frame.
    void ShowEditPages(bool show);
    // Above 0: the side shows at that width with its splitter; else both hide, width untouched.
    void SetViewWidth(int width);
    void SetTreeWidth(int width);
    // The widths the sides were last given (the panes' own widths follow once laid out).
    int GetViewWidth() const { return viewWidth_; }
    int GetTreeWidth() const { return treeWidth_; }
    // The host of the main data set's panel format, inside PanelMain.
    QWidget* MainHost() const { return mainHost_; }

    bool Resized = true;

    QWidget* Panel2; // the edit part: PanelMain and the splitters below it
    QWidget* PanelMain;
    QLabel* Label1; // the record's status
    QLabel* Label2; // the record's extended status
    QTabWidget* PageEdit;
    QWidget* Panel4; // the view part
    QTabWidget* PageView;
    QWidget* Panel5; // the tree
    QTreeWidget* cxTreeView1;
    QWidget* Panel6;        // the free layout
    QSplitter* cxSplitter2; // tree | the rest
    QSplitter* cxSplitter3; // edit pages | view part

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSide(QSplitter* splitter, QWidget* pane, int width, int& kept);
    void applySide(QSplitter* splitter, QWidget* pane, int width);

    QWidget* mainHost_ = nullptr;
    int viewWidth_ = 0;
    int treeWidth_ = 0;
    bool viewPending_ = false;
    bool treePending_ = false;
};
