#pragma once
// The keyboard and mouse of a lookup column of an edit form: F2 (or the popup menu's first item)
// opens the selection window, F3 opens the linked record or creates one when the column holds
// no ID, a double click or the prompt button shows the popup menu (prompt, open, new, change
// to), and a shortcut (the deploy file's KEYS ATTENDEEOPEN, else Shift pressed and released
// alone) opens the quick prompt under the in-place editor. The link commands run as global
// commands, so their rights are checked where every command's are.
#include "client/base/dataset/PPDataSetEventListener.h"

#include <QMenu>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class PPDataSetColumn;
class PPDataPack;
class PPDomainEditSvr;
class QAction;
class XMLNode;

// One value the drop-down list hands to its lookup: VALUE evaluated on the current row of edit
// data set DSINDEX (counted from 1 in the definition, from 0 here) under the name ATTPARAM.
class PPEditAttendeeParam : public PCObject {
    Q_OBJECT

public:
    // "DSINDEX不是整数:" + the text for a DSINDEX that is no whole number.
    explicit PPEditAttendeeParam(const XMLNode& node);

    QString ValueExp;
    QString Message;
    QString ParamName;
    int DSIndex = 0;
    bool Required = false;
};

class PPEditAttendee : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditAttendee(PPDomainEditSvr* editSvr, const XMLNode& node, int index);
    ~PPEditAttendee() override;

    void keyDown(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override;
    void keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override;
    // The popup menu, unless the data set's command bar answers the double click on this row.
    void dblClickRecord(QVField* field) override;
    void PromptButtonClicked(QVField* field, QString& text) override;
    // The popup menu at the mouse, its items enabled by what can run now; nothing with HYPERLINK
    // "FALSE".
    virtual void ShowLinkMenu();

    // Every command of the list with the code, in list order, each with the packet (none: the
    // global command service makes one).
    void ExecuteLinkCommand(const QString& code, PPDataPack* packet);
    // A command of the code exists ("OPEN" also needs an ID expression).
    bool CanExecuteLinkCommand(const QString& code) const;
    // "OPEN" with a packet carrying the current row's linked ID.
    void OpenLinkedRecord();
    // The selection window for the column, without an editor.
    void PromptValue();

    QString GetColCode() const { return colCode_; }
    QString GetLinkERI() const { return linkERI_; }
    QString GetIDExp() const { return idExp_; }
    QString GetCommands() const { return commands_; }
    bool GetLinkMenuOn() const { return linkMenuOn_; }
    QMenu* GetPopupMenu() const { return popup_.get(); }
    int GetShortCutKey() const { return shortCutKey_; }
    Qt::KeyboardModifiers GetShortCutShift() const { return shortCutShift_; }
    const std::vector<std::unique_ptr<PPEditAttendeeParam>>& GetParams() const { return params_; }

protected:
    // The column object of the edit data set's current display format; none when the format is
    // not a column format or has no such column.
    PPDataSetColumn* currentColumn() const;
    // The ID expression on the edit data set's current row as text; empty for null.
    QString currentID() const;

    PPDomainEditSvr* editSvr_; // not owned: the service owns its field editors
    int index_;
    bool linkMenuOn_ = true;
    QString commands_;
    QString linkERI_;
    QString idExp_;
    QString colCode_;
    QString attERI_;
    QString attAction_;
    QString attCode_;
    bool multiSelect_ = false;
    bool autoFresh_ = false;
    bool dataSetSort_ = false;
    QPointer<PPDataSetColumn> column_; // of the format at construction, not owned
    bool shortCutDown_ = false;
    std::vector<std::unique_ptr<PPEditAttendeeParam>> params_;
    std::unique_ptr<QMenu> popup_;
    int shortCutKey_ = 0;
    Qt::KeyboardModifiers shortCutShift_;
};
