#pragma once
// The record of one node of the multi-record editor's tree: its texts and its kind.
#include "core/base/XMLNode.h"

#include <QString>
#include <QtGlobal>

// 0 a node of the definition, 1 a record node, 2 a node loaded below a record node.
enum PPDSTreeNodeKind : quint8 { dtkDefinition = 0, dtkRecord = 1, dtkLoaded = 2 };

class PPDSTreeNode {
public:
    PPDSTreeNode(const XMLNode& element, quint8 kind)
        : ID(element.Attributes(QStringLiteral("ID"))), LABEL(element.Attributes(QStringLiteral("LABEL"))),
          PARENTID(element.Attributes(QStringLiteral("PARENTID"))), ICON(element.Attributes(QStringLiteral("ICON"))),
          SELECTEDICON(element.Attributes(QStringLiteral("SELECTEDICON"))), Kind(kind) {}

    QString ID;
    QString LABEL;
    QString PARENTID;
    QString ICON;
    QString SELECTEDICON;
    quint8 Kind;
};
