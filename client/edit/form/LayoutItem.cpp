/*
 * Holds what the kinds of layout node share: reading the attributes, building the subtree, finding
 * the data set and passing calls down. Construction is recursive, since the requirement's
 * CreateItem makes the children while their parent is still being constructed. Placing comes later
 * through SetParent, and derived items use PlaceInto to put their frame into the given control.
 * Arrange, Resize, Idle and BroadcastMsg here only visit the children, so an override that leaves
 * out the base call cuts off the items below it.
 */
#include "client/edit/form/LayoutItem.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/LayoutItemVisibleMngr.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A size: "%" first marks a percentage; the rest, trimmed, a decimal integer, empty 0.
void readSize(const QString& text, int& size, bool& percent) {
    // "% 40" gives 40 with percent set, "120" gives 120, and a lone "%" gives 0 as a percentage.
    // The flag is never cleared here, so callers must pass it in as false.
    QString t = qv::trimStr(text);
    if (t.startsWith(QLatin1Char('%'))) {
        percent = true;
        t = qv::trimStr(t.mid(1));
    }
    size = t.isEmpty() ? 0 : PCTools::StrToInt(t);
}

bool isNamed(const XMLNode& node, const char* name) {
    // The node's name is trimmed and put in capitals before the comparison, so the name passed in
    // must be in capitals itself.
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

} // namespace

LayoutItem::LayoutItem(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
    : PCObject(requirement), requirement_(requirement) {
    readSize(node.Attributes(QStringLiteral("WIDTH")), width_, widthPercent_);
    readSize(node.Attributes(QStringLiteral("HEIGHT")), height_, heightPercent_);
    client_ = qv::upTrim(node.Attributes(QStringLiteral("CLIENT"))) == QLatin1String("TRUE");
    editDataSet_ = qv::upTrim(node.Attributes(QStringLiteral("DSTYPE"))) == QLatin1String("EDIT");
    const QString index = qv::trimStr(node.Attributes(QStringLiteral("DSINDEX")));
    // DSINDEX counts from 1 and the index kept from 0: "1" becomes 0, "3" becomes 2. An empty one
    // becomes -1, which GetDataSet takes as no data set.
    dataSetIndex_ = index.isEmpty() ? -1 : PCTools::StrToInt(index) - 1;
    caption_ = node.Attributes(QStringLiteral("CAPTION"));
    tabCaption_ = node.Attributes(QStringLiteral("TABCAPTION"));
    // The defaults differ: the separator is on unless the text is FALSE, while CLIENT above is off
    // unless it is TRUE.
    separator_ = qv::upTrim(node.Attributes(QStringLiteral("SEPARATOR"))) != QLatin1String("FALSE");
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling())
        if (isNamed(c, "LAYOUT"))
            children_.push_back(requirement_->CreateItem(requirement_, c));
    // The rules come after every child, whose indexes they name.
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling())
        if (isNamed(c, "SUBITEMVISIBLE"))
            rules_.push_back(std::make_unique<LayoutItemVisibleMngr>(this, c));
}

LayoutItem::LayoutItem(PPDomainEditReqMutiDouble* requirement, int dataSetIndex, bool edit)
    : PCObject(requirement), dataSetIndex_(dataSetIndex), editDataSet_(edit), requirement_(requirement) {}

LayoutItem::~LayoutItem() {
    // Done by hand because implicit destruction would take rules_ first, as it is declared after
    // children_, and a vector does not promise to destroy its elements from last to first.
    while (!children_.empty())
        children_.pop_back();
    rules_.clear();
}

LayoutItem* LayoutItem::GetChild(int index) const {
    if (index < 0 || index >= int(children_.size()))
        throw Exception(QStringLiteral("索引越界") + QString::number(index));
    return children_[size_t(index)].get();
}

PPEditDS* LayoutItem::GetDataSet() const {
    // Only the lower bound is tested here; an index past the end goes on to Items.
    if (dataSetIndex_ < 0)
        return nullptr;
    PPEditDSMngr* manager = requirement_->getEditDSMngr();
    if (editDataSet_)
        return manager->getEditdsSet()->Items(dataSetIndex_);
    return manager->getBrowsedsSet()->Items(dataSetIndex_);
}

// Searches depth first, the item's own data set before its children, and stops at the first match.
// Items with tab pages override it to bring the matching page to the front as well.
bool LayoutItem::focusDS(PPDomainDataSetSvr* service) {
    if (PPEditDS* ds = GetDataSet(); ds && ds->GetDataSetSvr() == service)
        return true;
    for (const auto& child : children_)
        if (child->focusDS(service))
            return true;
    return false;
}

void LayoutItem::Arrange() {
    for (const auto& child : children_)
        child->Arrange();
}

void LayoutItem::Resize() {
    for (const auto& child : children_)
        child->Resize();
}

void LayoutItem::Idle() {
    for (const auto& child : children_)
        child->Idle();
}

void LayoutItem::SetItemVisible(int, bool) {}

void LayoutItem::BroadcastMsg(PPDataPack* pack) {
    for (const auto& child : children_)
        child->BroadcastMsg(pack);
}

QWidget* LayoutItem::OwnerFrame() const {
    return requirement_->GetFrame();
}

void LayoutItem::PlaceInto(QWidget* parent, QWidget* child) {
    if (!parent) {
        child->hide();
        return;
    }
    // An existing layout is reused with its own margins, and the child is added after what it
    // already holds; only a new one gets zero margins and spacing.
    QLayout* layout = parent->layout();
    if (!layout) {
        layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    child->setParent(parent);
    layout->addWidget(child);
    // setParent hides a widget, and the frames start hidden too, so the child needs an explicit
    // show.
    child->show();
}

QString LayoutItem::NextFrameName() {
    return QStringLiteral("SubFrame") + QString::number(PPMarketplace::GetSerialNumber());
}
