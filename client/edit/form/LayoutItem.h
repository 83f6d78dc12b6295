#pragma once
// One node of an edit form's layout tree. A node reads its LAYOUT element (WIDTH and HEIGHT,
// "%" first for a percentage; DSTYPE and DSINDEX naming one data set of the requirement; CAPTION,
// TABCAPTION, SEPARATOR, CLIENT), builds its LAYOUT children through the requirement's CreateItem
// and its SUBITEMVISIBLE rules, and is then placed into a control of its parent, where it makes
// its own frame or tab sheets. Sizes, idle ticks, focus requests and record packets pass down the
// tree. The frames belong to the requirement's frame; an item owns its children and rules only.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <memory>
#include <vector>

class LayoutItemVisibleMngr;
class PPDataPack;
class PPDomainDataSetSvr;
class PPDomainEditReqMutiDouble;
class PPEditDS;
class QWidget;

class LayoutItem : public PCObject {
    Q_OBJECT

public:
    LayoutItem(PPDomainEditReqMutiDouble* requirement, const XMLNode& node);
    // An item without a node: one data set (0-based index, editable or browse), no children.
    LayoutItem(PPDomainEditReqMutiDouble* requirement, int dataSetIndex, bool edit);
    // The children from the last to the first, then the rules.
    ~LayoutItem() override;

    virtual void SetParent(QWidget* parent) { parent_ = parent; }
    // The item or one below it shows the service.
    virtual bool focusDS(PPDomainDataSetSvr* service);
    virtual void Arrange();
    virtual void Resize();
    virtual void Idle();
    virtual void SetItemVisible(int index, bool visible);
    virtual void BroadcastMsg(PPDataPack* pack);

    // The data set of DSTYPE and DSINDEX; none without DSINDEX.
    PPEditDS* GetDataSet() const;

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    bool GetWidthIsPercent() const { return widthPercent_; }
    bool GetHeightIsPercent() const { return heightPercent_; }
    int GetDataSetIndex() const { return dataSetIndex_; }
    bool GetIsEditDataSet() const { return editDataSet_; }
    bool GetSeparator() const { return separator_; }
    bool GetClient() const { return client_; }
    void SetClient(bool on) { client_ = on; }
    QString GetCaption() const { return caption_; }
    QString GetTabCaption() const { return tabCaption_; }
    QWidget* GetParentControl() const { return parent_; }
    int GetChildCount() const { return int(children_.size()); }
    // "索引越界" outside the children.
    LayoutItem* GetChild(int index) const;
    PPDomainEditReqMutiDouble* GetRequirement() const { return requirement_; }

    // The widget the item's controls live in, laid out to fill it (a layout made when it has none).
    static void PlaceInto(QWidget* parent, QWidget* child);
    // "SubFrame" and the next serial number of the process.
    static QString NextFrameName();

protected:
    void AddChild(std::unique_ptr<LayoutItem> child) { children_.push_back(std::move(child)); }
    // The requirement's frame, the owner of every frame and sheet the items make.
    QWidget* OwnerFrame() const;

private:
    int height_ = 0;
    int width_ = 0;
    bool heightPercent_ = false;
    bool widthPercent_ = false;
    int dataSetIndex_ = -1;
    bool editDataSet_ = false;
    bool separator_ = true;
    bool client_ = false;
    PPDomainEditReqMutiDouble* requirement_; // not owned
    std::vector<std::unique_ptr<LayoutItem>> children_;
    QString caption_;
    QString tabCaption_;
    std::vector<std::unique_ptr<LayoutItemVisibleMngr>> rules_;
    QWidget* parent_ = nullptr; // not owned
};
