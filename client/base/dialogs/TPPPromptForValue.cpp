/*
 * Asks for one value and writes it to the caller's string, which must outlive the window. OK on an
 * empty box also leaves it empty.
 */
#include "client/base/dialogs/TPPPromptForValue.h"

#include "platform/QVText.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TPPPromptForValue::TPPPromptForValue(QWidget* owner, QString& result) : PPWindow(owner), result_(result) {
    result_.clear();
    openForm(this);
    connect(btn_OK, &QPushButton::clicked, this, [this] {
        result_ = qv::trimStr(cb_Editor->currentText());
        accept();
    });
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}
