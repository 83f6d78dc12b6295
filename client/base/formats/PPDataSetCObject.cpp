/*
 * Holds what the objects of a display format have in common: attributes read from an OBJECT node,
 * one control, and its place, visibility and colours. The constructor fills the fields, and init
 * makes the control afterwards because a virtual call from a constructor would not reach the final
 * class. Setters record their value even while the control has no host, and SetObjParent later
 * shows the control according to that record.
 */
#include "client/base/formats/PPDataSetCObject.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/kernel/PPException.h"
#include "core/base/PCVariantConvert.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

namespace {

// An integer attribute: the empty text is 0.
int integerOf(const QString& text) {
    return text.isEmpty() ? 0 : PCTools::StrToInt(text);
}

} // namespace

QColor PPDataSetCObject::ColorOf(const QString& text) {
    quint32 rgb = 0;
    if (!PCTools::StringToColor(text, rgb))
        throw VariantConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    // The colour comes out opaque, as QColor::fromRgb ignores the alpha part of the number.
    return QColor::fromRgb(rgb);
}

PPDataSetCObject::PPDataSetCObject(PPDataSetCFormat* format, const XMLNode& node)
    : PCObject(nullptr), Format(format), DefNode(node) {
    if (node.isNull())
        throw PPException(QStringLiteral("必须提供格式对象的定义"), nullptr);
    FontColor = ColorOf(QStringLiteral("clWindowText"));
    BackColor = ColorOf(QStringLiteral("clWindow"));
    auto att = [&node](const char* name) { return node.Attributes(QString::fromLatin1(name)); };
    auto trimmed = [&att](const char* name) { return att(name).trimmed(); };
    HintExp = trimmed("HINTEXP");
    const int x = integerOf(trimmed("X"));
    const int y = integerOf(trimmed("Y"));
    const int width = integerOf(trimmed("WIDTH"));
    const int height = integerOf(trimmed("HEIGHT"));
    // X 10, Y 20, WIDTH 100 and HEIGHT 30 give left 10, top 20, right 110 and bottom 42.
    ObjRect = PPRect{x, y, x + width, y + height - 8};
    OrgRect = ObjRect;
    const QString ratio = att("SIZERATIO");
    // "20,50" sets Move 20 and Grow 50, and an empty half counts as 0. Without a comma both stay
    // 0, so the object does not follow the host's width.
    if (const qsizetype comma = ratio.indexOf(QLatin1Char(',')); comma >= 0) {
        SizeRatio.Move = integerOf(ratio.left(comma));
        SizeRatio.Grow = integerOf(ratio.mid(comma + 1));
    }
    ObjType = att("TYPE");
    if (const QString color = trimmed("BCOLOR"); !color.isEmpty())
        BackColor = ColorOf(color);
    if (const QString color = trimmed("FCOLOR"); !color.isEmpty())
        FontColor = ColorOf(color);
    BColorExp = trimmed("BCOLOREXP");
    FColorExp = trimmed("FCOLOREXP");
    FieldFormat = trimmed("FORMAT");
    Alignment = quint8(integerOf(trimmed("ALIGNMENT")));
    FontSize = integerOf(trimmed("FONTSIZE"));
    Code = att("CODE");
    Label = att("LABEL");
    Summary = att("SUMARY");
    // A missing READONLY leaves the object editable, whereas a missing VISIBLE, read in init,
    // leaves it hidden.
    Editable = qv::upTrim(att("READONLY")) != QLatin1String("TRUE");
}

PPDataSetCObject::~PPDataSetCObject() {
    // Control is declared before the other fields and would otherwise be destroyed after them;
    // resetting it here lets the widget go while they still exist.
    Control.reset();
}

void PPDataSetCObject::init() {
    Control.reset(CreateControl());
    Visible = qv::upTrim(DefNode.Attributes(QStringLiteral("VISIBLE"))) == QLatin1String("TRUE");
    if (QWidget* control = Control.get()) {
        control->setObjectName(QStringLiteral("Obj_") + QString::number(ObjectID));
        control->hide();
    }
    // The font size comes last because it needs the control. With neither size above 0 the control
    // keeps its default font.
    if (FontSize >= 1)
        SetFontSize(FontSize);
    else if (Format && Format->FontSize > 0)
        SetFontSize(Format->FontSize);
}

// Without a host the rectangle is only recorded; the control's geometry stays untouched.
void PPDataSetCObject::SetObjRect(const PPRect& rect) {
    if (Format && Format->GetControl() && Control)
        Control->setGeometry(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
    ObjRect = rect;
}

void PPDataSetCObject::SetObjVisible(bool visible) {
    if (Format && Format->GetControl() && Control)
        Control->setVisible(visible);
    Visible = visible;
}

void PPDataSetCObject::SetBackColor(const QColor& color) {
    BackColor = color;
}

void PPDataSetCObject::SetEditable(bool editable) {
    Editable = editable;
}

void PPDataSetCObject::SetAlignment(quint8) {}

void PPDataSetCObject::SetFontSize(int) {}

void PPDataSetCObject::SetFontColor(const QColor& color) {
    FontColor = color;
}

void PPDataSetCObject::SetFieldFormat(QVTable*, QVField*, const QString& displayFormat) {
    FieldFormat = displayFormat;
}

void PPDataSetCObject::SetObjParent(QWidget* parent) {
    if (!Control)
        return;
    Control->setParent(parent);
    // Qt hides a widget when its parent changes, so a visible object must be shown again. Without
    // a parent it is left hidden, as showing it would open a window of its own.
    if (Visible && parent)
        Control->show();
}

void PPDataSetCObject::updateColor() {
    PPDomainDataSetSvr* service = Format ? Format->GetDataSetSvr() : nullptr;
    if (!service)
        return;
    // An empty formula leaves the present colour, so one of the two colours can follow the record
    // while the other stays fixed.
    if (!FColorExp.isEmpty())
        SetFontColor(ColorOf(PCTools::ColorToHex(VariantToString(service->GetValues(FColorExp)))));
    if (!BColorExp.isEmpty())
        SetBackColor(ColorOf(PCTools::ColorToHex(VariantToString(service->GetValues(BColorExp)))));
}

void PPDataSetCObject::updateRecordColor() {}

void PPDataSetCObject::clearRecordColors() {}
