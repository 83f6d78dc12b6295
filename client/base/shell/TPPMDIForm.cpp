/*
 * Builds and runs the client's main window and ties its life to the marketplace's. The constructor
 * lays out the status line, sets the default editor styles and registers an idle handler;
 * FormCreate then overrides parts of that from the deploy file. From then on the task timer's
 * ticks, callers' progress reports and the idle handler drive the display, and idle time also
 * closes the window when the application's run state asks for it. closeEvent raises closing_
 * first, which silences the idle work and the status layout while the sheets' services and then
 * the marketplace are destroyed.
 */
#include "client/base/shell/TPPMDIForm.h"

#include "client/base/kernel/PPDeploy.h"
#include "client/base/kernel/PPDomainAppSvr.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "core/gui/PCToolsGui.h"
#include "core/tools/PCTools.h"
#include "platform/QVIdleDispatcher.h"
#include "platform/QVText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <memory>

TPPMDIForm* PPMDIForm = nullptr;

namespace {

const QString kVersionMark = QStringLiteral(" V12");

QFont styleFont() {
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    return font;
}

} // namespace

TPPMDIForm::TPPMDIForm(QWidget* parent)
    : PPWindow(parent), Timer2(new QTimer(this)), Timer1(new QTimer(this)), ProgressBar1(new QProgressBar),
      StaticText1(new QLabel), progressPanel_(new QWidget(this)) {
    openForm(this);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    // The qualified call reaches Qt's setFont; the two-argument setFont of this class hides that
    // name and would also change the styles, the bars and the sheets.
    QMainWindow::setFont(font);
    Timer2->setInterval(1000);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, PPUserAction([this] { Timer1Timer(); }));
    // Panel 1 is a container: the progress bar and, in its place while no progress shows, a text.
    auto* container = new QHBoxLayout(progressPanel_);
    container->setContentsMargins(0, 0, 0, 0);
    // Neither widget was given a parent: adding them to this layout makes progressPanel_ their
    // owner.
    container->addWidget(ProgressBar1);
    container->addWidget(StaticText1);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setVisible(false);
    StaticText1->setAutoFillBackground(true);
    StaticText1->setBackgroundRole(QPalette::Window);
    for (int i = 0; i < StatusPanelCount; ++i) {
        // Panel 1 enters the status line as the whole container, while panels_[1] points at the
        // label inside, so text written to that index lands in the label.
        if (i == 1) {
            panels_[i] = StaticText1;
            statusBar()->addWidget(progressPanel_);
            continue;
        }
        panels_[i] = new QLabel(this);
        if (i > 1)
            panels_[i]->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(panels_[i], i == 0 ? 1 : 0);
    }
    addAction(Action2);
    onAction(Action2, &QAction::triggered, [this] { Action2Execute(); });
    Style_ReadOnlyCol = {QColor(0xF0, 0xF0, 0xF0), Qt::black, styleFont()};
    Style_RequiredCol = {QColor(0xE2, 0xEF, 0xE2), Qt::black, styleFont()}; // 14872546 in BGR order
    Style_Normal = {Qt::white, Qt::black, styleFont()};
    // The handler captures this, so the destructor has to take it out again by the number stored
    // here.
    idleHandler_ = QVIdleDispatcher::instance().add([this] { ApplicationEvents1Idle(); });
    PPMDIForm = this;
    PPFrame::publish(this);
    Marketplace = nullptr;
}

TPPMDIForm::~TPPMDIForm() {
    QVIdleDispatcher::instance().remove(idleHandler_);
    if (PPMDIForm == this)
        PPMDIForm = nullptr;
    PPFrame::withdraw(this);
}

