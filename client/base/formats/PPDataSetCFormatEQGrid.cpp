/*
 * Shows a data set's rows in a Qt table view that can be sorted, filtered, grouped, edited and
 * summed, and stores and restores its layout. A cell travels from the table through Model, which
 * reads with the grid's own cursor reader_, then Proxy, which sorts and filters, then Groups,
 * which puts group rows between the others, to View; the card form lays a transposing model
 * straight over Proxy. A row number is thus a record, a proxy row or a view row, and has to be
 * converted when it passes between them. The data set's cursor and the view's current cell follow
 * each other, with following_ and walking_ breaking the circle. When the table's rows, index or
 * filter differ from those reader_ was bound to, rebuildColumns has to run before cells are read.
 * Changes that come while the controls are disabled are only noted, and made up for when they are
 * enabled again.
 */
#include "client/base/formats/PPDataSetCFormatEQGrid.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCObject.h"
#include "client/base/formats/PPDataSetColumnEQCheckBox.h"
#include "client/base/formats/PPDataSetColumnEQColorComboBox.h"
#include "client/base/formats/PPDataSetColumnEQComboBox.h"
#include "client/base/formats/PPDataSetColumnEQDateEdit.h"
#include "client/base/formats/PPDataSetColumnEQEdit.h"
#include "client/base/formats/PPDataSetColumnEQImageEdit.h"
#include "client/base/formats/PPDataSetColumnEQLookupBox.h"
#include "client/base/formats/PPDataSetColumnEQMemo.h"
#include "client/base/formats/PPDataSetColumnEQRichEdit.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPFrame.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/QVECLogging.h"
#include "core/base/PCStringList.h"
#include "core/base/PCVariantConvert.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/gui/PCToolsGui.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTransposeProxyModel>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <type_traits>

namespace {

// Compared with the codes PCToolsGui::VirtualKeyOfQtKey gives, not with Qt::Key values, which are
// other numbers for the same keys. Convert a Qt key before testing it against these.
constexpr unsigned short vkTab = 9;
constexpr unsigned short vkEnter = 13;
constexpr unsigned short vkDown = 40;
constexpr unsigned short vkInsert = 45;
constexpr unsigned short vkDelete = 46;

// The one rule by which column codes match here: " amount" and "AMOUNT" are the same column.
// Comparing codes with == instead would miss columns whose format and data set write them
// differently.
bool sameCode(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A number of a "~"-joined list; the conversion's error for any other text.
int recordNumber(const QString& text) {
    // Blanks around the number are allowed, so " 12 " gives 12, while an empty item is an error
    // like any other text, since toInt fails on it. The message quotes the item as it came, blanks
    // included.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw VariantConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
}

// The day of a date field, or of a date given as text ("yyyy-mm-dd"); other texts as they are.
QString dayText(QVField* field) {
    if (field->isNull())
        return QString();
    // A date field loses its time of day here: the serial number is formatted by its day alone.
    if (qvft::isDateTime(field->type()))
        return qv::fromSerial(field->asFloat()).toString(QStringLiteral("yyyy-MM-dd"));
    const QString text = field->asString();
    // A text goes to a serial number and back, so a date written in another form the converter
    // knows comes out as "yyyy-MM-dd" too. A text it rejects is no error for a cell and is shown
    // unchanged.
    try {
        return qv::fromSerial(PCTools::StringToDateTime(text)).toString(QStringLiteral("yyyy-MM-dd"));
    } catch (const Exception&) {
        return text;
    }
}

// The cell editors of the column kinds (a value list's names to choose from or type, a date,
// else a line); remembers the editor it made last, so that pending input can be taken over.
class Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = nullptr;
        // Until objectOf is set, and for a column without an object, the editor falls through to
        // Qt's own choice for the value.
        PPDataSetColumnEQ* object = objectOf ? objectOf(index) : nullptr;
        if (auto* combo = dynamic_cast<PPDataSetColumnEQComboBox*>(object)) {
            auto* box = new QComboBox(parent);
            // The box takes typed text as well as a choice, and NoInsert keeps what is typed from
            // becoming an item of the list. PopupEvent comes before Items is read, so what a
            // listener changes in the column's list shows in this very box.
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            if (combo->PopupEvent)
                combo->PopupEvent(box);
            box->addItems(combo->Items());
            editor = box;
        } else if (auto* date = dynamic_cast<PPDataSetColumnEQDateEdit*>(object)) {
            auto* edit = new QDateTimeEdit(parent);
            edit->setCalendarPopup(true);
            edit->setDisplayFormat(date->WithTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                  : QStringLiteral("yyyy-MM-dd"));
            editor = edit;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        // Kept as a QPointer, so it turns null by itself when Qt deletes the editor; mutable
        // because createEditor is const. View::commitEditor relies on both.
        last = editor;
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        if (auto* edit = qobject_cast<QDateTimeEdit*>(editor)) {
            // Three attempts: the text in the editor's own format, then its first ten characters
            // as a day, then today at midnight. In a column that shows days only, "2024-03-05
            // 08:30:00" fails the first, and the second gives 2024-03-05 at 00:00. An empty cell
            // fails both and opens on today.
            const QString text = index.data(Qt::EditRole).toString().trimmed();
            QDateTime at = QDateTime::fromString(text, edit->displayFormat());
            if (!at.isValid())
                at = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
            edit->setDateTime(at.isValid() ? at : QDateTime(QDate::currentDate(), QTime(0, 0)));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        if (auto* edit = qobject_cast<QDateTimeEdit*>(editor)) {
            // Written back in the format the editor shows, so a column without WithTime hands on
            // the day only, and the text has the form setEditorData tries first.
            model->setData(index, edit->dateTime().toString(edit->displayFormat()), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
    std::function<PPDataSetColumnEQ*(const QModelIndex&)> objectOf;
    mutable QPointer<QWidget> last;
};

// Case folding character by character (surrogate pairs as one), as case-insensitive
// comparisons of texts fold them; appended to out.
template <typename Text> void appendFolded(std::vector<char16_t>& out, Text text) {
    // The elements of a UTF-8 view are bytes of characters, not characters, so such a text is
    // turned into UTF-16 and sent through the other branch. The Latin-1 and UTF-16 views are read
    // in place, without a copy.
    if constexpr (std::is_same_v<Text, QUtf8StringView>) {
        appendFolded(out, QStringView(text.toString()));
    } else {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t unit = char16_t(text[i].unicode());
            const char16_t next = i + 1 < n ? char16_t(text[i + 1].unicode()) : char16_t(0);
            // Both halves are folded as one character, since a half alone has no case, and the
            // extra step of i skips the second. A lone half goes through the other branch. Each
            // character folds to one character, so a folded text has as many units as the original
            // and "ß" is not widened to "ss".
            if (QChar::isHighSurrogate(unit) && QChar::isLowSurrogate(next)) {
                const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, next));
                out.push_back(QChar::highSurrogate(folded));
                out.push_back(QChar::lowSurrogate(folded));
                ++i;
            } else {
                out.push_back(QChar::toCaseFolded(unit));
            }
        }
    }
}

// Folds a search text just as appendFolded folds the stored ones. searchPasses depends on the two
// being the same, as it then compares them with case respected.
QString foldedText(QStringView text) {
    std::vector<char16_t> units;
    units.reserve(size_t(text.size()));
    appendFolded(units, text);
    return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
}

} // namespace

// The searched column's values in record order: texts case-folded one after the other in one
// block, numbers as numbers. They are read once per version of the rows, so that a key typed into
// a search is one pass over them, and the records that pass the last search text are kept.
struct PPDataSetCFormatEQGrid::SearchValues {
    // Compared as an address only, to tell whether the values belong to the store reader_ reads
    // now. Together with version, layout, field and rows it is the key of the kept values: a
    // difference in one of them has the column read again.
    const QVTableStore* store = nullptr; // none: to be read
    quint64 version = 0;
    quint64 layout = 0;
    int field = -1;
    int rows = 0;
    bool numeric = false;
    // One entry per record, 1 for a null. The other arrays keep their places for null records: a
    // number stays 0 and a text is an empty stretch, so the null has to be looked up here before
    // either is compared.
    std::vector<char> nulls;
    std::vector<double> numbers;
    // For the texts "Ab", "" and "c" this holds "abc" and starts holds 0, 2, 2, 3: record 1 runs
    // from 2 to 2 and is empty, record 2 from 2 to 3. The last entry lets the final record be
    // measured like the others.
    std::vector<char16_t> units; // the folded texts
    std::vector<quint32> starts; // where each record's text starts in units, and the end
    QString text;                // the search text the passes answer
    bool answered = false;
    std::vector<char> passes;

    // Setting store to null is what forces the next reading, as it can then equal no live store.
    // The search text is left standing, which does no harm because answered is false.
    void clear() {
        store = nullptr;
        answered = false;
        nulls.clear();
        numbers.clear();
        units.clear();
        starts.clear();
        passes.clear();
    }
};

// ---- the model: the data set's rows in its order, read as they are shown ----

class PPDataSetCFormatEQGrid::Model : public QAbstractTableModel {
public:
    explicit Model(PPDataSetCFormatEQGrid* format) : format_(format) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : format_->recordCount();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(format_->columns_.size());
    }
    // The display and edit roles give the same text, so an editor opens with what the cell showed.
    // Qt::UserRole is the value to sort by, which the proxy is told to use; it keeps numbers as
    // numbers where the display text would put 10 before 9.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return format_->cellText(index.row(), index.column());
        case Qt::UserRole:
            return format_->cellSortValue(index.row(), index.column());
        case Qt::TextAlignmentRole:
            if (format_->columns_[index.column()].numeric)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return QVariant();
        case Qt::CheckStateRole:
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::ToolTipRole:
            return format_->cellLook(index.row(), index.column(), role);
        default:
            return QVariant();
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole)
            return QVariant();
        if (orientation == Qt::Vertical)
            return section + 1;
        return section >= 0 && section < format_->columns_.size() ? format_->columns_[section].layout.caption
                                                                  : QString();
    }
    // Asked for each cell, so a change of the read-only state or of the edit permission counts at
    // once, without a reset of the model.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && format_->cellEditable(index.column())) {
            // A check box is ticked in place; the others open their editor.
            if (format_->isCheckColumn(index.column()))
                f |= Qt::ItemIsUserCheckable;
            else
                f |= Qt::ItemIsEditable;
        }
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || (role != Qt::EditRole && role != Qt::CheckStateRole))
            return false;
        // Both writers move the data set's cursor to the record and report failure as false; then
        // no change is announced and the cell shows its old value again. On success the whole row
        // is announced, since formulas and colours in its other cells may depend on the value.
        const bool done = role == Qt::CheckStateRole
                              ? format_->setCellCheck(index.row(), index.column(), value.value<Qt::CheckState>())
                              : format_->setCellText(index.row(), index.column(), value.toString());
        if (!done)
            return false;
        emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
        return true;
    }
    // The base class keeps these protected; rebuildColumns needs them to bracket its exchange of
    // columns_ and reader_, during which the row and column counts are not to be read by the view.
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

private:
    PPDataSetCFormatEQGrid* format_;
};

// ---- the proxy: the view's own sorting and the filter; its row numbers count the rows shown ----

class PPDataSetCFormatEQGrid::Proxy : public QSortFilterProxyModel {
public:
    explicit Proxy(PPDataSetCFormatEQGrid* format) : format_(format) {}
    // The base class would give the number of the source row, so a list sorted or filtered would
    // show its numbers jumbled or with gaps.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical && role == Qt::DisplayRole)
            return section + 1;
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }
    // Maps the rows again in one go: the view lays itself out once, however many rows come or go.
    void remap() { invalidate(); }

protected:
    // The test lies in the format, which knows the filter and the rows; it may move reader_, so a
    // field read from that cursor has to be used up before the proxy is made to map its rows.
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override { return format_->rowPasses(sourceRow); }

private:
    PPDataSetCFormatEQGrid* format_;
};

// ---- the groups: the sorting proxy's rows, under one group row per value of a column ----

