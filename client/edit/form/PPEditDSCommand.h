#pragma once
// The command bar of a data set (EDITCOMMANDS): a double click on one of its records runs, in
// the order of the element's children, global commands on another entity's record whose ERI and
// ID come from the clicked row (COMMANDS), a command of the edit service (CMDLOCAL), or a web page
// whose address is filled from the row (CMDLINK). It follows every field of the data set's
// service.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "core/base/XMLNode.h"

#include <memory>

class PPDataPack;
class PPEditDS;

class PPEditDSCommand : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditDSCommand(PPEditDS* dataSet, const XMLNode& node);

    // Runs the children of the element in order; an error of one ends the double click there.
    void dblClickRecord(QVField* field) override;
    // True when a double click on the field of the current row runs something: a COMMANDS child
    // that allows the field and finds both IDs, or any CMDLOCAL or CMDLINK child.
    bool Handles(const QString& field) const;

private:
    // True when the commands ran (FIELDS allows the field and both IDs are not empty).
    bool runCommands(const XMLNode& child, const QString& field, PPDataPack*& packet,
                     std::unique_ptr<PPDataPack>& owned);
    void runLocal(const XMLNode& child, PPDataPack* packet);
    void runLink(const XMLNode& child);

    XMLNode node_;
    PPEditDS* dataSet_; // not owned
};
