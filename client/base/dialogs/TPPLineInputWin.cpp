/*
 * Edits a caller's string in a text box. The string is held by reference, so it must outlive the
 * window, and only OK writes to it.
 */
#include "client/base/dialogs/TPPLineInputWin.h"

#include "platform/QVText.h"

#include <QPlainTextEdit>
#include <QPushButton>

TPPLineInputWin::TPPLineInputWin(QWidget* owner, QString& text, const QString& caption) : PPWindow(owner), text_(text) {
    openForm(this);
    setWindowTitle(caption);
    mm_Text->setPlainText(text);
    connect(btn_OK, &QPushButton::clicked, this, [this] {
        text_ = qv::trimStr(mm_Text->toPlainText());
        accept();
    });
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}