void TPPMDIForm::FormCreate() {
    PPDeploy& deploy = PPDeploy::current();
    if (deploy.HasNode(QStringLiteral("SYSTEM"))) {
        // A flag counts only when its trimmed, upper-cased text is exactly FALSE or TRUE; any
        // other text keeps the default.
        auto flag = [](const char* name) { return qv::upTrim(PPDeploy::Attribute(QStringLiteral("SYSTEM"), name)); };
        if (flag("MENU") == QLatin1String("FALSE"))
            menuBar()->setVisible(false);
        if (flag("TOOLBAR") == QLatin1String("FALSE"))
            BarMngrBar2->setVisible(false);
        else if (flag("SMALLICON") == QLatin1String("TRUE"))
            BarMngrBar2->setIconSize(QSize(16, 16));
        QScreen* screen = QGuiApplication::primaryScreen();
        if (flag("BORDER") == QLatin1String("FALSE")) {
            setWindowFlag(Qt::FramelessWindowHint, true);
            if (screen)
                setGeometry(screen->geometry());
        } else if (screen) {
            setGeometry(screen->availableGeometry());
        }
        const struct {
            const char* name;
            TPPEditStyle* style;
        } colours[] = {{"COLORREADONLY", &Style_ReadOnlyCol},
                       {"COLORREQUIRE", &Style_RequiredCol},
                       {"COLORNORMAL", &Style_Normal}};
        for (const auto& c : colours) {
            quint32 rgb = 0;
            // A text that does not convert leaves the constructor's colour in place.
            if (PCTools::StringToColor(flag(c.name), rgb))
                c.style->Color = QColor::fromRgb(rgb);
        }
    }
    // The shortcuts are read outside the SYSTEM test, so a deploy file with KEYS alone still gets
    // them; pairs with a blank name or value are skipped.
    for (const auto& key : deploy.NodeAttributes(QStringLiteral("KEYS"))) {
        const QString name = qv::trimStr(key.first);
        const QString value = qv::trimStr(key.second);
        if (!name.isEmpty() && !value.isEmpty())
            deploy.AddShortCut(name, value);
    }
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
    // The accelerator is added after translating, so its letter stays the same in every language:
    // 文件 becomes its translation plus (&F).
    for (const auto& c : captions)
        c.menu->setTitle(Marketplace->Translate(QString::fromUtf16(c.text), QString()) + QLatin1String(c.accelerator));
}

int TPPMDIForm::MDIChildCount() const {
    return int(mdiArea->subWindowList().size());
}

void TPPMDIForm::ShowStatusMsg(int panel, const QString& text) {
    if (panel < 0 || panel >= StatusPanelCount)
        return;
    // While progress shows, a text for panel 1 is dropped, not kept for later.
    if (panel == 1 && StaticText1->isHidden())
        return;
    panels_[panel]->setText(text);
}

QString TPPMDIForm::GetStatusText(int panel) const {
    return panel >= 0 && panel < StatusPanelCount ? panels_[panel]->text() : QString();
}

void TPPMDIForm::ShowProgress(int value) {
    // 0 and 100 both mean no bar, so a caller that ends its loop at 100 needs no separate call to
    // hide it.
    if (value <= 0 || value >= 100) {
        ProgressBar1->setVisible(false);
        StaticText1->setVisible(true);
        return;
    }
    if (ProgressBar1->isHidden()) {
        ProgressBar1->setVisible(true);
        StaticText1->setVisible(false);
    }
    // An unchanged value skips the event processing, so frequent callers pay only for real steps.
    // A changed one lets queued events run inside this call, and the caller's surroundings may
    // have changed when it returns.
    if (ProgressBar1->value() != value) {
        ProgressBar1->setValue(value);
        // The bar moves while the caller keeps the thread busy.
        QApplication::processEvents();
    }
}

bool TPPMDIForm::ProgressVisible() const {
    return !ProgressBar1->isHidden();
}

int TPPMDIForm::ProgressValue() const {
    return ProgressBar1->value();
}

bool TPPMDIForm::GetTimer() const {
    return Timer1->isActive();
}

namespace {

// 3725 seconds give 1 时 2 分 5 秒; hours are not wrapped into days.
QString elapsedText(qint64 s) {
    return QStringLiteral(" 耗时:%1 时 %2 分 %3 秒 ").arg(s / 3600).arg((s / 60) % 60).arg(s % 60);
}

} // namespace

void TPPMDIForm::SetTimer(bool on) {
    // Must come before the reset below, which clears the count and the clock. Ticks get lost while
    // the thread is busy, so the larger value wins: 3 counted ticks and 7400 ms on the clock
    // report 7 seconds.
    if (!on && Timer1->isActive() && TaskClock.isValid())
        TaskMessage = elapsedText(std::max<qint64>(ElapsedSeconds, TaskClock.elapsed() / 1000));
    ElapsedSeconds = 0;
    ShowStatusMsg(0, QString());
    if (!on) {
        Timer1->stop();
        TaskClock.invalidate();
        return;
    }
    TaskMessage.clear();
    TaskClock.start();
    Timer1->start();
}

