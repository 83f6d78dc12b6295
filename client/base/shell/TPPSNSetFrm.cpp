/*
 * Runs the options window of one enterprise, whose code is fixed at construction and picks the
 * translations, the local folder and the login session. FormCreate fills the window at the end of
 * the constructor and may swap the built-in skin names for the application's own list, kept in
 * themes_ in step with the rows of lb_Themes. The look settings take effect through Marketplace
 * and PPMDIForm and are stored as local parameters. The two clearing buttons ask first and then
 * work on a folder below the enterprise's path; what cannot be cleared is raised as a PPException.
 */
#include "client/base/shell/TPPSNSetFrm.h"

#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPServerLink.h"
#include "client/base/shell/TPPMDIForm.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

namespace {

// Values of the Windows message box: 4 asks with Yes and No buttons, 6 is the answer Yes. The
// callers compare with Yes, so any other way out of the question leaves the files alone.
constexpr int kYesNo = 4;
constexpr int kYes = 6;

} // namespace

// The names double as skin names: with no theme list, bt_ApplyThemesClick passes the row's text on
// unchanged, so they are not translated.
QStringList TPPSNSetFrm::BuiltInThemes() {
    return {QStringLiteral("Black"),
            QStringLiteral("Blue"),
            QStringLiteral("Caramel"),
            QStringLiteral("Coffee"),
            QStringLiteral("DarkRoom"),
            QStringLiteral("DarkSide"),
            QStringLiteral("Foggy"),
            QStringLiteral("GlassOceans"),
            QStringLiteral("iMaginary"),
            QStringLiteral("Lilian"),
            QStringLiteral("LiquidSky"),
            QStringLiteral("LondonLiquidSky"),
            QStringLiteral("McSkin"),
            QStringLiteral("MoneyTwins"),
            QStringLiteral("Office2007Black"),
            QStringLiteral("Office2007Blue"),
            QStringLiteral("Office2007Green"),
            QStringLiteral("Office2007Pink"),
            QStringLiteral("Office2007Silver"),
            QStringLiteral("Pumpkin"),
            QStringLiteral("sCore"),
            QStringLiteral("scxPCPainter"),
            QStringLiteral("sDefaultPainters"),
            QStringLiteral("Seven"),
            QStringLiteral("sForm"),
            QStringLiteral("Sharp"),
            QStringLiteral("Silver"),
            QStringLiteral("SpringTime"),
            QStringLiteral("Stardust"),
            QStringLiteral("Summer2008"),
            QStringLiteral("Valentine"),
            QStringLiteral("Xmas2008Blue")};
}

TPPSNSetFrm::TPPSNSetFrm(QWidget* owner, const QString& enterpriseCode)
    : PPWindow(owner), FontDialog1(nullptr), enterpriseCode_(qv::upTrim(enterpriseCode)) {
    openForm(this);
    FontDialog1 = new QFontDialog(this);
    // Example: a free area of 1920 by 1040 from 0,0 has its centre at 959,519, a window of 600 by
    // 400 has its own at 299,199, so it moves to 660,320.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FontDialog1->setModal(true);
    lb_Themes->addItems(BuiltInThemes());

    onAction(bt_ApplyThemes, &QPushButton::clicked, [this] { bt_ApplyThemesClick(); });
    onAction(lb_Themes, &QListWidget::itemDoubleClicked, [this] { lb_ThemesDblClick(); });
    onAction(bt_systemfont, &QPushButton::clicked, [this] { bt_systemfontClick(); });
    onAction(cxButton3, &QPushButton::clicked, [this] { cxButton3Click(); });
    onAction(cxButton4, &QPushButton::clicked, [this] { cxButton4Click(); });
    // The cancel button: Esc closes the window.
    onAction(cxButton6, &QPushButton::clicked, [this] { cxButton6Click(); });
    // Comes last, because it writes into the widgets made by openForm and may replace the built-in
    // names added above.
    FormCreate();
}

TPPSNSetFrm::~TPPSNSetFrm() = default;

