#pragma once
// The operation plan's page: the task grid on the left, on the right (349 wide, beside a
// splitter) one tab per indicator and the message tab "消息" with its list and the buttons
// "另存为(&S)" (the lines into a text file) and "清除(&C)".
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

class TPPFrameDomainOpPlan : public QWidget {
    Q_OBJECT

public:
    TPPFrameDomainOpPlan();

    // Asks for a file ("将消息保存为", text files) and writes the message lines to it; the
    // suffix ".txt" is added to a name without one. False when the user cancelled.
    bool SaveMessages();

    QWidget* gridOpTask = nullptr; // the task grid's host
    QSplitter* cxSplitter2 = nullptr;
    QTabWidget* pgInfo = nullptr;
    QWidget* cxTabSheet1 = nullptr; // "消息"
    QPlainTextEdit* memMsg = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* cxButton2 = nullptr; // "另存为(&S)"
    QPushButton* cxButton1 = nullptr; // "清除(&C)"
};