// Without a group column it passes the proxy's rows through one for one (and its changes as they
// come, so the view keeps its selection and current cell); with one, each distinct text of that
// column becomes a group row (never selectable) followed, while the group is expanded, by its
// rows in the proxy's order, and any change of the proxy's rows lays the groups out again.
class PPDataSetCFormatEQGrid::Groups : public QAbstractTableModel {
public:
    explicit Groups(PPDataSetCFormatEQGrid* format) : format_(format) {
        // Taken from format_->proxy_, which therefore has to exist before the format makes this
        // object. The slots below have this object as their context and end with it.
        QSortFilterProxyModel* from = source();
        connect(from, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                    // Three cases. Without groups the range passes through as it is. A change that
                    // touches the group column lays everything out again. A change elsewhere is
                    // announced for all rows, because neighbouring rows of the proxy may lie far
                    // apart under their groups.
                    if (!grouped()) {
                        emit dataChanged(index(topLeft.row(), topLeft.column()),
                                         index(bottomRight.row(), bottomRight.column()), roles);
                    } else if (column_ >= topLeft.column() && column_ <= bottomRight.column()) {
                        regroup(); // a value of the group column may move its row to another group
                    } else if (!rows_.empty()) {
                        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), roles);
                    }
                });
        connect(from, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
        connect(from, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(from, &QAbstractItemModel::modelReset, this, [this] {
            // Laid out only when the proxy has finished its reset and before this model ends its
            // own: rows_ holds proxy row numbers, which mean nothing after the proxy's rows were
            // replaced.
            layOut();
            endResetModel();
        });
        connect(from, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    // With groups nothing is opened here, as regroup resets the whole model once
                    // the rows have arrived. The begin and end calls have to come in pairs, so the
                    // group column must not change between the two signals; the same holds for
                    // rows being removed.
                    if (!grouped())
                        beginInsertRows(QModelIndex(), first, last);
                });
        connect(from, &QAbstractItemModel::rowsInserted, this, [this] {
            if (grouped())
                regroup();
            else
                endInsertRows();
        });
        connect(from, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
            if (!grouped())
                beginRemoveRows(QModelIndex(), first, last);
        });
        connect(from, &QAbstractItemModel::rowsRemoved, this, [this] {
            if (grouped())
                regroup();
            else
                endRemoveRows();
        });
        // Unlike rows, columns are not passed on one by one, even without groups: a change of
        // columns can shift the number in column_, so it ends in a reset.
        connect(from, &QAbstractItemModel::columnsAboutToBeInserted, this, [this] { beginResetModel(); });
        connect(from, &QAbstractItemModel::columnsInserted, this, [this] {
            layOut();
            endResetModel();
        });
        connect(from, &QAbstractItemModel::columnsAboutToBeRemoved, this, [this] { beginResetModel(); });
        connect(from, &QAbstractItemModel::columnsRemoved, this, [this] {
            layOut();
            endResetModel();
        });
        connect(from, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
            if (grouped())
                return;
            // The view's indexes follow their rows through the proxy's new order.
            emit layoutAboutToBeChanged();
            // Each index the view holds on to is paired with a persistent index into the proxy at
            // the same cell. The proxy moves those to the new places while it sorts, and
            // layoutChanged reads the places off and hands both lists over, matched by position,
            // so their order must stay the same. An index whose row is gone becomes an invalid
            // one.
            kept_.clear();
            followed_.clear();
            for (const QModelIndex& index : persistentIndexList()) {
                kept_ << index;
                followed_ << QPersistentModelIndex(source()->index(index.row(), index.column()));
            }
        });
        connect(from, &QAbstractItemModel::layoutChanged, this, [this] {
            if (grouped()) {
                regroup();
                return;
            }
            QModelIndexList to;
            for (const QPersistentModelIndex& index : followed_)
                to << (index.isValid() ? this->index(index.row(), index.column()) : QModelIndex());
            changePersistentIndexList(kept_, to);
            kept_.clear();
            followed_.clear();
            emit layoutChanged();
        });
    }

    bool grouped() const { return column_ >= 0; }
    int groupColumn() const { return column_; }
    // Groups by the column (-1: none); the groups start collapsed unless kept expanded.
    void setGroupColumn(int column) {
        if (column == column_)
            return;
        beginResetModel();
        column_ = column;
        collapsed_.clear();
        seen_.clear();
        collapseNew_ = !format_->FullExpanded;
        layOut();
        endResetModel();
    }
    // Every group expanded (true) or collapsed (false).
    void expandAll(bool expand) {
        if (!grouped())
            return;
        beginResetModel();
        // Groups are remembered by their text and not by number, because the numbers change with
        // every layout. collapseNew_ carries the wish on to groups that turn up later, for example
        // when a filter is lifted.
        collapsed_.clear();
        if (!expand)
            for (const Group& group : groups_)
                collapsed_.insert(group.text);
        collapseNew_ = !expand;
        layOut();
        endResetModel();
    }
    // For the view this is a model reset, which drops its selection and its current cell. It is
    // called from the proxy's signals and when the always-expanded setting changes.
    void regroup() {
        beginResetModel();
        layOut();
        endResetModel();
    }
    // The group of a group row or of a row in a group; -1 without groups.
    int groupAt(int row) const {
        return grouped() && row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)].group : -1;
    }
    // groupAt has already checked the row's range when it gives 0 or more, so rows_ may be indexed
    // without another check.
    bool isGroupRow(int row) const { return groupAt(row) >= 0 && rows_[size_t(row)].proxyRow < 0; }
    // AlwaysExpanded only covers the set of collapsed texts and does not empty it, so the groups
    // that were closed before close again when the setting is turned off.
    bool expanded(int group) const {
        return format_->AlwaysExpanded ||
               (group >= 0 && group < int(groups_.size()) && !collapsed_.contains(groups_[size_t(group)].text));
    }
    // Expands or collapses the group of the row; kept-expanded groups do not collapse.
    void toggle(int row) {
        const int group = groupAt(row);
        if (group < 0 || format_->AlwaysExpanded)
            return;
        // A reference into groups_, which layOut clears: it has to be used up before that call.
        const QString& text = groups_[size_t(group)].text;
        beginResetModel();
        // QSet::remove tells whether the text was there. If so the group was collapsed and is now
        // open; if not it was open and goes into the set.
        if (!collapsed_.remove(text))
            collapsed_.insert(text);
        layOut();
        endResetModel();
    }
    // Expands the group of the proxy row when it is collapsed, so the row shows.
    void reveal(int proxyRow) {
        // Leaves at once when the row already has a place in the view, so following the cursor
        // inside an open group costs no reset.
        if (!grouped() || proxyRow < 0 || proxyRow >= int(groupOfProxy_.size()) || viewRowOf(proxyRow) >= 0)
            return;
        beginResetModel();
        collapsed_.remove(groups_[size_t(groupOfProxy_[size_t(proxyRow)])].text);
        layOut();
        endResetModel();
    }
    // The group row's text: the column's caption, its value and the number of its rows.
    QString groupText(int row) const {
        const int group = groupAt(row);
        if (group < 0)
            return QString();
        const Group& g = groups_[size_t(group)];
        const QString caption = source()->headerData(column_, Qt::Horizontal, Qt::DisplayRole).toString();
        return caption + QStringLiteral(" : ") + g.text + QStringLiteral(" (%1)").arg(g.count);
    }
    // Gives -1 for a group row and for a row out of range, which callers take as "no record";
    // viewRowOf is the way back and gives -1 for a row inside a collapsed group. Without groups
    // both hand the number back unchanged and unchecked.
    int proxyRowOf(int row) const {
        if (!grouped())
            return row;
        return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)].proxyRow : -1;
    }
    int viewRowOf(int proxyRow) const {
        if (!grouped())
            return proxyRow;
        return proxyRow >= 0 && proxyRow < int(viewOfProxy_.size()) ? viewOfProxy_[size_t(proxyRow)] : -1;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        if (parent.isValid())
            return 0;
        return grouped() ? int(rows_.size()) : source()->rowCount();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : source()->columnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return QVariant();
        const int proxyRow = proxyRowOf(index.row());
        // Sorted or filtered rows need the proxy's mapping; in record order the proxy row is the
        // record number, so the detour through the proxy can be left out for each cell painted.
        if (proxyRow < 0)
            return QVariant(); // a group row: the view paints its text across the row
        // In record order the proxy passes rows straight through: the model answers at once.
        if (format_->inRecordOrder())
            return format_->model_->data(format_->model_->index(proxyRow, index.column()), role);
        return source()->data(source()->index(proxyRow, index.column()), role);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        const int proxyRow = index.isValid() ? proxyRowOf(index.row()) : -1;
        return proxyRow >= 0 && source()->setData(source()->index(proxyRow, index.column()), value, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const int proxyRow = proxyRowOf(index.row());
        // Enabled, so that a click on it is reported and can toggle the group, but not selectable
        // or editable.
        if (proxyRow < 0)
            return Qt::ItemIsEnabled;
        return source()->flags(source()->index(proxyRow, index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical) {
            if (role != Qt::DisplayRole)
                return QVariant();
            return grouped() && isGroupRow(section) ? QVariant(QString()) : QVariant(section + 1);
        }
        return source()->headerData(section, orientation, role);
    }
    // Only the proxy is sorted. Its layoutChanged signal then brings the new order here, where
    // groups are laid out again and plain rows keep their indexes.
    void sort(int column, Qt::SortOrder order) override { source()->sort(column, order); }

private:
    struct Row {
        int proxyRow; // -1: the group row
        int group;
    };
    struct Group {
        QString text;
        int count = 0;
        QVector<int> proxyRows;
    };
    QSortFilterProxyModel* source() const { return format_->proxy_.get(); }
    // The groups from the proxy's rows as they are now: ordered by the group column's value (as
    // its title sorts it), each group's rows in the proxy's order.
    void layOut() {
        // Builds the four tables anew from the proxy, so it has to run inside a model reset. Take
        // proxy rows 0, 1, 2 with the texts A, B, A, all open: rows_ becomes A, 0, 2, B, 1 and
        // viewOfProxy_ 1, 4, 2. With A collapsed rows_ is A, B, 1 and viewOfProxy_ -1, 2, -1.
        rows_.clear();
        groups_.clear();
        viewOfProxy_.clear();
        groupOfProxy_.clear();
        // The column may lie past the end for a moment, as rebuildColumns resets the model before
        // it sets the new group column. The grid is then laid out with no rows until
        // setGroupColumn runs.
        if (!grouped() || column_ >= source()->columnCount())
            return;
        const int n = source()->rowCount();
        viewOfProxy_.assign(size_t(n), -1);
        groupOfProxy_.assign(size_t(n), -1);
        QHash<QString, int> byText;
        QVector<QVariant> keys;
        for (int proxyRow = 0; proxyRow < n; ++proxyRow) {
            const QModelIndex cell = source()->index(proxyRow, column_);
            const QString text = cell.data(Qt::DisplayRole).toString();
            auto found = byText.constFind(text);
            int group;
            if (found == byText.constEnd()) {
                group = int(groups_.size());
                byText.insert(text, group);
                groups_.push_back(Group{text, 0, {}});
                // The sort value of the first row met stands for its whole group, as the rows of a
                // group show the same text. Keys are numbered like groups_ before sorting, which
                // is why the sort below moves a list of numbers and not the groups.
                keys << cell.data(Qt::UserRole);
                // Groups new to the view start collapsed unless every group was last expanded.
                if (collapseNew_ && !seen_.contains(text))
                    collapsed_.insert(text);
                // A text enters here at its first showing and stays until the group column
                // changes, so a group the user opened is not closed again by the next layout, even
                // if its rows were filtered away in between.
                seen_.insert(text);
            } else {
                group = found.value();
            }
            groups_[size_t(group)].proxyRows << proxyRow;
            ++groups_[size_t(group)].count;
            groupOfProxy_[size_t(proxyRow)] = group;
        }
        std::vector<int> order(groups_.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        // The groups turn round only when the view is sorted by the group column itself; a
        // descending sort by another column reorders the rows within the groups and leaves the
        // groups ascending.
        const bool descending = source()->sortColumn() == column_ && source()->sortOrder() == Qt::DescendingOrder;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            // Two keys that both read as numbers are compared as numbers, texts made of digits
            // included, so 9 comes before 10. Other pairs go by their shown texts in the order of
            // the user's language.
            const QVariant& x = keys[a];
            const QVariant& y = keys[b];
            bool xNumber = false, yNumber = false;
            const double xv = x.toDouble(&xNumber), yv = y.toDouble(&yNumber);
            const bool less = xNumber && yNumber
                                  ? xv < yv
                                  : QString::localeAwareCompare(groups_[size_t(a)].text, groups_[size_t(b)].text) < 0;
            // Written out as the comparison with the sides exchanged, not as "not less": for equal
            // keys both have to be false, or the order would not be strict as std::stable_sort
            // demands.
            const bool greater =
                xNumber && yNumber ? yv < xv
                                   : QString::localeAwareCompare(groups_[size_t(b)].text, groups_[size_t(a)].text) < 0;
            return descending ? greater : less;
        });
        std::vector<Group> sorted;
        sorted.reserve(groups_.size());
        for (int i : order)
            sorted.push_back(std::move(groups_[size_t(i)]));
        groups_ = std::move(sorted);
        for (int group = 0; group < int(groups_.size()); ++group) {
            rows_.push_back(Row{-1, group});
            for (int proxyRow : groups_[size_t(group)].proxyRows) {
                // Written a second time, because the first loop noted the group's number in order
                // of appearance and the sorting has given it another.
                groupOfProxy_[size_t(proxyRow)] = group;
                if (expanded(group)) {
                    viewOfProxy_[size_t(proxyRow)] = int(rows_.size());
                    rows_.push_back(Row{proxyRow, group});
                }
            }
        }
    }

    PPDataSetCFormatEQGrid* format_;
    int column_ = -1;
    bool collapseNew_ = true;
    std::vector<Row> rows_;
    std::vector<Group> groups_;
    std::vector<int> viewOfProxy_;
    std::vector<int> groupOfProxy_;
    QSet<QString> collapsed_; // the texts of the collapsed groups
    QSet<QString> seen_;      // the texts of the groups the view has shown
    QModelIndexList kept_;
    QList<QPersistentModelIndex> followed_;
};

// ---- the view: passes its keys to the format first ----

