/*
 * Shows records as a tree made of the definition's fixed nodes and the rows of a data set the tree
 * owns, and selects the node of the record being edited. The rows come as a flat list; rowsUnder
 * indexes them by parent, and loadChildren turns a node's share into child nodes when first
 * needed. In NODE mode branches fill as they are opened, in other modes the whole tree is loaded
 * and expanded. Code that changes the tree sets building_, so that the view's signals neither open
 * records nor load nodes meanwhile.
 */
#include "client/edit/form/PPEditTreeMngr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPAttribute.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPFrameSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditTreeFresher.h"
#include "client/edit/form/PPEditTreeNode.h"
#include "client/edit/form/PPEditTreeParam.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Used when the definition has no NODE child. With ID 0 and TYPE 0 it becomes the parent of the
// rows whose parent ID and parent type both evaluate to 0.
const QString defaultRoot =
    QStringLiteral("<NODE ID='0' TYPE='0' LABEL='根' PARENTID='' ICON='TB_Root.bmp' SELECTEDICON='TB_Root.bmp'/>");

// A node of the tree owning its data; the data goes with the node. Fixed nodes stay when a
// node's data children are loaded again.
class TreeItem : public QTreeWidgetItem {
public:
    // nodeOf recognises the tree's items by this type and then casts statically, so no other class
    // of item in the view may use the same number.
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    TreeItem(std::unique_ptr<PPEditTreeNode> node, bool fixed)
        : QTreeWidgetItem(kType), node_(std::move(node)), fixed_(fixed) {
        setText(0, node_->LABEL);
    }
    PPEditTreeNode* node() const { return node_.get(); }
    bool fixed() const { return fixed_; }

private:
    std::unique_ptr<PPEditTreeNode> node_;
    bool fixed_;
};

// Null when there is no marketplace or no presentation manager; setPictures then leaves the nodes
// without icons.
PPFrameSvr* frameService() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? pp->MDIFrmSvr : nullptr;
}

bool sameText(const QString& a, const QString& b) {
    return qv::upTrim(a) == qv::upTrim(b);
}

// qv::upTrim(text) == upper, without a copy of a text that is plain ASCII (a tree's IDs and types
// nearly always are).
bool sameUpTrimmed(const QString& text, const QString& upper) {
    // upper must already be trimmed and in upper case, since only text is folded here. For " ab1 "
    // and "AB1", from becomes 1 and to becomes 4, the three characters match after folding and the
    // lengths agree, so the result is true.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() <= ' ')
        ++from;
    while (to > from && text[to - 1].unicode() <= ' ')
        --to;
    for (qsizetype i = from; i < to; ++i) {
        char16_t c = text[i].unicode();
        // Beyond ASCII one letter may become two: Unicode's mapping of the whole text decides.
        if (c >= 0x80)
            return qv::upTrim(text) == upper;
        // A longer text fails here before upper is read beyond its end; a shorter one gets through
        // the loop and fails the length test after it.
        if (i - from >= upper.size())
            return false;
        if (c >= 'a' && c <= 'z')
            c = char16_t(c - 'a' + 'A');
        if (c != upper[i - from].unicode())
            return false;
    }
    return to - from == upper.size();
}

std::unique_ptr<PPDomainDataSetSvr> makeService(const QString& eri) {
    PPEntity* entity = Marketplace->GetEntityByERI(eri);
    // made owns the attribute until the cast has succeeded, so an attribute of another kind is
    // freed when the exception leaves. After release the same object belongs to the returned
    // pointer.
    std::unique_ptr<PPAttribute> made(entity->CreateAtt(eri, nullptr));
    auto* service = qobject_cast<PPDomainDataSetSvr*>(made.get());
    if (!service)
        throw Exception(QStringLiteral("错误ERI") + eri);
    made.release();
    return std::unique_ptr<PPDomainDataSetSvr>(service);
}

} // namespace

