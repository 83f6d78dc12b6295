#pragma once
// The data-set manager of one edit requirement: the definition nodes come from the
// requirement's attribute definition, where the requirement's action may replace a data set's
// node by one of the same CODE (it adds no data set). Construction reads the definition; an
// error of the reading leaves the constructor.
#include "client/edit/form/PPEditDSMngr.h"

class PPDomainEditIReq;

class PPEditDSMngrIReq : public PPEditDSMngr {
    Q_OBJECT

public:
    explicit PPEditDSMngrIReq(PPDomainEditIReq* requirement);

    XMLNode GetBrowsedsNode(const QString& code) override;
    XMLNode GetEditdsNode(const QString& code) override;
    XMLNode GetDatasetsNode() override;
    QString GetActionCode() const override;
    PPDomainEditIReq* GetRequirement() const { return requirement_; }

private:
    // The DATASET of the code in the section (EDITDS or BROWSEDS), the action's before the
    // attribute's.
    XMLNode dataSetNode(const QString& section, const QString& code);
    PPDomainEditIReq* requirement_; // not owned
};
