#include "client/base/shell/TPPMDIForm.h"

#include "client/base/kernel/PPMarketplace.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

TPPMDIForm* PPMDIForm = nullptr;

TPPMDIForm::TPPMDIForm(QWidget* parent)
    : QMainWindow(parent), Timer2(new QTimer(this)), Timer1(new QTimer(this)), mdiArea_(new QMdiArea(this)),
      progress_(new QProgressBar(this)) {
    Timer2->setInterval(1000);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TPPMDIForm::timer1Tick);
    for (QLabel*& panel : panels_) {
        panel = new QLabel(this);
        statusBar()->addWidget(panel, 1);
    }
    progress_->setRange(0, 100);
    progress_->setVisible(false);
    statusBar()->addPermanentWidget(progress_);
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
    PPFrame::publish(this);
    Marketplace = nullptr;
}

TPPMDIForm::~TPPMDIForm() {
    if (PPMDIForm == this)
        PPMDIForm = nullptr;
    PPFrame::withdraw(this);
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

void TPPMDIForm::SetStatusText(int panel, const QString& text) {
    if (panel >= 0 && panel < StatusPanelCount)
        panels_[panel]->setText(text);
}

QString TPPMDIForm::GetStatusText(int panel) const {
    return panel >= 0 && panel < StatusPanelCount ? panels_[panel]->text() : QString();
}

void TPPMDIForm::ShowProgress(int value) {
    if (value <= 0 || value >= 100) {
        progress_->setVisible(false);
        return;
    }
    const bool moved = progress_->value() != value || !progress_->isVisible();
    progress_->setVisible(true);
    progress_->setValue(value);
    // The bar moves while the caller keeps the thread busy.
    if (moved)
        QApplication::processEvents();
}

bool TPPMDIForm::ProgressVisible() const {
    return !progress_->isHidden();
}

int TPPMDIForm::ProgressValue() const {
    return progress_->value();
}

bool TPPMDIForm::GetTimer() const {
    return Timer1->isActive();
}

void TPPMDIForm::SetTimer(bool on) {
    if (!on) {
        Timer1->stop();
        return;
    }
    elapsed_.start();
    SetStatusText(0, QString());
    TaskMessage.clear();
    Timer1->start();
}

void TPPMDIForm::timer1Tick() {
    const qint64 seconds = elapsed_.isValid() ? elapsed_.elapsed() / 1000 : 0;
    SetStatusText(0, TaskName + QStringLiteral(" %1:%2")
                                    .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                                    .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}
