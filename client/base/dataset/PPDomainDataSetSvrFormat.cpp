// Binding a data-set service to its display format: the format chosen by the style of a format
// text or by the kind of the host widget, and the small operations passed on to it.
#include "client/base/dataset/PPDomainDataSetSvr.h"

#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPException.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "platform/QVText.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

// The format class that shows a format text of the style (trimmed, upper-cased); empty for a
// style of no format.
QString formatClassOfStyle(const QString& style) {
    if (style == QLatin1String("PANEL"))
        return QStringLiteral("PPDataSetCFormatPanel");
    if (style == QLatin1String("STRINGGRID"))
        return QStringLiteral("PPDataSetCFormatEQGrid");
    if (style == QLatin1String("CROSS"))
        return QStringLiteral("PPDataSetCFormatEQGridCrossTable");
    if (style == QLatin1String("CARD"))
        return QStringLiteral("PPDataSetCFormatEQGridCard");
    return QString();
}

// The format class for a host widget of the kind, which the host carries as its "qvHostKind"
// property; empty for another kind.
QString formatClassOfHost(const QString& kind) {
    if (kind == QLatin1String("TPanel"))
        return QStringLiteral("PPDataSetCFormatPanel");
    if (kind == QLatin1String("TcxGrid"))
        return QStringLiteral("PPDataSetCFormatEQGrid");
    return QString();
}

// Whether the current format can show a text of the style: a grid (or a cross table) takes a grid
// text, cards a card text, a panel a panel text; a cross table always needs a new one. Cards are
// grid-hosted but no grid, so a list switched between its grid and its cards changes its format.
bool keepsFormat(const QString& style, PPDataSetFormat* format) {
    const int kind = format->GetKindCode();
    if (style == QLatin1String("STRINGGRID"))
        return kind == 3 && format->IsGridFormat();
    if (style == QLatin1String("CARD"))
        return kind == 3 && !format->IsGridFormat();
    if (style == QLatin1String("PANEL"))
        return kind == 0;
    return false;
}

} // namespace

// ---- binding the format to its text and host widget ----

void PPDomainDataSetSvr::SetFormat(const QString& text) {
    const QString trimmed = qv::trimStr(text);
    if (trimmed.isEmpty()) {
        if (format_)
            format_->SetFormatStr(QString());
        return;
    }
    const PCXML doc(trimmed);
    const QString styleText = doc.DocumentElement().Attributes(QStringLiteral("STYLE"));
    const QString style = qv::upTrim(styleText);
    if (format_ && !keepsFormat(style, format_))
        dropFormat();
    bool made = false;
    if (!format_) {
        const QString className = formatClassOfStyle(style);
        PPDataSetFormat* format = className.isEmpty() ? nullptr : PPDataSetFormat::make(className, this);
        if (!format)
            throw PPException(QStringLiteral("数据不兼容此类型格式") + styleText, nullptr);
        adoptFormat(format);
        made = true;
    }
    try {
        format_->SetFormatStr(trimmed);
    } catch (...) {
        // A format made here that cannot take its text does not stay behind.
        if (made)
            dropFormat();
        throw;
    }
}

void PPDomainDataSetSvr::SetControl(QWidget* control) {
    if (!control) {
        if (format_ && format_->GetControl())
            format_->SetControl(nullptr);
        return;
    }
    if (!format_) {
        const QString kind = control->property("qvHostKind").toString();
        const QString className = formatClassOfHost(kind);
        PPDataSetFormat* format = className.isEmpty() ? nullptr : PPDataSetFormat::make(className, this);
        if (!format)
            throw PPException(QStringLiteral("数据不兼容此类型控件") + kind, nullptr);
        adoptFormat(format);
    }
    format_->SetControl(control);
    format_->FreshData(false);
}

void PPDomainDataSetSvr::Resize() {
    if (format_)
        format_->Resize();
}

void PPDomainDataSetSvr::SetCol(const QString& code) {
    if (format_ && dataSet_)
        format_->SetActiveColName(code);
}

bool PPDomainDataSetSvr::getEnabled() {
    return format_ && format_->getEnabled();
}

void PPDomainDataSetSvr::setEnabled(bool enabled) {
    if (format_)
        format_->setEnabled(enabled);
}

// -- state of format binding --

void PPDomainDataSetSvr::adoptFormat(PPDataSetFormat* format) {
    RegisterFormat(format); // formats of this service have handed themselves over already
    SetCurFormat(format);
    if (format->IsGridFormat()) {
        format->SetEnableDelete(enableDelete_);
        format->SetEnableInert(enableInsert_);
        format->SetEnableEdit(enableEdit_);
    }
}

void PPDomainDataSetSvr::dropFormat() {
    PPDataSetFormat* format = format_;
    format_ = nullptr;
    const auto it =
        std::find_if(formats_.begin(), formats_.end(), [format](const auto& f) { return f.get() == format; });
    if (it == formats_.end())
        return;
    // Out of the list before it goes, so its leaving finds nothing to forget.
    std::unique_ptr<PPDataSetFormat> owned = std::move(*it);
    formats_.erase(it);
    owned.reset();
}
