#pragma once
// A column of an edit data set that holds the full path of a file on the user's machine: its
// popup menu imports a path from the file dialog, opens or prints the file. A stored path is
// shown and confirmed before anything is started with it.
#include "client/base/dataset/PPDataSetEventListener.h"

#include <QString>

#include <memory>

class PPDomainEditSvr;
class QMenu;
class QVTable;
class XMLNode;

class PPEditAttendeeLocalFile : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditAttendeeLocalFile(PPDomainEditSvr* editSvr, const XMLNode& node, int index);
    ~PPEditAttendeeLocalFile() override;

    void dblClickRecord(QVField* field) override;
    void PromptButtonClicked(QVField* field, QString& text) override;

    void ShowMenu();
    void UpdateMenu();
    // 1 import, 4 open, 5 print.
    void RunAction(int number);
    QMenu* GetPopupMenu() const { return popup_.get(); }

private:
    QVTable* rows() const;
    void openFile(bool print);

    std::unique_ptr<QMenu> popup_;
    PPDomainEditSvr* editSvr_; // not owned
    int index_;
    QString colCode_;
};