PPEditTreeMngr::PPEditTreeMngr(PPEditDSMngr* manager, const XMLNode& element, QTreeWidget* treeView)
    : PPEditEventListener(manager), treeView_(treeView) {
    const auto attribute = [&element](const char* name) {
        return qv::trimStr(element.Attributes(QString::fromLatin1(name)));
    };
    const QString eri = attribute("ERI");
    const QString alias = attribute("ALIAS");
    if (eri.isEmpty() || alias.isEmpty())
        throw Exception(manager->Translate(QStringLiteral("编辑树结构定义错误，数据集定义错误")));
    // The tree's ERI may be given relative to the form's; the full one is kept because
    // refreshRecordNode makes a second service from it.
    eri_ = PCTools::GetFullERI(manager->GetERI(), eri);
    treeData_ = makeService(eri_);
    treeData_->SetCurAlias(alias);
    typeExp_ = attribute("TYPEEXP");
    parentTypeExp_ = attribute("PARENTTYPEEXP");
    idExp_ = attribute("IDEXP");
    parentIdExp_ = attribute("PARENTIDEXP");
    labelExp_ = attribute("LABELEXP");
    iconExp_ = attribute("ICONEXP");
    selectedIconExp_ = attribute("SELECTEDICONEXP");
    editIdExp_ = attribute("EDITIDEXP");
    editType_ = attribute("EDITTYPE");
    pathType_ = attribute("PATHTYPE");
    pathId_ = attribute("PATHID");
    mode_ = attribute("MODE");

    // The fixed nodes are copied into a document the tree owns, because refresh and recCreated
    // build from them again long after the constructor has returned.
    fixedNodes_ = std::make_unique<PCXML>(QStringLiteral("<NODES/>"));
    const XMLNode fixed = fixedNodes_->DocumentElement();
    for (XMLNode child = element.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        const QString name = qv::upTrim(child.NodeName());
        if (name == QLatin1String("PARAMS")) {
            // Only TRUE, in any case, makes a parameter required; a missing or different REQUIRED
            // leaves it optional.
            for (XMLNode p = child.FirstChild(); p; p = p.NextSibling())
                if (p.IsElement() && qv::upTrim(p.NodeName()) == QLatin1String("PARAM"))
                    params_.emplace_back(p.Attributes(QStringLiteral("CODE")), p.Attributes(QStringLiteral("EXP")),
                                         qv::upTrim(p.Attributes(QStringLiteral("REQUIRED"))) == QLatin1String("TRUE"));
        } else if (name == QLatin1String("NODE")) {
            fixed.AppendCopy(child);
        }
    }
    if (fixed.ChildCount() == 0)
        fixed.AppendCopy(PCXML(defaultRoot).DocumentElement());

    if (const XMLNode refresh = element.FindNode(QStringLiteral("REFRESH"))) {
        const QString interval = qv::trimStr(refresh.Attributes(QStringLiteral("INTERVAL")));
        if (!interval.isEmpty()) {
            // The refresher is made for NODE mode and an interval above 0 only; in other modes
            // INTERVAL has no effect. An INTERVAL of 30 rebuilds the tree about every 30 seconds.
            const int seconds = PCTools::StrToInt(interval);
            if (seconds > 0 && sameText(mode_, QStringLiteral("NODE")))
                fresher_ = std::make_unique<PPEditTreeFresher>(this, seconds);
        }
    }

    // The first build comes before the signals are connected, so it cannot trigger any of the
    // handlers below.
    refresh();

    if (treeView_) {
        treeView_->setHeaderHidden(true);
        // Every node is one line of text with at most a small picture. Saying so spares the view
        // from measuring each row's text to find the rows' heights. Without it, selecting the
        // record's node lays out the text of every row above it.
        treeView_->setUniformRowHeights(true);
        // The record opens once the click is over: opening may rebuild the tree and so delete the
        // clicked node while the view still reports the click.
        connect(treeView_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
            const PPEditTreeNode* node = building_ ? nullptr : nodeOf(item);
            if (!node || !sameText(node->TYPE, editType_))
                return;
            // The ID is copied because the node may be gone when the timer fires. With this as the
            // context object, the call is dropped if the tree manager has been destroyed by then.
            QTimer::singleShot(0, this, PPUserAction([this, id = qv::trimStr(node->ID)] {
                                   if (openRecord)
                                       openRecord(id);
                               }));
        });
        connect(treeView_, &QTreeWidget::itemExpanded, this, PPUserAction([this](QTreeWidgetItem* item) {
                    if (!building_)
                        loadChildren(item);
                }));
        // A node made current by click, keyboard or code loads its children even while it stays
        // collapsed. item is null when no item is current any more, as after the view is emptied.
        connect(treeView_, &QTreeWidget::currentItemChanged, this, PPUserAction([this](QTreeWidgetItem* item) {
                    if (!building_ && item)
                        loadChildren(item);
                }));
    }
}

