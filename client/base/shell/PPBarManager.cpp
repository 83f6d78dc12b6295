/*
 * Keeps an ordered list of links for each bar and brings the Qt widget in line with it. A change
 * to a list marks it dirty and reports it to the manager, which collects the changed lists until
 * the outermost update ends and then calls Apply on each; outside an update that happens at once.
 * Apply works out the wanted sequence of actions and compares it with placed_, the record of what
 * this list has put into the widget. Items, lists and the manager point to each other, so the
 * order in which they are torn down matters.
 */
#include "client/base/shell/PPBarManager.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/QVECLogging.h"
#include "client/base/shell/TPPMDIForm.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

// ---- PPBarLinks ----

PPBarLinks::PPBarLinks(PPBarManager* manager, QWidget* widget) : manager_(manager), widget_(widget) {}

// The manager must drop its pointer first, or a pending update would call Apply on a list that is
// gone. The actions leave the widget here, while the links that own the separators still exist.
PPBarLinks::~PPBarLinks() {
    if (manager_)
        manager_->forget(this);
    if (widget_)
        for (QAction* a : placed_)
            widget_->removeAction(a);
}

int PPBarLinks::IndexOf(const PPBarLink* link) const {
    for (size_t i = 0; i < links_.size(); ++i)
        if (links_[i].get() == link)
            return int(i);
    return -1;
}

PPBarLink* PPBarLinks::Add(PPBarItem* item) {
    auto link = std::make_unique<PPBarLink>();
    link->Item = item;
    links_.push_back(std::move(link));
    return links_.back().get();
}

void PPBarLinks::Move(PPBarLink* link, int index) {
    const int from = IndexOf(link);
    if (from < 0 || from == index)
        return;
    auto it = links_.begin();
    // Both rotations leave the link at index and keep the order of the others. With A B C D,
    // moving D to 1 gives A D B C, and moving A to 2 gives B C A D.
    if (from > index)
        std::rotate(it + index, it + from, it + from + 1);
    else
        std::rotate(it + from, it + from + 1, it + index + 1);
    // A hidden link has nothing in the widget, so moving it needs no new layout.
    if (link->Visible)
        changed();
}

void PPBarLinks::Remove(PPBarLink* link) {
    const int i = IndexOf(link);
    if (i < 0)
        return;
    // The link is kept alive until the end of the method, because its separator must leave the
    // widget before it is destroyed.
    std::unique_ptr<PPBarLink> gone = std::move(links_[size_t(i)]);
    links_.erase(links_.begin() + i);
    if (gone->Item)
        unplace(gone->Item->Action());
    if (gone->Separator)
        unplace(gone->Separator.get());
    // The neighbours may need a new layout too: if the first visible link goes, the next one loses
    // the separator before it.
    changed();
}

void PPBarLinks::unplace(QAction* action) {
    auto it = std::find(placed_.begin(), placed_.end(), action);
    if (it == placed_.end())
        return;
    placed_.erase(it);
    if (widget_ && action)
        widget_->removeAction(action);
}

void PPBarLinks::SetVisible(PPBarLink* link, bool visible) {
    if (link->Visible == visible)
        return;
    link->Visible = visible;
    changed();
}

void PPBarLinks::SetBeginGroup(PPBarLink* link, bool beginGroup) {
    if (link->BeginGroup == beginGroup)
        return;
    link->BeginGroup = beginGroup;
    if (link->Visible)
        changed();
}

bool PPBarLinks::IsToolBar() const {
    return qobject_cast<QToolBar*>(widget_.data()) != nullptr;
}

// The dirty flag keeps a list from being queued twice, however many changes one update makes.
// Without a manager the change is applied directly.
void PPBarLinks::changed() {
    if (dirty_)
        return;
    dirty_ = true;
    if (manager_)
        manager_->changed(this);
    else
        Apply();
}

