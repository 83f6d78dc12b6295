/*
 * Runs one parameter row as a text box or as a drop-down list. setExpression picks the mode by
 * hiding one of the two; getValue and setValue then test that hidden flag, which holds even before
 * the window is shown. List mode depends on values_ and the drop-down keeping the same order.
 */
#include "client/base/conditions/TPPDataSetCond_Param.h"

#include "core/base/PCStringList.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TPPDataSetCond_Param::TPPDataSetCond_Param(QWidget* owner)
    : PPWindow(owner), values_(std::make_unique<PCStringList>()) {
    openForm(this);
    Label1->setText(translated(Label1->text()) + QLatin1Char(':'));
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
    // The first item added to an empty box becomes current by itself, so without this getValue
    // would return the first key unasked.
    ed_Value->setCurrentIndex(-1);
    ed_Value->setEditText(QString());
}

QString TPPDataSetCond_Param::getValue() const {
    if (!MaskEdit1->isHidden())
        return MaskEdit1->text();
    const int index = ed_Value->currentIndex();
    // For 1=Yes~2=No, choosing No is index 1 and gives 2.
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
