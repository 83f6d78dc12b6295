/*
 * Carries the shared life cycle of the items in a definition tree that loads on demand.
 * LoadSubItems reads an item's definition and moves its child list from XML into SubItemRefs, from
 * which CreateSubItems makes child items and nodes; activating an item loads its children in turn,
 * which keeps the tree one level ahead. Saving, prompting and unloading walk down SubItems. Item
 * and node refer to each other by plain pointers, so whoever frees one must clear the link in the
 * other.
 */
#include "client/model/designer/PPDomainModelItem.h"

#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/TPPFrameDomainModel.h"
#include "client/model/designer/TPPFrameDomainModelViewItemMemo.h"
#include "core/base/PCExpressionPos.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QPlainTextEdit>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Holds the item's address in its node. The next role, UserRole + 2, holds the icon index that
// SetNodeIcon finds.
constexpr int kItemRole = Qt::UserRole + 1;

// Begin and end of an update of the tree's nodes, ended however the work ends.
class TreeUpdate {
public:
    explicit TreeUpdate(QTreeWidgetItem* node) : tree_(node ? node->treeWidget() : nullptr) {
        if (tree_) {
            // The earlier state is kept because updates nest: LoadNextLevel holds one while each
            // LoadSubItems makes another, and the inner one must not switch drawing on again.
            wasEnabled_ = tree_->updatesEnabled();
            tree_->setUpdatesEnabled(false);
        }
    }
    ~TreeUpdate() {
        if (tree_)
            tree_->setUpdatesEnabled(wasEnabled_);
    }

private:
    QTreeWidget* tree_;
    bool wasEnabled_ = true;
};

void dropPlaceholders(QTreeWidgetItem* node) {
    if (!node)
        return;
    // Runs backwards because takeChild shifts the later children down. takeChild hands over the
    // node, and the unique_ptr frees it at once.
    for (int i = node->childCount() - 1; i >= 0; --i)
        if (!PPDomainModelItem::ItemOf(node->child(i)))
            const std::unique_ptr<QTreeWidgetItem> placeholder(node->takeChild(i));
}

} // namespace

PPDomainModelItem::PPDomainModelItem(PPDomainModelSvr* svr, const QString& id, PPDomainModelItem* parent)
    : PCObject(nullptr, qv::trimStr(id)), ID(qv::trimStr(id)), Parent(parent), Svr(svr), XML(new PCXML),
      SubItemRefs(new PCStringList) {}

PPDomainModelItem::~PPDomainModelItem() {
    // With the address cleared, ItemOf gives null for this node instead of a pointer to a freed
    // item.
    if (Node)
        Node->setData(0, kItemRole, QVariant());
    CloseMemoPage();
    // No tab, history entry or current item refers to a freed item.
    if (Svr)
        Svr->ForgetItem(this);
}

PPDomainModelItem* PPDomainModelItem::ItemOf(QTreeWidgetItem* node) {
    return node ? reinterpret_cast<PPDomainModelItem*>(node->data(0, kItemRole).value<quintptr>()) : nullptr;
}

