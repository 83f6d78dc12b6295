#include "client/base/formats/PPDataSetColumnDBEditNative.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/formats/TPPBarcodeWin.h"
#include "client/base/kernel/PPFrame.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/QVECLogging.h"
#include "core/data/PCDataSet.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

PPDataSetColumnDBEditNative::PPDataSetColumnDBEditNative(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumn(format, node) {}

PPDataSetColumnDBEditNative::~PPDataSetColumnDBEditNative() {
    BarcodeWin.reset();
    DataLink.reset();
    Control.reset();
}

QLineEdit* PPDataSetColumnDBEditNative::GetEdit() const {
    return qobject_cast<QLineEdit*>(GetControl());
}

QWidget* PPDataSetColumnDBEditNative::CreateControl() {
    auto* edit = new QLineEdit;
    DataLink.reset(new PPDataSetFieldLink(this));
    DataLink->OnDataChange = [this] {
        QLineEdit* e = GetEdit();
        QVField* field = DataLink->GetField();
        if (!e || !field)
            return;
        const QString text = field->text(false);
        // The barcode window open over the edit shows the field as well: a value written while it
        // is open (a code chosen in a lookup) is not written back over with the text from before
        // when the window passes on its key.
        if (BarcodeWin && BarcodeWin->isVisible() && text != e->text()) {
            BarcodeWin->Editor->setText(text);
            BarcodeWin->Editor->selectAll();
        }
        e->setText(text);
        e->setModified(false);
        // A column the format shows read-only stays so whatever its rows allow.
        const bool readOnly = field->table().readOnly() || !Editable || GetReadOnly();
        if (readOnly != e->isReadOnly())
            e->setReadOnly(readOnly);
    };
    // What is typed into the edit itself never reaches the field: scanned codes come through
    // the barcode window.
    edit->setReadOnly(!Editable);
    if (!Editable)
        PPDataSetFieldLink::paintStart(edit, false);
    edit->installEventFilter(this);
    Control.reset(edit);
    setField();
    return Control.release();
}

void PPDataSetColumnDBEditNative::setField() {
    if (DataLink)
        DataLink->SetFieldName(Code);
}

bool PPDataSetColumnDBEditNative::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GetControl()) {
        try {
            switch (event->type()) {
            case QEvent::FocusIn: {
                // Focus given back as the window closes does not open it again.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                    ShowBarcodeWin();
                break;
            }
            case QEvent::MouseButtonRelease:
                ShowBarcodeWin();
                break;
            case QEvent::MouseButtonDblClick:
                OnColDblClicked(watched);
                break;
            case QEvent::KeyPress: {
                auto* keyEvent = static_cast<QKeyEvent*>(event);
                unsigned short key = PPDataSetFieldLink::keyCodeOf(keyEvent->key());
                if (key != 0) {
                    OnColKeyDown(watched, key, keyEvent->modifiers());
                    if (key == 0)
                        return true;
                }
                break;
            }
            // The lookup keys of the column (F2, F3, a shortcut) act when they are released.
            case QEvent::KeyRelease: {
                auto* keyEvent = static_cast<QKeyEvent*>(event);
                unsigned short key = PPDataSetFieldLink::keyCodeOf(keyEvent->key());
                if (key != 0 && !keyEvent->isAutoRepeat())
                    OnColKeyUp(watched, key, keyEvent->modifiers());
                break;
            }
            default:
                break;
            }
        } catch (const std::exception& e) {
            qvWarning(lcECBase, QStringLiteral("a scanned code was refused: %1").arg(qv::messageOf(e)));
            if (Marketplace)
                Marketplace->MessageBoxA(qv::messageOf(e), 0);
            return true;
        }
    }
    return PPDataSetColumn::eventFilter(watched, event);
}

