/*
 * Shows a colour field as a list of swatches and writes the user's choice back as a colour number.
 * A data change parses the field's text and passes the colour to show(), which selects its item or
 * adds a temporary one. A choice in the list, or a colour from the dialog behind the last item,
 * goes through ChooseColor, which writes it and refreshes the box from the field. The code relies
 * on the item order: named colours, at most one extra, then the item for other colours.
 */
#include "client/base/formats/PPDataSetColumnDBColorEdit.h"

#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"

#include <QColorDialog>
#include <QComboBox>
#include <QPixmap>

namespace {

// The named colours offered first; the last item picks any other.
const struct {
    const char* name;
    // Red is in the high byte here, the reverse of vclText. The alpha byte is zero, but
    // QColor::fromRgb ignores it and makes the colour opaque.
    QRgb rgb;
} namedColors[] = {{"clBlack", 0x000000},  {"clMaroon", 0x800000},  {"clGreen", 0x008000}, {"clOlive", 0x808000},
                   {"clNavy", 0x000080},   {"clPurple", 0x800080},  {"clTeal", 0x008080},  {"clGray", 0x808080},
                   {"clSilver", 0xC0C0C0}, {"clRed", 0xFF0000},     {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
                   {"clBlue", 0x0000FF},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},  {"clWhite", 0xFFFFFF}};

const char* const otherColor = "其他颜色...";

// The colour as the formats write it: the VCL number, blue in the high byte.
QString vclText(const QColor& color) {
    // Pure red gives 255 and pure blue gives 255 * 65536 = 16711680.
    return QString::number(quint32(color.blue()) << 16 | quint32(color.green()) << 8 | quint32(color.red()));
}

QIcon swatch(const QColor& color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

PPDataSetColumnDBColorEdit::PPDataSetColumnDBColorEdit(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumn(format, node) {}

PPDataSetColumnDBColorEdit::~PPDataSetColumnDBColorEdit() {
    link_.reset();
    Control.reset();
}

QComboBox* PPDataSetColumnDBColorEdit::GetComboBox() const {
    return qobject_cast<QComboBox*>(GetControl());
}

QWidget* PPDataSetColumnDBColorEdit::CreateControl() {
    link_.reset(new PPDataSetFieldLink(this));
    auto* box = new QComboBox;
    // The "cl" prefix is cut for display, so "clBlack" reads "Black". The QColor kept as item data
    // is what GetColor and the search in show() work on.
    for (const auto& named : namedColors)
        box->addItem(swatch(QColor::fromRgb(named.rgb)), QString::fromLatin1(named.name).mid(2),
                     QColor::fromRgb(named.rgb));
    // This item carries no colour and is recognised by being last, so nothing may be added after
    // it.
    box->addItem(QString::fromUtf8(otherColor));
    readOnly_ = !Editable;
    // A null, blank or unreadable value becomes an invalid colour, for which show() selects
    // nothing.
    link_->OnDataChange = [this] {
        QVField* field = link_->GetField();
        quint32 rgb = 0;
        const QString text = field && !field->isNull() ? field->asString().trimmed() : QString();
        show(!text.isEmpty() && PCTools::StringToColor(text, rgb) ? QColor::fromRgb(rgb) : QColor());
    };
    link_->Watch(box);
    connect(box, &QComboBox::activated, this, [this, box](int index) {
        if (link_->Filling())
            return;
        // The count is read at each choice because show() may have added an item since. A
        // cancelled dialog returns an invalid colour, as does the read-only case that opens none;
        // Refresh then takes the box off this item.
        if (index == box->count() - 1) {
            const QColor picked = readOnly_ ? QColor() : QColorDialog::getColor(GetColor(), box);
            if (picked.isValid())
                ChooseColor(picked);
            else
                link_->Refresh();
            return;
        }
        ChooseColor(box->itemData(index).value<QColor>());
    });
    Control.reset(box);
    setField();
    return Control.release();
}

QColor PPDataSetColumnDBColorEdit::GetColor() const {
    QComboBox* box = GetComboBox();
    return box ? box->currentData().value<QColor>() : QColor();
}

void PPDataSetColumnDBColorEdit::show(const QColor& color) {
    QComboBox* box = GetComboBox();
    if (!box)
        return;
    // Signals stay blocked while items are removed and added, so that the rebuilding is not
    // reported as a choice.
    const bool was = box->blockSignals(true);
    // A colour of no name gets an item of its own before the last one.
    for (int i = box->count() - 2; i >= int(std::size(namedColors)); --i)
        box->removeItem(i);
    // With 16 named colours and the last item the box holds 17 entries. A colour such as #123456
    // is not found, is inserted at index 16 and pushes the last item to 17; the next call removes
    // it again. An invalid colour keeps index -1, which leaves the box without a selection.
    int index = color.isValid() ? box->findData(color) : -1;
    if (color.isValid() && index < 0) {
        index = box->count() - 1;
        box->insertItem(index, swatch(color), color.name(), color);
    }
    box->setCurrentIndex(index);
    box->blockSignals(was);
}

// When read-only, the refresh drops the item the user has just picked. An invalid colour is
// written as an empty text.
void PPDataSetColumnDBColorEdit::ChooseColor(const QColor& color) {
    if (readOnly_) {
        link_->Refresh();
        return;
    }
    link_->Commit([this, &color] { link_->WriteText(color.isValid() ? vclText(color) : QString()); });
    link_->Refresh();
}

void PPDataSetColumnDBColorEdit::setField() {
    if (link_)
        link_->SetFieldName(ShowContent ? Code : QString());
}

void PPDataSetColumnDBColorEdit::SetBackColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Base, color);
    PPDataSetColumn::SetBackColor(color);
}

// The base's FontSize answers only until there is a control.
int PPDataSetColumnDBColorEdit::GetFontSize() const {
    return GetControl() ? GetControl()->font().pointSize() : FontSize;
}

void PPDataSetColumnDBColorEdit::SetFontSize(int size) {
    PPDataSetFieldLink::setFontSize(GetControl(), size);
    PPDataSetColumn::SetFontSize(size);
}

void PPDataSetColumnDBColorEdit::SetFontColor(const QColor& color) {
    PPDataSetFieldLink::paint(GetControl(), QPalette::Text, color);
    PPDataSetColumn::SetFontColor(color);
}

// The list can still be opened when read-only; it is ChooseColor that turns the choice down.
void PPDataSetColumnDBColorEdit::SetReadOnly(bool readOnly) {
    PPDataSetColumn::SetReadOnly(readOnly);
    readOnly_ = readOnly;
}
