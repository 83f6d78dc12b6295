/*
 * Shows a fixed text of the format as a label on the host. The base reads the attributes and calls
 * CreateControl from init, and the setters here pass colours, font and bounds on to the label.
 * They test for the label first, as it does not exist before init has run.
 */
#include "client/base/formats/PPDataSetCObjectText.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/kernel/PPMarketplace.h"
#include "platform/QVText.h"

#include <QLabel>

PPDataSetCObjectText::PPDataSetCObjectText(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetCObject(format, node) {
    // Wrapping is on unless WRAPWORD says "FALSE"; the flag waits here until init has a label to
    // give it to.
    WordWrap = qv::upTrim(node.Attributes(QStringLiteral("WRAPWORD"))) != QLatin1String("FALSE");
}

void PPDataSetCObjectText::init() {
    PPDataSetCObject::init();
    if (QLabel* label = GetLabelControl())
        label->setWordWrap(WordWrap);
}

QLabel* PPDataSetCObjectText::GetLabelControl() const {
    return qobject_cast<QLabel*>(GetControl());
}

// The text is translated once, when the label is made, with the service's ERI or an empty one
// without a service. With no Marketplace the LABEL is shown as written.
QWidget* PPDataSetCObjectText::CreateControl() {
    PPDomainDataSetSvr* service = Format ? Format->GetDataSetSvr() : nullptr;
    auto* label =
        new QLabel(Marketplace ? Marketplace->Translate(Label, service ? service->GetERI() : QString()) : Label);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    return label;
}

void PPDataSetCObjectText::SetObjRect(const PPRect& rect) {
    if (Format && Format->GetControl() && GetControl()) {
        QWidget* label = GetControl();
        // Each step changes one axis and reads the other from the label, so after the four of them
        // it has the full rectangle.
        label->move(rect.Left, label->y());
        label->resize(rect.Right - rect.Left, label->height());
        label->move(label->x(), rect.Top);
        label->resize(label->width(), rect.Bottom - rect.Top);
    }
    ObjRect = rect;
}

void PPDataSetCObjectText::SetBackColor(const QColor& color) {
    if (QWidget* label = GetControl()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, color);
        label->setPalette(palette);
    }
    PPDataSetCObject::SetBackColor(color);
}

void PPDataSetCObjectText::SetFontSize(int size) {
    // Qt accepts only point sizes above 0, so other values leave the label's font alone.
    if (QWidget* label = GetControl(); label && size > 0) {
        QFont font = label->font();
        font.setPointSize(size);
        label->setFont(font);
    }
    PPDataSetCObject::SetFontSize(size);
}

void PPDataSetCObjectText::SetFontColor(const QColor& color) {
    if (QWidget* label = GetControl()) {
        // palette() gives a read-only reference, hence the copy that is changed and set back;
        // other colour roles keep their values.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    PPDataSetCObject::SetFontColor(color);
}