void PPDataSetColumnDBEditNative::ShowBarcodeWin() {
    QLineEdit* edit = GetEdit();
    if (!edit)
        return;
    if (!BarcodeWin) {
        BarcodeWin.reset(new TPPBarcodeWin(nullptr));
        BarcodeWin->OnSpecialKey = [this](TPPBarcodeWin*) { DataLink->Commit([this] { BarcodeKey(); }); };
        if (GetFontSize() > 0)
            PPDataSetFieldLink::setFontSize(BarcodeWin->Editor, GetFontSize());
    }
    BarcodeWin->resize(qMax(0, edit->width() - 4), qMax(0, edit->height() - 4));
    BarcodeWin->move(edit->mapToGlobal(QPoint(0, 0)));
    // A column the form shows read-only (a numbered code, a column outside the editable list)
    // takes no scanned code either.
    BarcodeWin->Editor->setReadOnly((Format && Format->GetReadOnly()) || GetReadOnly());
    BarcodeWin->Editor->setText(edit->text());
    BarcodeWin->show();
    BarcodeWin->raise();
    BarcodeWin->activateWindow();
    QApplication::processEvents();
}

void PPDataSetColumnDBEditNative::BarcodeKey() {
    QLineEdit* edit = GetEdit();
    if (!BarcodeWin || !edit || !Format || Format->GetReadOnly())
        return;
    if (GetReadOnly()) {
        // Nothing is written, but the keys still move on.
        unsigned short key = PPDataSetFieldLink::keyCodeOf(BarcodeWin->LastKey);
        OnColKeyDown(edit, key, BarcodeWin->LastShift);
        return;
    }
    const QString scanned = BarcodeWin->Editor->text();
    if (qv::upTrim(scanned) != qv::upTrim(edit->text())) {
        // Without the field nothing is written.
        QVField* field = DataLink->GetField();
        PCDataSet* dataSet = Format->GetDataSource();
        if (field && dataSet) {
            DataLink->WriteText(scanned);
            dataSet->endEdit();
            DataLink->Refresh();
            // What the write set off (a refused code cleared, a looked-up one completed) may
            // have shown the window again with the text from before: it shows the field now, so
            // leaving it does not write the old text back.
            if (BarcodeWin->isVisible()) {
                BarcodeWin->Editor->setText(edit->text());
                BarcodeWin->Editor->selectAll();
            }
        }
    }
    unsigned short key = PPDataSetFieldLink::keyCodeOf(BarcodeWin->LastKey);
    OnColKeyDown(edit, key, BarcodeWin->LastShift);
}

void PPDataSetColumnDBEditNative::OnColKeyDown(QObject* sender, unsigned short& key, Qt::KeyboardModifiers shift) {
    PPDataSetColumn::OnColKeyDown(sender, key, shift);
    if (Format && Format->GetActiveColName().trimmed().compare(Code.trimmed(), Qt::CaseInsensitive) == 0 && GetEdit() &&
        GetEdit()->isVisible())
        ShowBarcodeWin();
}

void PPDataSetColumnDBEditNative::SetFocused(bool focused) {
    PPDataSetColumn::SetFocused(focused);
    if (BarcodeWin)
        ShowBarcodeWin();
}

void PPDataSetColumnDBEditNative::SetBackColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Base, color);
    PPDataSetColumn::SetBackColor(color);
}

void PPDataSetColumnDBEditNative::SetFontSize(int size) {
    if (BarcodeWin)
        PPDataSetFieldLink::setFontSize(BarcodeWin->Editor, size);
    PPDataSetColumn::SetFontSize(size);
}

void PPDataSetColumnDBEditNative::SetFontColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Text, color);
    PPDataSetColumn::SetFontColor(color);
}

void PPDataSetColumnDBEditNative::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    if (QLineEdit* edit = GetEdit()) {
        edit->setReadOnly(readOnly);
        if (readOnly)
            PPDataSetFieldLink::paintStart(edit, false);
    }
}

TPPBarcodeWin* PPDataSetColumnDBEditNative::GetBarcodeWin() const {
    return BarcodeWin.get();
}
