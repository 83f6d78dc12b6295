/*
 * Carries values and events between an editor and the field of the current record. Record changes
 * come in through Refresh, which lets OnDataChange fill the editor; the Write methods go the other
 * way, through the private write and the data set's beginEdit. The two directions share filling_:
 * while it is set, Commit does nothing, so the signals an editor sends while being filled don't
 * write the value back. Widgets given to Watch have their events routed through eventFilter to the
 * column's handlers, and leaving an editor first writes its pending text.
 */
#include "client/base/formats/PPDataSetFieldLink.h"

#include "client/base/formats/PPDataSetCFormatPanel.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/kernel/PPFrame.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/QVECLogging.h"
#include "core/data/PCDataSet.h"
#include "core/gui/PCToolsGui.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QWidget>

namespace {

// The focus reasons of an opening popup and of a switch between windows: the editing goes on
// afterwards.
bool transient(Qt::FocusReason reason) {
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

} // namespace

PPDataSetFieldLink::PPDataSetFieldLink(PPDataSetColumn* column) : QObject(column), column_(column) {
    // Only a panel format announces record changes; with another format the link refreshes just
    // when it is asked to.
    if (auto* panel = qobject_cast<PPDataSetCFormatPanel*>(column->Format))
        connect(panel, &PPDataSetCFormatPanel::recordChanged, this, [this](QVField* field) {
            // A null field stands for the whole record; otherwise only a change of the link's own
            // field refreshes it, with upper and lower case treated alike.
            if (!field || field->name().compare(fieldName_, Qt::CaseInsensitive) == 0)
                Refresh();
        });
}

void PPDataSetFieldLink::SetFieldName(const QString& name) {
    fieldName_ = name;
    Refresh();
}

QVField* PPDataSetFieldLink::GetField() const {
    if (fieldName_.isEmpty() || !column_->Format)
        return nullptr;
    QVTable* table = column_->Format->GetDataSet();
    return table && table->active() ? table->findField(fieldName_) : nullptr;
}

void PPDataSetFieldLink::Refresh() {
    if (!OnDataChange)
        return;
    // The former value is put back instead of false, so a Refresh nested in another one doesn't
    // end the outer filling early. The catch does the same, or a failed OnDataChange would leave
    // Commit blocked for good.
    const bool was = filling_;
    filling_ = true;
    try {
        OnDataChange();
    } catch (...) {
        filling_ = was;
        throw;
    }
    filling_ = was;
}

void PPDataSetFieldLink::UpdateData() {
    if (OnUpdateData)
        OnUpdateData();
}

void PPDataSetFieldLink::write(const std::function<void(QVField&)>& put) {
    QVField* field = GetField();
    PCDataSet* dataSet = column_->Format ? column_->Format->GetDataSource() : nullptr;
    if (!field || !dataSet)
        return;
    QVTable& table = field->table();
    // Remembers whether an edit was already open: cancelling that one after a refusal would also
    // throw away the user's changes to other fields.
    const bool editing = table.editing();
    try {
        dataSet->beginEdit();
        put(*field);
    } catch (...) {
        if (!editing && table.editing())
            table.cancel();
        throw;
    }
}

void PPDataSetFieldLink::WriteText(const QString& text) {
    QVField* field = GetField();
    // An unchanged text returns before beginEdit, so merely leaving an editor doesn't put the
    // record into editing.
    if (!field || field->text(false) == text)
        return;
    write([&text](QVField& f) { f.setText(text); });
}

// Makes no comparison with the held value, unlike WriteText: an equal value is written too.
void PPDataSetFieldLink::WriteValue(const PCVariant& value) {
    write([&value](QVField& f) { f.setValue(value); });
}

void PPDataSetFieldLink::WriteBytes(const QByteArray& bytes) {
    write([&bytes](QVField& f) { f.setAsBytes(bytes); });
}

void PPDataSetFieldLink::Commit(const std::function<void()>& write) {
    if (filling_)
        return;
    try {
        write();
    } catch (const std::exception& e) {
        qvWarning(lcECBase, QStringLiteral("a typed value was refused: %1").arg(qv::messageOf(e)));
        // The editor is refilled before the message box opens, so the refused input no longer
        // stands in it while the user reads.
        Refresh();
        if (Marketplace)
            Marketplace->MessageBoxA(qv::messageOf(e), 0);
    }
}

void PPDataSetFieldLink::Watch(QWidget* widget, bool clicks) {
    if (!widget)
        return;
    widget->installEventFilter(this);
    // The choice travels with the widget as a property, which eventFilter reads on a mouse
    // release. Double clicks are passed on whatever it says.
    widget->setProperty("qvLinkClicks", clicks);
}

void PPDataSetFieldLink::paint(QWidget* widget, int role, const QColor& color) {
    if (!widget || !color.isValid())
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::ColorRole(role), color);
    widget->setPalette(palette);
}

void PPDataSetFieldLink::setFontSize(QWidget* widget, int size) {
    if (!widget || size <= 0)
        return;
    QFont font = widget->font();
    font.setPointSize(size);
    widget->setFont(font);
}

void PPDataSetFieldLink::paintStart(QWidget* widget, bool editable) {
    const TPPEditStyle style = editable ? PPFrame::styleNormal() : PPFrame::styleReadOnlyCol();
    paint(widget, QPalette::Base, style.Color);
    // The style's text colour, so the text reads on the style's background whatever the theme.
    paint(widget, QPalette::Text, style.TextColor.isValid() ? style.TextColor : QColor(Qt::black));
}

unsigned short PPDataSetFieldLink::keyCodeOf(int qtKey) {
    return static_cast<unsigned short>(PCToolsGui::VirtualKeyOfQtKey(qtKey));
}

bool PPDataSetFieldLink::eventFilter(QObject* watched, QEvent* event) {
    try {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            // A key without a Windows code gives 0 and skips the handlers; it goes on to the
            // widget as usual.
            unsigned short key = keyCodeOf(keyEvent->key());
            if (key == 0)
                break;
            if (event->type() == QEvent::KeyPress)
                column_->OnColKeyDown(watched, key, keyEvent->modifiers());
            else
                column_->OnColKeyUp(watched, key, keyEvent->modifiers());
            // Here 0 can only come from the handler, which got a nonzero code. Returning true
            // keeps the key from the widget.
            if (key == 0)
                return true;
            break;
        }
        // A drop-down of the editor's own, or another window, taking the focus for a while and
        // giving it back neither leaves nor enters the editor.
        case QEvent::FocusIn:
            if (!transient(static_cast<QFocusEvent*>(event)->reason()))
                column_->OnColEnter(watched);
            break;
        case QEvent::FocusOut:
            if (!transient(static_cast<QFocusEvent*>(event)->reason())) {
                // The pending text is written before the exit handler runs, so that handler finds
                // the new value in the field. If the write throws, the exit handler is not called.
                UpdateData();
                column_->OnColExit(watched);
            }
            break;
        case QEvent::MouseButtonDblClick:
            column_->OnColDblClicked(watched);
            break;
        case QEvent::MouseButtonRelease:
            if (watched->property("qvLinkClicks").toBool())
                column_->OnColClicked(watched);
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        // Nothing is thrown through Qt's event loop: the error is shown where it happened.
        qvWarning(lcECBase, QStringLiteral("an editor's event failed: %1").arg(qv::messageOf(e)));
        if (Marketplace)
            Marketplace->MessageBoxA(qv::messageOf(e), 0);
        // The event counts as handled after an error and doesn't reach the widget.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
