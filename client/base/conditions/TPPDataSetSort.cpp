/*
 * Builds a list of sort columns row by row and hands it to the service as one text. The
 * constructor collects the format's captioned columns into two parallel lists, and addRow fills a
 * new row's drop-down from the captions, so a chosen index finds its code. Entering a row's
 * control sets curRow_, which insertion and deletion work from. Clicks run through handle, which
 * keeps an error and closes the window; exec raises it once the event loop has ended.
 */
#include "client/base/conditions/TPPDataSetSort.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <memory>
#include <utility>

namespace {

constexpr int kRowLeft = 10;
constexpr int kRowTop = 8;
constexpr int kRowHeight = 23;
constexpr int kRowWidth = 326;

QString translated(const QString& text) {
    return Marketplace ? Marketplace->Translate(text, QString()) : text;
}

} // namespace

// Both controls must stay direct children of the row, because PPDataSetSort_Col1Enter finds the
// row through their parent.
TPPDataSetSort_Col::TPPDataSetSort_Col(TPPDataSetSort* owner)
    : QWidget(owner), ComboBox1(new QComboBox(this)), CheckBox1(new QCheckBox(this)) {
    resize(kRowWidth, kRowHeight);
    ComboBox1->setGeometry(0, 1, 251, 21);
    CheckBox1->setGeometry(262, 1, kRowWidth - 262, 21);
    CheckBox1->setText(translated(QStringLiteral("升序")));
    CheckBox1->setChecked(true);
}