class PPDataSetCFormatEQGrid::View : public QTableView {
public:
    View(PPDataSetCFormatEQGrid* format, QWidget* parent) : QTableView(parent), format_(format) {
        setItemDelegate(delegate_ = new Delegate(this));
        // The format clears format_ before it deletes the view, so a late request for an editor
        // finds null and gets no column object.
        delegate_->objectOf = [this](const QModelIndex& index) {
            return format_ ? format_->columnObject(format_->columnOf(index)) : nullptr;
        };
    }
    // Takes over the text of an open editor.
    void commitEditor() {
        // The delegate's pointer may still name an editor that is just closing, hence the test of
        // the view's state as well. The data is committed before the editor closes, as closing
        // alone would drop the typed text; NoHint keeps the view from opening the next cell.
        if (state() != EditingState || !delegate_->last)
            return;
        QWidget* editor = delegate_->last;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

protected:
    // Group rows: their text across the whole row, with the mark of an expanded or collapsed group.
    void paintEvent(QPaintEvent* event) override {
        QTableView::paintEvent(event);
        if (!format_ || format_->transposed_ || !format_->groups_->grouped())
            return;
        const Groups& groups = *format_->groups_;
        QPainter painter(viewport());
        // rowAt gives -1 where there is no row. For the top that means starting at row 0, and for
        // the bottom, when the rows end above the lower edge, going on to the last row. Only rows
        // in sight are painted, however many groups there are.
        const int first = std::max(rowAt(0), 0);
        int last = rowAt(viewport()->height() - 1);
        if (last < 0)
            last = model() ? model()->rowCount() - 1 : -1;
        for (int row = first; row <= last; ++row) {
            if (!groups.isGroupRow(row))
                continue;
            const QRect line(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
            painter.fillRect(line, palette().color(QPalette::AlternateBase));
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(line.bottomLeft(), line.bottomRight());
            painter.setPen(palette().color(QPalette::Text));
            const QString mark = groups.expanded(groups.groupAt(row)) ? QStringLiteral("▾ ") : QStringLiteral("▸ ");
            painter.drawText(line.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             mark + groups.groupText(row));
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        // True means the key is used up, and the table view must not see it; otherwise Enter, for
        // example, would move on and also act in the view.
        if (format_ && format_->viewKeyPress(event->key(), event->modifiers())) {
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (format_)
            format_->viewKeyRelease(event->key(), event->modifiers());
        QTableView::keyReleaseEvent(event);
    }

private:
    friend class PPDataSetCFormatEQGrid;
    PPDataSetCFormatEQGrid* format_;
    Delegate* delegate_;
};

// ---- the headers: the indicator column and the column titles ----

namespace {

// The focused row's indicator colour (red 255, green 198, blue 100).
const QColor focusedIndicator(255, 198, 100);

// An indicator cell: filled, framed on its left, right and bottom sides, its text centred in the
// cell shrunk by 3 pixels left and right and 2 top and bottom.
void paintIndicatorCell(QPainter* painter, const QRect& rect, const QPalette& palette, const QColor& fill,
                        const QString& text) {
    painter->fillRect(rect, fill);
    painter->setPen(palette.color(QPalette::Mid));
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(palette.color(QPalette::ButtonText));
    painter->drawText(rect.adjusted(3, 2, -3, -2), Qt::AlignCenter, text);
}

} // namespace

// The rows' header as the indicator column: each row's position in the view from 1, the focused
// row's cell in the indicator colour, wide enough for the highest number, and the caption
// fXHCaption in the corner above it.
class PPDataSetCFormatEQGrid::Indicator : public QHeaderView {
public:
    Indicator(PPDataSetCFormatEQGrid* format, QWidget* parent) : QHeaderView(Qt::Vertical, parent), format_(format) {
        setObjectName(QStringLiteral("GridIndicator"));
        // As the view's own header: a click on a row's number selects the row.
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    QSize sizeHint() const override {
        QSize size = QHeaderView::sizeHint();
        const QFontMetrics metrics = fontMetrics();
        // The text's width + 5, and the shrinking of the cell on both sides.
        const int numbers = metrics.horizontalAdvance(QString::number(std::max(count(), 1))) + 5 + 6;
        const int caption = metrics.horizontalAdvance(fXHCaption) + 5 + 6;
        size.setWidth(std::max({size.width(), numbers, caption}));
        return size;
    }
    // Paints the corner above the indicator with the caption.
    void paintCorner(QWidget* corner) const {
        QPainter painter(corner);
        paintIndicatorCell(&painter, corner->rect(), palette(), palette().color(QPalette::Button), fXHCaption);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid())
            return;
        // Looked up while painting, so moving the current cell changes nothing on screen by
        // itself: the currentChanged handler in SetControl has to repaint this header.
        const bool focused = format_ && format_->view_ && format_->view_->currentIndex().row() == logicalIndex;
        // A group row has no number of its own.
        const bool group = format_ && format_->groups_->isGroupRow(logicalIndex);
        painter->save();
        paintIndicatorCell(painter, rect, palette(),
                           focused && !group ? focusedIndicator : palette().color(QPalette::Button),
                           group ? QString() : QString::number(visualIndex(logicalIndex) + 1));
        painter->restore();
    }

private:
    friend class PPDataSetCFormatEQGrid;
    PPDataSetCFormatEQGrid* format_;
};

// The column titles: centred; with HEADERAUTOHEIGHT they wrap within their column and the header
// grows to the highest of them.
class PPDataSetCFormatEQGrid::Titles : public QHeaderView {
public:
    explicit Titles(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setObjectName(QStringLiteral("GridTitles"));
        // As the view's own header: a click on a title sorts.
        setSectionsClickable(true);
        setDefaultAlignment(Qt::AlignCenter);
    }
    void setAutoHeight(bool on) {
        if (on == autoHeight_)
            return;
        autoHeight_ = on;
        setDefaultAlignment(on ? Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap) : Qt::Alignment(Qt::AlignCenter));
        relayout();
    }
    // The view lays its headers out again, once the events of the moment are done.
    void relayout() {
        updateGeometry();
        // updateGeometries is a protected slot of the view, hence the call by name. It is queued
        // because this is also reached from sectionResized, when the header is still in the middle
        // of its own change.
        if (parentWidget())
            QMetaObject::invokeMethod(parentWidget(), "updateGeometries", Qt::QueuedConnection);
    }
    bool autoHeight() const { return autoHeight_; }
    QSize sizeHint() const override {
        QSize size = QHeaderView::sizeHint();
        if (!autoHeight_ || !model())
            return size;
        const QFontMetrics metrics = fontMetrics();
        // The header's own margins around a line of text.
        const int margins = std::max(0, size.height() - metrics.height());
        int highest = 0;
        for (int i = 0; i < count(); ++i) {
            if (isSectionHidden(i))
                continue;
            const QString text = model()->headerData(i, orientation(), Qt::DisplayRole).toString();
            const int width = std::max(1, sectionSize(i) - 8);
            highest = std::max(
                highest, metrics.boundingRect(QRect(0, 0, width, 100000), int(Qt::AlignCenter | Qt::TextWordWrap), text)
                             .height());
        }
        size.setHeight(std::max(size.height(), highest + margins));
        return size;
    }

private:
    bool autoHeight_ = false;
};

// ---- the footer: the sums of the rows shown, each under its column ----

class PPDataSetCFormatEQGrid::Footer : public QWidget {
public:
    Footer(PPDataSetCFormatEQGrid* format, QWidget* parent) : QWidget(parent), format_(format) {
        setObjectName(QStringLiteral("GridFooter"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // No width of its own: the layout gives the footer the host's width, and the columns are
    // placed by the view's header while painting.
    QSize sizeHint() const override { return QSize(0, fontMetrics().height() + 10); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!format_ || !format_->view_)
            return;
        QTableView* view = format_->view_.get();
        QHeaderView* header = view->horizontalHeader();
        // The columns stand where the view's viewport shows them, scrolled as it is.
        const int origin = view->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
        QPainter painter(this);
        // The origin is where the view's viewport begins, right of the indicator column. Clipping
        // to it keeps a column that is scrolled half out of sight from being painted under the
        // indicator.
        painter.setClipRect(QRect(origin, 0, view->viewport()->width(), height()));
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QString text = format_->footerText(column);
            if (text.isEmpty())
                continue;
            const QRect cell(origin + header->sectionViewportPosition(column), 0, header->sectionSize(column),
                             height());
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(cell.adjusted(1, 2, -2, -3));
            painter.setPen(palette().color(QPalette::ButtonText));
            painter.drawText(cell.adjusted(4, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }

private:
    friend class PPDataSetCFormatEQGrid;
    PPDataSetCFormatEQGrid* format_;
};

// ---- construction and the host ----

QString PPDataSetCFormatEQGrid::fXHCaption;
// Static, so all grids share the words. The constructor fills the four together, guarded by
// fXHCaption alone.
QString PPDataSetCFormatEQGrid::fCaptionRow;
QString PPDataSetCFormatEQGrid::fCaptionSelect;
QString PPDataSetCFormatEQGrid::fCaptionTotal;

PPDataSetCFormatEQGrid::PPDataSetCFormatEQGrid(PPDomainDataSetSvr* service)
    : PPDataSetCFormat(service), model_(std::make_unique<Model>(this)), proxy_(std::make_unique<Proxy>(this)),
      search_(std::make_unique<SearchValues>()) {
    FormatKind = 3;
    // The words of the indicator and the status line, translated once for every grid.
    if (fXHCaption.isEmpty()) {
        fXHCaption = translated(QStringLiteral("序号"));
        fCaptionRow = translated(QStringLiteral("行"));
        fCaptionSelect = translated(QStringLiteral("选择"));
        fCaptionTotal = translated(QStringLiteral("共"));
    }
    // Sorting by the value given for UserRole and not by the shown text puts amounts in the order
    // of their size; the texts among these values are compared by the rules of the user's
    // language.
    proxy_->setSortRole(Qt::UserRole);
    proxy_->setSortLocaleAware(true);
    proxy_->setSourceModel(model_.get());
    // Made last, since the constructor of Groups connects itself to proxy_. Connected after the
    // source model is set, it hears none of that first reset.
    groups_ = std::make_unique<Groups>(this);
    CollapseCaption = translated(QStringLiteral("折叠"));
    ExpandCaption = translated(QStringLiteral("展开"));
}

// Both widgets are cut off from the format before they are deleted, so an event that still reaches
// them finds format_ null and does not call into a grid half taken down. They also go before the
// models, which as members live until this body has ended.
PPDataSetCFormatEQGrid::~PPDataSetCFormatEQGrid() {
    SetMenu(false);
    if (footer_) {
        footer_->format_ = nullptr;
        footer_.reset();
    }
    if (view_) {
        view_->format_ = nullptr;
        view_.reset();
    }
}

QTableView* PPDataSetCFormatEQGrid::GetGridView() const {
    return view_.get();
}

QWidget* PPDataSetCFormatEQGrid::GetFooter() const {
    return footer_.get();
}

void PPDataSetCFormatEQGrid::SetFormatStr(const QString& text) {
    PPDataSetCFormat::SetFormatStr(text);
    // An empty text unloads the columns; the document keeps its previous content.
    if (!text.trimmed().isEmpty())
        sortable_ = qv::upTrim(GetFormatDoc()->DocumentElement().Attributes(QStringLiteral("SORTABLE"))) !=
                    QLatin1String("FALSE");
    // The columns are bound first, because the two calls after it set up headers that belong to
    // the new columns, and the last one reads sortable_ from above. Without a view there is
    // nothing to lay out, and only the list of columns that Enter walks through is brought up to
    // date.
    if (view_) {
        rebuildColumns();
        applyViewSettings();
        applyReadOnly();
    } else {
        fillEditableList(formatColumns());
    }
}

PPDataSetCObject* PPDataSetCFormatEQGrid::CreateObjectByType(const QString& type, const XMLNode& node) {
    // The order of the tests is the rule. A value list or a lookup wins over the data type, so a
    // date chosen from a list still gets its combo box. Data type 11 wins over the kinds that
    // follow, so a CBX column of that type becomes a date editor. What matches nothing is a plain
    // line.
    const QString dataType = objectDataType(node);
    const QString kind = qv::upTrim(type);
    if (kind == QLatin1String("DL"))
        return PPDataSetCObject::make<PPDataSetColumnEQComboBox>(this, node);
    if (kind == QLatin1String("LOOKUP"))
        return PPDataSetCObject::make<PPDataSetColumnEQLookupBox>(this, node);
    if (!dataType.isEmpty() && PCTools::StrToInt(dataType) == 11)
        return PPDataSetCObject::make<PPDataSetColumnEQDateEdit>(this, node);
    if (kind == QLatin1String("CBX"))
        return PPDataSetCObject::make<PPDataSetColumnEQCheckBox>(this, node);
    if (kind == QLatin1String("DT"))
        return PPDataSetCObject::make<PPDataSetColumnEQDateEdit>(this, node);
    if (kind == QLatin1String("COLOR"))
        return PPDataSetCObject::make<PPDataSetColumnEQColorComboBox>(this, node);
    if (kind == QLatin1String("IMG"))
        return PPDataSetCObject::make<PPDataSetColumnEQImageEdit>(this, node);
    if (kind == QLatin1String("MEMO"))
        return PPDataSetCObject::make<PPDataSetColumnEQMemo>(this, node);
    if (kind == QLatin1String("RICH"))
        return PPDataSetCObject::make<PPDataSetColumnEQRichEdit>(this, node);
    return PPDataSetCObject::make<PPDataSetColumnEQEdit>(this, node);
}

void PPDataSetCFormatEQGrid::LoadFormat() {
    if (!GetControl() || formatText().trimmed().isEmpty())
        return;
    PPDataSetCFormat::LoadFormat();
    const XMLNode root = GetFormatDoc()->DocumentElement();
    // These settings are off unless the format says TRUE, while SORTABLE is on unless it says
    // FALSE, so a format that leaves them all out gives a sortable list with plain rows. A row
    // height left out becomes 0, which applyViewSettings takes as "leave the height alone".
    CellAutoHeight = qv::upTrim(root.Attributes(QStringLiteral("CELLAUTOHEIGHT"))) == QLatin1String("TRUE");
    HeaderAutoHeight = qv::upTrim(root.Attributes(QStringLiteral("HEADERAUTOHEIGHT"))) == QLatin1String("TRUE");
    ColAutoWidth = qv::upTrim(root.Attributes(QStringLiteral("COLAUTOWIDTH"))) == QLatin1String("TRUE");
    const QString rowHeight = root.Attributes(QStringLiteral("DATAROWHEIGHT")).trimmed();
    DataRowHeight = rowHeight.isEmpty() ? 0 : PCTools::StrToInt(rowHeight);
    sortable_ = qv::upTrim(root.Attributes(QStringLiteral("SORTABLE"))) != QLatin1String("FALSE");
    SetControlParent(GetControl());
    if (PCDataSet* dataSet = GetDataSource(); dataSet && dataSet->GetHasData()) {
        // Columns made over rows already there take their fields' display formats at once, not
        // only after the next retrieve.
        if (tableOpen())
            SetDefaultFormat(table());
        updateCellColorByRetrieve();
    }
}

void PPDataSetCFormatEQGrid::updateCellColor(QVField* field) {
    if (field) {
        PPDataSetCFormat::updateCellColor(field);
        return;
    }
    PPDomainDataSetSvr* service = GetDataSetSvr();
    QVTable* t = table();
    if (!service || !service->GetHasData() || !t || t->recNo() < 1)
        return;
    // The colours of rows are kept under the record number, counted from 1. Called without a
    // field, this fills in the current record only, and a column that already has colours for it
    // is passed over, so its formulas do not run again.
    const int key = t->recNo();
    PCStringList* objects = GetObjectList();
    for (int i = objects->Count() - 1; i >= 0; --i) {
        auto* object = objects->ObjectAt<PPDataSetCObject>(i);
        auto* column = dynamic_cast<PPDataSetColumnEQ*>(object);
        if (column && column->RowColors && column->RowColors->contains(key))
            continue;
        if (object)
            object->updateColor();
    }
}

void PPDataSetCFormatEQGrid::applyViewSettings() {
    // Cards keep their own layout of records as columns.
    if (!view_ || transposed_)
        return;
    QHeaderView* rowsHeader = transposed_ ? view_->horizontalHeader() : view_->verticalHeader();
    QHeaderView* titles = transposed_ ? view_->verticalHeader() : view_->horizontalHeader();
    // Cell heights follow their content even over a fixed row height.
    if (CellAutoHeight && !transposed_) {
        view_->setWordWrap(true);
        rowsHeader->setSectionResizeMode(QHeaderView::ResizeToContents);
    } else {
        view_->setWordWrap(false);
        rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
        // With 0 the header keeps the default height it has.
        if (DataRowHeight > 0)
            rowsHeader->setDefaultSectionSize(DataRowHeight);
    }
    if (!transposed_)
        titles->setStretchLastSection(false);
    // Stretch shares the view's width among the columns and takes resizing away from the user;
    // Interactive goes by the widths of the format and of the user.
    if (ColAutoWidth && !transposed_)
        titles->setSectionResizeMode(QHeaderView::Stretch);
    else
        titles->setSectionResizeMode(QHeaderView::Interactive);
    if (auto* wrapping = dynamic_cast<Titles*>(titles))
        wrapping->setAutoHeight(HeaderAutoHeight);
}

bool PPDataSetCFormatEQGrid::eventFilter(QObject* watched, QEvent* event) {
    // The corner above the indicator shows its caption.
    if (event->type() == QEvent::Paint && view_ && watched->parent() == view_.get())
        if (auto* indicator = dynamic_cast<Indicator*>(view_->verticalHeader())) {
            // The filter is installed on the corner button alone, a direct child of the view, so
            // the cast to a widget holds. Returning true stops the button from painting over the
            // caption.
            indicator->paintCorner(static_cast<QWidget*>(watched));
            return true;
        }
    return PPDataSetCFormat::eventFilter(watched, event);
}

QString PPDataSetCFormatEQGrid::RecordMessage() {
    // Both the position and the total count the rows the filter lets through, not the records of
    // the data set. The third of ten rows with two selected reads "3行/共10行   选择2" in the
    // untranslated words; without a current row the position is 0.
    const int focused = view_ ? proxyRowOf(view_->currentIndex()) : -1;
    const int total = proxy_->rowCount();
    const int selected = int(selectedRecords().size());
    return QString::number(focused + 1) + fCaptionRow + QLatin1Char('/') + fCaptionTotal + QString::number(total) +
           fCaptionRow + QStringLiteral("   ") + fCaptionSelect + QString::number(selected);
}

void PPDataSetCFormatEQGrid::DisplayReocrdMessage() {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    // Silent while the service is busy or its controls are off, when positions pass by that are
    // not meant for the user.
    if (!service || service->getIsBusy() || service->GetControlsDisabled() || !view_ || !Marketplace)
        return;
    Marketplace->SetStatusMsg(1, RecordMessage());
}

// With a host this binds the grid, with null it unbinds it. The first binding builds the view, its
// headers, the footer and the connections; a later one only moves the widgets to the new host.
// Both then share the end, which puts them in the host's layout and applies the view settings and
// the read-only state.
void PPDataSetCFormatEQGrid::SetControl(QWidget* control) {
    PPDataSetCFormat::SetControl(control);
    // Each binding builds the menus afresh: a second one leaves the edit menu to the edit package.
    SetMenu(false);
    if (!control) {
        // Unbound, the grid leaves its host, which another service's grid may use now: it stays
        // in the host's layout, hidden, and shows again when bound to it once more.
        if (view_)
            view_->hide();
        if (footer_)
            footer_->hide();
        return;
    }
    SetMenu(true);
    // The column objects are made once there is a host to make them for.
    if (GetColumnList()->Count() == 0 && !formatText().trimmed().isEmpty())
        LoadFormat();
    if (!view_) {
        // The rows are bound before the view sees them, so its headers are laid out once.
        rebuildColumns();
        auto* view = new View(this, control);
        view_.reset(view);
        QAbstractItemModel* shown = groups_.get();
        if (transposed_) {
            transpose_ = std::make_unique<QTransposeProxyModel>();
            // The cards stand on the proxy itself and not on Groups. That is why the conversions
            // between rows must leave groups_ out whenever transposed_ is set.
            transpose_->setSourceModel(proxy_.get());
            shown = transpose_.get();
        }
        // A list gets the painted indicator column and titles that may wrap; cards keep the
        // view's own headers, their fields standing as rows.
        if (!transposed_) {
            auto* indicator = new Indicator(this, view);
            view->setVerticalHeader(indicator);
            view->setHorizontalHeader(new Titles(view));
            // Looked up as the view's direct child button, since QTableView has no accessor for
            // its corner.
            if (auto* corner = view->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
                corner->installEventFilter(this);
        }
        // Rows of one height: the view never measures a row's content, however many there are.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // setModel also creates the view's selection model, so the connections to it further down
        // must come after this line, and setting another model later would leave them on the old
        // one.
        view->setModel(shown);
        view->setTabKeyNavigation(true);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setWordWrap(false);
        QHeaderView* titles = transposed_ ? view->verticalHeader() : view->horizontalHeader();
        titles->setSectionsMovable(true);
        titles->setSectionResizeMode(QHeaderView::Interactive);
        titles->setHighlightSections(false);
        QObject::connect(view, &QAbstractItemView::clicked, this,
                         PPUserAction([this](const QModelIndex& index) { viewClicked(index, false); }));
        QObject::connect(view, &QAbstractItemView::doubleClicked, this,
                         PPUserAction([this](const QModelIndex& index) { viewClicked(index, true); }));
        QObject::connect(titles, &QHeaderView::sectionDoubleClicked, this,
                         PPUserAction([this](int section) { viewTitleDoubleClicked(section); }));
        QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, PPUserAction([this] {
                             DisplayReocrdMessage();
                             if (PPDomainDataSetSvr* service = GetDataSetSvr())
                                 service->SelectionChange(this);
                         }));
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                         PPUserAction([this](const QModelIndex& current) {
                             // The indicator marks the focused row.
                             if (view_)
                                 view_->verticalHeader()->viewport()->update();
                             viewCurrentChanged(current);
                             DisplayReocrdMessage();
                         }));
        // The header's menu (the format submenu) and the rows' edit menu.
        titles->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(titles, &QWidget::customContextMenuRequested, this,
                         PPUserAction([this, titles](const QPoint& pos) {
                             // Remembered because the group action runs later, when the menu is
                             // already closed. Beside the titles the index is -1, which disables
                             // grouping by a column. Ungrouping and expanding need a group column,
                             // and expanding also needs groups that are allowed to close.
                             menuColumn_ = titles->logicalIndexAt(pos);
                             if (groupItem_)
                                 groupItem_->setEnabled(menuColumn_ >= 0);
                             if (ungroupItem_)
                                 ungroupItem_->setEnabled(!groupCode_.isEmpty());
                             if (expandItem_)
                                 expandItem_->setEnabled(!groupCode_.isEmpty() && !AlwaysExpanded);
                             if (GridPopupMenu && !GridPopupMenu->isEmpty())
                                 GridPopupMenu->popup(titles->mapToGlobal(pos));
                         }));
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(view, &QWidget::customContextMenuRequested, this, PPUserAction([this](const QPoint& pos) {
                             EventEditMenuPopup(view_->viewport()->mapToGlobal(pos));
                         }));
        // The footer follows the columns as they are resized, moved and scrolled, and adds up
        // again whenever the rows shown or their values change.
        footer_.reset(new Footer(this, control));
        // The footer is the context object of the connections that use this, so they end when it
        // is deleted.
        const auto repaintFooter = [this] {
            if (footer_)
                footer_->update();
        };
        QObject::connect(titles, &QHeaderView::sectionResized, footer_.get(), repaintFooter);
        // Wrapped titles take the height their new widths need.
        QObject::connect(titles, &QHeaderView::sectionResized, view, [titles] {
            if (auto* wrapping = dynamic_cast<Titles*>(titles); wrapping && wrapping->autoHeight())
                wrapping->relayout();
        });
        QObject::connect(titles, &QHeaderView::sectionMoved, footer_.get(), repaintFooter);
        QObject::connect(titles, &QHeaderView::geometriesChanged, footer_.get(), repaintFooter);
        QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, footer_.get(), repaintFooter);
        // Listens to the proxy and not to Groups: opening or closing a group changes no sum, while
        // sorting, filtering and edits do reach the proxy.
        const auto resum = [this] { sumsChanged(); };
        QObject::connect(proxy_.get(), &QAbstractItemModel::modelReset, footer_.get(), resum);
        QObject::connect(proxy_.get(), &QAbstractItemModel::layoutChanged, footer_.get(), resum);
        QObject::connect(proxy_.get(), &QAbstractItemModel::rowsInserted, footer_.get(), resum);
        QObject::connect(proxy_.get(), &QAbstractItemModel::rowsRemoved, footer_.get(), resum);
        QObject::connect(proxy_.get(), &QAbstractItemModel::dataChanged, footer_.get(), resum);
        // Needed although rebuildColumns has run above: at that time there was no view, so hiding
        // the unbound columns and setting the widths was skipped.
        applyColumns();
    } else if (view_->parentWidget() != control) {
        // QWidget::setParent hides a widget, which is why show has to follow further down in this
        // case too.
        view_->setParent(control);
        if (footer_)
            footer_->setParent(control);
    }
    if (!control->layout()) {
        auto* layout = new QVBoxLayout(control);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Looked up before adding, since a grid bound again to the same host is still in its layout.
    // The view is added before the footer, so the sums come below the rows.
    if (control->layout()->indexOf(view_.get()) < 0)
        control->layout()->addWidget(view_.get());
    if (footer_ && control->layout()->indexOf(footer_.get()) < 0)
        control->layout()->addWidget(footer_.get());
    view_->show();
    if (footer_)
        footer_->setVisible(hasSums());
    applyViewSettings();
    DisplayReocrdMessage();
    // A grid without a service counts as read-only.
    SetReadOnly(GetDataSetSvr() ? GetDataSetSvr()->GetReadOnly() : true);
}

void PPDataSetCFormatEQGrid::SetReadOnly(bool readOnly) {
    PPDataSetCFormat::SetReadOnly(readOnly);
    applyReadOnly();
}

void PPDataSetCFormatEQGrid::applyReadOnly() {
    if (!view_)
        return;
    // Opening editors needs both the read-only state to be off and editing to be enabled, but the
    // sorting below looks at the read-only state alone: a writable grid with editing disabled
    // keeps the order of the data set as well.
    const bool editable = !GetReadOnly() && editEnabled_;
    view_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
    if (transposed_)
        view_->setSelectionBehavior(QAbstractItemView::SelectColumns);
    else
        view_->setSelectionBehavior(rowSelection_ ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // Titles sort a browsed list; an editable one drops the view's own order, so rows stay
    // where the data set puts them.
    // Made editable, the rows lose their groups, unless the editing package keeps the view.
    if (!GetReadOnly() && !KeepViewOnEdit && !groupCode_.isEmpty())
        SetGroupColumn(QString());
    if (!transposed_) {
        const bool sorting = sortable_ && GetReadOnly();
        // Skipped when sorting stays on, so applying the same state again does not lose the order
        // the user chose. Otherwise the indicator is cleared first, because turning sorting on
        // makes QTableView sort at once by the column the indicator names. Column -1 puts the
        // proxy back into record order.
        if (!sorting || !view_->isSortingEnabled()) {
            view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
            view_->setSortingEnabled(sorting);
            proxy_->sort(-1);
        }
    }
}

void PPDataSetCFormatEQGrid::setRowSelection(bool on) {
    rowSelection_ = on;
    applyReadOnly();
}

void PPDataSetCFormatEQGrid::SetEnableDelete(bool on) {
    deleteEnabled_ = on;
}

void PPDataSetCFormatEQGrid::SetEnableInert(bool on) {
    insertEnabled_ = on;
}

// Applied at once, as the view's edit triggers are set from it. The flags for inserting and
// deleting need no such step, being read when the key or the menu is used.
void PPDataSetCFormatEQGrid::SetEnableEdit(bool on) {
    editEnabled_ = on;
    applyReadOnly();
}

// ---- columns ----

QVector<PPDataSetCFormatEQGrid::GridColumn> PPDataSetCFormatEQGrid::formatColumns() {
    // The view's columns are the format's column objects of TYPE "COL", in format order.
    QVector<GridColumn> out;
    // An empty text gives no columns, whatever the column list holds at that moment.
    if (formatText().trimmed().isEmpty())
        return out;
    PCStringList* columns = GetColumnList();
    for (int i = 0; i < columns->Count(); ++i) {
        auto* object = dynamic_cast<PPDataSetColumnEQ*>(columns->ObjectAt<PPDataSetCObject>(i));
        if (!object || !object->GridColumn)
            continue;
        GridColumn column;
        column.code = object->Code.trimmed();
        if (column.code.isEmpty())
            continue;
        column.caption = object->GridColumn->Caption;
        column.width = object->GridColumn->Width;
        column.editable = object->Editable;
        column.object = object;
        out << column;
    }
    return out;
}

// Binds the columns to the fields of the rows as they are now: take the layouts from the format,
// open a fresh reading cursor, look up each column's field and kind, then bind the filter and the
// group column by code. It ends in a model reset, so the selection and the current cell are gone
// afterwards; reload puts the current cell back.
void PPDataSetCFormatEQGrid::rebuildColumns() {
    const QVector<GridColumn> layouts = formatColumns();
    fillEditableList(layouts);
    model_->beginReset();
    filterColumn_ = -1; // bound again below, to the new columns
    columns_.clear();
    for (const GridColumn& wanted : layouts) {
        Column column;
        column.layout = wanted;
        columns_ << column;
    }
    // The texts are kept under row times column count plus column, so with another number of
    // columns the old keys would name other cells.
    formulaTexts_.clear();
    search_->clear();
    reader_.close();
    rows_ = 0;
    if (tableOpen()) {
        // A second cursor over the same table. Painting, sorting and filtering move this one, so
        // the data set's own cursor stays on its record and its listeners hear nothing.
        reader_.cloneCursor(*table(), false);
        rows_ = reader_.recordCount();
    }
    PCDataSet* dataSet = GetDataSetSvr() ? GetDataSetSvr()->GetDataSet() : nullptr;
    // A definition without columns describes none of them.
    const auto attribute = [dataSet](const QString& code, const char* name) {
        try {
            return dataSet ? dataSet->GetColAtt(code, QString::fromLatin1(name)).trimmed() : QString();
        } catch (const Exception&) {
            return QString();
        }
    };
    for (Column& column : columns_) {
        // A column the table lacks, or one bound while the table is closed, gets field -1: it is
        // hidden, shows empty cells, cannot be edited and lets no row through a filter on it.
        QVField* field = reader_.active() ? reader_.findField(column.layout.code) : nullptr;
        column.field = field ? field->index() : -1;
        const QString name = qv::upTrim(column.layout.code);
        const bool status = name == QLatin1String("ESTATUS") || name == QLatin1String("XSTATUS");
        column.status = status;
        // The status test comes first, so a status column is not treated as a formula even if its
        // definition has an EXPRESSION.
        column.expression = !status && !attribute(column.layout.code, "EXPRESSION").isEmpty();
        // Numbers stand right; names of statuses and formula texts are texts.
        column.numeric = field && qvft::isNumber(field->type()) && !column.expression && !status;
        // A date column (by its field, or by its definition when the rows bring it as text)
        // without a display format shows its day.
        column.dayOnly = field && !column.expression &&
                         (field->type() == QVFieldType::DateTime ||
                          attribute(column.layout.code, "DATATYPE") == QLatin1String("11")) &&
                         attribute(column.layout.code, "FORMAT").isEmpty();
    }
    // Bound before endReset, because from that moment on the proxy asks rowPasses for every row.
    filterColumn_ = filterCode_.isEmpty() ? -1 : columnIndex(filterCode_);
    model_->endReset();
    // The groups stay by their column's code; a format without that column shows none.
    const int grouped = groupCode_.isEmpty() ? -1 : columnIndex(groupCode_);
    // Cleared for good: if a later format has the column again, the groups do not come back by
    // themselves.
    if (grouped < 0)
        groupCode_.clear();
    if (!transposed_)
        groups_->setGroupColumn(grouped);
    applyColumns();
}

void PPDataSetCFormatEQGrid::applyColumns() {
    if (!view_)
        return;
    QHeaderView* titles = transposed_ ? view_->verticalHeader() : view_->horizontalHeader();
    // In cards the columns of the format are the rows of the view, so rows are hidden in place of
    // columns, and the widths of the format are left out.
    for (int i = 0; i < columns_.size(); ++i) {
        if (transposed_)
            view_->setRowHidden(i, columns_[i].field < 0);
        else
            view_->setColumnHidden(i, columns_[i].field < 0);
        if (columns_[i].layout.width > 0 && !transposed_)
            titles->resizeSection(i, columns_[i].layout.width);
    }
    // Once the footer has its place under the view (also on a page not shown yet).
    if (footer_ && footer_->parentWidget() && footer_->parentWidget()->layout() &&
        footer_->parentWidget()->layout()->indexOf(footer_.get()) >= 0)
        footer_->setVisible(hasSums());
    sumsChanged();
}

void PPDataSetCFormatEQGrid::fillEditableList(const QVector<GridColumn>& columns) {
    // The columns that Enter walks through, in format order.
    PCStringList* editable = GetEditableColsList();
    editable->Clear();
    PCStringList* objects = GetColumnList();
    for (const GridColumn& column : columns)
        if (column.editable)
            editable->AddObject(column.code, objects->ObjectOf<PPDataSetCObject>(column.code));
}

// The first match wins if a code occurs twice, and -1 means the format has no such column.
int PPDataSetCFormatEQGrid::columnIndex(const QString& code) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (sameCode(columns_[i].layout.code, code))
            return i;
    return -1;
}

// ---- following the rows ----

QVTable* PPDataSetCFormatEQGrid::table() const {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    return service && service->GetDataSet() ? service->GetDataSet()->GetDS() : nullptr;
}

bool PPDataSetCFormatEQGrid::tableOpen() const {
    QVTable* t = table();
    return t && t->active();
}

bool PPDataSetCFormatEQGrid::rowsChanged() {
    QVTable* t = table();
    const bool open = t && t->active();
    if (open != reader_.active())
        return true;
    if (!open)
        return false;
    // A difference in one of these means that record numbers of reader_ and of the table may no
    // longer name the same row: other rows, another index, another filter or another count. The
    // cursor position is left out on purpose, as moving it changes no row.
    return !reader_.sharesRowsWith(*t) || reader_.indexName() != t->indexName() ||
           reader_.indexFieldNames() != t->indexFieldNames() || reader_.filtered() != t->filtered() ||
           reader_.filter() != t->filter() || rows_ != t->recordCount();
}

void PPDataSetCFormatEQGrid::reload() {
    // The field positions may change with new rows: the columns are bound again.
    rebuildColumns();
    followCurrentRecord();
}

// Moves the view's current cell to the data set's record. Nothing happens while a formula walk
// moves the cursor, and a record that the filter hides leaves the view where it is.
void PPDataSetCFormatEQGrid::followCurrentRecord() {
    if (!view_ || !tableOpen() || walking_)
        return;
    QVTable* t = table();
    const int recNo = t->recNo();
    if (recNo < 1 || recNo > rows_)
        return;
    const int proxyRow = proxyRowOfRecord(recNo - 1);
    if (proxyRow < 0)
        return;
    if (!transposed_)
        groups_->reveal(proxyRow); // the current record's group opens, as the record is focused
    // Read only now, since reveal may have reset the model and dropped the current index.
    const QModelIndex current = view_->currentIndex();
    if (current.isValid() && proxyRowOf(current) == proxyRow)
        return;
    const int column = current.isValid() ? columnOf(current) : 0;
    // The flag tells viewCurrentChanged that the move came from the data set, so it does not set
    // the cursor once more. NoUpdate leaves the selected rows as they are.
    following_ = true;
    view_->selectionModel()->setCurrentIndex(viewIndex(proxyRow, std::max(column, 0)), QItemSelectionModel::NoUpdate);
    following_ = false;
}

void PPDataSetCFormatEQGrid::DataChange(PPDataSetService*, QVField* field) {
    // A walk through records for formula texts sends such notices too; reacting to them would
    // clear the very texts being collected.
    if (walking_)
        return;
    if (disabled_ > 0) {
        pending_ = true;
        return;
    }
    if (rowsChanged()) {
        reload();
        return;
    }
    // Any value may enter a formula or a sum, so both are dropped whole and worked out again when
    // they are next shown.
    formulaTexts_.clear();
    sumsChanged();
    if (field && tableOpen()) {
        // One value of the current record: its row is told, so a sorted view places it again.
        const int record = table()->recNo() - 1;
        if (record >= 0 && record < rows_)
            emit model_->dataChanged(model_->index(record, 0), model_->index(record, model_->columnCount() - 1));
    } else if (view_) {
        view_->viewport()->update();
    }
    followCurrentRecord();
}

void PPDataSetCFormatEQGrid::DataContentChange() {
    PPDataSetCFormat::DataContentChange();
    if (disabled_ > 0) {
        pending_ = true;
        return;
    }
    reload();
}

// With reread, or when the rows are others, everything is bound anew. Otherwise the columns, the
// selection and the current cell stay, and only what derives from values is refreshed.
void PPDataSetCFormatEQGrid::FreshData(bool reread) {
    if (disabled_ > 0) {
        pending_ = true;
        return;
    }
    if (reread || rowsChanged()) {
        reload();
        return;
    }
    formulaTexts_.clear();
    sumsChanged();
    // Values may have changed unheard (while the controls were off): the filter sifts them again.
    if (filterActive())
        sift();
    if (view_)
        view_->viewport()->update();
    followCurrentRecord();
}

void PPDataSetCFormatEQGrid::DisableControls() {
    // Counted, so nested calls work: only the last EnableControls releases what was held back.
    ++disabled_;
}

void PPDataSetCFormatEQGrid::EnableControls() {
    // The test keeps a surplus call from taking the count below zero, which would leave a later
    // DisableControls without effect. However many changes were held back, they end in one
    // refresh.
    if (disabled_ > 0)
        --disabled_;
    if (disabled_ == 0 && pending_) {
        pending_ = false;
        FreshData(rowsChanged());
    }
}

void PPDataSetCFormatEQGrid::AcceptText() {
    if (view_)
        view_->commitEditor();
}

void PPDataSetCFormatEQGrid::ScrollToRec(int recNo) {
    if (!tableOpen())
        return;
    // The data set's cursor moves first and the view follows it. If the filter hides the record,
    // the view only scrolls to the cell that was current before.
    table()->setRecNo(recNo);
    followCurrentRecord();
    if (view_ && view_->currentIndex().isValid())
        view_->scrollTo(view_->currentIndex());
}

void PPDataSetCFormatEQGrid::DataSetSort(const QString&) {
    if (!view_)
        return;
    if (!transposed_)
        view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    proxy_->sort(-1);
}

// ---- the filter ----

void PPDataSetCFormatEQGrid::SetFilter(const QString& filter) {
    // Expects "code=value", as in "amount=80"; an empty text lifts the filter. The text is checked
    // before a member is changed, so a wrong condition throws and leaves the old filter in force.
    const PCStringList items(filter, QStringLiteral("="));
    QString code, value;
    if (items.Count() > 0) {
        // The column must be one of the format's (a cross table's made columns count too).
        if (items.Count() != 2 || (GetColumnList()->IndexOf(items.Strings(0)) < 0 && columnIndex(items.Strings(0)) < 0))
            throw PPException(QStringLiteral("(*错误条件*)") + filter, nullptr);
        code = items.Strings(0);
        value = items.Strings(1);
    }
    filterCode_ = code;
    filterValue_ = value;
    filterContains_ = false;
    resolveFilterColumn();
}

// Shares its fields with SetFilter, so a search replaces a filter and the other way round.
// filterContains_ tells them apart: a search looks for a part of a text regardless of case, a
// filter for the whole value. An empty code or text ends the search.
void PPDataSetCFormatEQGrid::SetSearch(const QString& code, const QString& text) {
    const bool none = code.trimmed().isEmpty() || text.isEmpty();
    filterCode_ = none ? QString() : code.trimmed();
    filterValue_ = none ? QString() : text;
    filterContains_ = !none;
    resolveFilterColumn();
}

void PPDataSetCFormatEQGrid::resolveFilterColumn() {
    // New rows mean new field positions, so the reload comes first; it sifts the rows as part of
    // its model reset, and nothing is left to do here.
    if (view_ && rowsChanged()) {
        reload(); // binds the filter's column to the new rows too
        return;
    }
    filterColumn_ = filterCode_.isEmpty() ? -1 : columnIndex(filterCode_);
    sift();
    followCurrentRecord();
}

void PPDataSetCFormatEQGrid::sift() {
    // Without a filter every row shows: nothing to do when they all do already.
    if (!filterActive() && proxy_->rowCount() == rows_)
        return;
    if (!view_) {
        proxy_->remap();
        return;
    }
    // Rows leaving one by one would have the view lay itself out once per run of them; the proxy
    // maps its rows once instead, and what the view held (the selection, the current row) is
    // carried over here as leaving rows would have left it.
    QItemSelectionModel* selection = view_->selectionModel();
    const bool wholeRecords = transposed_ || rowSelection_;
    // Kept as records and not as proxy rows, because the remapping gives the rows new numbers.
    QVector<int> selectedBefore;
    QVector<QPair<int, int>> cellsBefore; // record and column
    if (wholeRecords) {
        selectedBefore = selectedRecords();
    } else {
        for (const QModelIndex& index : selection->selectedIndexes()) {
            const int record = recordOfProxyRow(proxyRowOf(index));
            if (record >= 0)
                cellsBefore << qMakePair(record, columnOf(index));
        }
    }
    // The current row, when it no longer shows, gives way to the nearest row above it that still
    // shows, else to the nearest below it (and the data set's cursor follows).
    const QModelIndex current = selection->currentIndex();
    const int currentRow = proxyRowOf(current);
    const int currentRecord = recordOfProxyRow(currentRow);
    // Chosen before the rows are mapped again, while the old order can still be walked. With rows
    // 0 to 4, row 3 current and only rows 1 and 4 passing, row 2 is tried, then row 1 is taken,
    // although row 4 is nearer.
    int successor = -1;
    if (currentRecord >= 0 && !rowPasses(currentRecord)) {
        for (int row = currentRow - 1; row >= 0 && successor < 0; --row) {
            const int record = recordOfProxyRow(row);
            if (record >= 0 && rowPasses(record))
                successor = record;
        }
        const int count = proxy_->rowCount();
        for (int row = currentRow + 1; row < count && successor < 0; ++row) {
            const int record = recordOfProxyRow(row);
            if (record >= 0 && rowPasses(record))
                successor = record;
        }
    }
    {
        // With the signals of the selection blocked, neither the service nor the data set's cursor
        // follows the states in between. A current row that no longer passes is cleared by hand
        // here, so Qt does not choose a successor of its own.
        const QSignalBlocker quiet(selection);
        selection->clearSelection();
        if (currentRecord >= 0 && !rowPasses(currentRecord))
            selection->clearCurrentIndex();
        proxy_->remap();
    }
    QItemSelection kept;
    bool lost = false;
    if (wholeRecords) {
        QVector<int> rows;
        for (int record : selectedBefore) {
            const int row = proxyRowOfRecord(record);
            if (row >= 0)
                rows << row;
            else
                lost = true;
        }
        kept = selectionOf(rows); // in the order they were selected

    } else {
        for (const auto& cell : cellsBefore) {
            const int row = proxyRowOfRecord(cell.first);
            if (row >= 0)
                kept.select(viewIndex(row, cell.second), viewIndex(row, cell.second));
            else
                lost = true;
        }
    }
    {
        const QSignalBlocker quiet(selection);
        selection->select(kept, QItemSelectionModel::ClearAndSelect);
    }
    // Only a selection that lost rows changed: the service hears of it as before.
    if (lost)
        emit selection->selectionChanged(QItemSelection(), QItemSelection());
    // Outside the blocked part, so that currentChanged is sent and viewCurrentChanged moves the
    // data set's cursor along. The record is converted anew, as its proxy row has changed; of the
    // old index only the column is still used.
    if (successor >= 0)
        selection->setCurrentIndex(viewIndex(proxyRowOfRecord(successor), std::max(columnOf(current), 0)),
                                   QItemSelectionModel::NoUpdate);
}

// While this holds, a proxy row and a record are the same number. The conversions and Groups::data
// use it to leave out the proxy's mapping.
bool PPDataSetCFormatEQGrid::inRecordOrder() const {
    return proxy_->sortColumn() < 0 && !filterActive();
}

bool PPDataSetCFormatEQGrid::rowPasses(int row) {
    if (!filterActive() || filterColumn_ >= columns_.size())
        return true;
    const Column& c = columns_[filterColumn_];
    // A column the data set lacks holds no value: no row passes.
    if (c.field < 0 || !reader_.active() || row < 0)
        return false;
    // The record being edited is read from the table's own cursor, as what was typed is there and
    // not yet in the rows reader_ sees.
    QVTable* t = table();
    if (t && t->editing() && t->recNo() == row + 1) {
        if (row >= reader_.recordCount())
            return false;
        return valuePasses(t->field(c.field)); // the record being edited passes by what was typed
    }
    // A search is answered from the kept list, one lookup per row, where a filter moves the cursor
    // to each row and reads its value.
    if (filterContains_) {
        const std::vector<char>& passes = searchPasses(c.field);
        return size_t(row) < passes.size() && passes[size_t(row)];
    }
    if (row >= reader_.recordCount())
        return false;
    reader_.setRecNo(row + 1);
    return valuePasses(reader_.field(c.field));
}

bool PPDataSetCFormatEQGrid::valuePasses(QVField* field) {
    // The stored value, not the text shown: numbers and dates compare as such, so "amount=80"
    // finds 80.00 and a status filters by its code whatever name it shows.
    if (field->isNull())
        return filterValue_.isEmpty();
    const QVFieldType type = field->type();
    // Has to agree with searchPasses, which answers for all records but the one being edited. In a
    // number column a search is for the equal number, and a text that is no number counts as 0, so
    // searching "abc" finds the zeros. A filter, below, finds nothing in that case.
    if (filterContains_) {
        if (qvft::isNumber(type)) {
            bool ok = false;
            const double wanted = filterValue_.toDouble(&ok);
            return (ok ? wanted : 0.0) == field->asFloat();
        }
        return field->asString().contains(filterValue_, Qt::CaseInsensitive);
    }
    if (qvft::isNumber(type)) {
        bool ok = false;
        const double wanted = filterValue_.toDouble(&ok);
        return ok && wanted == field->asFloat();
    }
    if (qvft::isDateTime(type)) {
        try {
            // Compared as exact serial numbers, time of day included: a filter that names just a
            // day does not find a record with a time later on that day.
            return PCTools::StringToDateTime(filterValue_) == field->asFloat();
        } catch (const Exception&) {
            return false;
        }
    }
    return field->asString().trimmed() == filterValue_;
}

const std::vector<char>& PPDataSetCFormatEQGrid::searchPasses(int field) {
    SearchValues& s = *search_;
    const QVTableStore& store = reader_.store();
    const int rows = reader_.recordCount();
    // Hit once for each row the proxy sifts, so the test has to be cheap. As long as the key
    // matches, typing another letter costs only the pass further down, without reading the table.
    if (s.store != &store || s.version != store.version() || s.layout != store.layoutVersion() || s.field != field ||
        s.rows != rows) {
        // Read the column again: the rows, their values or their order changed.
        s.clear();
        QVField* f = reader_.field(field);
        const QVFieldType type = f->type();
        s.numeric = qvft::isNumber(type);
        // Where the store keeps text, the folding reads it in place and no string is made per
        // record. Values kept in another form go through asString.
        const bool stored = qvft::storageOf(type) == QVStorage::Text; // the text as kept is the text
        s.nulls.resize(size_t(rows));
        if (s.numeric)
            s.numbers.resize(size_t(rows));
        else
            s.starts.reserve(size_t(rows) + 1);
        // Other methods share this cursor, so its position is noted and set again after the
        // reading.
        const int at = reader_.recNo();
        reader_.first();
        for (int row = 0; row < rows && !reader_.eof(); ++row, reader_.next()) {
            // Pushed before the null test, so a null record also has its entry: its text begins
            // and ends at the same place.
            if (!s.numeric)
                s.starts.push_back(quint32(s.units.size()));
            const qint64 slot = reader_.currentSlot();
            if (f->isNull()) {
                s.nulls[size_t(row)] = 1;
                continue;
            }
            if (s.numeric)
                s.numbers[size_t(row)] = f->asFloat();
            else if (stored && slot >= 0)
                store.textAt(quint32(slot), field).visit([&](auto text) { appendFolded(s.units, text); });
            else
                appendFolded(s.units, QStringView(f->asString()));
        }
        // After three records starts holds three entries and one more is added as the end. If the
        // cursor ran out early, the records left over get empty texts in the same way, so
        // starts[row + 1] exists for each row.
        if (!s.numeric)
            while (s.starts.size() <= size_t(rows))
                s.starts.push_back(quint32(s.units.size()));
        if (at > 0)
            reader_.setRecNo(at);
        s.store = &store;
        s.version = store.version();
        s.layout = store.layoutVersion();
        s.field = field;
        s.rows = rows;
    }
    // The proxy asks row by row, but the whole column is judged at the first question; the others
    // for the same text only read the result.
    if (!s.answered || s.text != filterValue_) {
        s.passes.assign(size_t(s.rows), 0);
        if (s.numeric) {
            bool ok = false;
            const double wanted = filterValue_.toDouble(&ok);
            const double value = ok ? wanted : 0.0;
            // A null holds 0 in numbers, so without the test of nulls a search for 0 would find
            // the empty values too.
            for (size_t row = 0; row < s.passes.size(); ++row)
                s.passes[row] = !s.nulls[row] && s.numbers[row] == value;
        } else {
            const QString needle = foldedText(filterValue_);
            for (size_t row = 0; row < s.passes.size(); ++row) {
                if (s.nulls[row])
                    continue;
                const QStringView text(s.units.data() + s.starts[row], qsizetype(s.starts[row + 1] - s.starts[row]));
                // Case is respected here because both sides are folded already, which spares
                // folding again for each comparison.
                s.passes[row] = text.contains(needle, Qt::CaseSensitive);
            }
        }
        s.text = filterValue_;
        s.answered = true;
    }
    return s.passes;
}

// ---- cells ----

QString PPDataSetCFormatEQGrid::cellText(int row, int column) {
    const Column& c = columns_[column];
    if (c.field < 0 || !reader_.active() || row >= reader_.recordCount())
        return QString();
    PPDomainDataSetSvr* service = GetDataSetSvr();
    QVTable* t = table();
    QString text;
    if (c.expression) {
        // One number per cell: with five columns, row 3 and column 2 give 3 * 5 + 2 = 17. The row
        // is the record and not its place in the view, so sorting leaves the kept texts valid.
        const qint64 key = qint64(row) * columns_.size() + column;
        auto kept = formulaTexts_.constFind(key);
        if (kept == formulaTexts_.constEnd()) {
            computeFormulaTexts(row);
            // Looked up again, as the computation fills the table or, while a record is being
            // edited, leaves it as it was. In that case the cell is empty and the next painting
            // tries again.
            kept = formulaTexts_.constFind(key);
        }
        return kept != formulaTexts_.constEnd() ? kept.value() : QString();
    }
    QVField* field = nullptr;
    if (t && t->editing() && t->recNo() == row + 1)
        field = t->field(c.field); // the record being edited shows what was typed
    else {
        reader_.setRecNo(row + 1);
        field = reader_.field(c.field);
    }
    try {
        // The first rule that fits gives the text: a check box none, then value lists and masks,
        // then days, then numbers with a display format, then the names of statuses, and at last
        // the plain value. A mapped column therefore shows its names even if its field is a date
        // or a number.
        PPDataSetColumnEQ* object = c.layout.object;
        if (object && object->GetEditor() == PPDataSetColumnEQ::Editor::CheckBox)
            text.clear(); // the box shows the value
        else if (object && (object->MapsText() || object->Masked()))
            object->GetFieldText(field, text, true);
        else if (c.dayOnly)
            text = dayText(field);
        else if (object && c.numeric && !object->FieldFormat.isEmpty())
            object->GetFieldText(field, text, true); // a number by its display format
        else if (c.status && service)
            service->OnFieldGetText(field, text, true);
        else
            text = field->asString(); // what the service gives a column without a formula
    } catch (const std::exception& e) {
        // Caught here because cells are read while Qt paints and sorts, and exceptions must not
        // pass through its event handling. The cell stays empty and the log names the column.
        qvWarning(lcECBase, QStringLiteral("no text for column %1: %2").arg(c.layout.code, qv::messageOf(e)));
        text.clear();
    }
    return text;
}

void PPDataSetCFormatEQGrid::computeFormulaTexts(int row) {
    // A formula reads the service's current record, so the data set's cursor visits the rows
    // (never while a record is being edited). One visit serves the rows shown after this one,
    // so the listeners hear of the cursor coming back once per page, not once per cell; each
    // text is kept until the rows change.
    PPDomainDataSetSvr* service = GetDataSetSvr();
    QVTable* t = table();
    if (!service || !t || !t->active() || t->editing())
        return;
    constexpr int page = 64;
    // The formula columns of a record are filled together, so the entry of the first one tells
    // whether the record has been done.
    int firstFormula = 0;
    while (firstFormula < columns_.size() && !columns_[firstFormula].expression)
        ++firstFormula;
    QVector<int> records;
    const int proxyRow = proxyRowOfRecord(row);
    // Takes the rows that follow in the view's order: asked for proxy row 100, it visits up to row
    // 163. A record the filter hides has no neighbours in the view and is done alone.
    for (int i = 0; i < page && records.size() < page; ++i) {
        const int record = proxyRow < 0 ? (i == 0 ? row : -1) : recordOfProxyRow(proxyRow + i);
        if (record < 0 || record >= rows_)
            break;
        if (i > 0 && formulaTexts_.contains(qint64(record) * columns_.size() + firstFormula))
            continue;
        records << record;
    }
    // Makes DataChange, viewCurrentChanged and followCurrentRecord ignore the moving cursor. The
    // guard below ends inside the try block, so whatever it does on leaving still falls under the
    // flag, which is cleared only afterwards.
    walking_ = true;
    try {
        QVWalkGuard guard(t);
        for (int record : records) {
            t->setRecNo(record + 1);
            for (int column = 0; column < columns_.size(); ++column) {
                const Column& c = columns_[column];
                if (!c.expression || c.field < 0)
                    continue;
                QString text;
                try {
                    service->OnFieldGetText(t->field(c.field), text, true);
                } catch (const std::exception& e) {
                    qvWarning(lcECBase,
                              QStringLiteral("no text for column %1: %2").arg(c.layout.code, qv::messageOf(e)));
                    text.clear();
                }
                // An empty text is kept for a formula that failed as well, so it is not run and
                // logged anew at each painting, only after the values have changed.
                formulaTexts_.insert(qint64(record) * columns_.size() + column, text);
            }
        }
    } catch (const std::exception& e) {
        qvWarning(lcECBase, QStringLiteral("no formula texts: %1").arg(qv::messageOf(e)));
    }
    walking_ = false;
}

QVariant PPDataSetCFormatEQGrid::cellSortValue(int row, int column) {
    const Column& c = columns_[column];
    if (c.field < 0 || !reader_.active() || row >= reader_.recordCount())
        return QVariant();
    // Everything but a plain number sorts by its shown text, so value lists sort by their names
    // and not by their codes. A null number gives an invalid value. The number is read with
    // reader_, also for the record being edited, where cellText shows what was typed.
    if (!c.numeric || c.expression || sameCode(c.layout.code, QStringLiteral("ESTATUS")))
        return cellText(row, column);
    reader_.setRecNo(row + 1);
    QVField* field = reader_.field(c.field);
    return field->isNull() ? QVariant() : QVariant(field->asFloat());
}

// Asked by the cell flags and again by both writers, so a write that does not come from an editor
// is held to the same rules. The field has to exist, the format has to allow the column, and the
// table must be open and writable.
bool PPDataSetCFormatEQGrid::cellEditable(int column) const {
    if (GetReadOnly() || !editEnabled_ || column < 0 || column >= columns_.size())
        return false;
    const Column& c = columns_[column];
    return c.field >= 0 && c.layout.editable && !c.expression && tableOpen() && !table()->readOnly();
}

bool PPDataSetCFormatEQGrid::setCellText(int row, int column, const QString& text) {
    if (!cellEditable(column) || row >= rows_)
        return false;
    QVTable* t = table();
    QVField* field = t->field(columns_[column].field);
    PPDataSetColumnEQ* object = columns_[column].layout.object;
    // The cursor is moved first, because the cell may lie in another record than the current one,
    // and edit works on the current record. The false or true that comes back decides whether the
    // model announces the change.
    return postFieldEdit(t, field, [&] {
        t->setRecNo(row + 1);
        t->edit();
        if (object && object->MapsText())
            object->SetFieldText(field, text); // a name typed stores its code
        else
            field->setAsString(text);
    });
}

// ---- the footer's sums ----

void PPDataSetCFormatEQGrid::sumsChanged() {
    // Only marks the sums as old; they are added up at the next painting, so a burst of changes
    // costs one pass over the rows.
    sumsValid_ = false;
    if (footer_)
        footer_->update();
}

bool PPDataSetCFormatEQGrid::hasSums() const {
    if (transposed_)
        return false;
    for (const Column& c : columns_)
        if (c.layout.object && c.layout.object->GridColumn && c.layout.object->GridColumn->Sum)
            return true;
    return false;
}

// Adds up all the columns in one go and keeps the result until sumsChanged. The size is compared
// too, since the columns may have been exchanged since. The value of a column without a sum is 0,
// and footerText does not show it.
const QVector<double>& PPDataSetCFormatEQGrid::footerSums() {
    if (sumsValid_ && sums_.size() == columns_.size())
        return sums_;
    sums_.fill(0.0, columns_.size());
    sumsValid_ = true;
    if (!reader_.active())
        return sums_;
    // The rows shown: a filter's hidden rows add nothing.
    const int shown = proxy_->rowCount();
    for (int column = 0; column < columns_.size(); ++column) {
        const Column& c = columns_[column];
        if (!c.numeric || !c.layout.object || !c.layout.object->GridColumn || !c.layout.object->GridColumn->Sum)
            continue;
        double total = 0;
        for (int row = 0; row < shown; ++row) {
            // cellField gives the typed value for the record being edited, so the footer follows
            // an edit before it is posted. Nulls add nothing.
            QVField* field = cellField(recordOfProxyRow(row), column);
            if (field && !field->isNull())
                total += field->asFloat();
        }
        sums_[column] = total;
    }
    return sums_;
}

QString PPDataSetCFormatEQGrid::footerText(int column) {
    PPDataSetColumnEQ* object = columnObject(column);
    if (!object || !object->GridColumn || !object->GridColumn->Sum || columns_[column].field < 0 ||
        !columns_[column].numeric)
        return QString();
    const double sum = footerSums().value(column);
    // The sum's own format comes first, then the display format of the column, and without either
    // up to 15 significant digits, which hides the rounding of binary numbers: 0.1 + 0.2 shows as
    // 0.3.
    QString format = object->GridColumn->SumFormat.trimmed();
    if (format.isEmpty())
        format = object->FieldFormat.trimmed();
    return format.isEmpty() ? QString::number(sum, 'g', 15) : PCTools::FormatFloat(format, sum);
}

QString PPDataSetCFormatEQGrid::GetFooterText(const QString& code) {
    const int column = columnIndex(code);
    return column < 0 ? QString() : footerText(column);
}

PPDataSetColumnEQ* PPDataSetCFormatEQGrid::columnObject(int column) const {
    return column >= 0 && column < columns_.size() ? columns_[column].layout.object : nullptr;
}

bool PPDataSetCFormatEQGrid::isCheckColumn(int column) const {
    const PPDataSetColumnEQ* object = columnObject(column);
    return object && object->GetEditor() == PPDataSetColumnEQ::Editor::CheckBox;
}

// The field reads whatever record its cursor stands on, so its value has to be used before the
// next call moves reader_. Null means there is no such cell.
QVField* PPDataSetCFormatEQGrid::cellField(int row, int column) {
    const Column& c = columns_[column];
    if (c.field < 0 || !reader_.active() || row < 0 || row >= reader_.recordCount())
        return nullptr;
    QVTable* t = table();
    if (t && t->editing() && t->recNo() == row + 1)
        return t->field(c.field);
    reader_.setRecNo(row + 1);
    return reader_.field(c.field);
}

QVariant PPDataSetCFormatEQGrid::cellLook(int row, int column, int role) {
    PPDataSetColumnEQ* object = columnObject(column);
    if (!object)
        return QVariant();
    switch (role) {
    case Qt::CheckStateRole: {
        auto* box = dynamic_cast<PPDataSetColumnEQCheckBox*>(object);
        QVField* field = box ? cellField(row, column) : nullptr;
        if (!field)
            return QVariant();
        // A null is looked up as an empty text; setCellCheck does the reverse and stores a null
        // for a state whose value is empty.
        return QVariant::fromValue(box->StateOf(field->isNull() ? QString() : field->asString()));
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // Painting only looks the record's colours up: the formulas ran in the colour passes.
        QColor back, fore;
        // Colours go by the record number counted from 1, as updateCellColor keeps them. What is
        // not set for the record falls back to the colour of the column.
        object->GetRowColors(row + 1, back, fore);
        if (role == Qt::BackgroundRole) {
            if (!back.isValid() && object->GridColumn)
                back = object->GridColumn->ContentColor;
            return back.isValid() ? QVariant(back) : QVariant();
        }
        if (!fore.isValid() && object->GridColumn)
            fore = object->GridColumn->TextColor;
        // A cell given a background of its own gets the text colour of the shared styles, so it
        // stays readable whatever the theme's text colour.
        if (!fore.isValid() && (back.isValid() || (object->GridColumn && object->GridColumn->ContentColor.isValid())))
            fore = PPFrame::styleNormal().TextColor;
        return fore.isValid() ? QVariant(fore) : QVariant();
    }
    case Qt::ToolTipRole: {
        QString hint;
        object->GetCellHint(row, hint);
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    default:
        return QVariant();
    }
}

bool PPDataSetCFormatEQGrid::setCellCheck(int row, int column, Qt::CheckState state) {
    auto* box = dynamic_cast<PPDataSetColumnEQCheckBox*>(columnObject(column));
    if (!box || !cellEditable(column) || row >= rows_)
        return false;
    const QString value = box->ValueOf(state);
    QVTable* t = table();
    QVField* field = t->field(columns_[column].field);
    // A tick is edited and posted in one step, with no editor to close. If that fails the edit is
    // cancelled, so the table does not stay in edit mode, and then the service is told; false
    // makes the box show its old state.
    try {
        t->setRecNo(row + 1);
        t->edit();
        if (value.isEmpty())
            field->clear();
        else
            field->setAsString(value);
        t->post();
    } catch (const std::exception& e) {
        if (t->editing())
            t->cancel();
        if (PPDomainDataSetSvr* service = GetDataSetSvr())
            PPRunUserAction([&] { service->FieldDataError(field, 0, qv::messageOf(e)); });
        return false;
    }
    return true;
}

QVField* PPDataSetCFormatEQGrid::tableField(const QString& code) const {
    return tableOpen() && !code.isEmpty() ? table()->findField(code.trimmed()) : nullptr;
}

// ---- rows, indexes and the selection ----

QAbstractItemModel* PPDataSetCFormatEQGrid::viewModel() const {
    return transpose_ ? static_cast<QAbstractItemModel*>(transpose_.get()) : groups_.get();
}

// First half of the way from the view to a record, with recordOfProxyRow as the second. It gives
// -1 for no index and for a group row. In cards the records stand as columns, so the index's
// column is the row meant.
int PPDataSetCFormatEQGrid::proxyRowOf(const QModelIndex& index) const {
    if (!index.isValid())
        return -1;
    return transposed_ ? index.column() : groups_->proxyRowOf(index.row());
}

int PPDataSetCFormatEQGrid::columnOf(const QModelIndex& index) const {
    if (!index.isValid())
        return -1;
    return transposed_ ? index.row() : index.column();
}

// The reverse of proxyRowOf and columnOf together. The index may be invalid, which callers pass on
// to the selection model as "nothing".
QModelIndex PPDataSetCFormatEQGrid::viewIndex(int proxyRow, int column) const {
    if (transposed_)
        return viewModel()->index(column, proxyRow);
    // A row of a collapsed group has no place in the view.
    const int row = groups_->viewRowOf(proxyRow);
    return row < 0 ? QModelIndex() : viewModel()->index(row, column);
}

// With the values 10, 30, 20 sorted downwards, proxy rows 0, 1, 2 are records 1, 2, 0. Records
// count from 0 here, while the table's recNo counts from 1, hence the many steps of one where the
// two meet.
int PPDataSetCFormatEQGrid::recordOfProxyRow(int proxyRow) const {
    if (inRecordOrder())
        return proxyRow >= 0 && proxyRow < rows_ ? proxyRow : -1;
    if (proxyRow < 0 || proxyRow >= proxy_->rowCount())
        return -1;
    return proxy_->mapToSource(proxy_->index(proxyRow, 0)).row();
}

// A record hidden by the filter gives -1, the row of the invalid index that the proxy answers
// with.
int PPDataSetCFormatEQGrid::proxyRowOfRecord(int record) const {
    if (record < 0 || record >= rows_)
        return -1;
    if (inRecordOrder())
        return record;
    return proxy_->mapFromSource(model_->index(record, 0)).row();
}

QVector<int> PPDataSetCFormatEQGrid::selectedProxyRows() const {
    QVector<int> rows;
    if (!view_)
        return rows;
    // In the order the rows were selected, each once; a row counts when any of its cells is.
    std::vector<bool> seen(size_t(proxy_->rowCount()), false);
    // Read as ranges and not as single cells: a selection of all rows in a long list is a few
    // ranges but a very large number of cells.
    const QItemSelection selection = view_->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        const int first = transposed_ ? range.left() : range.top();
        const int last = transposed_ ? range.right() : range.bottom();
        for (int viewRow = first; viewRow <= last; ++viewRow) {
            // Group rows are no records.
            const int r = transposed_ ? viewRow : groups_->proxyRowOf(viewRow);
            if (r >= 0 && size_t(r) < seen.size() && !seen[size_t(r)]) {
                seen[size_t(r)] = true;
                rows << r;
            }
        }
    }
    return rows;
}

QItemSelection PPDataSetCFormatEQGrid::selectionOf(QVector<int> proxyRows) const {
    QItemSelection selection;
    const int lastColumn = std::max(int(columns_.size()) - 1, 0);
    // Neighbouring rows make one range: a long selection stays a few ranges. Rows of collapsed
    // groups have no place to be selected.
    if (!transposed_ && groups_->grouped()) {
        // Left in, a hidden row would have view row -1 and could join a range with a neighbour it
        // does not touch.
        QVector<int> shown;
        for (int proxyRow : proxyRows)
            if (groups_->viewRowOf(proxyRow) >= 0)
                shown << proxyRow;
        proxyRows = shown;
    }
    const auto placeOf = [this](int proxyRow) { return transposed_ ? proxyRow : groups_->viewRowOf(proxyRow); };
    int i = 0;
    // Joins rows only while each lies directly under the one before: 2, 3, 4, 7 gives two ranges,
    // 2 to 4 and 7. The given order is kept, so 4, 3 stays two ranges, and selectedProxyRows
    // returns the rows in that order again.
    while (i < proxyRows.size()) {
        int j = i;
        while (j + 1 < proxyRows.size() && placeOf(proxyRows[j + 1]) == placeOf(proxyRows[j]) + 1)
            ++j;
        selection.select(viewIndex(proxyRows[i], 0), viewIndex(proxyRows[j], lastColumn));
        i = j + 1;
    }
    return selection;
}

QVector<int> PPDataSetCFormatEQGrid::selectedRecords() const {
    QVector<int> records;
    for (int proxyRow : selectedProxyRows()) {
        const int record = recordOfProxyRow(proxyRow);
        if (record >= 0)
            records << record;
    }
    return records;
}

QString PPDataSetCFormatEQGrid::selectedTexts(const QString& fieldName) {
    if (!view_ || !reader_.active())
        return QString();
    // The reading cursor visits the rows: the data set's own cursor and the view stay put.
    QVField& field = reader_.fieldByName(fieldName.trimmed());
    const QVector<int> records = selectedRecords();
    QStringList texts;
    texts.reserve(records.size());
    const int count = reader_.recordCount();
    // For the records 4, 5, 9 the cursor is set to number 5, stepped once, and set to number 10.
    // The variable holds the record last read, and -1 makes the first one be set outright.
    int at = -1;
    for (int record : records) {
        if (record >= count)
            continue;
        // Rows selected one after the other are read by stepping on.
        if (at >= 0 && record == at + 1)
            reader_.next();
        else
            reader_.setRecNo(record + 1);
        at = record;
        texts << field.asString();
    }
    return texts.join(QLatin1Char('~'));
}

QString PPDataSetCFormatEQGrid::GetSelectedIDs() {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || !service->GetHasData() || !view_)
        return QString();
    const QString idCols = service->GetDataSet()->GetIDCols().trimmed();
    if (idCols.isEmpty())
        return QString();
    return selectedTexts(idCols);
}

QString PPDataSetCFormatEQGrid::GetSelectedValues(const QString& code) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || !service->GetHasData() || !view_)
        return QString();
    return selectedTexts(code);
}

// Numbers counted from 1 and joined by "~", such as "3~5", in the order of selection: the form
// SetSelectedRecNo takes back.
QString PPDataSetCFormatEQGrid::GetSelectedRecNo() {
    QStringList numbers;
    for (int record : selectedRecords())
        numbers << QString::number(record + 1);
    return numbers.join(QLatin1Char('~'));
}

void PPDataSetCFormatEQGrid::SetSelectedRecNo(const QString& recNos) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!view_ || !service || !service->GetHasData())
        return;
    if (rowsChanged())
        reload();
    // The whole list is read before the selection is touched, so an item that is no number throws
    // and leaves the old selection. Numbers of records the filter hides are passed over.
    QVector<int> proxyRows;
    const PCStringList items(recNos);
    for (int i = 0; i < items.Count(); ++i) {
        const int proxyRow = proxyRowOfRecord(recordNumber(items.Strings(i)) - 1);
        if (proxyRow >= 0)
            proxyRows << proxyRow;
    }
    view_->selectionModel()->select(selectionOf(proxyRows), QItemSelectionModel::ClearAndSelect);
}

QVector<int> PPDataSetCFormatEQGrid::GetViewRecordIndexes() {
    if (!view_)
        return PPDataSetCFormat::GetViewRecordIndexes();
    // The list has to describe the rows as they are now, so a change not yet followed is caught up
    // with before counting. Record indexes come in the view's sorted and filtered order, groups
    // left out.
    if (rowsChanged())
        reload();
    QVector<int> indexes;
    const int count = proxy_->rowCount();
    indexes.reserve(count);
    for (int r = 0; r < count; ++r)
        indexes << recordOfProxyRow(r);
    return indexes;
}

QString PPDataSetCFormatEQGrid::getVisibleColumns() {
    if (!view_)
        return QString();
    QHeaderView* titles = transposed_ ? view_->verticalHeader() : view_->horizontalHeader();
    QStringList items;
    // Goes by the places on screen, so columns the user has moved come in their new order. The
    // result looks like "CODE=120~NAME=80", without hidden columns.
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        if (logical < 0 || logical >= columns_.size() || titles->isSectionHidden(logical))
            continue;
        items << columns_[logical].layout.code + QLatin1Char('=') + QString::number(titles->sectionSize(logical));
    }
    return items.join(QLatin1Char('~'));
}

