#pragma once
// The selection window: a list of choices and an entry box (shown and editable only with free
// entry); a click copies the item into the box, confirming takes the box's text, cancelling
// gives an empty text. Its widgets come from the form TPPWinSelection.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPWinSelection.h"

#include <QDialog>

class TPPWinSelection : public PPWindow<QDialog>, public Ui::TPPWinSelection {
    Q_OBJECT

public:
    // choices: items joined by "~". result: set on confirmation ("确定", Enter or a double-click)
    // to the entry box, on cancel ("取消" or Escape) to an empty text.
    TPPWinSelection(QWidget* owner, bool freeEntry, QString& result, const QString& choices);

    void reject() override;

protected:
    // The list's keys: after every key the selected entry goes into the entry box; then Enter
    // confirms and Esc cancels, also while the entry box and buttons are hidden.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirm();

    QString& result_;
};