TPPDataSetSort::TPPDataSetSort(PPDomainDataSetSvr* service) : PPWindow(nullptr), service_(service) {
    // Enter presses OK ("确定(&O)", the default button) wherever no other button has the focus;
    // Esc closes as "关闭(&C)" does.
    openForm(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Button and handler numbers do not match: cxButton3 adds through Button2Click, cxButton4
    // inserts through Button1Click, and cxButton1 confirms through Button4Click.
    connect(cxButton3, &QPushButton::clicked, this, [this] { handle(&TPPDataSetSort::Button2Click); });
    connect(cxButton4, &QPushButton::clicked, this, [this] { handle(&TPPDataSetSort::Button1Click); });
    connect(cxButton5, &QPushButton::clicked, this, [this] { handle(&TPPDataSetSort::Button3Click); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { handle(&TPPDataSetSort::Button4Click); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { handle(&TPPDataSetSort::Button5Click); });

    // The columns of the format that have a caption, in format order.
    PPDataSetFormat* format = service_ ? service_->GetFormat() : nullptr;
    for (const XMLNode& child : PPDataSetFormat::ColumnObjects(format ? format->GetFormatDoc() : nullptr)) {
        const QString code = qv::trimStr(child.Attributes(QStringLiteral("CODE")));
        if (code.isEmpty())
            continue;
        // A column without a LABEL takes the data set's NAME for it; with neither it is not
        // offered.
        QString label = qv::trimStr(child.Attributes(QStringLiteral("LABEL")));
        if (label.isEmpty())
            label = qv::trimStr(service_->GetDataSet()->GetColAtt(code, QStringLiteral("NAME")));
        if (label.isEmpty())
            continue;
        colCodes_ << code;
        colCaptions_ << label;
    }
    rowCounter_ = 0;
    // The column lists must be complete by now, since addRow copies the captions into the row and
    // later changes would not reach it.
    addRow(0);
    curRow_ = 0;
    FormCreate();
}

TPPDataSetSort::~TPPDataSetSort() = default;

int TPPDataSetSort::exec() {
    const int result = QDialog::exec();
    // The exchange empties error_ before raising, so the same error is not raised again by a later
    // run.
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
    return result;
}

void TPPDataSetSort::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TPPDataSetSort::handle(void (TPPDataSetSort::*handler)()) {
    try {
        (this->*handler)();
    } catch (...) {
        error_ = std::current_exception();
        // Closing leads through reject to done, which frees the rows and lets exec return to raise
        // the kept error.
        close();
    }
}

void TPPDataSetSort::FormCreate() {
    cxButton3->setText(translated(QStringLiteral("添加")) + QStringLiteral("(&A)"));
    cxButton4->setText(translated(QStringLiteral("插入")) + QStringLiteral("(&I)"));
    cxButton5->setText(translated(QStringLiteral("删除")) + QStringLiteral("(&D)"));
    cxButton1->setText(translated(QStringLiteral("确定")) + QStringLiteral("(&O)"));
    cxButton2->setText(translated(QStringLiteral("关闭")) + QStringLiteral("(&C)"));
    setWindowTitle(translated(QStringLiteral("数据排序")));
}

// Also clears the column lists, so a window that has ended has no rows and offers no columns if
// run again.
void TPPDataSetSort::FormClose() {
    while (!rows_.isEmpty()) {
        const std::unique_ptr<TPPDataSetSort_Col> row(rows_.takeLast());
        row->setParent(nullptr);
    }
    colCaptions_.clear();
    colCodes_.clear();
}

void TPPDataSetSort::addRow(int index) {
    auto row = std::make_unique<TPPDataSetSort_Col>(this);
    row->ComboBox1->installEventFilter(this);
    row->CheckBox1->installEventFilter(this);
    row->ComboBox1->addItems(colCaptions_);
    row->ComboBox1->setCurrentIndex(-1);
    ++rowCounter_;
    row->setObjectName(QStringLiteral("Col_") + QString::number(rowCounter_));
    row->setParent(ScrollBox1->widget());
    if (index < rows_.size()) {
        // With no rows curRow_ is -1, which is below the count of 0 and lands here; it becomes 0,
        // so insertion also works on an empty list.
        const int at = std::max(index, 0);
        rows_.insert(at, row.get());
        curRow_ = at;
    } else {
        rows_.append(row.get());
        curRow_ = int(rows_.size()) - 1;
    }
    // Ownership passes to the parent widget; setParent has hidden the row, so it must be shown
    // explicitly.
    row.release()->show();
    layoutRows();
}

void TPPDataSetSort::layoutRows() {
    QWidget* previous = nullptr;
    const auto chain = [&previous](QWidget* next) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (int i = 0; i < rows_.size(); ++i) {
        rows_[i]->move(kRowLeft, i * kRowHeight + kRowTop);
        chain(rows_[i]->ComboBox1);
        chain(rows_[i]->CheckBox1);
    }
    for (QWidget* button : {cxButton3, cxButton4, cxButton5, cxButton1, cxButton2})
        chain(button);
    ScrollBox1->widget()->setMinimumSize(kRowLeft + kRowWidth, int(rows_.size()) * kRowHeight + kRowTop);
}

bool TPPDataSetSort::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        PPDataSetSort_Col1Enter(watched);
    return QDialog::eventFilter(watched, event);
}

void TPPDataSetSort::PPDataSetSort_Col1Enter(QObject* sender) {
    const auto* control = qobject_cast<QWidget*>(sender);
    const auto* row = control ? qobject_cast<TPPDataSetSort_Col*>(control->parentWidget()) : nullptr;
    // Reverses layoutRows: a row at top 54 gives (54 - 8) / 23 = 2. The position is relative to
    // the scrolled area, so scrolling does not change it.
    if (row)
        curRow_ = (row->y() - kRowTop) / kRowHeight;
}

void TPPDataSetSort::Button1Click() {
    addRow(curRow_);
}

void TPPDataSetSort::Button2Click() {
    addRow(int(rows_.size()));
}

void TPPDataSetSort::Button3Click() {
    if (curRow_ < 0 || curRow_ >= rows_.size())
        return;
    {
        const std::unique_ptr<TPPDataSetSort_Col> row(rows_.takeAt(curRow_));
        // The focus stays on the delete button rather than wandering into another row, which would
        // make that row current.
        if (QWidget* focused = focusWidget(); focused && row->isAncestorOf(focused))
            cxButton5->setFocus();
        row->setParent(nullptr);
    }
    // Deleting row 2 of three leaves two, so row 1 becomes current; deleting the only row gives
    // -1, which the check at the top and addRow both handle.
    if (curRow_ >= rows_.size())
        curRow_ = int(rows_.size()) - 1;
    layoutRows();
}

void TPPDataSetSort::Button4Click() {
    QStringList entries;
    for (const TPPDataSetSort_Col* row : std::as_const(rows_)) {
        const int chosen = row->ComboBox1->currentIndex();
        if (chosen >= 0 && chosen < colCodes_.size())
            entries << colCodes_[chosen] + QLatin1Char('=') +
                           (row->CheckBox1->isChecked() ? QLatin1Char('A') : QLatin1Char('D'));
    }
    // PRICE rising and then NAME falling give PRICE=A~NAME=D; a column chosen in two rows is
    // passed twice. If Sort throws, the close below is not reached and handle closes the window
    // instead.
    service_->Sort(entries.join(QLatin1Char('~')));
    close();
}

void TPPDataSetSort::Button5Click() {
    close();
}