// ---- the active column and the focus ----

QString PPDataSetCFormatEQGrid::columnCodeAt(const QModelIndex& index) const {
    const int column = columnOf(index);
    return column >= 0 && column < columns_.size() ? columns_[column].layout.code : QString();
}

QString PPDataSetCFormatEQGrid::GetActiveColName() {
    return view_ ? columnCodeAt(view_->currentIndex()) : QString();
}

void PPDataSetCFormatEQGrid::SetActiveColName(const QString& code) {
    if (!view_ || code.trimmed().isEmpty())
        return;
    const int column = columnIndex(code);
    if (column < 0)
        return;
    if (rowsChanged())
        reload();
    // Stays in the current row of the view, and falls back to the data set's record when the view
    // has none, as after a reset of the model.
    int proxyRow = proxyRowOf(view_->currentIndex());
    if (proxyRow < 0 && tableOpen())
        proxyRow = proxyRowOfRecord(table()->recNo() - 1);
    if (proxyRow < 0)
        return;
    // Only the column is meant to change, so the data set's cursor is kept out of it.
    following_ = true;
    view_->selectionModel()->setCurrentIndex(viewIndex(proxyRow, column), QItemSelectionModel::NoUpdate);
    following_ = false;
    view_->scrollTo(view_->currentIndex());
}

