#include "client/base/shell/TPPMDIForm.h"

#include "client/base/framework/PPMarketplace.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QTimer>

TPPMDIForm* PPMDIForm = nullptr;

TPPMDIForm::TPPMDIForm(QWidget* parent) : QMainWindow(parent), Timer2(new QTimer(this)), mdiArea_(new QMdiArea(this)) {
    Timer2->setInterval(1000);
    setCentralWidget(mdiArea_);
    QMenuBar* bar = menuBar();
    mn_File = bar->addMenu(QStringLiteral("文件(&F)"));
    mn_Edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    mn_View = bar->addMenu(QStringLiteral("视图(&V)"));
    mn_Object = bar->addMenu(QStringLiteral("对象(&O)"));
    mn_Tools = bar->addMenu(QStringLiteral("工具(&T)"));
    mn_Window = bar->addMenu(QStringLiteral("窗口(&W)"));
    mn_Help = bar->addMenu(QStringLiteral("帮助(&H)"));
    PPMDIForm = this;
    Marketplace = nullptr;
}

TPPMDIForm::~TPPMDIForm() {
    if (PPMDIForm == this)
        PPMDIForm = nullptr;
}

void TPPMDIForm::LanguageChanged() {
    if (!Marketplace)
        return;
    const struct {
        QMenu* menu;
        const char16_t* text;
        const char* accelerator;
    } captions[] = {{mn_File, u"文件", "(&F)"},   {mn_Edit, u"编辑", "(&E)"},  {mn_View, u"视图", "(&V)"},
                    {mn_Object, u"对象", "(&O)"}, {mn_Tools, u"工具", "(&T)"}, {mn_Help, u"帮助", "(&H)"},
                    {mn_Window, u"窗口", "(&W)"}};
    for (const auto& c : captions)
        c.menu->setTitle(Marketplace->Translate(QString::fromUtf16(c.text), QString()) + QLatin1String(c.accelerator));
}

int TPPMDIForm::MDIChildCount() const {
    return int(mdiArea_->subWindowList().size());
}
