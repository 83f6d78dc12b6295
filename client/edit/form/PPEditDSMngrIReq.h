#pragma once
// The data-set manager of one edit requirement: the definition nodes come from the
// requirement's attribute definition, where the requirement's action may replace a data set's
// node by one of the same CODE (it adds no data set). Construction reads the definition; an
// error of the reading leaves the constructor.
#include "client/edit/form/PPEditDSMngr.h"

#include <QHash>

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

    // While one walk recomputes the columns of every row, the definition does not change, so the
    // data-set nodes found are kept for that walk instead of being looked up again for each row
    // (nested walks share one memo; a null manager keeps nothing).
    class NodeMemo {
    public:
        explicit NodeMemo(PPEditDSMngrIReq* manager);
        ~NodeMemo();
        NodeMemo(const NodeMemo&) = delete;
        NodeMemo& operator=(const NodeMemo&) = delete;

    private:
        PPEditDSMngrIReq* manager_;
    };

private:
    // The DATASET of the code in the section (EDITDS or BROWSEDS), the action's before the
    // attribute's.
    XMLNode dataSetNode(const QString& section, const QString& code);
    XMLNode lookUpDataSetNode(const QString& section, const QString& code);
    PPDomainEditIReq* requirement_; // not owned
    int memoDepth_ = 0;
    QHash<QString, XMLNode> memo_; // by section, a line feed and the code, while memoDepth_ > 0
};