void PPDomainModelItem::BindNode(QTreeWidgetItem* node) {
    Node = node;
    if (node)
        node->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

QString PPDomainModelItem::EnterpriseCode() const {
    return Svr ? Svr->EnterpriseCode : QString();
}

void PPDomainModelItem::SetNodeIcon() {
    if (!Node || !Svr)
        return;
    int index = -1;
    XMLNode def;
    if (Marketplace && !Svr->DesignerERI.isEmpty())
        if (PPEntity* entity = Marketplace->GetEntityByERI(Svr->DesignerERI))
            if (PCAttributeDef* att = entity->GetAttDefByCode(Svr->DesignerERI))
                def = att->getSubDefNode(QString::fromLatin1(metaObject()->className()));
    const QString icon = def ? qv::trimStr(def.Attributes(QStringLiteral("ICON"))) : QString();
    PPMetaDataMngrPP* pp = Marketplace && !icon.isEmpty() ? Marketplace->GetPresentationMngr() : nullptr;
    auto* frame = pp ? qobject_cast<PPDomainMDIFrmSvr*>(pp->MDIFrmSvr) : nullptr;
    if (frame)
        index = frame->GetImageIndex16(icon);
    const QList<QIcon>* images = PPDomainMDIFrmSvr::GetImageList16();
    Node->setData(0, Qt::UserRole + 2, index);
    // With no list or an index out of range, such as the initial -1, the node gets an empty icon,
    // which also clears an earlier one.
    Node->setIcon(0, images && index >= 0 && index < images->size() ? images->at(index) : QIcon());
}

QTreeWidgetItem* PPDomainModelItem::AddChildNode(PPDomainModelItem* child, const QString& text) {
    auto* node = new QTreeWidgetItem(QStringList{text});
    child->BindNode(node);
    if (!child->SubItemsLoaded)
        node->addChild(new QTreeWidgetItem(QStringList{QString()}));
    // Without a node of its own, this item leaves the new node outside the tree; the child's Node
    // still refers to it, and Unload or DeleteSubItem frees it.
    if (Node)
        Node->addChild(node);
    return node;
}

PPDomainModelItem* PPDomainModelItem::SubItem(int index) const {
    return index >= 0 && index < SubItems.size() ? SubItems.at(index) : nullptr;
}

bool PPDomainModelItem::HasModifiedSubItems() {
    // Looks at the levels below; a change to this item itself does not count.
    for (PPDomainModelItem* child : SubItems)
        if (child->GetModified() || child->HasModifiedSubItems())
            return true;
    return false;
}

void PPDomainModelItem::SetID(const QString& id) {
    ID = qv::trimStr(id);
}

bool PPDomainModelItem::CanAddSubItem(PPDomainModelItemType) {
    // An item without an ID takes no children, so NewSubItem returns null on it unless a kind
    // overrides this.
    return !ID.isEmpty();
}

QString PPDomainModelItem::GetCode() {
    return RootAtt(QStringLiteral("ecode"));
}

QString PPDomainModelItem::RootAtt(const QString& name) const {
    const XMLNode root = XML->DocumentElement();
    return root ? root.Attributes(name) : QString();
}

QString PPDomainModelItem::CodeNameCaption(const QString& fallback) const {
    // The fallback stands in for a missing document only; a document without both attributes gives
    // "()".
    if (!XML->DocumentElement())
        return fallback;
    return RootAtt(QStringLiteral("ecode")) + QLatin1Char('(') + RootAtt(QStringLiteral("ename")) + QLatin1Char(')');
}

QString PPDomainModelItem::PathTitle() {
    return (Parent ? Parent->GetTitle() : QString()) + QLatin1Char('.') + RootAtt(QStringLiteral("ecode")) +
           QLatin1Char('[') + RootAtt(QStringLiteral("ename")) + QLatin1Char(']');
}

void PPDomainModelItem::CreateSubItems() {
    if (Node)
        Node->setExpanded(false);
    dropPlaceholders(Node);
    for (int i = 0; i < SubItemRefs->Count(); ++i) {
        const QString entry = SubItemRefs->Strings(i);
        // An entry such as "A7=2" splits into the ID "A7" and type 2, an attribute. A type that is
        // no number raises the error below, whereas a number for which no item is made is skipped.
        const int eq = int(entry.indexOf(QLatin1Char('=')));
        const QString id = entry.left(eq);
        bool ok = false;
        const int type = qv::trimStr(entry.mid(eq + 1)).toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("不支持此种类型的节点"));
        PPDomainModelItem* child = Svr->CreateItemByType(PPDomainModelItemType(type), this, id);
        if (!child)
            continue;
        SubItems.append(child);
        // The child has not read its definition yet, so its node starts without text;
        // ShowXMLInPage sets the caption later.
        AddChildNode(child, QString());
    }
}

void PPDomainModelItem::LoadSubItems() {
    if (SubItemsLoaded)
        return;
    // Set before the work, so a call that comes back in meanwhile returns at once. Unload clears
    // it, which lets the item load again.
    SubItemsLoaded = true;
    const TreeUpdate update(Node);
    LoadDef();
    SubItemRefs->Clear();
    const XMLNode root = XML->DocumentElement();
    if (const XMLNode items = root ? root.FindNode(QStringLiteral("SUBITEM")) : XMLNode()) {
        for (XMLNode child = items.FirstChild(); child; child = child.NextSibling())
            if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("ITEM"))
                // One entry per child: objects of different kinds may share an ID (a role and an
                // entity of one package), so an entry never replaces another of the same name.
                SubItemRefs->Add(child.Attributes(QStringLiteral("ID")) + QLatin1Char('=') +
                                 child.Attributes(QStringLiteral("TYPE")));
        // Taken out only after the entries are copied, and before FreshView, so the text on the
        // page shows the definition without its child list.
        root.RemoveChild(items);
    }
    SetNodeIcon();
    FreshView();
    CreateSubItems();
    // Set last: LoadDefAll goes down only into children that got this far, and the others read
    // their definition when they load.
    Loaded = true;
}

