#include "client/base/dialogs/TPPWinSelection.h"

#include "client/base/kernel/PPMarketplace.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TPPWinSelection::TPPWinSelection(QWidget* owner, bool freeEntry, QString& result, const QString& choices)
    : QDialog(owner), lb_Items(new QListWidget(this)), pn_Entry(new QWidget(this)), ed_Entry(new QLineEdit(pn_Entry)),
      btn_OK(new QPushButton(QStringLiteral("确定"), this)), btn_Cancel(new QPushButton(QStringLiteral("取消"), this)),
      result_(result) {
    setModal(true);
    lb_Items->addItems(choices.split(QLatin1Char('~')));
    auto* entry = new QHBoxLayout(pn_Entry);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->addWidget(ed_Entry);
    ed_Entry->setReadOnly(!freeEntry);
    pn_Entry->setVisible(freeEntry);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pn_Entry);
    layout->addWidget(lb_Items);
    layout->addLayout(buttons);
    btn_OK->setDefault(true);
    connect(lb_Items, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ed_Entry->setText(item->text()); });
    connect(lb_Items, &QListWidget::itemDoubleClicked, this, PPUserAction([this](QListWidgetItem* item) {
                ed_Entry->setText(item->text());
                confirm();
            }));
    lb_Items->installEventFilter(this);
    connect(btn_OK, &QPushButton::clicked, this, PPUserAction([this] { confirm(); }));
    connect(btn_Cancel, &QPushButton::clicked, this, &TPPWinSelection::reject);
    setWindowFlag(Qt::Tool, true);
    resize(240, 265);
}

void TPPWinSelection::confirm() {
    result_ = ed_Entry->text();
    accept();
}

void TPPWinSelection::reject() {
    result_.clear();
    QDialog::reject();
}

bool TPPWinSelection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lb_Items && event->type() == QEvent::KeyRelease && isVisible()) {
        if (QListWidgetItem* item = lb_Items->currentItem(); item && item->isSelected())
            ed_Entry->setText(item->text());
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            confirm();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
