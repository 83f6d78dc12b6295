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
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kYesNo = 4;
constexpr int kYes = 6;

QString translated(const QString& text, const QString& eri) {
    return Marketplace ? Marketplace->Translate(text, eri) : text;
}

} // namespace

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
    : QDialog(owner), PageControl1(new QTabWidget(this)), TabSheet1(new QWidget), TabSheet2(new QWidget),
      lb_Themes(new QListWidget), bt_ApplyThemes(new QPushButton(QStringLiteral("应用主题(&A)"))),
      bt_systemfont(new QPushButton(QStringLiteral("系统字体设定(&F)"))),
      fontexample(new QLabel(QStringLiteral("字体样例"))), FontDialog1(new QFontDialog(this)),
      cxButton3(new QPushButton(QStringLiteral("清除程序缓存"))),
      cxLabel2(new QLabel(QStringLiteral("不要在服务器上使用"))),
      cxButton4(new QPushButton(QStringLiteral("清除本地报表格式文件"))),
      cxLabel4(new QLabel(
          QStringLiteral("删除本地报表格式文件,删除后系统会从服务器下载,若本地报表文件格式修改过,请慎重使用。"))),
      cxLabel3(new QLabel), versioninfo(new QLabel), cxButton6(new QPushButton(QStringLiteral("关闭(&C)"))),
      enterpriseCode_(qv::upTrim(enterpriseCode)) {
    setWindowTitle(QStringLiteral("系统设置"));
    resize(611, 420);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto* themes = new QHBoxLayout(TabSheet1);
    themes->addWidget(lb_Themes, 1);
    auto* themeButtons = new QVBoxLayout;
    themeButtons->addWidget(bt_ApplyThemes);
    themeButtons->addWidget(bt_systemfont);
    themeButtons->addWidget(fontexample);
    themeButtons->addStretch();
    themes->addLayout(themeButtons);

    auto* options = new QVBoxLayout(TabSheet2);
    auto* cache = new QHBoxLayout;
    cache->addWidget(cxButton3);
    cache->addWidget(cxLabel2, 1);
    cxLabel2->setStyleSheet(QStringLiteral("color: red"));
    options->addLayout(cache);
    auto* rpt = new QHBoxLayout;
    rpt->addWidget(cxButton4);
    rpt->addWidget(cxLabel4, 1);
    cxLabel4->setWordWrap(true);
    options->addLayout(rpt);
    options->addWidget(cxLabel3);
    cxLabel3->setWordWrap(true);
    options->addWidget(versioninfo);
    options->addStretch();

    PageControl1->addTab(TabSheet1, QStringLiteral("界面主题"));
    PageControl1->addTab(TabSheet2, QStringLiteral("系统选项"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cxButton6);
    layout->addLayout(bottom);
    FontDialog1->setModal(true);
    lb_Themes->addItems(BuiltInThemes());

    connect(bt_ApplyThemes, &QPushButton::clicked, this, PPUserAction([this] { bt_ApplyThemesClick(); }));
    connect(lb_Themes, &QListWidget::itemDoubleClicked, this, PPUserAction([this] { lb_ThemesDblClick(); }));
    connect(bt_systemfont, &QPushButton::clicked, this, PPUserAction([this] { bt_systemfontClick(); }));
    connect(cxButton3, &QPushButton::clicked, this, PPUserAction([this] { cxButton3Click(); }));
    connect(cxButton4, &QPushButton::clicked, this, PPUserAction([this] { cxButton4Click(); }));
    // The cancel button: Esc closes the window.
    connect(cxButton6, &QPushButton::clicked, this, PPUserAction([this] { cxButton6Click(); }));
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
            lb_Themes->clear();
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                const QString entry = qv::trimStr(line);
                if (entry.isEmpty())
                    continue;
                const qsizetype equals = entry.indexOf(QLatin1Char('='));
                const QString skin = equals < 0 ? entry : entry.left(equals);
                const QString shown = equals < 0 ? QString() : entry.mid(equals + 1);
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
    const QString folder = root + QStringLiteral("cache");
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink()) {
        if (!QDir().mkpath(folder))
            throw PPException(QStringLiteral("无法创建缓存文件路径"), nullptr);
        return;
    }
    // Only the folder itself, directly inside the enterprise's folder: a link, even one that
    // points into the enterprise's folder, is never followed.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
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
        const QFileInfo target(aside);
        if (target.exists() || target.isSymLink() || !QDir().rename(folder, aside))
            throw PPException(QStringLiteral("无法清除目录!"), nullptr);
        Marketplace->MessageBoxA(QStringLiteral("清除完毕!"), 0);
        return;
    }
    if (!QDir().mkpath(folder))
        throw PPException(QStringLiteral("无法创建缓存文件路径"), nullptr);
}