PPEditTreeMngr::~PPEditTreeMngr() {
    // Every node's data goes with its node, also outside the first top-level node's subtree.
    clearNodes();
    // The refresher calls back into this tree, so it ends before the row data it would make use
    // of.
    fresher_.reset();
}

// ---- helpers ----

bool PPEditTreeMngr::isTreeMode() const {
    return sameText(mode_, QStringLiteral("TREE"));
}

QVTable* PPEditTreeMngr::treeRows() const {
    return treeData_ && treeData_->GetDataSet() ? treeData_->GetDataSet()->GetDS() : nullptr;
}

bool PPEditTreeMngr::rowsOpen() const {
    QVTable* rows = treeRows();
    return rows && rows->active();
}

// The first editable data set holds the record being edited. The parameters and the expressions
// that locate the record's node are evaluated on it, and it is null while the form has no editable
// data set.
PPDomainDataSetSvr* PPEditTreeMngr::mainData() const {
    PCSet<PPEditDSEditable>* sets = GetManager()->getEditdsSet();
    return sets && sets->Count() ? sets->Items(0)->GetDataSetSvr() : nullptr;
}

bool PPEditTreeMngr::mainHasData() const {
    PPDomainDataSetSvr* main = mainData();
    return main && main->GetHasData();
}

QString PPEditTreeMngr::overMain(const QString& formula) const {
    PPDomainDataSetSvr* main = mainData();
    return main && !qv::trimStr(formula).isEmpty() ? main->GetValues(formula).toString() : QString();
}

QString PPEditTreeMngr::overRow(PPDomainDataSetSvr* service, const QString& formula) {
    if (qv::trimStr(formula).isEmpty())
        return QString();
    // The field cache below belongs to the tree's own open rows. Another service, such as the one
    // refreshRecordNode makes, has its own fields and must evaluate the formula itself.
    if (service != treeData_.get() || !rowsOpen())
        return service->GetValues(formula).toString();
    // A bare column name gives the column's value, as the formula would; whole trees evaluate
    // thousands of them.
    auto found = plainFields_.find(formula);
    // Each formula is examined once. A formula that is no bare name, or that names no column, is
    // stored as null and goes to the service from then on: NODE_ID is looked up as a column, while
    // 12 starts with a digit and is evaluated.
    if (found == plainFields_.end()) {
        const QString name = qv::trimStr(formula);
        const bool bare =
            std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
        found = plainFields_.insert(formula, bare && !name.front().isDigit() ? treeRows()->findField(name) : nullptr);
    }
    return *found ? (*found)->value().toString() : service->GetValues(formula).toString();
}

QString PPEditTreeMngr::key(const QString& id, const QString& type) {
    // The separator character keeps the two parts apart: ID 1 with type 23 and ID 12 with type 3
    // would otherwise both give 123.
    return qv::upTrim(id) + QChar(0x1f) + qv::upTrim(type);
}