bool PPDataSetCFormatEQGrid::GetFocus() {
    if (!view_)
        return false;
    QWidget* focused = QApplication::focusWidget();
    // An open cell editor is a child of the view and holds the focus itself, so it counts as the
    // grid having it.
    return focused && (focused == view_.get() || view_->isAncestorOf(focused));
}

void PPDataSetCFormatEQGrid::SetFocus(bool focus) {
    if (!view_ || !focus)
        return;
    view_->setFocus();
    // The view may have the focus without a current cell; then the first editable column is made
    // active, so that keys have a cell to act on.
    QString name = GetActiveColName().trimmed();
    if (name.isEmpty() && GetEditableColsList()->Count() > 0)
        name = GetEditableColsList()->Strings(0);
    SetActiveColName(name);
}

// ---- what the view reports ----

void PPDataSetCFormatEQGrid::viewCurrentChanged(const QModelIndex& current) {
    if (following_ || walking_ || !tableOpen())
        return;
    const int record = recordOfProxyRow(proxyRowOf(current));
    // Group rows give no record. The second test ends the circle when the data set already stands
    // on the row.
    if (record < 0 || table()->recNo() == record + 1)
        return;
    // The data set's cursor follows the row the user moved to.
    following_ = true;
    PPRunUserAction([&] { table()->setRecNo(record + 1); });
    following_ = false;
}

