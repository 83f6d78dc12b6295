#pragma once
// The plain page of a model item: its definition as text in Memo1, whose document's modified
// mark is the page's and whose read-only flag follows the item. Its widgets come from the form
// TPPFrameDomainModelViewItemMemo.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPFrameDomainModelViewItemMemo.h"

#include <QFrame>

class TPPFrameDomainModelViewItemMemo : public PPWindow<QFrame>, public Ui::TPPFrameDomainModelViewItemMemo {
    Q_OBJECT

public:
    explicit TPPFrameDomainModelViewItemMemo(QWidget* parent = nullptr);

    bool GetModified() const;
    void SetModified(bool modified);
};
