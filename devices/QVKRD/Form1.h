#pragma once
// The input window "密码输入" of the older card-reader component: one line of text, 确定 (or
// Enter) hides it and marks the thread's wait done, 重置 empties the text. It cannot be closed
// by the user; only the component's closepro closes it.
#include "devices/QVPCDelBase/QVInputWindow.h"

#include <QList>
#include <QPointer>

class QLineEdit;

namespace QVKRD {

// The thread's wait for the input window: -1 while it is open, 1 once 确定 was pressed.
extern thread_local int FormDone;

class Form1 : public QVInputWindow {
    Q_OBJECT
public:
    Form1();
    ~Form1() override;

    // The component's windows that are open now.
    static QList<QPointer<Form1>> openWindows();

    // Closes the window although it is disabled (what closepro posts).
    Q_INVOKABLE void closeByRequest();
    bool closedByRequest() const { return closedByRequest_; }

    QLineEdit* Text1;

private:
    bool closedByRequest_ = false;
};

} // namespace QVKRD