void PPDataSetCFormatEQGrid::viewClicked(const QModelIndex& index, bool twice) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || !index.isValid())
        return;
    // A click on a group row expands or collapses its group; it is no record.
    if (!transposed_ && groups_->isGroupRow(index.row())) {
        if (!twice)
            groups_->toggle(index.row());
        return;
    }
    // Null for a column the table does not have or while the table is closed; the click is
    // reported all the same.
    QVField* field = tableField(columnCodeAt(index));
    PPRunUserAction([&] {
        if (twice)
            service->DblClickRecord(service, field);
        else
            service->ClickRecord(service, field);
    });
}

void PPDataSetCFormatEQGrid::viewTitleDoubleClicked(int section) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || !view_)
        return;
    QVField* field = section >= 0 && section < columns_.size() ? tableField(columns_[section].layout.code) : nullptr;
    QWidget* title = transposed_ ? view_->verticalHeader() : view_->horizontalHeader();
    PPRunUserAction([&] { service->DblClickTitle(service, field, title); });
}

bool PPDataSetCFormatEQGrid::viewKeyPress(int qtKey, Qt::KeyboardModifiers modifiers) {
    const int code = PCToolsGui::VirtualKeyOfQtKey(qtKey);
    if (code <= 0 || !GetDataSetSvr())
        return false;
    unsigned short key = static_cast<unsigned short>(code);
    const QString column = view_ ? columnCodeAt(view_->currentIndex()) : QString();
    // key is passed by reference, and 0 afterwards means it was used up. Only keys left over reach
    // the test for Tab and then the table view.
    PPRunUserAction([&] { EventColKeyDown(column, key, modifiers); });
    if (key == 0)
        return true;
    if (key == vkTab && view_) {
        // Past the last cell forwards or the first backwards the focus leaves the list; a listener
        // may keep it from going round.
        const bool forward = qtKey != Qt::Key_Backtab && !(modifiers & Qt::ShiftModifier);
        const QModelIndex current = view_->currentIndex();
        QHeaderView* titles = transposed_ ? view_->verticalHeader() : view_->horizontalHeader();
        int firstShown = -1, lastShown = -1;
        for (int visual = 0; visual < titles->count(); ++visual)
            if (!titles->isSectionHidden(titles->logicalIndex(visual))) {
                if (firstShown < 0)
                    firstShown = titles->logicalIndex(visual);
                lastShown = titles->logicalIndex(visual);
            }
        const int row = proxyRowOf(current);
        const int col = columnOf(current);
        // Leaving needs the last row and the last shown column, or the first of both when going
        // back. With three rows and the columns A and B that is Tab in row 2 on B, or Shift+Tab in
        // row 0 on A. First and last go by the places on screen, skipping hidden columns.
        const bool edge = forward ? row == proxy_->rowCount() - 1 && col == lastShown : row <= 0 && col == firstShown;
        if (current.isValid() && edge) {
            bool goOn = true;
            PPRunUserAction([&] { GetDataSetSvr()->FocusLose(forward, goOn); });
            if (!goOn)
                return true;
        }
    }
    return false;
}

