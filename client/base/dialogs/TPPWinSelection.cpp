/*
 * Runs a modal choice whose outcome is a string owned by the caller. A click, double-click or key
 * on the list copies an item into the entry box, and confirm() reads the box alone, so the box
 * carries the choice even while hidden. Cancelling goes through reject(), which empties the
 * string. The caller's string is held by reference and must outlive the window.
 */
#include "client/base/dialogs/TPPWinSelection.h"

#include "client/base/kernel/PPMarketplace.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

TPPWinSelection::TPPWinSelection(QWidget* owner, bool freeEntry, QString& result, const QString& choices)
    : PPWindow(owner), result_(result) {
    openForm(this);
    // The list is first for the keyboard, above the entry box: it has the keys when the window opens.
    setTabOrder(lb_Items, pn_Entry);
    lb_Items->addItems(choices.split(QLatin1Char('~')));
    ed_Entry->setReadOnly(!freeEntry);
    pn_Entry->setVisible(freeEntry);
    connect(lb_Items, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ed_Entry->setText(item->text()); });
    onAction(lb_Items, &QListWidget::itemDoubleClicked, [this](QListWidgetItem* item) {
        ed_Entry->setText(item->text());
        confirm();
    });
    lb_Items->installEventFilter(this);
    onAction(btn_OK, &QPushButton::clicked, [this] { confirm(); });
    connect(btn_Cancel, &QPushButton::clicked, this, &TPPWinSelection::reject);
    setWindowFlag(Qt::Tool, true);
}

void TPPWinSelection::confirm() {
    result_ = ed_Entry->text();
    accept();
}

// An override rather than a slot of the button, so closing the window through QDialog's own paths
// also empties the result.
void TPPWinSelection::reject() {
    result_.clear();
    QDialog::reject();
}

bool TPPWinSelection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lb_Items && event->type() == QEvent::KeyRelease && isVisible()) {
        // The release comes after the list has moved its selection, so the box already holds the
        // new item when Enter confirms below.
        if (QListWidgetItem* item = lb_Items->currentItem(); item && item->isSelected())
            ed_Entry->setText(item->text());
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            confirm();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
