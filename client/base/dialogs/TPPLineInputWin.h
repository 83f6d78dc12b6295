#pragma once
// The line-input window: a multi-line box showing a text; OK stores the box's text, trimmed.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TPPLineInputWin : public QDialog {
    Q_OBJECT

public:
    // text: shown in the box; "确定(&O)" replaces it with the box's text, trimmed; "取消(&C)"
    // leaves it as it was.
    TPPLineInputWin(QWidget* owner, QString& text, const QString& caption);

    QPlainTextEdit* mm_Text;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;

private:
    QString& text_;
};
