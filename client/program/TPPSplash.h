#pragma once
// The splash window of the start: the product picture (pic/Logo.jpg, else pic/Logo.bmp of the
// installation folder) stretched over a borderless window at the screen centre. Its widgets come
// from the form TPPSplash.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPSplash.h"

#include <QWidget>

class ECMarketplace;
class QLabel;

class TPPSplash : public PPWindow<QWidget>, public Ui::TPPSplash {
    Q_OBJECT

public:
    // owner: the marketplace, which destroys it.
    explicit TPPSplash(ECMarketplace* owner);
    // Loads the picture; a missing picture is an error for the program's error handler, and the
    // window stays without one.
    void FormCreate();
};

// The picture file of splash and about box: Logo.jpg, else Logo.bmp of the picture folder;
// raises the file error when neither exists.
QString PPLogoFile();
// Loads the logo into the label, stretched; errors go to the program's error handler.
void PPLoadLogo(QLabel* label);
