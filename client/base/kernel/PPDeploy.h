#pragma once
// What the windows read of the installation's deploy file (the SYSTEM, KEYS and UPGRADE elements
// below its root) and the process's list of keyboard shortcuts named there. The server folder
// answers from the in-process server's loaded document; without it (no deploy file) every element
// is missing and the list stays empty.
#include <QList>
#include <QPair>
#include <QString>

class PPDeploy {
public:
    using Attributes = QList<QPair<QString, QString>>;
    virtual ~PPDeploy();

    // Whether the root holds an element of that name (any case).
    virtual bool HasNode(const QString& element) = 0;
    // The attributes of the first such element, in the order written; empty without one.
    virtual Attributes NodeAttributes(const QString& element) = 0;
    // The shortcut list: name=shortcut text lines, filled by the main window from KEYS.
    virtual void AddShortCut(const QString& name, const QString& shortCut) = 0;
    // The shortcut text of the name; empty when none.
    virtual QString GetShortCut(const QString& name) = 0;

    // The value of one attribute (name in any case); empty when missing.
    static QString Attribute(const QString& element, const QString& name);
    // The deploy file in use; never null (a stand-in without file when none is installed).
    static PPDeploy& current();
    static void install(PPDeploy* deploy);
};
