#pragma once
// The input window "密码输入" of the card-reader component: a multi-line text, 确定 (or Enter
// in the text) hides the window and the text is taken. Topmost; placed at X and Y pixels, or
// centred on the screen where they are 0. The text is plain input, not a password.
#include "devices/QVPCDelBase/QVInputWindow.h"

class QPlainTextEdit;

namespace QVCOM {

class Form1 : public QVInputWindow {
    Q_OBJECT
public:
    // The text the window starts with.
    static const QString InitialText;

    Form1(int x, int y);

    QPlainTextEdit* Text1;

private:
    void place();

    int x_;
    int y_;
};

} // namespace QVCOM
