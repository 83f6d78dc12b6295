/*
 * Edits a coded field through a combo box that shows texts: ValueList holds "code=text" entries,
 * the box lists the texts and the field stores the codes. On a data change the box takes the
 * field's display text, which GetFieldText looks up from the code. A choice, Enter or the link's
 * update request runs commit(), which hands the typed text to the field, and SetFieldText turns it
 * back into a code. Once a PopupEvent handler is set, the list is bypassed in both directions and
 * the field's own text is shown and stored.
 */
#include "client/base/formats/PPDataSetColumnDBComboBox.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// A combo box that drops its list only while it is writable, telling its owner first.
class PopupComboBox : public QComboBox {
public:
    std::function<bool()> beforePopup;
    // The call from OnColEnter comes through here as well, so the handler can fill the list before
    // it drops.
    void showPopup() override {
        if (!beforePopup || beforePopup())
            QComboBox::showPopup();
    }
};

// Only the first "=" divides an entry: "1=Open=now" has the code "1" and the text "Open=now". An
// entry without "=" is all code and has an empty text.
QString codeOf(const QString& item) {
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? item : item.left(eq);
}

QString textOf(const QString& item) {
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : item.mid(eq + 1);
}

} // namespace

PPDataSetColumnDBComboBox::PPDataSetColumnDBComboBox(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumn(format, node) {}

PPDataSetColumnDBComboBox::~PPDataSetColumnDBComboBox() {
    link_.reset();
    Control.reset();
}

QComboBox* PPDataSetColumnDBComboBox::GetComboBox() const {
    return qobject_cast<QComboBox*>(GetControl());
}

QWidget* PPDataSetColumnDBComboBox::CreateControl() {
    // GetFieldText and SetFieldText use the list without a null test, so it must exist before the
    // field is bound to the box.
    ValueList = std::make_unique<PCStringList>();
    link_.reset(new PPDataSetFieldLink(this));
    auto* box = new PopupComboBox;
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // No incremental search: the typed text is matched as a whole.
    box->setCompleter(nullptr);
    readOnly_ = !Editable;
    box->lineEdit()->setReadOnly(readOnly_);
    // Read-only is tested at each opening rather than captured, so a later SetReadOnly takes
    // effect at once.
    box->beforePopup = [this, box] {
        if (readOnly_)
            return false;
        if (PopupEvent)
            PopupEvent(box);
        return true;
    };
    link_->OnDataChange = [this] {
        if (QComboBox* b = GetComboBox()) {
            QVField* field = link_->GetField();
            const QString text = field ? field->text(true) : QString();
            const bool was = b->blockSignals(true);
            // The order matters: selecting an index rewrites the edit line, and -1 for a text not
            // in the list empties it. Setting the text afterwards makes the box show the field's
            // text in either case.
            b->setCurrentIndex(b->findText(text));
            b->setEditText(text);
            if (b->lineEdit())
                b->lineEdit()->setModified(false);
            b->blockSignals(was);
        }
    };
    link_->OnUpdateData = [this] { commit(); };
    link_->Watch(box);
    connect(box, &QComboBox::activated, this, [this] { commit(); });
    // textEdited comes from typing and not from setEditText, so loading a record does not mark the
    // line as modified.
    connect(box->lineEdit(), &QLineEdit::textEdited, this, [box] { box->lineEdit()->setModified(true); });
    Control.reset(box);
    setField();
    box->clear();
    PPDataSetFieldLink::paintStart(box, Editable);
    QString list;
    // The status field takes its names from PCTools and ignores any EXPRESSION of its node.
    if (qv::upTrim(Code) == QLatin1String("ESTATUS")) {
        list = PCTools::StatusNameList();
    } else {
        list = DefNode.Attributes(QStringLiteral("EXPRESSION")).trimmed();
        PPDomainDataSetSvr* service = Format ? Format->GetDataSetSvr() : nullptr;
        PPRecordOperations* operations = PPRecordOperations::current();
        if (list.isEmpty() && service && operations)
            list = operations->GetFieldExpression(service->GetERI(), Code).trimmed();
    }
    // Comes last because it needs ValueList, the link and the box all in place.
    setFieldValueNameList(list);
    return Control.release();
}

// ValueList must already exist. Clearing the box also empties its edit line, so signals are
// blocked meanwhile and the final Refresh brings the field's text back.
void PPDataSetColumnDBComboBox::setFieldValueNameList(const QString& list) {
    ValueList->SetSeparatorString(list);
    QComboBox* box = GetComboBox();
    if (!box)
        return;
    const bool was = box->blockSignals(true);
    box->clear();
    for (int i = 0; i < ValueList->Count(); ++i)
        box->addItem(textOf(ValueList->Strings(i)));
    box->blockSignals(was);
    link_->Refresh();
}

void PPDataSetColumnDBComboBox::commit() {
    QComboBox* box = GetComboBox();
    if (!box || readOnly_ || link_->Filling())
        return;
    QVField* field = link_->GetField();
    // An unchanged text ends here, so leaving the box untouched does not start an edit, and a
    // second commit after a successful one does nothing.
    if (!field || box->currentText() == field->text(true))
        return;
    const QString text = box->currentText();
    link_->Commit([this, &text] {
        PCDataSet* dataSet = Format ? Format->GetDataSource() : nullptr;
        QVField* f = link_->GetField();
        if (!f || !dataSet)
            return;
        // Remembers whether the record was already being edited. If the write fails, only an edit
        // begun here is cancelled; one already open is kept with the user's other changes, and the
        // error goes on to the caller.
        const bool editing = f->table().editing();
        try {
            dataSet->beginEdit();
            f->setText(text);
        } catch (...) {
            if (!editing && f->table().editing())
                f->table().cancel();
            throw;
        }
    });
    // Shows what the field now holds, so a typed text that matched no entry is replaced by the
    // field's former text.
    link_->Refresh();
}

void PPDataSetColumnDBComboBox::GetFieldText(QVField* field, QString& text, bool) {
    if (!ShowContent || !field) {
        text.clear();
        return;
    }
    if (PopupEvent) {
        text = field->asString();
        return;
    }
    // With the entry "1=Open" a field holding "1" shows "Open". Codes match in any case and the
    // first match wins; a code not in the list shows as blank.
    const QString code = field->asString();
    text.clear();
    for (int i = 0; i < ValueList->Count(); ++i) {
        const QString item = ValueList->Strings(i);
        if (codeOf(item).compare(code, Qt::CaseInsensitive) == 0) {
            text = textOf(item);
            return;
        }
    }
}

void PPDataSetColumnDBComboBox::SetFieldText(QVField* field, const QString& text) {
    if (!field)
        return;
    PCDataSet* dataSet = Format ? Format->GetDataSource() : nullptr;
    // Blank text is handled before the search, so it always clears the field and cannot match an
    // entry whose text is empty.
    if (text.trimmed().isEmpty()) {
        field->clear();
        if (QComboBox* box = GetComboBox())
            box->setEditText(QString());
        if (dataSet)
            dataSet->endEdit();
        return;
    }
    if (PopupEvent) {
        field->setAsString(text);
        return;
    }
    const QString wanted = qv::upTrim(text);
    // Typing " open " finds "1=Open" and stores "1". Of entries with the same text the first gives
    // the code. When nothing matches, the loop ends with the field untouched and no error raised.
    for (int i = 0; i < ValueList->Count(); ++i) {
        const QString item = ValueList->Strings(i);
        if (qv::upTrim(textOf(item)) == wanted) {
            field->setAsString(codeOf(item));
            if (dataSet)
                dataSet->endEdit();
            return;
        }
    }
}

void PPDataSetColumnDBComboBox::setField() {
    if (link_)
        link_->SetFieldName(ShowContent ? Code : QString());
}

void PPDataSetColumnDBComboBox::SetBackColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Base, color);
    PPDataSetColumn::SetBackColor(color);
}

