#include "client/base/dialogs/TPPLineInputWin.h"

#include "platform/QVText.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPPLineInputWin::TPPLineInputWin(QWidget* owner, QString& text, const QString& caption)
    : QDialog(owner), mm_Text(new QPlainTextEdit(this)), btn_OK(new QPushButton(QStringLiteral("确定(&O)"), this)),
      btn_Cancel(new QPushButton(QStringLiteral("取消(&C)"), this)), text_(text) {
    setWindowTitle(caption);
    setModal(true);
    mm_Text->setPlainText(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mm_Text);
    layout->addLayout(buttons);
    connect(btn_OK, &QPushButton::clicked, this, [this] {
        text_ = qv::trimStr(mm_Text->toPlainText());
        accept();
    });
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(503, 204);
}
