/*
 * A dialog that edits the default column values and the default print format held by an edit
 * requirement. The constructor builds the widgets and then fills them through FormCreate: one tab
 * per editable data set, each with a frame listing column names against values. Edits stay in the
 * widgets until the OK button runs Save, which writes the changed values back to the requirement
 * and then has it save them. frames_ is parallel to the requirement's data sets, and a column's
 * displayed name is the key by which its value is found again.
 */
#include "client/edit/form/TPPDomaineEditSvr_ColDefaultValue.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVText.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// An owner that is no widget gives null, which leaves the dialog a top-level window without a
// parent to delete it.
QWidget* ownerWidget(QObject* owner) {
    return qobject_cast<QWidget*>(owner);
}

// Both PrepareDS and Save take the row key from here, so a value is read back under the name it
// was stored under. Without a data set service the name is empty.
QString columnName(PPDomainEditIReq* requirement, int i, const QString& code) {
    PPDomainDataSetSvr* svr = requirement->GetEditdsByIndex(i);
    return svr ? svr->GetDataSet()->GetColAtt(code, QStringLiteral("NAME")) : QString();
}

} // namespace

TPPDomaineEditSvr_ColDefaultValue_Frame::TPPDomaineEditSvr_ColDefaultValue_Frame(QWidget* owner) : QWidget(owner) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ValueListEditor1 = new QTableWidget(0, 2, this);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("列名称"), QStringLiteral("默认值")});
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->setColumnWidth(0, 163);
    ValueListEditor1->setColumnWidth(1, 250);
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(ValueListEditor1);
}

// Rows are matched by the exact text of column 0. A key already listed has its value replaced; a
// new key is appended, so the rows keep the order of the first calls.
void TPPDomaineEditSvr_ColDefaultValue_Frame::SetValue(const QString& key, const QString& value) {
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r)
        if (ValueListEditor1->item(r, 0)->text() == key) {
            ValueListEditor1->item(r, 1)->setText(value);
            return;
        }
    const int row = ValueListEditor1->rowCount();
    ValueListEditor1->insertRow(row);
    auto* name = new QTableWidgetItem(key);
    // The name cell is the lookup key of GetValue, so the user must not be able to change it.
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    ValueListEditor1->setItem(row, 0, name);
    ValueListEditor1->setItem(row, 1, new QTableWidgetItem(value));
}

// An unknown key and an empty value cell both give an empty string; the caller cannot tell them
// apart.
QString TPPDomaineEditSvr_ColDefaultValue_Frame::GetValue(const QString& key) const {
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r)
        if (ValueListEditor1->item(r, 0)->text() == key)
            return ValueListEditor1->item(r, 1) ? ValueListEditor1->item(r, 1)->text() : QString();
    return QString();
}

TPPDomaineEditSvr_ColDefaultValue::TPPDomaineEditSvr_ColDefaultValue(QObject* owner, PPDomainEditIReq* requirement)
    : QDialog(ownerWidget(owner)), requirement_(requirement) {
    setObjectName(QStringLiteral("TPPDomaineEditSvr_ColDefaultValue"));
    setWindowTitle(QStringLiteral("编辑列默认值设定"));
    resize(595, 396);
    auto* layout = new QVBoxLayout(this);
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    auto* general = new QVBoxLayout(cxTabSheet1);
    general->addWidget(new QLabel(QStringLiteral("默认打印格式:"), cxTabSheet1));
    auto* format = new QHBoxLayout;
    ed_PrintFormat = new QLineEdit(cxTabSheet1);
    ed_PrintFormat->setObjectName(QStringLiteral("ed_PrintFormat"));
    cxButton3 = new QPushButton(QStringLiteral("..."), cxTabSheet1);
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    // Push buttons in a dialog are auto-default, so Enter would press this one while it has the
    // focus; switched off, Enter goes to the default button, cxButton1.
    cxButton3->setAutoDefault(false);
    format->addWidget(ed_PrintFormat);
    format->addWidget(cxButton3);
    general->addLayout(format);
    general->addWidget(new QLabel(QStringLiteral("编辑默认值设置说明:"), cxTabSheet1));
    cxMemo1 = new QPlainTextEdit(cxTabSheet1);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setReadOnly(true);
    cxMemo1->setPlainText(QStringLiteral("1) 默认值是新增单据或者新增明细记录行时系统自动设定的值\n"
                                         "2) 如果默认值设定为 @ 代表与上一张单据或上一行记录相同"));
    general->addWidget(cxMemo1);
    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("常规设置"));
    layout->addWidget(cxPageControl1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cxButton1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    layout->addLayout(buttons);
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });
    // Uses the size set by resize() above: 595 x 396 has its centre at (297, 197), so on an
    // available area of 1920 x 1040 at the origin, centre (959, 519), the dialog moves to (662,
    // 322).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Has to come last: Prepare adds tabs to cxPageControl1 and writes into ed_PrintFormat, which
    // must exist by then. The data set tabs thus follow the general one, data set 0 on tab 1.
    FormCreate();
}

