/*
 * Offers key presses in three combo boxes to one handler before the boxes act on them. The
 * constructor installs the frame as event filter, and eventFilter swallows a key that the handler
 * marks as handled.
 */
#include "client/edit/processing/TPPFrameInPanel_TProcess.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

TPPFrameInPanel_TProcess::TPPFrameInPanel_TProcess(QWidget* owner, PPDomainSheetSvr* sheet) : PPWindow(owner, sheet) {
    openForm(this);
    MinWidth = 620;
    MinHeight = 200;
    // The green strip of the audit form, whatever the skin's colours.
    Panel_Title->setStyleSheet(QStringLiteral("QLabel#Panel_Title { background-color: #c0dcc0; color: black; }"));
    for (QComboBox* box : {cb_Source, cb_Result, cb_Reason}) {
        box->installEventFilter(this);
        // The editable box's keys reach its line edit first.
        if (box->lineEdit())
            box->lineEdit()->installEventFilter(this);
    }
}

bool TPPFrameInPanel_TProcess::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && OnKeyDown) {
        QObject* box = watched;
        // Keys typed into the text of cb_Reason arrive from its inner line edit; the handler gets
        // the box itself as sender.
        if (watched == cb_Reason->lineEdit())
            box = cb_Reason;
        auto* key = static_cast<QKeyEvent*>(event);
        // Starts false for each key, so a handler that leaves it alone lets the key through.
        bool handled = false;
        OnKeyDown(box, key->key(), key->modifiers(), handled);
        if (handled)
            return true;
    }
    return PPWindow::eventFilter(watched, event);
}
