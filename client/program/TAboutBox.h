#pragma once
// The about box ("关于本系统"): the product picture fills the window, the application title and
// the close button stand over its bottom edge. Its widgets come from the form TAboutBox.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TAboutBox.h"

#include <QDialog>

class TAboutBox : public PPWindow<QDialog>, public Ui::TAboutBox {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner);
    // The title into ProductName, then the picture.
    void FormCreate();
    void cxButton1Click();
};