void PPDomainModelItem::LoadNextLevel() {
    const TreeUpdate update(Node);
    for (int i = 0; i < SubItems.size(); ++i)
        SubItems.at(i)->LoadSubItems();
}

void PPDomainModelItem::SetActive(bool active) {
    // The title is written on deactivation too; loading the next level is tied to activation.
    if (Svr && Svr->Frame)
        Svr->Frame->Panel2->setText(GetTitle());
    if (active)
        LoadNextLevel();
}

void PPDomainModelItem::LoadDefAll() {
    LoadDef();
    for (PPDomainModelItem* child : SubItems)
        if (child->Loaded)
            child->LoadDefAll();
}

bool PPDomainModelItem::SaveAll() {
    bool saved = Save();
    // The call stands before the "||" so that each child is saved even when an earlier one has
    // already returned true.
    for (int i = 0; i < SubItems.size(); ++i)
        saved = SubItems.at(i)->SaveAll() || saved;
    return saved;
}

PPDomainModelItem* PPDomainModelItem::NewSubItem(PPDomainModelItemType type) {
    if (!CanAddSubItem(type))
        return nullptr;
    PPDomainModelItem* child = Svr->CreateItemByType(type, this, QString());
    if (!child)
        return nullptr;
    // Set before the node is made: AddChildNode then adds no placeholder, and selecting the node
    // does not try to load children for an object that has no ID yet.
    child->SubItemsLoaded = true;
    SubItems.append(child);
    AddChildNode(child, child->GetCaption());
    child->SetNodeIcon();
    if (Node) {
        Node->setExpanded(true);
        if (QTreeWidget* tree = Node->treeWidget())
            tree->setCurrentItem(child->Node);
    }
    Svr->OpenItem(child);
    return child;
}

PPDomainModelItem* PPDomainModelItem::ReplaceSubItemByCode(const QString& code, PPDomainModelItemType type) {
    Svr->DeleteSubItemByCode(this, code);
    return NewSubItem(type);
}

int PPDomainModelItem::PromptForSave() {
    if (!GetModified())
        return 1;
    // The numbers are those of the Windows message box: style 3 asks yes, no or cancel, and 6, 7
    // and 2 are the answers in that order. Without a Marketplace nobody can be asked, and the
    // answer counts as no. The result 0 tells the caller to stop, 1 to go on.
    const int answer =
        Marketplace
            ? Marketplace->MessageBoxA(QStringLiteral("是否保存对条目:") + GetCaption() + QStringLiteral(" 的修改"), 3)
            : 7;
    if (answer == 2)
        return 0;
    if (answer == 6)
        Save();
    return 1;
}

int PPDomainModelItem::PromptForSaveAll() {
    int answer = PromptForSave();
    // A cancel ends the walk at once; items saved before it stay saved.
    for (int i = 0; answer > 0 && i < SubItems.size(); ++i)
        answer = SubItems.at(i)->PromptForSaveAll();
    return answer > 0 ? 1 : answer;
}

void PPDomainModelItem::Unload() {
    ClosePage();
    // Nodes leave quietly: the tree's current node moving on opens no item being freed.
    const QSignalBlocker quiet(Node ? Node->treeWidget() : nullptr);
    // Children go from the last to the first, each emptied before it is freed, because the
    // destructor does not free SubItems.
    for (int i = int(SubItems.size()) - 1; i >= 0; --i) {
        PPDomainModelItem* child = SubItems.at(i);
        child->Unload();
        // Deleting a QTreeWidgetItem also takes it out of its parent and frees the nodes below it.
        const std::unique_ptr<QTreeWidgetItem> node(child->Node);
        child->Node = nullptr;
        SubItems.removeAt(i);
        const std::unique_ptr<PPDomainModelItem> gone(child);
    }
    SubItemsLoaded = false;
    Loaded = false;
    // A placeholder brings the arrow back, so the unloaded item can be expanded and loaded again.
    if (Node && Node->childCount() == 0)
        Node->addChild(new QTreeWidgetItem(QStringList{QString()}));
}

void PPDomainModelItem::DeleteSubItem(PPDomainModelItem* child) {
    for (int i = int(SubItems.size()) - 1; i >= 0; --i) {
        if (SubItems.at(i) != child)
            continue;
        child->Unload();
        // Comes before the node and the list are touched: if it raises, the child keeps its place
        // in the tree, merely unloaded.
        child->DeleteDef();
        if (child->Node) {
            const QSignalBlocker quiet(child->Node->treeWidget());
            const std::unique_ptr<QTreeWidgetItem> node(child->Node);
            // The node is freed at the end of this block, before the child; the child's destructor
            // would otherwise write to a freed node.
            child->Node = nullptr;
        }
        SubItems.removeAt(i);
        const std::unique_ptr<PPDomainModelItem> gone(child);
        return;
    }
}

