#pragma once
// The model designer's page: the tree of model items (TreeView1, with the popup menu PopupMenu1
// built from the 22 actions of the form) on the left, and on the right the title bar Panel2 with
// its four buttons, the page of the active item and the tab set TabSet1 of the opened items. Its
// widgets come from the form TPPFrameDomainModel.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPFrameDomainModel.h"

#include <QFrame>

class QMenu;

class TPPFrameDomainModel : public PPWindow<QFrame>, public Ui::TPPFrameDomainModel {
    Q_OBJECT

public:
    explicit TPPFrameDomainModel(QWidget* parent = nullptr);

    // An item's page placed above the tab set, filling the free space of Panel1.
    void AddPage(QWidget* page);
    // The actions of the form, in the order of the action list.
    QList<QAction*> Actions() const;

    QMenu* PopupMenu1 = nullptr;
};
