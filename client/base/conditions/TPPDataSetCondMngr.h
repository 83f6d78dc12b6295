#pragma once
// The modal window "数据集查询参数管理" in which a user saves, chooses, renames and deletes the
// saved aliases (or display formats) of one data-set service: the login's own entries of the
// service's storage path and the definition's entries the service offers, in one list. Opened
// with a text to save it starts with a proposed code and name; opened with an empty text it only
// lets the user choose (or delete own entries). The caller's text holds the answer: the saved or
// chosen entry's XML, or empty. Its widgets come from the form TPPDataSetCondMngr.ui.
#include "client/base/kernel/PPWindow.h"
#include "core/base/XMLNode.h"
#include "ui_TPPDataSetCondMngr.h"

#include <QDialog>
#include <QString>

#include <map>
#include <memory>

class Exception;
class PCXML;
class PPDomainDataSetSvr;
class QTreeWidgetItem;

class TPPDataSetCondMngr : public PPWindow<QDialog>, public Ui::TPPDataSetCondMngr {
    Q_OBJECT

public:
    enum State { Closed = 0, New = 1, Changed = 2, Shown = 3, Idle = 4 };

    // The service whose entries are managed (not owned): its formats when the flag is set, else
    // its aliases. The text: in, the content to save (empty: choose only); out, the answer.
    // "必须首先设定存储路径" when the service has no storage path of that kind.
    TPPDataSetCondMngr(PPDomainDataSetSvr* service, bool formats, QString& text);
    ~TPPDataSetCondMngr() override;

    // Ends the run; the entry list goes first (FormClose).
    void done(int result) override;

    // Captions of the window, labels, buttons and columns, translated.
    void FormCreate();
    void FormClose();
    // One of the edit boxes changed: a shown entry that the user edited becomes a changed one.
    void ed_CodeChange();
    // An entry became the current item: the boxes show it and it is the answer so far.
    void ListView1Change(QTreeWidgetItem* item);
    // Stores the new or changed entry with the service under the boxes' code, name and description.
    void cb_SaveClick();
    // After a question, gives up the new or changed content.
    void cb_CancelClick();
    // Deletes the shown entry with the service, or gives up the new one; no question is asked.
    void cb_DeleteClick();
    // Closes with the current entry as the answer.
    void cb_SelectClick();
    // Closes with no answer.
    void cb_CloseClick();

    int GetState() const { return state_; }
    QString GetCurID() const { return curID_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The copy of the service's list with the offered definition entries after it; empty when
    // anything fails.
    void loadEntries();
    void fillList();
    void setButtons();
    // Whether the definition has an entry of the code in the window's mode.
    bool isDefinitionEntry(const QString& code) const;
    void clearBoxes();
    const char* entryName() const { return formats_ ? "FORMAT" : "ALIAS"; }

    bool formats_;
    int state_ = Closed;
    std::unique_ptr<PCXML> entries_;
    XMLNode curEntry_; // an entry of entries_, or none
    bool filling_ = false;
    QString curID_;
    QString& text_;
    PPDomainDataSetSvr* service_;
    std::map<QTreeWidgetItem*, XMLNode> itemEntries_; // the entry each item shows
};
