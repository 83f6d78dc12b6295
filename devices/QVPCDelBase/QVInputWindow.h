#pragma once
// The input window both card-reader components show: "密码输入", topmost, a text and the buttons
// 确定 and 重置; Enter in the text presses 确定, Esc does nothing (there is no cancel button),
// and a window made Disabled cannot be closed by its close box or the keyboard.
#include <QDialog>

class QPushButton;

class QVInputWindow : public QDialog {
    Q_OBJECT
public:
    // Removes the window's close command, so neither its close box nor the keyboard closes it.
    static void Disabled(QWidget* window);

    QPushButton* Command1;
    QPushButton* Command2;

protected:
    // The text widget is the subclass's own (one line or several); it is laid out above the buttons.
    QVInputWindow(QWidget* text, QSize size);

    // Lets a Disabled window close once (the component's own request).
    void allowClose();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* text_;
};
