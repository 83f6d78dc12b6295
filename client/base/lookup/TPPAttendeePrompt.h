#pragma once
// The lookup window: the lookup data set's rows in a grid, narrowed as the user types into the
// search box, with the group tree on the left. It drops down under the caller's editor (or
// opens centred without one) and, on "确定", writes the chosen rows' values back through the
// references the lookup service handed in. Its widgets come from the form TPPAttendeePrompt.ui.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/lookup/PPAttendeeRecord.h"
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCSet.h"
#include "core/base/PCValueList.h"

#include "client/base/kernel/PPWindow.h"
#include "ui_TPPAttendeePrompt.h"

#include <QDialog>
#include <QPointer>
#include <QSet>

#include <memory>

class PPDomainAttendeeIReq;
class PPDomainDataSetSvr;
class QTreeWidgetItem;

// The data of one item of the group tree; empty value and ID for the root "全部".
class PPAttendeeTreeNode : public PCObject {
    Q_OBJECT

public:
    QString Value; // the node value formula's text on the node's row
    QString ID;
};

class TPPAttendeePrompt;

// What the window hears from the list: a double click takes the row (or moves it into the
// chosen rows while their pane is open), a plain key makes the current row the selection, and
// the status bar follows the current row.
class PPAttendeePromptDataSetEventListener : public PPDataSetEventListener {
    Q_OBJECT

public:
    explicit PPAttendeePromptDataSetEventListener(TPPAttendeePrompt* window)
        : PPDataSetEventListener(nullptr, QString()), window_(window) {}
    void keyDown(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override;
    void dblClickRecord(QVField* field) override;
    void selectionChanged(PPDataSetFormat* format) override;

private:
    TPPAttendeePrompt* window_;
};

// A double click in the chosen rows moves the row back into the list.
class PPAttendeePromptSelectedDataSetEventListener : public PPDataSetEventListener {
    Q_OBJECT

public:
    explicit PPAttendeePromptSelectedDataSetEventListener(TPPAttendeePrompt* window)
        : PPDataSetEventListener(nullptr, QString()), window_(window) {}
    void dblClickRecord(QVField* field) override;

private:
    TPPAttendeePrompt* window_;
};

class TPPAttendeePrompt : public PPWindow<QDialog>, public Ui::TPPAttendeePrompt {
    Q_OBJECT

public:
    explicit TPPAttendeePrompt(QWidget* owner = nullptr);
    ~TPPAttendeePrompt() override;

    // Prepares the window for one opening over the list service; the caller then shows it
    // modally. The requirement must be set first.
    void Prompt(PPDomainDataSetSvr* list, const QString& valueColumn, QString* searchCol, QString* answer,
                bool multiple, QString* mapping, const QString& statusFormula, const QString& unused,
                PCSet<PPAttendeeRecord>* records, QWidget* anchor, bool clearSort);
    void setWinMode(bool free);
    // Narrows the grid to the rows whose search column holds the text (the search box's text
    // when the argument is blank).
    void Locate(const QString& text);
    // Clears the grid's filter and moves to the first row whose value column starts with the
    // current value (single choice).
    void LocateFirstRecord(const QString& currentValue, const QString& unused);
    // Places the anchored window under (or over) its editor, on its screen.
    void PosWin();
    // Places a window of the size under (or over) an editor at the screen position y and x with
    // the height and width, on a screen of SW x SH.
    static QRect anchoredPlace(int x, int y, int w, int h, int W, int H, int SW, int SH);
    void bt_OKClick();
    // "查询": the lookup data set's query-condition editor; the conditions chosen there fetch the
    // rows once, and the parameters of the lookup come back as they were.
    void bt_LocateClick();
    // "另存": the rows as the grid shows them saved through one of the action's print formats.
    void cb_saveasClick();
    void updateTree();
    void FillTreeView(QTreeWidgetItem* item, PPAttendeeTreeNode* node);
    // The tree's item change: applies the picked group to the list.
    void cxTreeView1Change(QTreeWidgetItem* item);
    void cb_ColListPropertiesChange();
    // Shows or hides the chosen-rows pane.
    void setSelectedGridVisible(bool show);
    // Moves the rows selected in the list to the end of the chosen rows.
    void MoveRowToDown();
    // Moves the chosen rows (all, or the selected ones) back to the end of the list.
    void MoveRowToUp(bool all);
    // The chosen rows' data set while a multiple lookup is open (none otherwise).
    PPDomainDataSetSvr* GetChosenSvr() const { return chosenSvr_.get(); }
    PPDomainDataSetSvr* GetListSvr() const { return listSvr_; }
    bool GetMultiple() const { return multiple_; }
    // Whether the chosen-rows pane is shown and open.
    bool paneOpen() const;
    const QString& GetStatusFormula() const { return statusFormula_; }

    PPDomainAttendeeIReq* Requirement = nullptr; // set by the lookup service; not owned
    bool Chosen = false;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ssKeyUp(int key);
    // Closes the window when the key is the deploy file's ATTENDEECLOSE shortcut.
    bool closeKey(QKeyEvent* event);
    void FormClose();
    void FormHide();
    QString columnCode(const QString& label) const;

    PPDomainDataSetSvr* listSvr_ = nullptr; // not owned
    bool treeFilling_ = false;
    QString valueColumn_;
    QString* answer_ = nullptr;
    QString* searchCol_ = nullptr;
    QString* mapping_ = nullptr;
    PCPtr<PCSet<PPAttendeeTreeNode>> treeNodes_;
    PCPtr<PCValueList> colLabels_;
    QString statusFormula_;
    PCSet<PPAttendeeRecord>* records_ = nullptr;
    bool freeMode_ = true;
    QPointer<QWidget> anchor_;
    bool multiple_ = false;
    std::unique_ptr<PPDomainDataSetSvr> chosenSvr_;
    PCPtr<PPAttendeePromptDataSetEventListener> listListener_;
    PCPtr<PPAttendeePromptSelectedDataSetEventListener> chosenListener_;
    QSet<QString> pathIDs_; // the IDs on the path being filled, so no cycle recurses
};
