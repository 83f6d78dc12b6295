/*
 * Binds a drop-down list to one field, taking the rows from a second data set. CreateControl
 * builds the box, its item model and its tree view, and the link calls show on a data change.
 * FillList copies the list's rows into the model, each row's key stored on its first cell; show
 * looks the field's value up among those keys, and pick writes the picked row's key back through
 * the link. setInitialPopupEvent may come before or after CreateControl: what needs the box or its
 * view is skipped while they are missing, and FillList sets the widths again.
 */
#include "client/base/formats/PPDataSetColumnDBLookupBox.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// A combo box whose list drops only while it is writable, its owner filling it first.
class LookupComboBox : public QComboBox {
public:
    std::function<bool()> beforePopup;
    void showPopup() override {
        // With no callback set the list drops as in any combo box; a callback that returns false
        // keeps it closed.
        if (!beforePopup || beforePopup())
            QComboBox::showPopup();
    }
};

} // namespace

PPDataSetColumnDBLookupBox::PPDataSetColumnDBLookupBox(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumn(format, node) {}

PPDataSetColumnDBLookupBox::~PPDataSetColumnDBLookupBox() {
    // The link goes first, while the box it watches and the members its callback uses still exist.
    link_.reset();
    Control.reset();
}

QComboBox* PPDataSetColumnDBLookupBox::GetComboBox() const {
    return qobject_cast<QComboBox*>(GetControl());
}

QWidget* PPDataSetColumnDBLookupBox::CreateControl() {
    link_.reset(new PPDataSetFieldLink(this));
    auto* box = new LookupComboBox;
    // Must come before the lineEdit() calls, which return null on a box that is not editable; show
    // also needs it to set a text that matches no row.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box brings its own completer, which is taken away here.
    box->setCompleter(nullptr);
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Only a pick from the list writes: the box's text is no key.
    box->lineEdit()->setReadOnly(true);
    auto* model = new QStandardItemModel(box);
    auto* view = new QTreeView(box);
    view->setHeaderHidden(true);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    box->setModel(model);
    box->setView(view);
    model_ = model;
    view_ = view;
    // Filling at each drop keeps the rows current with the list's data set; a read-only box stops
    // before the handler runs.
    box->beforePopup = [this] {
        if (readOnly_)
            return false;
        FillList();
        return true;
    };
    PPDataSetFieldLink::paintStart(box, Editable);
    readOnly_ = !Editable;
    link_->OnDataChange = [this] { show(); };
    link_->Watch(box);
    // activated comes only from the user's choice, so the setCurrentIndex in show never writes to
    // the field.
    connect(box, &QComboBox::activated, this, [this](int row) { pick(row); });
    Control.reset(box);
    setField();
    return Control.release();
}

void PPDataSetColumnDBLookupBox::setInitialPopupEvent(std::function<void(QObject*)> handler, PCDataSet* dataSource,
                                                      const QString& fields, const QString& keyFields,
                                                      int listFieldIndex) {
    PopupEvent = std::move(handler);
    // "A~B:80" gives the names "A;B" and the widths 0 and 80: A has no width, so widths_ is padded
    // with 0 up to B's place.
    const PCStringList items(fields, QStringLiteral("~"));
    QStringList names, widths;
    for (int i = 0; i < items.Count(); ++i) {
        QString name = items.Strings(i), width;
        if (name.contains(QLatin1Char(':'))) {
            QString left, right;
            PCTools::SeparateStr(name, QLatin1Char(':'), left, right);
            name = left;
            width = right;
        }
        names << name;
        widths << width;
    }
    listSource_ = dataSource;
    listFields_ = names.join(QLatin1Char(';'));
    keyFields_ = keyFields;
    listFieldIndex_ = listFieldIndex;
    if (model_)
        model_->setColumnCount(int(names.size()));
    for (int i = 0; i < widths.size(); ++i) {
        if (widths.at(i).trimmed().isEmpty())
            continue;
        // A conversion error leaves here with the handler, source and names already stored, but
        // before show has run.
        const int width = PCTools::StrToInt(widths.at(i).trimmed());
        while (widths_.size() <= i)
            widths_ << 0;
        widths_[i] = width;
        if (view_)
            view_->setColumnWidth(i, width);
    }
    show();
}

// Gives 0 for a column without a width as well as for an index out of range.
int PPDataSetColumnDBLookupBox::GetListColumnWidth(int column) const {
    return column >= 0 && column < widths_.size() ? widths_.at(column) : 0;
}

void PPDataSetColumnDBLookupBox::FillList() {
    // The handler runs before the list's table is fetched and tested, so it may still open or
    // change the list's data.
    if (PopupEvent)
        PopupEvent(GetComboBox());
    QComboBox* box = GetComboBox();
    QVTable* list = listSource_ ? listSource_->GetDS() : nullptr;
    // A missing or closed list leaves the rows of the last filling in place.
    if (!box || !model_ || !list || !list->active())
        return;
    const QStringList names = listFields_.split(QLatin1Char(';'));
    // Replacing the rows can move the box's current index, so its signals stay off until the model
    // is complete; show then sets the index anew.
    const bool was = box->blockSignals(true);
    model_->removeRows(0, model_->rowCount());
    // The loop moves the list's own cursor, so its record number is kept here and restored after
    // it.
    const int recNo = list->recNo();
    for (list->first(); !list->eof(); list->next()) {
        QList<QStandardItem*> row;
        for (const QString& name : names) {
            QVField* f = list->findField(name.trimmed());
            // An unknown field still gets an empty cell, which keeps the later columns in their
            // places.
            row << new QStandardItem(f ? f->text(true) : QString());
        }
        QVField* key = list->findField(keyFields_.trimmed());
        // The key travels on the first column's cell whichever column is displayed; show and pick
        // both read it from there.
        if (!row.isEmpty() && key)
            row.first()->setData(key->asString(), Qt::UserRole);
        model_->appendRow(row);
    }
    if (recNo > 0)
        list->setRecNo(recNo);
    // Clamped to the existing columns: with two names an index of 5 becomes 1, and a negative one
    // becomes 0.
    box->setModelColumn(qBound(0, listFieldIndex_, qMax(0, int(names.size()) - 1)));
    for (int i = 0; i < widths_.size(); ++i)
        if (widths_.at(i) > 0 && view_)
            view_->setColumnWidth(i, widths_.at(i));
    box->blockSignals(was);
    show();
}

void PPDataSetColumnDBLookupBox::show() {
    QComboBox* box = GetComboBox();
    if (!box)
        return;
    QVField* field = link_->GetField();
    const QString value = field ? field->asString() : QString();
    QString text = field ? field->text(true) : QString();
    int found = -1;
    // Keys are compared as text and the first matching row wins; without a match the index stays
    // -1 and the field's own text is shown.
    if (model_)
        for (int row = 0; row < model_->rowCount() && found < 0; ++row)
            if (QStandardItem* item = model_->item(row, 0); item && item->data(Qt::UserRole).toString() == value)
                found = row;
    const bool was = box->blockSignals(true);
    box->setCurrentIndex(found);
    if (found >= 0 && model_)
        if (QStandardItem* item = model_->item(found, box->modelColumn()))
            text = item->text();
    // Comes after setCurrentIndex, which replaces the edit text itself.
    box->setEditText(text);
    box->blockSignals(was);
}

void PPDataSetColumnDBLookupBox::pick(int row) {
    if (readOnly_ || link_->Filling() || !model_) {
        // The box has already taken on the picked row, so it is put back to the field's value.
        show();
        return;
    }
    QStandardItem* item = model_->item(row, 0);
    if (!item)
        return;
    const QString key = item->data(Qt::UserRole).toString();
    link_->Commit([this, &key] { link_->WriteText(key); });
    // Shows what the field holds after the commit, which need not be the picked row.
    show();
}

void PPDataSetColumnDBLookupBox::setField() {
    // Before CreateControl there is no link and nothing happens; CreateControl calls this again
    // once the box exists.
    if (link_)
        link_->SetFieldName(ShowContent ? Code : QString());
}

void PPDataSetColumnDBLookupBox::SetBackColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Base, color);
    PPDataSetColumn::SetBackColor(color);
}

void PPDataSetColumnDBLookupBox::SetFontSize(int size) {
    PPDataSetFieldLink::setFontSize(GetControl(), size);
    PPDataSetColumn::SetFontSize(size);
}

void PPDataSetColumnDBLookupBox::SetFontColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Text, color);
    PPDataSetColumn::SetFontColor(color);
}

void PPDataSetColumnDBLookupBox::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    // Kept separately because the line edit is read-only in either state; the drop and pick test
    // this flag instead.
    readOnly_ = readOnly;
}

QTreeView* PPDataSetColumnDBLookupBox::GetListView() const {
    return view_.data();
}
