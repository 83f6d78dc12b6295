/*
 * Stacks pairs of header and container in one vertical layout and opens at most one container at a
 * time. AddGroup inserts a pair above a closing stretch and connects the header's click to
 * SetActiveGroup, which sets visibility and check marks and gives the free room to the open
 * container or to the stretch. A table of texts by name, shared by the whole process, is kept
 * apart from the panes.
 */
#include "client/browse/browser/PPNavBar.h"

#include <QHash>
#include <QIcon>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QHash<QString, QString>& resourceTexts() {
    static QHash<QString, QString> texts;
    return texts;
}

} // namespace

PPNavBar::PPNavBar(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(1);
    // Must stay the last layout item: AddGroup and SetActiveGroup both find it at count() - 1.
    layout_->addStretch(1);
}

PPNavBar::~PPNavBar() = default;

PPNavBarGroup* PPNavBar::AddGroup(const QString& caption, int largeImageIndex, int smallImageIndex) {
    auto group = std::make_unique<PPNavBarGroup>();
    group->Caption = caption;
    group->LargeImageIndex = largeImageIndex;
    group->SmallImageIndex = smallImageIndex;
    group->Header = new QToolButton(this);
    group->Header->setObjectName(QStringLiteral("dxNavBarGroup") + QString::number(groups_.size() + 1));
    group->Header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    group->Header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group->Header->setCheckable(true);
    group->Header->setAutoRaise(true);
    group->Header->setIconSize(QSize(24, 24));
    group->Header->setMinimumHeight(30);
    group->Control = new QWidget(this);
    group->Control->setObjectName(group->Header->objectName() + QStringLiteral("Control"));
    auto* controlLayout = new QVBoxLayout(group->Control);
    controlLayout->setContentsMargins(0, 0, 0, 0);
    group->Control->hide();
    // Header and container go above the stretch at the end: the active container takes the room.
    const int at = layout_->count() - 1;
    // With one group present the layout holds header, container and stretch, so at is 2: the new
    // header goes to 2, its container to 3, and the stretch moves to 4.
    layout_->insertWidget(at, group->Header);
    layout_->insertWidget(at + 1, group->Control, 1);
    // Taken before the move; the group lives on the heap, so the pointer held by the click handler
    // survives growth of the vector.
    PPNavBarGroup* made = group.get();
    groups_.push_back(std::move(group));
    refreshHeader(made);
    connect(made->Header, &QToolButton::clicked, this, [this, made] { SetActiveGroup(made); });
    return made;
}

PPNavBarGroup* PPNavBar::Group(int index) const {
    return index >= 0 && index < GroupCount() ? groups_[std::size_t(index)].get() : nullptr;
}

int PPNavBar::ActiveGroupIndex() const {
    for (int i = 0; i < GroupCount(); ++i)
        if (groups_[std::size_t(i)].get() == active_)
            return i;
    return -1;
}

void PPNavBar::SetActiveGroup(PPNavBarGroup* group) {
    // Null closes all containers and unchecks the headers.
    active_ = group;
    bool anyShown = false;
    for (const auto& g : groups_) {
        const bool shown = g.get() == group && g->UseControl;
        g->Control->setVisible(shown);
        // A click on the active header has just toggled it off; this checks it again, so a second
        // click does not close the group.
        g->Header->setChecked(g.get() == group);
        anyShown = anyShown || shown;
    }
    // Without an open container the headers stay at the top.
    layout_->setStretch(layout_->count() - 1, anyShown ? 0 : 1);
}

void PPNavBar::refreshHeader(PPNavBarGroup* group) {
    group->Header->setText(group->Caption);
    const int index = group->LargeImageIndex;
    // Runs only from AddGroup, so the image list has to be set before the groups are added. An
    // index outside the list, such as -1, leaves the header without a picture.
    if (largeImages_ && index >= 0 && index < largeImages_->size())
        group->Header->setIcon(largeImages_->at(index));
}

void PPNavBar::SetResourceText(const QString& name, const QString& text) {
    resourceTexts().insert(name, text);
}

QString PPNavBar::ResourceText(const QString& name) {
    return resourceTexts().value(name);
}
