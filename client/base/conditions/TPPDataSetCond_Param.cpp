#include "client/base/conditions/TPPDataSetCond_Param.h"

#include "client/base/kernel/PPMarketplace.h"
#include "core/base/PCStringList.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TPPDataSetCond_Param::TPPDataSetCond_Param(QWidget* owner)
    : QWidget(owner), Label1(new QLabel(this)), MaskEdit1(new QLineEdit(this)), ed_Value(new QComboBox(this)),
      BitBtn1(new QToolButton(this)), values_(std::make_unique<PCStringList>()) {
    resize(380, 28);
    Label1->setGeometry(0, 3, 120, 22);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setWordWrap(true);
    Label1->setText(
        (Marketplace ? Marketplace->Translate(QStringLiteral("参数名称"), QString()) : QStringLiteral("参数名称")) +
        QLatin1Char(':'));
    MaskEdit1->setGeometry(126, 3, 226, 22);
    ed_Value->setGeometry(126, 3, 226, 22);
    ed_Value->setEditable(true);
    ed_Value->setInsertPolicy(QComboBox::NoInsert);
    ed_Value->hide();
    Label1->setBuddy(MaskEdit1);
    BitBtn1->setGeometry(354, 3, 22, 22);
    BitBtn1->setText(QStringLiteral("..."));
    BitBtn1->setFocusPolicy(Qt::TabFocus);
    BitBtn1->hide();
}

TPPDataSetCond_Param::~TPPDataSetCond_Param() = default;

void TPPDataSetCond_Param::setExpression(const QString& expression) {
    expression_ = qv::trimStr(expression);
    if (expression_.isEmpty()) {
        ed_Value->hide();
        MaskEdit1->show();
        Label1->setBuddy(MaskEdit1);
        return;
    }
    MaskEdit1->hide();
    ed_Value->show();
    Label1->setBuddy(ed_Value);
    values_->SetSeparatorString(expression_);
    ed_Value->clear();
    for (int i = 0; i < values_->Count(); ++i)
        ed_Value->addItem(values_->ValueFromIndex(i));
    ed_Value->setCurrentIndex(-1);
    ed_Value->setEditText(QString());
}

QString TPPDataSetCond_Param::getValue() const {
    if (!MaskEdit1->isHidden())
        return MaskEdit1->text();
    const int index = ed_Value->currentIndex();
    return index < 0 || index >= values_->Count() ? QString() : values_->Names(index);
}

void TPPDataSetCond_Param::setValue(const QString& value) {
    if (!MaskEdit1->isHidden()) {
        MaskEdit1->setText(value);
        return;
    }
    const QString wanted = qv::trimStr(value);
    for (int i = 0; i < values_->Count(); ++i)
        if (qv::trimStr(values_->Names(i)).compare(wanted, Qt::CaseInsensitive) == 0) {
            ed_Value->setCurrentIndex(i);
            break;
        }
    // The choice is kept; the box's own text is emptied, as after setExpression.
    ed_Value->setEditText(QString());
}

void TPPDataSetCond_Param::shortform() {}
