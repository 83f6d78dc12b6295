/*
 * Finds the logo file, loads it into a label for splash and about box alike, and centres the
 * splash on the primary screen.
 */
#include "client/program/TPPSplash.h"

#include "client/program/ECMarketplace.h"
#include "client/program/TECMainForm.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

QString PPLogoFile() {
    for (const char* name : {"pic/Logo.jpg", "pic/Logo.bmp"}) {
        const QString file = PCTools::GetPathOfFile(QString::fromLatin1(name));
        if (QFileInfo(file).isFile())
            return file;
    }
    // Names only the bitmap, though both files were tried.
    throw Exception(QStringLiteral("无法打开文件") + PCTools::GetPathOfFile(QStringLiteral("pic/Logo.bmp")));
}

void PPLoadLogo(QLabel* label) {
    try {
        label->setPixmap(QPixmap(PPLogoFile()));
    } catch (const std::exception& e) {
        TECMainForm::ReportError(e);
    }
}

TPPSplash::TPPSplash(ECMarketplace*) : PPWindow(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    openForm(this);
    // On a 1920x1080 screen at the origin, a 400x300 window goes to (959-199, 539-149) = (760,
    // 390).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    FormCreate();
}

void TPPSplash::FormCreate() {
    PPLoadLogo(Image1);
}
