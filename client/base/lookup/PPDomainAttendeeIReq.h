#pragma once
// The lookup requirement: one lookup attribute of an entity with one of its actions. It builds,
// from the action's definition, the data set whose rows a lookup offers (with the record-status
// filters in its user filter), the optional group-tree data set and, on request, the rows of
// the action's further data sets; it keeps what the lookup window remembers between openings.
#include "client/base/kernel/PPRequirement.h"
#include "core/base/PCPtr.h"
#include "core/base/PCValueList.h"
#include "core/base/XMLNode.h"

#include <QString>

#include <memory>

class PCActionDef;
class PPDomainDataSetSvr;

class PPDomainAttendeeIReq : public PPRequirement {
    Q_OBJECT

public:
    PPDomainAttendeeIReq(PPEntity* entity, const QString& code, void* owner);
    // Destroys the tree data set, then the lookup data set.
    ~PPDomainAttendeeIReq() override;

    // Builds the lookup data set (with its per-login format path) and the tree once.
    void Open();
    // A new lookup data set from the action's first DATASET element; the caller owns it.
    // "活动不存在" for an unknown action, "错误ERI" without a DATASET or data set.
    PPDomainDataSetSvr* CreateAttendeeDS();
    // Reads the action's TREE element and builds the tree data set.
    void prepareTreeDS();
    // Fetches the tree with its parameters taken from the lookup data set's current record; a
    // tree without parameters is fetched once.
    void retrieveTree();
    PPDomainDataSetSvr* getTreeDs() const { return TreeDS; }
    // The XML data of the action's n-th DATASET element (counted from 1) fetched with
    // parameters from the source's current record; empty when there is no such element.
    QString GetAttDS(const QString& index, PPDomainDataSetSvr* source);
    // The stored definition of the lookup's action; "活动不存在" when the attribute has no such
    // action.
    PCActionDef* GetActionDef() const;

    QString SearchCol;                    // the column the window searches
    QString KeptSearchText;               // the centred window's search text
    bool KeepSearchText = false;          // whether it is put back when the centred window opens
    PPDomainDataSetSvr* DS = nullptr;     // the lookup data set (held by ownedDS_)
    PPDomainDataSetSvr* TreeDS = nullptr; // the tree data set (held by ownedTreeDS_)
    bool HasTree = false;
    QString TreeLabelCol;
    QString TreeIDCol;
    QString TreeParentCol;
    bool TreeRetrieve = false;     // choosing a node fetches the list again
    PCPtr<PCValueList> TreeParams; // tree parameter CODE = formula over the lookup data set
    QString StatusFormula;         // the first DATASET's EXPRESSION
    QString TreeFilter;            // the lookup parameter that receives a node's value
    QString TreeFilterValue;       // the formula giving a node's value

private:
    // Set with DS and TreeDS: what they point to belongs to the requirement.
    void setDS(std::unique_ptr<PPDomainDataSetSvr> ds);
    void setTreeDS(std::unique_ptr<PPDomainDataSetSvr> ds);

    XMLNode actionNode() const;
    [[noreturn]] void badERI() const;
    void addStatusFilters(PPDomainDataSetSvr* dataSet, const XMLNode& dataSetNode);

    std::unique_ptr<PPDomainDataSetSvr> ownedDS_;
    std::unique_ptr<PPDomainDataSetSvr> ownedTreeDS_;
};