const QVector<int>& PPEditTreeMngr::rowsUnder(const QString& id, const QString& type) {
    static const QVector<int> none;
    // One pass over all rows builds the index from parent key to record numbers, which start at 1;
    // later calls only look up. The pass moves the current record, so a caller must set the record
    // it wants to read. The returned reference is good only until the index is built anew.
    if (!childRowsValid_) {
        childRows_.clear();
        QVTable* rows = treeRows();
        const int count = rows->recordCount();
        for (int no = 1; no <= count; ++no) {
            rows->setRecNo(no);
            childRows_[key(overRow(treeData_.get(), parentIdExp_), overRow(treeData_.get(), parentTypeExp_))] << no;
        }
        childRowsValid_ = true;
    }
    const auto found = childRows_.constFind(key(id, type));
    return found == childRows_.constEnd() ? none : *found;
}

bool PPEditTreeMngr::retrieveRows(PPDomainDataSetSvr* target, bool withParams) {
    if (target != treeData_.get())
        target->SetCurAlias(treeData_->GetCurAlias());
    if (withParams) {
        for (const PPEditTreeParam& param : params_) {
            // A blank required value returns before Retrieve, so no query runs. Parameters set
            // earlier in this loop keep their new values.
            const QString value = overMain(param.EXP);
            if (param.REQUIRED && qv::trimStr(value).isEmpty())
                return false;
            target->GetDataSet()->GetParams()->SetParams(param.CODE, value);
        }
    }
    target->Retrieve();
    // The index holds record numbers and the cache holds field pointers; a new retrieval makes
    // both stale, so the tree's rows should be fetched only through this method.
    if (target == treeData_.get()) {
        childRowsValid_ = false;
        plainFields_.clear();
    }
    return true;
}

void PPEditTreeMngr::clearNodes() {
    if (!treeView_)
        return;
    // Clearing can change the current item, and the flag keeps that signal from loading children
    // meanwhile. The old value is put back instead of false, so that a clear within a longer build
    // would leave the flag set.
    const bool was = building_;
    building_ = true;
    treeView_->clear();
    building_ = was;
}

void PPEditTreeMngr::setPictures(QTreeWidgetItem* item) {
    const PPEditTreeNode* node = nodeOf(item);
    PPFrameSvr* frame = frameService();
    if (!node || !frame)
        return;
    // The pictures of the main window's small list; without a separate selected picture the
    // node's own stands for it too.
    const auto picture = [frame](const QString& name) {
        const int index = qv::trimStr(name).isEmpty() ? -1 : frame->GetImageIndex16(qv::trimStr(name));
        return index < 0 ? QIcon() : frame->GetImage16(index);
    };
    QIcon icon = picture(node->ICON);
    const QIcon selected = picture(node->SELECTEDICON);
    if (!selected.isNull()) {
        // With only a selected picture, it serves for both states; with both, it is added as the
        // picture for the selected state.
        if (icon.isNull())
            icon = selected;
        else
            icon.addPixmap(selected.pixmap(16, 16), QIcon::Selected);
    }
    if (!icon.isNull())
        item->setIcon(0, icon);
}

void PPEditTreeMngr::buildFixed(const XMLNode& element, QTreeWidgetItem* parent) {
    if (!element.IsElement() || qv::upTrim(element.NodeName()) != QLatin1String("NODE"))
        return;
    auto node = std::make_unique<PPEditTreeNode>(element);
    // A node directly under the definition may name its parent. findNode sees only what is already
    // in the tree, so the parent has to be built earlier; if it is not found, the node goes to the
    // top level.
    if (!parent && !qv::trimStr(node->PARENTID).isEmpty())
        parent = findNode(node->PARENTID, node->PARENTTYPE);
    // Nodes go in at position 0, so A, B, C in the definition appear as C, B, A. The first
    // top-level node, under which refresh loads the rows, is therefore the one inserted last at
    // that level.
    auto* item = new TreeItem(std::move(node), true);
    if (parent)
        parent->insertChild(0, item);
    else
        treeView_->insertTopLevelItem(0, item);
    setPictures(item);
    for (XMLNode child = element.FirstChild(); child; child = child.NextSibling())
        buildFixed(child, item);
    item->setExpanded(true);
}