void PPDataSetCFormatEQGrid::viewKeyRelease(int qtKey, Qt::KeyboardModifiers modifiers) {
    const int code = PCToolsGui::VirtualKeyOfQtKey(qtKey);
    if (code <= 0 || !GetDataSetSvr())
        return;
    unsigned short key = static_cast<unsigned short>(code);
    const QString column = view_ ? columnCodeAt(view_->currentIndex()) : QString();
    PPRunUserAction([&] { EventColKeyUp(column, key, modifiers); });
}

void PPDataSetCFormatEQGrid::EventColKeyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service)
        return;
    bool handled = true;
    service->KeyUp(service, column, key, shift, handled);
}

QString PPDataSetCFormatEQGrid::nextEditableColumn(const QString& code, bool forward) {
    if (!view_)
        return QString();
    QHeaderView* titles = transposed_ ? view_->verticalHeader() : view_->horizontalHeader();
    const int count = titles->count();
    // Set once the walk has gone past the given column; the first editable one after that is the
    // answer. With A and C editable and B not, A leads forward to C and C leads back to A. At the
    // end, or for a code not shown, the result is empty.
    bool passed = false;
    for (int step = 0; step < count; ++step) {
        const int logical = titles->logicalIndex(forward ? step : count - 1 - step);
        if (logical < 0 || logical >= columns_.size() || titles->isSectionHidden(logical))
            continue;
        const GridColumn& layout = columns_[logical].layout;
        if (passed && layout.editable)
            return layout.code;
        if (sameCode(layout.code, code))
            passed = true;
    }
    return QString();
}

void PPDataSetCFormatEQGrid::EventColKeyDown(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service)
        return;
    // A busy service swallows every key, so nothing typed can change rows that are being worked
    // on.
    if (service->getIsBusy()) {
        key = 0;
        return;
    }
    bool handled = true;
    service->KeyDown(service, column, key, shift, handled);
    PCStringList* editable = GetEditableColsList();
    int index = -1;
    for (int i = 0; !column.isEmpty() && i < editable->Count(); ++i)
        if (sameCode(editable->Strings(i), column)) {
            index = i;
            break;
        }
    QVTable* t = table();
    const bool writable = t && t->active() && !t->readOnly();
    const bool canInsert = insertEnabled_ && !service->GetReadOnly();
    // True as well without a view or without rows, so that Down and Enter can add the very first
    // record.
    const bool atEnd = !view_ || proxy_->rowCount() == 0 || proxyRowOf(view_->currentIndex()) >= proxy_->rowCount() - 1;
    const bool shifted = shift & Qt::ShiftModifier;
    QString next;
    // Enter acts only in a column of the editable list. It goes to the next editable column on
    // screen; from the last one it appends a record and goes to the first column, provided this is
    // the last row and inserting is allowed. Otherwise the key is left for the view.
    if (key == vkEnter && index >= 0 && writable) {
        if (!shifted) {
            next = nextEditableColumn(column, true);
            if (index < editable->Count() - 1 && !next.trimmed().isEmpty()) {
                key = 0;
            } else if (atEnd && canInsert) {
                addRow(-1);
                next = editable->Strings(0);
                key = 0;
            }
        } else {
            // Backwards, the first editable column leads round to the last one, and no row is
            // added or changed.
            next = index == 0 ? editable->Strings(editable->Count() - 1) : nextEditableColumn(column, false);
            key = 0;
        }
    }
    // Enter has set key to 0 if it added a row, so one key press cannot add two. Down appends only
    // from the last row, while Insert hands the current record's number on as the place.
    if (writable && key == vkDown && atEnd && canInsert) {
        addRow(-1);
        next = editable->Count() > 0 ? editable->Strings(0) : QString();
        key = 0;
    } else if (writable && key == vkInsert && canInsert) {
        addRow(t->recNo());
        next = editable->Count() > 0 ? editable->Strings(0) : QString();
        key = 0;
    }
    // Used up before the question is asked, so the view does not see the key even if the user
    // declines.
    if (key == vkDelete && !GetReadOnly() && deleteEnabled_ && tableOpen()) {
        key = 0;
        deleteSelectedRows();
    }
    // Comes last, since a row added above is to be current before the column is chosen.
    if (!next.trimmed().isEmpty())
        SetActiveColName(next);
}

// ---- rows added and deleted ----

int PPDataSetCFormatEQGrid::addRow(int index) {
    // -1 appends, another value is the place handed to the service. The callers have made sure
    // that there is a service. The new record is selected only if it has a row in the view, which
    // a filter may deny it.
    PPDomainDataSetSvr* service = GetDataSetSvr();
    const int recNo = service->AddRow(index);
    if (recNo > 0 && view_ && proxyRowOfRecord(recNo - 1) >= 0)
        view_->selectionModel()->select(selectionOf({proxyRowOfRecord(recNo - 1)}),
                                        QItemSelectionModel::ClearAndSelect);
    return recNo;
}

void PPDataSetCFormatEQGrid::deleteSelectedRows() {
    QVector<int> records = selectedRecords();
    // Without a selection the current row is meant, the same choice selectedFormulaValues makes,
    // so the condition tested before a deletion covers the same records.
    if (records.isEmpty() && view_)
        if (const int record = recordOfProxyRow(proxyRowOf(view_->currentIndex())); record >= 0)
            records << record;
    if (records.isEmpty())
        return;
    if (Marketplace && Marketplace->MessageBoxA(QStringLiteral("是否删除此记录?"), 1) != 1)
        return;
    // From the last record up, so the numbers still to go stay valid.
    std::sort(records.begin(), records.end(), std::greater<int>());
    // The records 2 and 5 are deleted as numbers 6 and 3. The other way round, deleting number 3
    // would move the later records up by one, and number 6 would then be a record that was not
    // selected.
    for (int record : records)
        GetDataSetSvr()->DeleteRow(record + 1);
}

// ---- the stored view and the menus ----

QString PPDataSetCFormatEQGrid::viewLayout() {
    QJsonObject layout;
    QJsonArray shown;
    // Cards and a grid without a view give an empty list of columns. The columns are written in
    // their order on screen, and that order alone carries their places.
    if (view_ && !transposed_) {
        QHeaderView* titles = view_->horizontalHeader();
        for (int visual = 0; visual < titles->count(); ++visual) {
            const int logical = titles->logicalIndex(visual);
            if (logical < 0 || logical >= columns_.size())
                continue;
            QJsonObject column;
            column[QStringLiteral("code")] = columns_[logical].layout.code;
            column[QStringLiteral("width")] = titles->sectionSize(logical);
            shown.append(column);
        }
        const int sorted = proxy_->sortColumn();
        if (sorted >= 0 && sorted < columns_.size()) {
            QJsonObject sort;
            sort[QStringLiteral("code")] = columns_[sorted].layout.code;
            sort[QStringLiteral("descending")] = proxy_->sortOrder() == Qt::DescendingOrder;
            layout[QStringLiteral("sort")] = sort;
        }
    }
    layout[QStringLiteral("columns")] = shown;
    if (!groupCode_.isEmpty())
        layout[QStringLiteral("group")] = groupCode_;
    // Only a filter is stored. A search is something typed for the moment and is left out.
    if (!filterCode_.isEmpty() && !filterContains_) {
        QJsonObject filter;
        filter[QStringLiteral("code")] = filterCode_;
        filter[QStringLiteral("value")] = filterValue_;
        layout[QStringLiteral("filter")] = filter;
    }
    return QString::fromUtf8(QJsonDocument(layout).toJson(QJsonDocument::Compact));
}

