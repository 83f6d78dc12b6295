#pragma once
// The about box ("关于本系统"): the product picture and the application title.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner);
    // The title into ProductName, then the picture.
    void FormCreate();
    void cxButton1Click();

    QLabel* ProgramIcon;
    QLabel* ProductName;
    QPushButton* cxButton1;
};