void PPEditTreeMngr::expandAll(QTreeWidgetItem* item) {
    loadAll(item);
    // The view expands a whole tree in one pass; a subtree is expanded node by node.
    if (treeView_->topLevelItemCount() == 1 && treeView_->topLevelItem(0) == item) {
        treeView_->expandAll();
        return;
    }
    item->setExpanded(true);
    // Each level calls loadAll again, which costs little, because loadChildren returns at once for
    // a node already loaded.
    for (int i = 0; i < item->childCount(); ++i)
        expandAll(item->child(i));
}

void PPEditTreeMngr::loadAll(QTreeWidgetItem* item) {
    // Must come first: the loop below walks the children that this call adds.
    loadChildren(item);
    for (int i = 0; i < item->childCount(); ++i)
        loadAll(item->child(i));
}

// ---- the nodes ----

PPEditTreeNode* PPEditTreeMngr::nodeOf(const QTreeWidgetItem* item) {
    // The tree's own nodes carry their own item type, so the thousands of visits of a search need
    // no dynamic cast.
    return item && item->type() == TreeItem::kType ? static_cast<const TreeItem*>(item)->node() : nullptr;
}

// Without start, only the first top-level node and its subtree are searched; nodes under another
// top-level node are found only from a given start. ID and type are folded once here, so that
// findBelow need not do it for each node.
QTreeWidgetItem* PPEditTreeMngr::findNode(const QString& id, const QString& type, QTreeWidgetItem* start) const {
    if (!start) {
        if (!treeView_ || treeView_->topLevelItemCount() == 0)
            return nullptr;
        start = treeView_->topLevelItem(0);
    }
    return findBelow(start, qv::upTrim(id), qv::upTrim(type));
}

// Searches depth first among the nodes already in the tree and, unlike searchBelow, loads nothing.
QTreeWidgetItem* PPEditTreeMngr::findBelow(QTreeWidgetItem* start, const QString& upperId, const QString& upperType) {
    const PPEditTreeNode* node = nodeOf(start);
    if (node && sameUpTrimmed(node->ID, upperId) && sameUpTrimmed(node->TYPE, upperType))
        return start;
    for (int i = 0; i < start->childCount(); ++i)
        if (QTreeWidgetItem* found = findBelow(start->child(i), upperId, upperType))
            return found;
    return nullptr;
}

void PPEditTreeMngr::loadChildren(QTreeWidgetItem* item) {
    PPEditTreeNode* node = nodeOf(item);
    // A node is loaded once, until refreshRecordNode clears its flag. While the rows are not open
    // the flag stays unset, so a later call can still load the node.
    if (!node || !rowsOpen() || node->childrenLoaded)
        return;
    const bool was = building_;
    building_ = true;
    auto back = qScopeGuard([this, was] { building_ = was; });
    // Runs backwards because taking a child shifts the indexes of those after it. Deleting an item
    // takes its whole subtree and the node data along.
    for (int i = item->childCount() - 1; i >= 0; --i)
        if (!static_cast<TreeItem*>(item->child(i))->fixed())
            std::unique_ptr<QTreeWidgetItem>(item->takeChild(i)).reset();
    QVTable* rows = treeRows();
    PPDomainDataSetSvr* data = treeData_.get();
    // Added at once: one insertion for the view however many rows there are.
    QList<QTreeWidgetItem*> children;
    for (const int no : rowsUnder(node->ID, node->TYPE)) {
        // overRow reads the current record, so the row has to be set before the expressions are
        // evaluated.
        rows->setRecNo(no);
        auto child = std::make_unique<PPEditTreeNode>(overRow(data, idExp_), overRow(data, typeExp_), node->ID,
                                                      node->TYPE, overRow(data, labelExp_), overRow(data, iconExp_),
                                                      overRow(data, selectedIconExp_));
        auto* childItem = new TreeItem(std::move(child), false);
        // The expander is shown before anyone knows whether the child has rows of its own. When
        // the child is loaded in turn, the policy set after this loop removes the expander if
        // nothing was found.
        childItem->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        setPictures(childItem);
        children << childItem;
    }
    item->addChildren(children);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    node->childrenLoaded = true;
}