void TPPMDIForm::Timer1Timer() {
    const int s = ++ElapsedSeconds;
    TaskMessage = elapsedText(s);
    ShowStatusMsg(0, QStringLiteral(" 任务 ") + TaskName + TaskMessage);
}

void TPPMDIForm::ApplicationEvents1Idle() {
    // During closeEvent the services are being torn down, so idle work stops as soon as closing_
    // is set.
    if (!Marketplace || closing_)
        return;
    PPMetaDataMngrPP* pp = Marketplace->GetPresentationMngr();
    if (pp && pp->AfterLoginDone()) {
        if (pp->MenuAndToolBarSvr)
            pp->MenuAndToolBarSvr->Idle();
        if (pp->GlobleCommandSvr)
            pp->GlobleCommandSvr->Idle();
    }
    // The services may have gone with the marketplace meanwhile: ask again.
    if (Marketplace && (pp = Marketplace->GetPresentationMngr()) && pp->AppSvr && pp->AppSvr->RunState == 3)
        close();
}

void TPPMDIForm::Action2Execute() {
    if (Marketplace)
        Marketplace->ShortCutAction();
}

void TPPMDIForm::recoverfont() {
    if (!Marketplace)
        return;
    const QString text = qv::trimStr(Marketplace->GetLocalParam(QStringLiteral("default"), QStringLiteral("font")));
    if (text.isEmpty())
        return;
    QFont font;
    PCToolsGui::recoveryFont(text, font);
    // Not saved again, since the font was just read from that very setting.
    setFont(font, false);
}

void TPPMDIForm::setFont(const QFont& font, bool save) {
    // Sheets opened later take their tab font from Style_Normal in their constructor, so the
    // styles are changed even when no sheet is open.
    for (TPPEditStyle* style : {&Style_Normal, &Style_ReadOnlyCol, &Style_RequiredCol})
        style->Font = font;
    menuBar()->setFont(font);
    BarMngrBar2->setFont(font);
    statusBar()->setFont(font);
    for (QMdiSubWindow* w : mdiArea->subWindowList())
        if (auto* sheet = qobject_cast<TPPSheet*>(w->widget()))
            sheet->setFont(font);
    if (save && Marketplace)
        Marketplace->SetLocalParam(QStringLiteral("default"), QStringLiteral("font"), PCToolsGui::fontToString(font));
}

void TPPMDIForm::showEvent(QShowEvent* event) {
    if (!windowTitle().endsWith(kVersionMark))
        setWindowTitle(windowTitle() + kVersionMark);
    QMainWindow::showEvent(event);
}

void TPPMDIForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutStatusLine();
}

void TPPMDIForm::layoutStatusLine() {
    if (closing_)
        return;
    progressPanel_->setFixedWidth(200);
    panels_[2]->setFixedWidth(220);
    panels_[3]->setFixedWidth(190);
    // 610 is the sum of the three fixed widths above, 200 + 220 + 190: a status bar 1000 wide
    // leaves 390 for panel 0. Below 610 the width stays 0 instead of going negative.
    panels_[0]->setFixedWidth(qMax(0, statusBar()->width() - 610));
}

void TPPMDIForm::closeEvent(QCloseEvent* event) {
    closing_ = true;
    Timer1->stop();
    Timer2->stop();
    // The sheets' services belong to the marketplace's entities: they go before it.
    for (QMdiSubWindow* w : mdiArea->subWindowList())
        if (auto* sheet = qobject_cast<TPPSheet*>(w->widget())) {
            const std::unique_ptr<PPDomainSheetSvr> closing(sheet->SheetSvr);
        }
    if (PPMarketplace* market = Marketplace) {
        // Destroyed also when its unloading raises.
        const std::unique_ptr<PPMarketplace> closing(market);
        market->UnLoad();
        // The global stays set while UnLoad runs, so code called from there can still reach the
        // marketplace, and is cleared before the unique_ptr destroys the object.
        Marketplace = nullptr;
    }
    QMainWindow::closeEvent(event);
}

void TPPMDIForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && Marketplace &&
        Marketplace->getHideWinWhenMinimize())
        Marketplace->setTaskBarVisible(false);
}
