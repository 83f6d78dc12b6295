/*
 * Turns the child nodes of a board definition into clickable elements and keeps them scaled to
 * their panel. The constructor reads the design size, builds the elements and then filters the
 * panel's events, so a panel resize leads to Resize, which hands one pair of factors to the
 * elements. Clicks go the other way: an element's OnClick calls OnItemClicked, which passes the
 * element on when a handler is set.
 */
#include "client/browse/browser/PPImageButtons.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/browse/browser/PPImageItem.h"
#include "platform/QVText.h"

#include <QEvent>
#include <QWidget>

PPImageButtons::PPImageButtons(QWidget* panel, const XMLNode& node) : panel_(panel) {
    width_ = PPImageItem::NumberOf(node.Attributes(QStringLiteral("WIDTH")));
    height_ = PPImageItem::NumberOf(node.Attributes(QStringLiteral("HEIGHT")));
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        if (std::unique_ptr<PPImageItem> item = CreateItemByNode(child))
            items_.push_back(std::move(item));
    // Comes last because a number that does not convert throws above: the destructor would not run
    // then, and no filter has been set yet.
    panel->installEventFilter(this);
}

PPImageButtons::~PPImageButtons() {
    if (panel_)
        panel_->removeEventFilter(this);
    while (!items_.empty())
        items_.pop_back();
}

// A dry run of the constructor: the numbers are parsed and dropped, only the exception counts, and
// no widget is made.
void PPImageButtons::CheckNode(const XMLNode& node) {
    PPImageItem::NumberOf(node.Attributes(QStringLiteral("WIDTH")));
    PPImageItem::NumberOf(node.Attributes(QStringLiteral("HEIGHT")));
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        const QString name = qv::upTrim(child.NodeName());
        if (name != QLatin1String("ITEM") && name != QLatin1String("TEXT"))
            continue;
        for (const char* attribute : {"LEFT", "TOP", "WIDTH", "HEIGHT"})
            PPImageItem::NumberOf(child.Attributes(QLatin1String(attribute)));
    }
}

std::unique_ptr<PPImageItem> PPImageButtons::CreateItemByNode(const XMLNode& node) {
    if (!node.IsElement())
        return nullptr;
    const QString name = qv::upTrim(node.NodeName());
    std::unique_ptr<PPImageItem> item;
    if (name == QLatin1String("ITEM"))
        item = std::make_unique<PPImageButton>(panel_, node);
    else if (name == QLatin1String("TEXT"))
        item = std::make_unique<PPImageText>(panel_, node);
    else
        return nullptr;
    item->OnClick = [this](QObject* sender) { OnItemClicked(sender); };
    return item;
}

void PPImageButtons::OnItemClicked(QObject* sender) {
    if (OnImageItemClicked)
        OnImageItemClicked(sender);
}

void PPImageButtons::Resize() {
    // Without a design size there is nothing to scale by.
    if (!panel_ || width_ <= 0 || height_ <= 0)
        return;
    // The casts prevent integer division: a panel 400 wide on a design width of 800 gives 0.5,
    // where integers would give 0.
    const double vertical = double(panel_->height()) / double(height_);
    const double horizontal = double(panel_->width()) / double(width_);
    for (const auto& item : items_)
        item->adjustSize(horizontal, vertical);
}

bool PPImageButtons::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && event->type() == QEvent::Resize)
        PPRunUserAction([this] { Resize(); });
    return PCObject::eventFilter(watched, event);
}
