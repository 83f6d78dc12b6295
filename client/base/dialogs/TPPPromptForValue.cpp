#include "client/base/dialogs/TPPPromptForValue.h"

#include "platform/QVText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TPPPromptForValue::TPPPromptForValue(QWidget* owner, QString& result)
    : QDialog(owner), cb_Editor(new QComboBox(this)), lb_Name(new QLabel(QStringLiteral("输入值"), this)),
      btn_OK(new QPushButton(QStringLiteral("确定(&O)"), this)),
      btn_Cancel(new QPushButton(QStringLiteral("取消(&C)"), this)), result_(result) {
    result_.clear();
    setWindowTitle(QStringLiteral("系统消息"));
    setModal(true);
    cb_Editor->setMinimumWidth(220);
    resize(434, 131);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(lb_Name, 0, 0);
    layout->addWidget(cb_Editor, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);
    btn_OK->setDefault(true);
    connect(btn_OK, &QPushButton::clicked, this, [this] {
        result_ = qv::trimStr(cb_Editor->currentText());
        accept();
    });
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}
