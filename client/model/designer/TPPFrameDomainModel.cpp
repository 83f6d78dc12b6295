/*
 * Sets up the window around a tree, a splitter and a panel for pages. The constructor opens the
 * form, dresses its title bar buttons, sets the split and then builds the popup menu out of the
 * form's own actions. Because the menu shares those action objects, a change to an action shows in
 * the menu as well. After that, AddPage puts content into the panel, and Actions hands the same
 * objects to callers that want to connect or switch them.
 */
#include "client/model/designer/TPPFrameDomainModel.h"

#include <QMenu>
#include <QStyle>
#include <QToolButton>

TPPFrameDomainModel::TPPFrameDomainModel(QWidget* parent) : PPWindow(parent) {
    // Comes first, since the buttons, panels and actions used below belong to the form.
    openForm(this);
    // The title bar's buttons show the style's arrows and close mark; their texts stay as tips.
    const struct {
        QToolButton* button;
        QStyle::StandardPixmap icon;
    } buttons[] = {{sbUpper, QStyle::SP_ArrowUp},
                   {sbprevious, QStyle::SP_ArrowBack},
                   {sbnext, QStyle::SP_ArrowForward},
                   {sbClose, QStyle::SP_TitleBarCloseButton}};
    for (const auto& b : buttons) {
        b.button->setIcon(style()->standardIcon(b.icon));
        b.button->setIconSize(QSize(12, 12));
        b.button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    Panel3->resize(337, Panel3->height());
    // The first pane starts at 337, the width just given to Panel3. The stretch factor then lets
    // the second pane take the extra room when the window grows.
    Splitter1->setSizes({337, 453});
    Splitter1->setStretchFactor(1, 1);
    // The arrows of nodes whose children are not loaded yet come from placeholder children.
    TreeView1->setUniformRowHeights(true);
    // The window is the parent and deletes the menu; the submenus made by addMenu belong to
    // PopupMenu1 in turn.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(activeitem);
    QMenu* create = PopupMenu1->addMenu(translated(QStringLiteral("新建(&N)")));
    create->addAction(newpackage);
    create->addSeparator();
    create->addAction(newentity);
    QMenu* attribute = create->addMenu(translated(QStringLiteral("新建属性(&A)")));
    attribute->addAction(newdataset);
    attribute->addAction(newattribute);
    attribute->addAction(newattedit);
    create->addAction(newaction);
    PopupMenu1->addAction(saveitem);
    PopupMenu1->addAction(closeitem);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(attributeitme);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(closeallitem);
    PopupMenu1->addAction(saveallitem);
    PopupMenu1->addAction(freshitem);
    PopupMenu1->addAction(deleteitem);
    PopupMenu1->addSeparator();
    QMenu* expand = PopupMenu1->addMenu(translated(QStringLiteral("展开(&E)")));
    expand->addAction(expanditem);
    expand->addAction(expandallitem);
    // The collapse item opens its submenu, whose first entry is the same action.
    QMenu* collapse = PopupMenu1->addMenu(collapsitem->text());
    collapse->addAction(collapsitem);
    collapse->addAction(colapsallitem);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(checkOut);
    PopupMenu1->addAction(checkIn);
}

void TPPFrameDomainModel::AddPage(QWidget* page) {
    page->setParent(Panel1);
    // Index 1 puts the page after the first item of the layout, and stretch 1 lets it fill the
    // free space. Earlier pages are not removed, so a later page lands in front of them.
    panel1Layout->insertWidget(1, page, 1);
}

// The list is built by hand and separately from the popup menu: newworkflow and newrole are here
// but not in the menu. A new action has to be added in both places if both should offer it.
QList<QAction*> TPPFrameDomainModel::Actions() const {
    return {activeitem,  expanditem,  collapsitem,  expandallitem, colapsallitem, attributeitme, newpackage, newentity,
            newaction,   newworkflow, newrole,      newattribute,  newdataset,    newattedit,    deleteitem, saveitem,
            saveallitem, closeitem,   closeallitem, freshitem,     checkOut,      checkIn};
}
