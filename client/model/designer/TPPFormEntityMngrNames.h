#pragma once
// What the wizard's generators share: the checks of names that go into statements and file names,
// the replacement of a child item with its code and name set, and the tree's update bracket.
#include "client/model/designer/PPDomainModelItem.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTreeWidget>

namespace wizardnames {

// A name put into a statement must be a plain identifier: "错误表定义" + the name else, as the
// statement generator of the part tabs checks it.
inline void checkName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    if (!re.match(name).hasMatch())
        throw Exception(QStringLiteral("错误表定义") + name);
}

// An entity or data-set code, which names elements and stands in addresses: letters, digits and
// "_", not starting with a digit.
inline bool isPlainCode(const QString& code) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(code).hasMatch();
}

// A template's file name lands in the report folder: one plain name, no folder, no way up, no
// control character.
inline void checkTemplateName(const QString& name) {
    bool plain = !qv::trimStr(name).isEmpty() && !name.contains(QLatin1Char('/')) &&
                 !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."));
    for (const QChar ch : name)
        plain = plain && ch.unicode() >= 0x20 && ch.unicode() != 0x7f;
    if (!plain)
        throw Exception(QStringLiteral("非法文件名") + name);
}

// The parent's child of that code replaced by a new item of the kind, its code and name set; an
// item that takes no such child stops the generation before anything of it is written.
inline PPDomainModelItem* replaced(PPDomainModelItem* parent, const QString& code, PPDomainModelItemType type,
                                   const QString& name) {
    PPDomainModelItem* item = parent->ReplaceSubItemByCode(code, type);
    if (!item)
        throw Exception(QStringLiteral("错误定义内容") + code);
    const XMLNode root = item->XML->DocumentElement();
    root.SetAttribute(QStringLiteral("ecode"), code);
    root.SetAttribute(QStringLiteral("ename"), name);
    return item;
}

// The designer's tree repaints nothing between its construction and the end of the scope, on
// every way out. The tree is held by a watched pointer: storing an item may rebuild its nodes.
class TreeUpdate {
public:
    explicit TreeUpdate(PPDomainModelItem* item) : tree_(item && item->Node ? item->Node->treeWidget() : nullptr) {
        if (tree_) {
            wasEnabled_ = tree_->updatesEnabled();
            tree_->setUpdatesEnabled(false);
        }
    }
    ~TreeUpdate() {
        if (tree_)
            tree_->setUpdatesEnabled(wasEnabled_);
    }
    TreeUpdate(const TreeUpdate&) = delete;
    TreeUpdate& operator=(const TreeUpdate&) = delete;

private:
    QPointer<QTreeWidget> tree_;
    bool wasEnabled_ = true;
};

} // namespace wizardnames
