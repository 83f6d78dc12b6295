#include "client/program/TAboutBox.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/program/TPPSplash.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner), ProgramIcon(new QLabel(this)), ProductName(new QLabel(this)),
      cxButton1(new QPushButton(QStringLiteral("关闭(&C)"), this)) {
    setWindowTitle(QStringLiteral("关于本系统"));
    setModal(true);
    setFixedSize(493, 315);
    ProgramIcon->setScaledContents(true);
    QFont font(QStringLiteral("华文新魏"));
    font.setPixelSize(19);
    ProductName->setFont(font);
    // The picture fills the window; name and button stand over its bottom edge.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ProgramIcon, 0, 0, 2, 2);
    layout->addWidget(ProductName, 1, 0, Qt::AlignLeft | Qt::AlignBottom);
    layout->addWidget(cxButton1, 1, 1, Qt::AlignRight | Qt::AlignBottom);
    layout->setRowStretch(0, 1);
    connect(cxButton1, &QPushButton::clicked, this, PPUserAction([this] { cxButton1Click(); }));
    FormCreate();
}

void TAboutBox::FormCreate() {
    ProductName->setText(QApplication::applicationDisplayName());
    PPLoadLogo(ProgramIcon);
}

void TAboutBox::cxButton1Click() {
    close();
}