void PPDataSetColumnDBComboBox::SetFontSize(int size) {
    PPDataSetFieldLink::setFontSize(GetControl(), size);
    PPDataSetColumn::SetFontSize(size);
}

void PPDataSetColumnDBComboBox::SetFontColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Text, color);
    PPDataSetColumn::SetFontColor(color);
}

// The edit line refuses typing, while the list is held shut by beforePopup and commit() returns
// early, both through readOnly_.
void PPDataSetColumnDBComboBox::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    readOnly_ = readOnly;
    if (QComboBox* box = GetComboBox(); box && box->lineEdit())
        box->lineEdit()->setReadOnly(readOnly);
}

void PPDataSetColumnDBComboBox::OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) {
    // Enter picks the typed text; Up and Down walk the list.
    if (key == 13) {
        commit();
        return;
    }
    if (key == 38 || key == 40)
        return;
    PPDataSetColumn::OnColKeyDown(sender, key, shift);
}

// Keeps back the releases of the same keys, so the format never sees a release whose press it was
// not told of.
void PPDataSetColumnDBComboBox::OnColKeyUp(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) {
    if (key == 13 || key == 38 || key == 40)
        return;
    PPDataSetColumn::OnColKeyUp(sender, key, shift);
}

// The service hears of the entry before the list drops, and so before PopupEvent runs.
void PPDataSetColumnDBComboBox::OnColEnter(QObject* sender) {
    PPDataSetColumn::OnColEnter(sender);
    if (QComboBox* box = GetComboBox(); box && box->isVisible() && !readOnly_)
        box->showPopup();
}

void PPDataSetColumnDBComboBox::setInitialPopupEvent(std::function<void(QObject*)> handler, PCDataSet*, const QString&,
                                                     const QString&, int) {
    // Setting a handler also switches GetFieldText and SetFieldText to the field's raw text; an
    // empty handler switches them back to the list.
    PopupEvent = std::move(handler);
}
