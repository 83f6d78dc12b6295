#pragma once
// A list shown beside the edited record, fetched and never saved. Its parameters come from the
// current rows of other data sets of the form through its retrieve relations (PARAMSOURCE/FIELD):
// it fetches again only when one of their values changed since its last fetch, or when forced,
// and empties itself without a fetch while a required value is blank.
#include "client/edit/form/PPEditDS.h"

class PPEditDSBrowseRetrieveRelationItem;

class PPEditDSBrowse : public PPEditDS {
    Q_OBJECT

public:
    PPEditDSBrowse(PPEditDSMngr* manager, int index, const XMLNode& node);
    ~PPEditDSBrowse() override;

    XMLNode GetDefNode() override;
    // ERI, ALIAS, FORMATS (else FORMAT: the first is shown), the retrieve relations and the
    // command bar; "错误属性定义" (kind 3) without an alias or a format.
    void LoadDef(const XMLNode& node) override;
    // Evaluates the relations in order and fetches when a value changed or when forced.
    void RetrieveByRelations(bool force);

    PCSet<PPEditDSBrowseRetrieveRelationItem>* GetRelations() const { return relations_.get(); }

private:
    std::unique_ptr<PCSet<PPEditDSBrowseRetrieveRelationItem>> relations_; // owning
};