void PPDataSetCFormatEQGrid::applyViewLayout(const QString& json) {
    QJsonParseError error;
    // Checked before anything is touched, so a text that does not parse throws and leaves the view
    // as it was.
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Exception(QStringLiteral("恢复格式错误"));
    if (!view_ || transposed_)
        return;
    const QJsonObject layout = document.object();
    QHeaderView* titles = view_->horizontalHeader();
    // Columns in the stored order and widths; columns the layout does not name keep their place
    // after them.
    int place = 0;
    for (const QJsonValue& value : layout.value(QStringLiteral("columns")).toArray()) {
        const QJsonObject column = value.toObject();
        const int logical = columnIndex(column.value(QStringLiteral("code")).toString());
        if (logical < 0)
            continue;
        // Places are handed out only to columns that exist. From A, B, C and the stored C, A: C
        // moves to place 0, A to place 1, and B ends up behind them. The present place has to be
        // asked for anew each time, as every move shifts the others.
        titles->moveSection(titles->visualIndex(logical), place++);
        const int width = column.value(QStringLiteral("width")).toInt();
        if (width > 0)
            titles->resizeSection(logical, width);
    }
    // A layout without a sort returns to the data set's order. A stored sort that cannot be used,
    // its column gone or sorting turned off, leaves the present order as it is.
    const QJsonObject sort = layout.value(QStringLiteral("sort")).toObject();
    const int sorted = sort.isEmpty() ? -1 : columnIndex(sort.value(QStringLiteral("code")).toString());
    if (sorted >= 0 && view_->isSortingEnabled())
        view_->sortByColumn(sorted, sort.value(QStringLiteral("descending")).toBool() ? Qt::DescendingOrder
                                                                                      : Qt::AscendingOrder);
    else if (sort.isEmpty())
        DataSetSort(QString());
    SetGroupColumn(layout.value(QStringLiteral("group")).toString());
    const QJsonObject filter = layout.value(QStringLiteral("filter")).toObject();
    // The column is looked up first because SetFilter throws for one it does not know. A layout
    // without a filter leaves the present one standing.
    if (!filter.isEmpty() && columnIndex(filter.value(QStringLiteral("code")).toString()) >= 0)
        SetFilter(filter.value(QStringLiteral("code")).toString() + QLatin1Char('=') +
                  filter.value(QStringLiteral("value")).toString());
}

QString PPDataSetCFormatEQGrid::GetFormatStr() {
    const QString text = formatText();
    // Without a view there is no layout to store: the text stays as it was given.
    if (text.trimmed().isEmpty() || !view_)
        return text;
    const XMLNode root = GetFormatDoc()->DocumentElement();
    XMLNode grid = storedViewElement();
    const auto flag = [](bool on) { return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); };
    grid.SetAttribute(QStringLiteral("COLFILTER"), flag(ColumnFiltering));
    grid.SetAttribute(QStringLiteral("ALWAYSEXPAND"), flag(AlwaysExpanded));
    grid.SetAttribute(QStringLiteral("EXPENDALL"), flag(FullExpanded));
    // The layout goes in as the element's encoded text and the three flags as its attributes, the
    // form RestoreView reads back. The result is the whole format with this element in it.
    grid.SetText(PCTools::EncodeStr(viewLayout(), 1));
    return root.XML();
}

void PPDataSetCFormatEQGrid::RestoreView(const QString& text) {
    const PCXML document(text);
    const XMLNode grid = document.GetSubNode(QStringLiteral("GRID"));
    if (grid.isNull())
        return;
    // The layout comes first, as it sets the group column; the flags after it then open or close
    // groups that exist. A failure is logged and shown to the user but not passed on, and what was
    // applied before it stays.
    try {
        const QString layout = PCTools::DecodeStr(grid.Text(), 1);
        if (layout.trimmed().isEmpty())
            return;
        applyViewLayout(layout);
        ColumnFiltering = qv::upTrim(grid.Attributes(QStringLiteral("COLFILTER"))) == QLatin1String("TRUE");
        AlwaysExpandGroup(qv::upTrim(grid.Attributes(QStringLiteral("ALWAYSEXPAND"))) == QLatin1String("TRUE"));
        FullExpanded = qv::upTrim(grid.Attributes(QStringLiteral("EXPENDALL"))) == QLatin1String("TRUE");
        ChangeFullExpand(FullExpanded);
    } catch (const std::exception& e) {
        qvWarning(lcECBase, QStringLiteral("stored view not restored: %1").arg(qv::messageOf(e)));
        if (Marketplace)
            Marketplace->MessageBoxA(QStringLiteral("恢复格式错误"), 0);
    }
}

void PPDataSetCFormatEQGrid::AlwaysExpandGroup(bool on) {
    if (AlwaysExpanded == on)
        return;
    // Set before the groups are laid out again, since layOut asks expanded, which reads it.
    AlwaysExpanded = on;
    if (alwaysExpandItem_)
        alwaysExpandItem_->setChecked(on);
    if (groups_->grouped())
        groups_->regroup();
}

void PPDataSetCFormatEQGrid::ChangeFullExpand(bool expand) {
    // Kept even without groups, because setGroupColumn reads it to decide how the groups of the
    // next column start. The menu item names the opposite of the present state, which is what a
    // click will do.
    FullExpanded = expand;
    groups_->expandAll(expand);
    if (expandItem_)
        expandItem_->setText((expand ? CollapseCaption : ExpandCaption) + QStringLiteral("(&E)"));
}

void PPDataSetCFormatEQGrid::SetGroupColumn(const QString& code) {
    // An empty code ends the grouping, while an unknown code is ignored and leaves the groups as
    // they are. Cards only remember the code.
    const int column = code.trimmed().isEmpty() ? -1 : columnIndex(code);
    if (column < 0 && !code.trimmed().isEmpty())
        return;
    groupCode_ = column < 0 ? QString() : columns_[column].layout.code;
    if (transposed_)
        return;
    groups_->setGroupColumn(column);
}

QString PPDataSetCFormatEQGrid::GetGroupColumn() const {
    return groupCode_;
}

bool PPDataSetCFormatEQGrid::IsGroupRow(int viewRow) const {
    return !transposed_ && groups_->isGroupRow(viewRow);
}

QString PPDataSetCFormatEQGrid::GetGroupText(int viewRow) const {
    return IsGroupRow(viewRow) ? groups_->groupText(viewRow) : QString();
}

void PPDataSetCFormatEQGrid::ToggleGroup(int viewRow) {
    if (IsGroupRow(viewRow))
        groups_->toggle(viewRow);
}

void PPDataSetCFormatEQGrid::EventFilterMenuClicked(QAction* item) {
    if (!item)
        return;
    ColumnFiltering = item->isChecked();
    ColumnFiltering = !ColumnFiltering;
    item->setCheckable(true);
    item->setChecked(ColumnFiltering);
}

void PPDataSetCFormatEQGrid::EventAlwaysExpandGroup(QAction* item) {
    AlwaysExpandGroup(!AlwaysExpanded);
    if (item) {
        // Qt changes the tick of a checkable item on the click itself, so the tick is set once
        // more from the setting, which is what counts.
        item->setCheckable(true);
        item->setChecked(AlwaysExpanded);
    }
}

void PPDataSetCFormatEQGrid::EventChangeFullExpand(QAction* item) {
    if (!item)
        return;
    // The caption tells which way to go, as it names the action on offer. It is changed here too,
    // since the item passed in need not be the grid's own expandItem_.
    const bool expand = item->text().startsWith(ExpandCaption);
    ChangeFullExpand(expand);
    item->setText((expand ? CollapseCaption : ExpandCaption) + QStringLiteral("(&E)"));
}

void PPDataSetCFormatEQGrid::SetMenu(bool on) {
    if (on) {
        if (GridPopupMenu)
            return;
        GridPopupMenu = std::make_unique<QMenu>();
        AddFilterMenu();
        addGroupMenu();
        if (EditMenuWanted)
            SetEditMenuStatus(true);
        return;
    }
    // Returning this early leaves EditMenuWanted alone. SetControl calls this once before the
    // first menu exists, and the wish for an edit menu has to last until the menu is built.
    if (!GridPopupMenu)
        return;
    GridPopupMenu.reset();
    // The actions belonged to the menu and went with it. The pointers are tested before use
    // elsewhere, so they have to be null and not left over.
    groupItem_ = ungroupItem_ = expandItem_ = alwaysExpandItem_ = nullptr;
    SetEditMenuStatus(false);
}

void PPDataSetCFormatEQGrid::addGroupMenu() {
    // Cards show no groups.
    if (!GridPopupMenu || transposed_)
        return;
    const auto word = [](const char* text) {
        const QString plain = QString::fromUtf8(text);
        return Marketplace ? Marketplace->Translate(plain, QString()) : plain;
    };
    if (!GridPopupMenu->isEmpty())
        GridPopupMenu->addSeparator();
    groupItem_ = GridPopupMenu->addAction(word("按此列分组") + QStringLiteral("(&G)"));
    groupItem_->setObjectName(QStringLiteral("GroupItem"));
    // Reads the column when the item is chosen, not when the menu is made; the range is tested
    // because the columns may have been exchanged since the menu opened.
    QObject::connect(groupItem_, &QAction::triggered, this, PPUserAction([this] {
                         if (menuColumn_ >= 0 && menuColumn_ < columns_.size())
                             SetGroupColumn(columns_[menuColumn_].layout.code);
                     }));
    ungroupItem_ = GridPopupMenu->addAction(word("取消分组") + QStringLiteral("(&U)"));
    ungroupItem_->setObjectName(QStringLiteral("UngroupItem"));
    QObject::connect(ungroupItem_, &QAction::triggered, this, PPUserAction([this] { SetGroupColumn(QString()); }));
    expandItem_ = GridPopupMenu->addAction((FullExpanded ? CollapseCaption : ExpandCaption) + QStringLiteral("(&E)"));
    expandItem_->setObjectName(QStringLiteral("ExpandItem"));
    QObject::connect(expandItem_, &QAction::triggered, this,
                     PPUserAction([this] { EventChangeFullExpand(expandItem_); }));
    alwaysExpandItem_ = GridPopupMenu->addAction(word("总是展开") + QStringLiteral("(&W)"));
    alwaysExpandItem_->setObjectName(QStringLiteral("AlwaysExpandItem"));
    alwaysExpandItem_->setCheckable(true);
    alwaysExpandItem_->setChecked(AlwaysExpanded);
    QObject::connect(alwaysExpandItem_, &QAction::triggered, this,
                     PPUserAction([this] { EventAlwaysExpandGroup(alwaysExpandItem_); }));
}

void PPDataSetCFormatEQGrid::AddFilterMenu() {
    addFormatMenu(GridPopupMenu.get());
}

void PPDataSetCFormatEQGrid::CreateEditMenu() {
    EditMenu = createRowEditMenu(
        InsertRowItem, AppendRowItem, DeleteRowItem, [this] { EventInsertRow(); }, [this] { EventAppendRow(); },
        [this] { EventDeleteRow(); });
}

void PPDataSetCFormatEQGrid::SetEditMenuStatus(bool on) {
    if (on) {
        // The edit menu exists only beside the grid's own menu. Without that one the request is
        // dropped and EditMenuWanted is not set.
        if (!GridPopupMenu)
            return;
        CreateEditMenu();
        EditMenuWanted = true;
        return;
    }
    EditMenu.reset();
    InsertRowItem = AppendRowItem = DeleteRowItem = nullptr;
    EditMenuWanted = false;
}

void PPDataSetCFormatEQGrid::EventEditMenuPopup(const QPoint& globalPos) {
    popupRowEditMenu(EditMenu.get(), InsertRowItem, AppendRowItem, DeleteRowItem, insertEnabled_, deleteEnabled_,
                     globalPos);
}

void PPDataSetCFormatEQGrid::EventRestoreDefaultView() {
    restoreDefaultView();
}

void PPDataSetCFormatEQGrid::EventSaveDefaultView() {
    saveDefaultView();
}

void PPDataSetCFormatEQGrid::EventRestoreView() {
    restorePromptedView();
}

void PPDataSetCFormatEQGrid::EventSaveView() {
    savePromptedView();
}

void PPDataSetCFormatEQGrid::EventInsertRow() {
    if (GetReadOnly() || !tableOpen() || !insertEnabled_)
        return;
    addRow(table()->recNo());
}

void PPDataSetCFormatEQGrid::EventAppendRow() {
    if (GetReadOnly() || !tableOpen() || !insertEnabled_)
        return;
    addRow(-1);
}

void PPDataSetCFormatEQGrid::EventDeleteRow() {
    if (GetReadOnly() || !tableOpen() || !deleteEnabled_)
        return;
    if (!DeleteCondition.trimmed().isEmpty()) {
        // Every selected record must allow it, or none goes.
        const PCStringList values(selectedFormulaValues(DeleteCondition));
        // With "TRUE~FALSE" the second value throws before a single row is deleted. Each value has
        // to be TRUE in any case of letters, so an empty result refuses as well.
        for (int i = 0; i < values.Count(); ++i)
            if (qv::upTrim(values.Strings(i)) != QLatin1String("TRUE"))
                throw PPException(QStringLiteral("记录不允许删除"), nullptr);
    }
    deleteSelectedRows();
}

QString PPDataSetCFormatEQGrid::GetSelectedExpValues(const QString& formula) {
    // Without a selection the result is empty, where selectedFormulaValues would take the current
    // row instead.
    return selectedRecords().isEmpty() ? QString() : selectedFormulaValues(formula);
}

QString PPDataSetCFormatEQGrid::selectedFormulaValues(const QString& formula) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || !service->GetHasData() || !view_)
        return QString();
    QVector<int> records = selectedRecords();
    if (records.isEmpty())
        if (const int record = recordOfProxyRow(proxyRowOf(view_->currentIndex())); record >= 0)
            records << record;
    QStringList values;
    QVTable* t = table();
    // A formula is worked out on the data set's current record, so the cursor has to visit each
    // one. Its place is noted first and set again on both ways out, after an error as well.
    const int recNo = t->recNo();
    walking_ = true;
    service->DisableControls();
    try {
        for (int record : records) {
            t->setRecNo(record + 1);
            values << VariantToString(service->GetValues(formula));
        }
    } catch (...) {
        service->EnableControls();
        walking_ = false;
        if (recNo > 0)
            t->setRecNo(recNo);
        throw;
    }
    // The cursor returns while the controls are still off, so that those who refresh on
    // EnableControls find the record they knew. walking_ is cleared last, which keeps this grid
    // from reacting to notices sent in between.
    if (recNo > 0)
        t->setRecNo(recNo);
    service->EnableControls();
    walking_ = false;
    return values.join(QLatin1Char('~'));
}

namespace {

PPDataSetFormat* make(PPDataSetService* service) {
    // A service of another kind becomes null here, and the grid is still made; the methods that
    // can be reached without a service test for it.
    return new PPDataSetCFormatEQGrid(qobject_cast<PPDomainDataSetSvr*>(service));
}

// The constructor runs during static initialisation and ties the name to make. The name is given
// as text, so renaming the class does not change it.
const PPDataSetFormatRegistration registration("PPDataSetCFormatEQGrid", make);

} // namespace
