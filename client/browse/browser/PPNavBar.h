#pragma once
// The navigation pane on the left of a browser page: groups one above the other, each a header
// button (caption, a large and a small picture) over a container of its own; only the active
// group's container shows, filling the pane under the headers. No group is active at first.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QIcon;
class QToolButton;
class QVBoxLayout;

class PPNavBarGroup {
public:
    QString Caption;
    int LargeImageIndex = -1;
    int SmallImageIndex = -1;
    // The group shows its control (the container below its header).
    bool UseControl = true;
    QToolButton* Header = nullptr; // owned by the pane
    QWidget* Control = nullptr;    // owned by the pane
};

class PPNavBar : public QWidget {
    Q_OBJECT

public:
    explicit PPNavBar(QWidget* parent = nullptr);
    ~PPNavBar() override;

    // The image lists the headers take their pictures from (not owned; may be null).
    void SetLargeImages(QList<QIcon>* images) { largeImages_ = images; }
    void SetSmallImages(QList<QIcon>* images) { smallImages_ = images; }
    QList<QIcon>* GetLargeImages() const { return largeImages_; }
    QList<QIcon>* GetSmallImages() const { return smallImages_; }

    // A new group at the end, its header showing the caption and the large picture.
    PPNavBarGroup* AddGroup(const QString& caption, int largeImageIndex, int smallImageIndex);
    int GroupCount() const { return int(groups_.size()); }
    // Null out of range.
    PPNavBarGroup* Group(int index) const;
    PPNavBarGroup* ActiveGroup() const { return active_; }
    int ActiveGroupIndex() const;
    // Shows the group's container and hides the others'; a click on a header does the same.
    void SetActiveGroup(PPNavBarGroup* group);

    // The pane's texts for the whole program (the buttons' menu, the collapse bar and the hints),
    // by name; empty for a name never set.
    static void SetResourceText(const QString& name, const QString& text);
    static QString ResourceText(const QString& name);

private:
    void refreshHeader(PPNavBarGroup* group);

    std::vector<std::unique_ptr<PPNavBarGroup>> groups_;
    PPNavBarGroup* active_ = nullptr;
    QVBoxLayout* layout_;
    QList<QIcon>* largeImages_ = nullptr;
    QList<QIcon>* smallImages_ = nullptr;
};
