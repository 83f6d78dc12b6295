#pragma once
// The posting frame of a sheet's bottom panel: the numbered lines of the server's answer in a
// list that can be copied or saved, and a date-range group (begin, end) whose buttons ask what a
// run would do ("查询(&R)") or run it ("处理(&P)"). Its widgets come from the form
// TPPFrameInPanel_TranByDate.ui; the date-range group starts hidden.
#include "client/base/kernel/PPWindow.h"
#include "client/base/shell/TPPFrameInPanel.h"
#include "ui_TPPFrameInPanel_TranByDate.h"

#include <QDateTime>
#include <QStringList>

#include <functional>

class TPPFrameInPanel_TranByDate : public PPWindow<TPPFrameInPanel>, public Ui::TPPFrameInPanel_TranByDate {
    Q_OBJECT

public:
    using FrameEvent = std::function<void(QObject* sender)>;

    TPPFrameInPanel_TranByDate(QWidget* owner, PPDomainSheetSvr* sheet);

    void SetBeginDate(const QDateTime& value);
    void SetEndDate(const QDateTime& value);
    QDateTime GetBeginDate() const;
    QDateTime GetEndDate() const;
    int GetMaxError() const;
    void SetMaxError(int value);
    QStringList GetInfoList() const;
    // A line of the information list, dark on its white ground whatever the skin's colours.
    void AddInfoLine(const QString& line);
    // Shows or hides the date-range group with its controls.
    void ShowDateRange(bool visible);

    void bt_CloseClick(QObject* sender);
    // The retrieve, respectively the process event, when set.
    void cxButton1Click(QObject* sender);
    void cxButton2Click(QObject* sender);
    // The information list on the clipboard as text, one line per item.
    void cxButton3Click(QObject* sender);
    // The information list saved to a file the user names (GB18030, one line per item).
    void cxButton4Click(QObject* sender);

    FrameEvent OnProcess;
    FrameEvent OnRetrieve;
    bool Posting = true;
};
