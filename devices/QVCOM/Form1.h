#pragma once
// The input window "密码输入" of the card-reader component: a multi-line text, 确定 (or Enter
// in the text) hides the window and the text is taken. Topmost; placed at X and Y pixels, or
// centred on the screen where they are 0. The text is plain input, not a password.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace QVCOM {

class Form1 : public QDialog {
    Q_OBJECT
public:
    // The text the window starts with.
    static const QString InitialText;

    Form1(int x, int y);

    // Removes the window's close command, so neither its close box nor the keyboard closes it.
    static void Disabled(QWidget* window);

    QPlainTextEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    int x_;
    int y_;
};

} // namespace QVCOM