void TPPSNSetFrm::FormCreate() {
    const QString& eri = enterpriseCode_;
    PageControl1->setTabText(0, translated(QStringLiteral("界面主题"), eri));
    PageControl1->setTabText(1, translated(QStringLiteral("系统选项"), eri));
    cxButton3->setText(translated(QStringLiteral("清除程序缓存"), eri));
    cxLabel2->setText(translated(QStringLiteral("不要在服务器上使用"), eri));
    cxButton4->setText(translated(QStringLiteral("清除本地报表格式文件"), eri));
    cxLabel4->setText(translated(
        QStringLiteral("删除本地报表格式文件,删除后系统会从服务器下载,若本地报表文件格式修改过,请慎重使用"), eri));
    cxButton6->setText(translated(QStringLiteral("(*关闭*)"), eri) + QStringLiteral("(&C)"));
    bt_ApplyThemes->setText(translated(QStringLiteral("(*应用主题*)"), eri) + QStringLiteral("(&A)"));

    // Emptied first, because an empty themes_ is what tells bt_ApplyThemesClick to read the skin
    // name from the row itself.
    themes_.clear();
    if (Marketplace) {
        const QString appERI = QStringLiteral("_PP.APP.SVRAPP");
        PCAttributeDef* def = Marketplace->GetAttDefByERI(appERI);
        const XMLNode node = def ? def->GetDefNode().FindNode(QStringLiteral("THEMES")) : XMLNode();
        // A list written as elements instead of lines is no theme list.
        bool lines = bool(node);
        for (XMLNode child = node ? node.FirstChild() : XMLNode(); child && lines; child = child.NextSibling())
            lines = !child.IsElement();
        const QString text = lines ? qv::trimStr(node.Text()) : QString();
        if (!text.isEmpty()) {
            // The built-in names go only once there is text to replace them; being trimmed, it
            // holds at least one entry.
            lb_Themes->clear();
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                const QString entry = qv::trimStr(line);
                if (entry.isEmpty())
                    continue;
                // The first equals sign divides the entry: Blue=Sky=1 gives the skin Blue and the
                // text Sky=1.
                const qsizetype equals = entry.indexOf(QLatin1Char('='));
                const QString skin = equals < 0 ? entry : entry.left(equals);
                const QString shown = equals < 0 ? QString() : entry.mid(equals + 1);
                // One pair and one row are added together, so a row number is also the index in
                // themes_.
                themes_.append({qv::trimStr(skin), shown});
                lb_Themes->addItem(translated(shown, eri));
            }
        }
    }

    cxLabel3->setText(translated(QStringLiteral("文件保存目录"), eri) + PPServerLink::of(enterpriseCode_).GetPath());
    fontexample->setText(translated(QStringLiteral("字体样例"), eri));
    fontexample->setFont(PPMDIForm ? PPMDIForm->Style_Normal.Font : QApplication::font());
    bt_systemfont->setText(translated(QStringLiteral("系统字体设定"), eri) + QStringLiteral("(&F)"));

    PPMetaDataMngrCOMP* manager = Marketplace ? Marketplace->GetMetaDataMngrCOMP(enterpriseCode_) : nullptr;
    const PCLoginSession* session = manager ? manager->getSession() : nullptr;
    // Without a marketplace, manager or session the label stands alone, with no release behind it.
    versioninfo->setText(QStringLiteral("版本:") +
                         (session ? session->getUserProperty(QStringLiteral("CLIENTRELEASE")) : QString()));
}

void TPPSNSetFrm::bt_ApplyThemesClick() {
    const int row = lb_Themes->currentRow();
    if (row < 0)
        return;
    QString skin;
    if (themes_.isEmpty())
        skin = lb_Themes->item(row)->text();
    else if (row < themes_.size())
        skin = themes_[row].first;
    if (skin.isEmpty() || !Marketplace)
        return;
    Marketplace->SetSkinName(skin);
    Marketplace->SetLocalParam(QStringLiteral("default"), QStringLiteral("skinname"), skin);
}

void TPPSNSetFrm::bt_systemfontClick() {
    FontDialog1->setCurrentFont(PPMDIForm ? PPMDIForm->Style_Normal.Font : QApplication::font());
    if (FontDialog1->exec() != QDialog::Accepted)
        return;
    const QFont chosen = FontDialog1->selectedFont();
    // The main window's setFont also stores the font; with no main window only the sample changes.
    if (PPMDIForm)
        PPMDIForm->setFont(chosen, true);
    fontexample->setFont(chosen);
}

void TPPSNSetFrm::cxButton3Click() {
    if (!Marketplace ||
        Marketplace->MessageBoxA(QStringLiteral("操作将删除本地缓存文件,删除后将从服务器重新自动生成最新功能信息"),
                                 kYesNo) != kYes)
        return;
    const QString root = PPServerLink::of(enterpriseCode_).GetPath();
    // The name is joined on directly, so GetPath() has to end with a separator.
    const QString folder = root + QStringLiteral("cache");
    const QFileInfo info(folder);
    // exists() follows links and is false for one whose target is gone, so isSymLink() is asked as
    // well; otherwise such a link would pass for a missing folder.
    if (!info.exists() && !info.isSymLink()) {
        if (!QDir().mkpath(folder))
            throw PPException(QStringLiteral("无法创建缓存文件路径"), nullptr);
        return;
    }
    // Only the folder itself, directly inside the enterprise's folder: a link, even one that
    // points into the enterprise's folder, is never followed.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    // The order counts: DeleteFolder comes last in the chain and runs only when the tests before
    // it have passed. canonicalFilePath() resolves links and gives an empty string for a missing
    // path, hence the check of realRoot.
    if (info.isSymLink() || !info.isDir() || realRoot.isEmpty() ||
        info.canonicalFilePath() != realRoot + QStringLiteral("/cache") || !PCTools::DeleteFolder(folder))
        throw PPException(QStringLiteral("无法清除目录!"), nullptr);
    Marketplace->MessageBoxA(QStringLiteral("清除完毕!"), 0);
}

void TPPSNSetFrm::cxButton4Click() {
    if (!Marketplace ||
        Marketplace->MessageBoxA(
            QStringLiteral("操作将删除本地报表格式文件,不要在服务器上执行,否则将需要重新安装系统格式文件"), kYesNo) !=
            kYes)
        return;
    const QString folder = PPServerLink::of(enterpriseCode_).GetPath() + QStringLiteral("rpt");
    const QFileInfo info(folder);
    if (info.exists() || info.isSymLink()) {
        // Kept under the minute's name; a second clearing within the same minute finds the name
        // taken and fails.
        const QString aside = folder + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"));
        // The old templates are kept on disk under rpt plus twelve digits, year down to minute.
        const QFileInfo target(aside);
        if (target.exists() || target.isSymLink() || !QDir().rename(folder, aside))
            throw PPException(QStringLiteral("无法清除目录!"), nullptr);
        Marketplace->MessageBoxA(QStringLiteral("清除完毕!"), 0);
        return;
    }
    // Reached only when there was no folder: an empty one is made and no message is shown.
    if (!QDir().mkpath(folder))
        throw PPException(QStringLiteral("无法创建缓存文件路径"), nullptr);
}
