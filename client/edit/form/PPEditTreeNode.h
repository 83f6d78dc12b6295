#pragma once
// The data of one node of an edit form's tree: which node it is (ID and TYPE), its caption and
// pictures, where it hangs (PARENTID, PARENTTYPE), and whether its children were loaded.
#include "core/base/XMLNode.h"

#include <QString>

class PPEditTreeNode {
public:
    // A fixed node of the definition: the NODE element's attributes as written.
    explicit PPEditTreeNode(const XMLNode& element)
        : ID(element.Attributes(QStringLiteral("ID"))), TYPE(element.Attributes(QStringLiteral("TYPE"))),
          LABEL(element.Attributes(QStringLiteral("LABEL"))), PARENTID(element.Attributes(QStringLiteral("PARENTID"))),
          PARENTTYPE(element.Attributes(QStringLiteral("PARENTTYPE"))),
          ICON(element.Attributes(QStringLiteral("ICON"))),
          SELECTEDICON(element.Attributes(QStringLiteral("SELECTEDICON"))) {}
    // A node of a row of the tree's data set.
    PPEditTreeNode(const QString& id, const QString& type, const QString& parentId, const QString& parentType,
                   const QString& label, const QString& icon, const QString& selectedIcon)
        : ID(id), TYPE(type), LABEL(label), PARENTID(parentId), PARENTTYPE(parentType), ICON(icon),
          SELECTEDICON(selectedIcon) {}

    QString ID;
    QString TYPE;
    QString LABEL;
    QString PARENTID;
    QString PARENTTYPE;
    QString ICON;
    QString SELECTEDICON;
    bool childrenLoaded = false;
};
