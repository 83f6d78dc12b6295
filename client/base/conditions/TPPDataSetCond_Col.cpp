#include "client/base/conditions/TPPDataSetCond_Col.h"

#include "client/base/kernel/PPMarketplace.h"

#include <QComboBox>
#include <QToolButton>

namespace {

QString translated(const QString& text) {
    return Marketplace ? Marketplace->Translate(text, QString()) : text;
}

} // namespace

TPPDataSetCond_Col::TPPDataSetCond_Col(QWidget* owner)
    : QWidget(owner), cb_ColList(new QComboBox(this)), cb_OpList(new QComboBox(this)), ed_Value(new QComboBox(this)),
      BitBtn1(new QToolButton(this)), cb_LogicalOp(new QComboBox(this)) {
    resize(451, 26);
    cb_ColList->setGeometry(0, 2, 121, 22);
    cb_OpList->setGeometry(124, 2, 89, 22);
    ed_Value->setGeometry(216, 2, 137, 22);
    BitBtn1->setGeometry(354, 2, 22, 22);
    cb_LogicalOp->setGeometry(379, 2, 70, 22);
    ed_Value->setEditable(true);
    // Typed values are not added to the choices of the column.
    ed_Value->setInsertPolicy(QComboBox::NoInsert);
    BitBtn1->setText(QStringLiteral("..."));
    BitBtn1->setFocusPolicy(Qt::TabFocus);
    BitBtn1->hide();
    for (const char* op : {"大于", "小于", "等于", "大于或等于", "小于或等于", "包含", "不等于", "为空", "不包含"})
        cb_OpList->addItem(translated(QString::fromUtf8(op)));
    for (const char* op : {"并且", "或者"})
        cb_LogicalOp->addItem(translated(QString::fromUtf8(op)));
    cb_ColList->setCurrentIndex(-1);
    cb_OpList->setCurrentIndex(-1);
    cb_LogicalOp->setCurrentIndex(-1);
    setTabOrder(cb_ColList, cb_OpList);
    setTabOrder(cb_OpList, ed_Value);
    setTabOrder(ed_Value, BitBtn1);
    setTabOrder(BitBtn1, cb_LogicalOp);
}
