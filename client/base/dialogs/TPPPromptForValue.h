#pragma once
// The window that asks for one value: a combo box of choices (or free text) with OK and Cancel.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TPPPromptForValue : public QDialog {
    Q_OBJECT

public:
    // result: emptied now; OK stores the combo box's text, trimmed; Cancel leaves it empty.
    TPPPromptForValue(QWidget* owner, QString& result);

    QComboBox* cb_Editor;
    QLabel* lb_Name;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;

private:
    QString& result_;
};
