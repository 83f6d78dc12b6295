/*
 * Builds three tab pages, each a stretching host widget beside a fixed column of buttons, and
 * passes resizes on to a callback. The helper page makes a sheet and hands back its host and
 * button layout through reference parameters; button then fills that layout from the top. The
 * constructor first sets fixed captions and afterwards replaces some of them with translated ones.
 * The page methods are thin calls on the tab control, with pages counted from 0.
 */
#include "client/edit/embedded/TPPFrameInPanel_SubEntity.h"

#include "client/base/kernel/PPMarketplace.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Falls back to the source text while there is no Marketplace, so the frame can be built without
// one.
QString translated(const char* text) {
    const QString source = QString::fromUtf8(text);
    return Marketplace ? Marketplace->Translate(source, QString()) : source;
}

QPushButton* button(QWidget* parent, QVBoxLayout* column, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // The 70 fits the column exactly: 90 wide less the margins of 10 on both sides.
    b->setFixedSize(70, 22);
    column->addWidget(b);
    return b;
}

// A page: the host widget filling it and a 90 wide column of buttons at the right.
QWidget* page(QTabWidget* pages, const char* name, const char* caption, QWidget*& host, const char* hostName,
              const char* hostKind, QVBoxLayout*& buttons) {
    auto* sheet = new QWidget(pages);
    sheet->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(sheet);
    row->setContentsMargins(0, 0, 0, 0);
    host = new QWidget(sheet);
    host->setObjectName(QString::fromLatin1(hostName));
    // The host is a bare QWidget; this property records which kind of control it stands for, so
    // other code can read it from the widget.
    host->setProperty("qvHostKind", QString::fromLatin1(hostKind));
    row->addWidget(host, 1);
    auto* column = new QWidget(sheet);
    column->setFixedWidth(90);
    buttons = new QVBoxLayout(column);
    buttons->setContentsMargins(10, 4, 10, 4);
    buttons->setSpacing(4);
    row->addWidget(column);
    pages->addTab(sheet, QString::fromUtf8(caption));
    return sheet;
}

} // namespace

TPPFrameInPanel_SubEntity::TPPFrameInPanel_SubEntity(QWidget* owner, PPDomainSheetSvr* sheet)
    : TPPFrameInPanel(owner, sheet) {
    setObjectName(QStringLiteral("TPPFrameInPanel_SubEntity"));
    resize(639, 156);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    layout->addWidget(cxPageControl1);

    // One variable serves all three pages: each call of page points it at the new page's column,
    // so a page's buttons and its closing stretch must be added before the next call.
    QVBoxLayout* column = nullptr;
    cxTabSheet1 = page(cxPageControl1, "cxTabSheet1", "审核记录", Panel_Edit, "Panel_Edit", "TPanel", column);
    bt_new = button(cxTabSheet1, column, "bt_new", "新建(&N)");
    bt_save = button(cxTabSheet1, column, "bt_save", "保存(&S)");
    bt_delete = button(cxTabSheet1, column, "bt_delete", "删除(&D)");
    bt_flow = button(cxTabSheet1, column, "bt_flow", "任务(&T)");
    bt_flow->setVisible(false);
    // The stretch takes the free height below the buttons and so keeps them together at the top.
    column->addStretch();

    cxTabSheet2 =
        page(cxPageControl1, "cxTabSheet2", "单据信息", StringGrid_Info, "StringGrid_Info", "TcxGrid", column);
    bt_FreshEntity = button(cxTabSheet2, column, "bt_FreshEntity", "刷新(&F)");
    column->addStretch();

    cxTabSheet3 =
        page(cxPageControl1, "cxTabSheet3", "信息查询", StringGrid_Find, "StringGrid_Find", "TcxGrid", column);
    bt_Retrieve = button(cxTabSheet3, column, "bt_Retrieve", "查询(&R)");
    bt_Open = button(cxTabSheet3, column, "bt_Open", "打开(&O)");
    bt_Preview = button(cxTabSheet3, column, "bt_Preview", "预览(&O)");
    column->addStretch();
    // Hiding the tab keeps the page and its index, so the controls on it exist and can be used
    // while it is not shown.
    cxPageControl1->setTabVisible(2, false);

    // Only these four buttons and the first two tabs are translated; the others keep the captions
    // given when they were made.
    bt_new->setText(translated("(*新建*)(&N)"));
    bt_save->setText(translated("(*保存*)(&S)"));
    bt_delete->setText(translated("(*删除*)(&D)"));
    bt_FreshEntity->setText(translated("(*刷新*)(&F)"));
    SetPageCaption(0, translated("(*审核意见*)"));
    SetPageCaption(1, translated("(*相关信息*)"));
}

void TPPFrameInPanel_SubEntity::SetPageCaption(int page, const QString& text) {
    cxPageControl1->setTabText(page, text);
}

QString TPPFrameInPanel_SubEntity::GetPageCaption(int page) const {
    return cxPageControl1->tabText(page);
}

// Qt ignores an index outside the pages, so the current page then stays.
void TPPFrameInPanel_SubEntity::ShowPage(int page) {
    cxPageControl1->setCurrentIndex(page);
}

int TPPFrameInPanel_SubEntity::CurrentPage() const {
    return cxPageControl1->currentIndex();
}

void TPPFrameInPanel_SubEntity::resizeEvent(QResizeEvent* event) {
    TPPFrameInPanel::resizeEvent(event);
    // The callback is optional and runs after the base class has handled the new size.
    if (OnResize)
        OnResize(this);
}
