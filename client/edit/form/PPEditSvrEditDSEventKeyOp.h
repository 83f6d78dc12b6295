#pragma once
// Base of a data set's keyboard shortcut (a KEYNAVI or KEYCOMMAND child of its definition): the
// shortcut fires on the key's release when the key and its modifiers (KEY, in the menus'
// notation) match exactly, the column is one of COLS (every column when empty), the form's edit
// state is one of ENABLESTATUS ("NEW", "MODIFY", "VIEW", "NONE"; empty: never) and ENABLEEXP,
// when given, is true on the current row of DATASET (this data set when empty). The key goes on
// to the grid either way.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "core/base/XMLNode.h"

#include <Qt>

#include <memory>

class PCStringList;
class PPDomainEditSvr;
class PPEditDS;
class PPEditDSMngr;

class PPEditSvrEditDSEventKeyOp : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditSvrEditDSEventKeyOp(PPEditDS* dataSet, const XMLNode& node);
    ~PPEditSvrEditDSEventKeyOp() override;

    void keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override;
    // Runs ExeKeyOp when the column, the edit state and the expression allow it.
    virtual void CheckAndExe(const QString& column);
    virtual void ExeKeyOp() = 0;

    // The edit service whose requirement owns the manager; none for a manager of no requirement.
    static PPDomainEditSvr* EditSvrOf(PPEditDSMngr* manager);
    // The data set of the code (trimmed, any case) among all data sets of the form; none when no
    // code matches.
    static PPEditDS* DataSetOfCode(PPEditDSMngr* manager, const QString& code);

    unsigned short GetKey() const { return key_; }
    Qt::KeyboardModifiers GetShift() const { return shift_; }
    PCStringList* GetColumns() const { return columns_.get(); }
    PCStringList* GetEnableStatus() const { return enableStatus_.get(); }

protected:
    PPEditDS* GetEditDS() const { return dataSet_; }
    XMLNode GetNode() const { return node_; }
    // The edit state: the service's, else the manager's.
    int EditStatus() const;

private:
    PPDomainEditSvr* editSvr_; // not owned
    PPEditDS* dataSet_;        // not owned: its listener set owns this operation
    XMLNode node_;
    std::unique_ptr<PCStringList> columns_;
    std::unique_ptr<PCStringList> enableStatus_;
    QString enableExpression_;
    QString expressionDataSet_;
    unsigned short key_ = 0;
    Qt::KeyboardModifiers shift_;
};
