/*
 * Sets up a small dialog from its form: a larger font for the title label, the application's
 * display name as its text, the shared logo, and a button that closes it.
 */
#include "client/program/TAboutBox.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/program/TPPSplash.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

TAboutBox::TAboutBox(QWidget* owner) : PPWindow(owner) {
    openForm(this);
    QFont font(QStringLiteral("华文新魏"));
    font.setPixelSize(19);
    ProductName->setFont(font);
    onAction(cxButton1, &QPushButton::clicked, [this] { cxButton1Click(); });
    FormCreate();
}

void TAboutBox::FormCreate() {
    ProductName->setText(QApplication::applicationDisplayName());
    PPLoadLogo(ProgramIcon);
}

void TAboutBox::cxButton1Click() {
    close();
}