void PPBarLinks::Apply() {
    // Cleared before the work, so that a change made after a failed layout can queue the list
    // again.
    dirty_ = false;
    if (!widget_) {
        placed_.clear();
        return;
    }
    std::vector<QAction*> desired;
    std::unordered_map<QAction*, PPBarLink*> linkOf;
    desired.reserve(links_.size() * 2);
    for (const auto& link : links_) {
        if (!link->Visible || !link->Item)
            continue;
        QAction* action = link->Item->Action();
        // A widget holds an action once: a second link to the same one is not shown.
        if (!action || linkOf.count(action))
            continue;
        // Testing desired rather than the link's position keeps a separator from leading the bar.
        // With A hidden and B and C both beginning groups, the result is B, separator, C. The
        // separator stays with its link and is used again in later layouts.
        if (link->BeginGroup && !desired.empty()) {
            if (!link->Separator) {
                link->Separator = std::make_unique<QAction>();
                link->Separator->setSeparator(true);
            }
            desired.push_back(link->Separator.get());
        }
        desired.push_back(action);
        linkOf.emplace(action, link.get());
    }
    // Out with what is no longer wanted.
    const std::unordered_set<QAction*> wanted(desired.begin(), desired.end());
    std::vector<QAction*> kept;
    kept.reserve(placed_.size());
    for (QAction* a : placed_) {
        if (wanted.count(a))
            kept.push_back(a);
        else
            widget_->removeAction(a);
    }
    placed_ = std::move(kept);
    // In with the rest, each before the one that should follow it.
    auto* toolBar = qobject_cast<QToolBar*>(widget_.data());
    // Before step k, the first k entries of placed_ already match desired. With A B C placed and A
    // C B wanted, step 1 moves C before B and step 2 finds B in place, so one action moves. When
    // nothing follows, the null passed to insertAction appends.
    for (size_t k = 0; k < desired.size(); ++k) {
        QAction* a = desired[k];
        if (k < placed_.size() && placed_[k] == a)
            continue;
        auto old = std::find(placed_.begin() + qsizetype(k), placed_.end(), a);
        if (old != placed_.end())
            placed_.erase(old);
        widget_->insertAction(k < placed_.size() ? placed_[k] : nullptr, a);
        placed_.insert(placed_.begin() + qsizetype(k), a);
        if (!toolBar)
            continue;
        // Separators are not in linkOf and need no button style.
        auto found = linkOf.find(a);
        if (found == linkOf.end())
            continue;
        // A toolbar makes a new button whenever an action is inserted, so the style and popup mode
        // are set again after each insertion.
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(a))) {
            button->setToolButtonStyle(Qt::ToolButtonStyle(found->second->Item->PaintStyle));
            if (found->second->Item->Menu())
                button->setPopupMode(QToolButton::InstantPopup);
        }
    }
}

// ---- PPBarItem ----

PPBarItem::PPBarItem(QObject* owner, PPCommand* command) : QObject(owner), command_(command) {
    // Without an action of its own, such an item would be left out by Apply; the disabled one
    // gives it a place on the bar.
    if (!command) {
        own_ = std::make_unique<QAction>();
        own_->setEnabled(false);
    }
}

PPBarItem::PPBarItem(QObject* owner, PPBarManager* manager, const QString& caption, const QString& hint)
    : QObject(owner), menu_(std::make_unique<QMenu>(caption)) {
    menu_->menuAction()->setToolTip(hint);
    menu_->menuAction()->setStatusTip(hint);
    menu_->setToolTipsVisible(true);
    subLinks_ = std::make_unique<PPBarLinks>(manager, menu_.get());
}

PPBarItem::~PPBarItem() {
    // The sub-menu's own links go first: their items are gone or going.
    subLinks_.reset();
    // Done while menu_ and own_ still exist, since Remove asks Action() what to take out of the
    // widget.
    if (Container && Link)
        Container->Remove(Link);
}

QAction* PPBarItem::Action() const {
    if (menu_)
        return menu_->menuAction();
    if (own_)
        return own_.get();
    return command_.data();
}

// ---- PPBarManager ----

PPBarManager::PPBarManager() {
    QMenu* menus[7] = {};
    QToolBar* bar = nullptr;
    // Without a main window the lists are still made, with null widgets, so callers can fill them
    // as usual.
    if (PPMDIForm) {
        QMenu* const formMenus[7] = {PPMDIForm->mn_File,   PPMDIForm->mn_Edit,  PPMDIForm->mn_View,
                                     PPMDIForm->mn_Object, PPMDIForm->mn_Tools, PPMDIForm->mn_Window,
                                     PPMDIForm->mn_Help};
        std::copy(std::begin(formMenus), std::end(formMenus), menus);
        bar = PPMDIForm->BarMngrBar2;
    }
    for (QMenu* m : menus)
        subMenus_.push_back(std::make_unique<PPBarLinks>(this, m));
    toolBar_ = std::make_unique<PPBarLinks>(this, bar);
}

PPBarManager::~PPBarManager() {
    // The lists call forget() as they go, which uses changed_. That member is declared last and
    // would be destroyed first, so the lists must go here.
    toolBar_.reset();
    subMenus_.clear();
}

void PPBarManager::BeginUpdate() {
    ++updates_;
}

// The count stops at zero, which lets changed() call this outside an update to apply a list at
// once.
void PPBarManager::EndUpdate() {
    if (updates_ > 0)
        --updates_;
    if (updates_ > 0)
        return;
    // A bar brought in line may not start another round of changes; take the list first.
    std::vector<PPBarLinks*> links;
    links.swap(changed_);
    for (PPBarLinks* l : links) {
        // A list that fails is logged, and those after it are still laid out.
        try {
            l->Apply();
        } catch (const std::exception& e) {
            qvWarning(lcECBase, QStringLiteral("a bar could not be laid out: ") + QString::fromUtf8(e.what()));
        }
    }
}

PPBarLinks* PPBarManager::SubMenuLinks(int index) const {
    if (index < 1 || index > int(subMenus_.size()))
        index = 1;
    return subMenus_[size_t(index - 1)].get();
}

void PPBarManager::changed(PPBarLinks* links) {
    changed_.push_back(links);
    if (updates_ == 0)
        EndUpdate();
}

void PPBarManager::forget(PPBarLinks* links) {
    changed_.erase(std::remove(changed_.begin(), changed_.end(), links), changed_.end());
}
