#pragma once
// The main window's bars as ordered lists of item links: each sub-menu and the main toolbar keep
// their links (position, visibility, begin-group) here, and the widgets are brought in line with
// them once, when the outermost update ends. So pages can be switched any number of times and
// the menus and toolbar change once, at the next idle refresh.
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class PPBarItem;
class PPBarManager;
class PPCommand;
class QAction;
class QMenu;
class QToolBar;
class QWidget;

// One place of an item in a sub-menu or on the toolbar.
struct PPBarLink {
    PPBarItem* Item = nullptr; // not owned
    bool Visible = false;
    // A separator line stands before the link (none before the first visible one of its bar).
    bool BeginGroup = false;
    std::unique_ptr<QAction> Separator; // made when first needed
};

// The ordered links of one sub-menu or toolbar.
class PPBarLinks {
public:
    // widget: the QMenu or QToolBar that shows the links; may be null (nothing is shown).
    PPBarLinks(PPBarManager* manager, QWidget* widget);
    ~PPBarLinks();
    PPBarLinks(const PPBarLinks&) = delete;
    PPBarLinks& operator=(const PPBarLinks&) = delete;

    int Count() const { return int(links_.size()); }
    PPBarLink* Items(int index) const { return links_[size_t(index)].get(); }
    int IndexOf(const PPBarLink* link) const;
    // A hidden link to the item at the end.
    PPBarLink* Add(PPBarItem* item);
    void Move(PPBarLink* link, int index);
    // Destroys the link and takes what it placed out of the widget at once.
    void Remove(PPBarLink* link);
    void SetVisible(PPBarLink* link, bool visible);
    void SetBeginGroup(PPBarLink* link, bool beginGroup);
    QWidget* Widget() const { return widget_; }
    bool IsToolBar() const;
    // Puts the visible links into the widget in their order, moving only what changed.
    void Apply();
    // The actions the links put into the widget, in order (separators included).
    const std::vector<QAction*>& Placed() const { return placed_; }

private:
    friend class PPBarManager;
    void changed();
    void unplace(QAction* action);

    PPBarManager* manager_;
    QPointer<QWidget> widget_;
    std::vector<std::unique_ptr<PPBarLink>> links_;
    std::vector<QAction*> placed_;
    bool dirty_ = false;
};

// A button bound to a command, or a sub-menu with links of its own. Owned by the menu service;
// it takes its link away when it goes.
class PPBarItem : public QObject {
    Q_OBJECT

public:
    // A button; a null command gives a button that does nothing.
    PPBarItem(QObject* owner, PPCommand* command);
    // A sub-menu.
    PPBarItem(QObject* owner, PPBarManager* manager, const QString& caption, const QString& hint);
    ~PPBarItem() override;

    // What a bar shows for the item.
    QAction* Action() const;
    PPCommand* Command() const { return command_; }
    // The links of a sub-menu; null for a button.
    PPBarLinks* SubLinks() const { return subLinks_.get(); }
    QMenu* Menu() const { return menu_.get(); }

    PPBarLink* Link = nullptr;       // its one link
    PPBarLinks* Container = nullptr; // the links holding it
    // How a toolbar shows it.
    int PaintStyle = 0; // Qt::ToolButtonStyle

private:
    QPointer<PPCommand> command_;
    std::unique_ptr<QAction> own_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<PPBarLinks> subLinks_;
};

class PPBarManager {
public:
    // The seven sub-menus and the main toolbar of the main window (when there is one).
    PPBarManager();
    ~PPBarManager();

    // Updates nest; when the outermost ends, every changed bar is brought in line once. An update
    // is ended also when an error passes (callers pair them through a guard).
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updates_; }
    // The links of the main menu's sub-menu of an INDEX: 1 file, 2 edit, 3 view, 4 object,
    // 5 tools, 6 window, 7 help; any other number the file menu.
    PPBarLinks* SubMenuLinks(int index) const;
    PPBarLinks* ToolBarLinks() const { return toolBar_.get(); }

private:
    friend class PPBarLinks;
    void changed(PPBarLinks* links);
    void forget(PPBarLinks* links);

    int updates_ = 0;
    std::vector<std::unique_ptr<PPBarLinks>> subMenus_;
    std::unique_ptr<PPBarLinks> toolBar_;
    std::vector<PPBarLinks*> changed_;
};

// Begins an update and ends it when it goes.
class PPBarUpdate {
public:
    explicit PPBarUpdate(PPBarManager& manager) : manager_(manager) { manager_.BeginUpdate(); }
    ~PPBarUpdate() { manager_.EndUpdate(); }
    PPBarUpdate(const PPBarUpdate&) = delete;
    PPBarUpdate& operator=(const PPBarUpdate&) = delete;

private:
    PPBarManager& manager_;
};