// The sheets are deleted here, while the tab widget still exists. Each one detaches from its Qt
// parent as it goes, so the parent's own clean-up does not delete it a second time.
TPPDomaineEditSvr_ColDefaultValue::~TPPDomaineEditSvr_ColDefaultValue() {
    FormDestroy();
}

void TPPDomaineEditSvr_ColDefaultValue::FormCreate() {
    Prepare();
}

void TPPDomaineEditSvr_ColDefaultValue::FormDestroy() {
    // Each frame lives on its sheet: the sheets go from the last to the first, their frames with them.
    frames_.clear();
    while (!sheets_.empty())
        sheets_.pop_back();
}

void TPPDomaineEditSvr_ColDefaultValue::Prepare() {
    for (int i = 0; i < requirement_->GetEditdsCount(); ++i)
        PrepareDS(i);
    ed_PrintFormat->setText(requirement_->GetDefaultPrintFormat());
}

void TPPDomaineEditSvr_ColDefaultValue::PrepareDS(int i) {
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new TPPDomaineEditSvr_ColDefaultValue_Frame(sheet);
    frame->setObjectName(QStringLiteral("EditDefaultValueFrame") + QString::number(PPMarketplace::GetSerialNumber()));
    layout->addWidget(frame);
    // Sheet and frame are stored before the data set is looked at, so even a null data set takes
    // its place and frames_[i] keeps belonging to data set i; its table just stays empty.
    sheets_.emplace_back(sheet);
    frames_.push_back(frame);
    PPEditDSEditable* ds = requirement_->getEditDSMngr()->getEditdsSet()->Items(i);
    QString caption = ds ? qv::trimStr(ds->GetDefNode().Attributes(QStringLiteral("CAPTION"))) : QString();
    // A data set without a CAPTION is titled by position: index 0 is the main data set, all later
    // ones are detail data sets.
    if (caption.isEmpty())
        caption = i == 0 ? QStringLiteral(" 主数据集默认值") : QStringLiteral("明细数据集默认值");
    cxPageControl1->addTab(sheet, caption);
    const PCStringList* columns = ds ? ds->getEditableCols() : nullptr;
    for (int c = 0; columns && c < columns->Count(); ++c) {
        const QString code = qv::trimStr(columns->Strings(c));
        frame->SetValue(columnName(requirement_, i, code), requirement_->GetLocalDefaultColValue(i, code));
    }
}

void TPPDomaineEditSvr_ColDefaultValue::Save() {
    // The second bound keeps frames_[i] in range should the requirement count more data sets than
    // there were when the tabs were built.
    for (int i = 0; i < requirement_->GetEditdsCount() && i < int(frames_.size()); ++i) {
        PPEditDSEditable* ds = requirement_->getEditDSMngr()->getEditdsSet()->Items(i);
        const PCStringList* columns = ds ? ds->getEditableCols() : nullptr;
        for (int c = 0; columns && c < columns->Count(); ++c) {
            const QString code = qv::trimStr(columns->Strings(c));
            const QString value = qv::trimStr(frames_[i]->GetValue(columnName(requirement_, i, code)));
            // Only values that differ from the stored one are set. The cell text is trimmed first:
            // with "A" stored, " A " changes nothing, while a cleared cell sets an empty default.
            if (value != requirement_->GetLocalDefaultColValue(i, code))
                requirement_->SetLocalDefaultColValue(i, code, value);
        }
    }
    requirement_->SetDefaultPrintFormat(qv::trimStr(ed_PrintFormat->text()));
    // Comes after all the setters, so that the saving covers the column values and the print
    // format together.
    requirement_->SaveDefaultColValue();
}

// Saves before accept(), so the requirement already holds the new values when the dialog reports
// acceptance.
void TPPDomaineEditSvr_ColDefaultValue::cxButton1Click() {
    Save();
    accept();
}

// Nothing needs undoing, since the edits have lived only in the widgets.
void TPPDomaineEditSvr_ColDefaultValue::cxButton2Click() {
    reject();
}

// Lets the user pick a print format from those of the print data set's node. The choice goes only
// into the text field and reaches the requirement with Save, so cancelling the dialog drops it.
void TPPDomaineEditSvr_ColDefaultValue::cxButton3Click() {
    const XMLNode node = requirement_->GetPrintdsNode();
    if (!node)
        return;
    PPEntity* entity = requirement_->GetEntity();
    const QString eri = entity->AttFullERI(node.Attributes(QStringLiteral("ERI")));
    PPEntity* owner = Marketplace ? Marketplace->GetEntityByERI(eri) : nullptr;
    // The attribute is made just for this prompt and is deleted on every way out; svr merely
    // points at the same object. No entity, no attribute or one of another type ends the click
    // silently.
    std::unique_ptr<PPAttribute> made(owner ? owner->CreateAtt(eri, nullptr) : nullptr);
    auto* svr = qobject_cast<PPDomainDataSetSvr*>(made.get());
    if (!svr)
        return;
    const QString choice = qv::trimStr(svr->PromptForFormat(node.Attributes(QStringLiteral("FORMATS"))));
    // An empty answer keeps the format already in the field.
    if (!choice.isEmpty())
        ed_PrintFormat->setText(choice);
}