// Opens the node's record at once, where a click in the view waits until the click is over. Nodes
// of a type other than the edit type do nothing.
void PPEditTreeMngr::clickNode(QTreeWidgetItem* item) {
    const PPEditTreeNode* node = nodeOf(item);
    if (!node || !sameText(node->TYPE, editType_) || !openRecord)
        return;
    openRecord(qv::trimStr(node->ID));
}

// ---- building ----

void PPEditTreeMngr::refresh() {
    if (!treeView_)
        return;
    {
        treeView_->setUpdatesEnabled(false);
        building_ = true;
        // The guard also covers the early return and a failing query, after which the view would
        // otherwise stay frozen and deaf to clicks.
        auto back = qScopeGuard([this] {
            building_ = false;
            treeView_->setUpdatesEnabled(true);
        });
        treeView_->clear();
        const XMLNode fixed = fixedNodes_->DocumentElement();
        for (XMLNode child = fixed.FirstChild(); child; child = child.NextSibling())
            buildFixed(child, nullptr);
        QTreeWidgetItem* root = treeView_->topLevelItem(0);
        if (!root)
            return;
        if (sameText(mode_, QStringLiteral("NODE"))) {
            // The query runs without parameters, and only the level below the root is filled;
            // deeper nodes load when the user opens or selects them.
            retrieveRows(treeData_.get(), false);
            loadChildren(root);
            root->setExpanded(true);
        } else if (mainHasData()) {
            // A missing required value leaves the rows as they were.
            retrieveRows(treeData_.get(), true);
            expandAll(root);
        }
    }
    // Runs after the guard has cleared building_, so making the record's node current also loads
    // its children through the view's signal.
    selectRecordNode();
}

// Loads nodes as it goes down and so reaches records that findNode cannot see yet. A search
// without a hit loads the whole branch below item.
QTreeWidgetItem* PPEditTreeMngr::searchBelow(QTreeWidgetItem* item, const QString& id, const QString& type) {
    loadChildren(item);
    const PPEditTreeNode* node = nodeOf(item);
    if (node && sameText(node->ID, id) && sameText(node->TYPE, type))
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = searchBelow(item->child(i), id, type))
            return found;
    return nullptr;
}

void PPEditTreeMngr::selectRecordNode() {
    if (!treeView_ || !mainHasData())
        return;
    const QString id = overMain(editIdExp_);
    const QString type = overMain(editType_);
    if (qv::trimStr(id).isEmpty() || qv::trimStr(type).isEmpty())
        return;
    QTreeWidgetItem* found = findNode(id, type);
    // The path expressions lead to a node above the record's. When either is missing, a record
    // whose node is not loaded yet is not searched for, and the selection stays where it was.
    if (!found && !pathType_.isEmpty() && !pathId_.isEmpty()) {
        // The record's node hangs below its path node, whose children may not be loaded yet.
        if (QTreeWidgetItem* path = findNode(overMain(pathId_), overMain(pathType_)))
            found = searchBelow(path, id, type);
    }
    if (!found)
        return;
    for (QTreeWidgetItem* up = found->parent(); up; up = up->parent())
        up->setExpanded(true);
    treeView_->setCurrentItem(found);
}