void PPDomainModelItem::FormatXML() {
    // The document's text as written, without the round trip through a list of lines. It starts
    // with the declaration, and its closing line break gives no token: no trimmed copy is needed.
    const QString text = XML->documentText();
    // Escapes off: a quoted value is copied as it stands, backslashes and all.
    PCExpressionPos lexer(text, false);
    // Written straight into a buffer that grows when a token would not fit: a megabyte of
    // definition is some hundred thousand tokens.
    QString out;
    // A first guess of a quarter more than the source: 1000 characters reserve 1266.
    out.resize(text.size() + text.size() / 4 + 16);
    QChar* at = out.data();
    qsizetype used = 0;
    // Does no bounds check; the loop makes room for the whole token and its blanks before the
    // first call.
    auto put = [&](const QChar* from, qsizetype n) {
        std::copy(from, from + n, at + used);
        used += n;
    };
    // One array serves three uses: the first two characters are a line break, the third alone is a
    // blank, and all four are a line break with the indent.
    static const QChar lineBreak[] = {u'\r', u'\n', u' ', u' '};
    for (;;) {
        const int kind = lexer.GetTokenType(0);
        if (kind == PCExpressionPos::tkEnd)
            break;
        const QStringView token = lexer.GetTokenView(0);
        // At most a line break and a blank before the token, a line break and two blanks after.
        const qsizetype need = used + token.size() + 7;
        if (need > out.size()) {
            // Doubling keeps the number of copies small; need wins when a single token is longer
            // than that. The resize can move the text, so the write pointer must be fetched again.
            out.resize(std::max(need, out.size() * 2));
            at = out.data();
        }
        if (lexer.GetTokenReturn(0))
            put(lineBreak, 2);
        if (lexer.GetTokenSpace(0))
            put(lineBreak + 2, 1);
        put(token.data(), token.size());
        if (kind == PCExpressionPos::tkGreater)
            put(lineBreak, 4);
        lexer.Advance();
    }
    out.truncate(used);
    XML->LoadFromXML(out);
    FreshView();
}

void PPDomainModelItem::FormatAndSave() {
    // Opened first, so that a kind with a page has it before the mark is set and saved.
    Svr->OpenItem(this);
    FormatXML();
    FreshView();
    // Must follow FreshView: where that goes through ShowXMLInPage, it clears the mark, and Save
    // would find nothing changed.
    SetModified(true);
    Save();
}

void PPDomainModelItem::ActivateMemoPage(bool active, bool newMarked) {
    if (active) {
        if (!page_ && Svr && Svr->Frame) {
            page_.reset(new TPPFrameDomainModelViewItemMemo);
            Svr->Frame->AddPage(page_.get());
            FreshView();
            // Marked after FreshView for the same reason: filling the page clears its mark.
            if (newMarked && ID.isEmpty())
                SetPageModified(true);
        }
        if (page_)
            page_->setVisible(true);
    } else if (page_) {
        page_->setVisible(false);
    }
    // Named with its class on purpose: a virtual call would reach the override of a kind that
    // calls this method from its SetActive, and recurse without end.
    PPDomainModelItem::SetActive(active);
}

void PPDomainModelItem::CloseMemoPage() {
    if (!page_)
        return;
    page_->hide();
    // Detached from the frame's panel first, so the page is freed as a widget without a parent.
    page_->setParent(nullptr);
    page_.reset();
}

void PPDomainModelItem::ShowXMLInPage() {
    if (page_) {
        page_->Memo1->setPlainText(XML->GetXMLStringList()->Text());
        // Cleared after the text is set, so that filling the memo does not count as an edit.
        page_->SetModified(false);
        page_->Memo1->setReadOnly(GetReadOnly());
    }
    if (Node)
        Node->setText(0, GetCaption());
}

QString PPDomainModelItem::PageText() const {
    // With a page this includes edits that XML does not have yet.
    return page_ ? page_->Memo1->toPlainText() : XML->GetXMLStringList()->Text();
}

bool PPDomainModelItem::PageModified() const {
    // Without a page there is no edited text, so the answer is false, and SetPageModified has no
    // effect.
    return page_ && page_->GetModified();
}

void PPDomainModelItem::SetPageModified(bool modified) {
    if (page_)
        page_->SetModified(modified);
}