// Replaces one record's node without fetching the whole tree again: it queries the record's row,
// removes the old node, exchanges the row in the tree's data and has the parent build its children
// anew.
void PPEditTreeMngr::refreshRecordNode() {
    if (!mainHasData())
        return;
    const QString id = overMain(editIdExp_);
    const QString type = overMain(editType_);
    if (qv::trimStr(id).isEmpty() || qv::trimStr(type).isEmpty())
        return;
    // A separate service is needed because retrieving into treeData_ would replace all the rows of
    // the tree with the few that the parameters select.
    std::unique_ptr<PPDomainDataSetSvr> fresh = makeService(eri_);
    fresh->SetCurAlias(treeData_->GetCurAlias());
    retrieveRows(fresh.get(), true);
    // The node is removed before the check for new data, so a record that the query does not
    // return has no node afterwards.
    if (QTreeWidgetItem* old = findNode(id, type)) {
        const bool was = building_;
        building_ = true;
        QTreeWidgetItem* parent = old->parent();
        // A taken item belongs to the caller; the temporary pointer deletes it together with its
        // node data and subtree. An item without a parent has to be taken from the view itself.
        std::unique_ptr<QTreeWidgetItem>(parent ? parent->takeChild(parent->indexOfChild(old))
                                                : treeView_->takeTopLevelItem(treeView_->indexOfTopLevelItem(old)))
            .reset();
        building_ = was;
    }
    if (!fresh->GetHasData() || !rowsOpen())
        return;
    QVTable* freshRows = fresh->GetDataSet()->GetDS();
    QVTable* rows = treeRows();
    freshRows->first();
    // The tree rows are the tree's own copy, never saved: read-only only for the user's sake.
    const bool readOnly = rows->readOnly();
    rows->setReadOnly(false);
    auto keep = qScopeGuard([rows, readOnly] { rows->setReadOnly(readOnly); });
    // The old row goes before the new one is copied in, otherwise the record would appear twice,
    // and under both parents if it has moved. The loop stops at the first match.
    for (rows->first(); !rows->eof(); rows->next())
        if (overRow(treeData_.get(), idExp_) == id && overRow(treeData_.get(), typeExp_) == type) {
            rows->deleteRecord();
            break;
        }
    PCDataSet::CopyDataSet(rows, freshRows, 1, 1);
    // Deleting and adding a row changes the record numbers, so the index must be built again
    // before loadChildren uses it.
    childRowsValid_ = false;
    // The parent expressions below are read from the fresh row, so it has to be current again
    // after the copy.
    freshRows->first();
    // The parent shows its children anew even when it had loaded them before.
    if (QTreeWidgetItem* parent = findNode(overRow(fresh.get(), parentIdExp_), overRow(fresh.get(), parentTypeExp_))) {
        if (PPEditTreeNode* node = nodeOf(parent))
            node->childrenLoaded = false;
        // Rebuilds the parent's data children from the new index; branches opened below them are
        // dropped and load again on demand. A parent that is not in the tree is left out, and the
        // new row waits in the data until that node is loaded.
        loadChildren(parent);
        selectRecordNode();
    }
}

// ---- the record's events ----

void PPEditTreeMngr::recCreated() {
    // Only in TREE mode do the nodes belong to one record; there a new record starts with the
    // fixed nodes alone, while in other modes the tree stays as it is.
    if (!isTreeMode() || !treeView_)
        return;
    // The rows of the former record may still be open, and the flag keeps the expanding of the
    // fixed nodes from loading them into the new record's tree.
    building_ = true;
    auto back = qScopeGuard([this] { building_ = false; });
    treeView_->clear();
    const XMLNode fixed = fixedNodes_->DocumentElement();
    for (XMLNode child = fixed.FirstChild(); child; child = child.NextSibling())
        buildFixed(child, nullptr);
}

void PPEditTreeMngr::recLoaded() {
    // In TREE mode the query depends on the record, so another record needs a full rebuild;
    // otherwise the nodes stay and only the selection moves.
    if (isTreeMode())
        refresh();
    else
        selectRecordNode();
}

void PPEditTreeMngr::afterChange() {
    // Without parameters the single-record query could not be narrowed, and its first row might be
    // another record, so the whole tree is fetched again.
    if (isTreeMode() || params_.empty())
        refresh();
    else
        refreshRecordNode();
}

void PPEditTreeMngr::afterSave() {
    afterChange();
}

void PPEditTreeMngr::beforeRecDeleted() {
    afterChange();
}
