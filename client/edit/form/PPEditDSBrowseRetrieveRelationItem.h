#pragma once
// One parameter of a browse data set taken from the current row of another data set of the form
// (a FIELD of PARAMSOURCE): it listens on that data set and asks the browse data set to fetch
// when the field of CODE changed, and, with DATACHANGE, when the current row moved or the rows
// were fetched. The browse data set fetches only when the value of VALUEEXP differs from the one
// of its last fetch.
#include "client/base/dataset/PPDataSetEventListener.h"

class PPEditDSBrowse;
class XMLNode;

class PPEditDSBrowseRetrieveRelationItem : public PPDataSetEventListener {
    Q_OBJECT

public:
    // The watched data set is the editable one of EDITDSINDEX, else the browse one of
    // BROWSEDSINDEX (counted from 1); "浏览数据集查询参数定义错误" without either.
    PPEditDSBrowseRetrieveRelationItem(PPEditDSBrowse* browse, const XMLNode& field);

    void afterFieldChange(QVField* field) override;
    void afterdataChange(QVField* field) override;
    void afterRetrieve() override;
    // The browse data set's fetch, not forced.
    void RetrieveBrowse();

    QString GetCode() const { return code_; }
    QString GetValueExp() const { return valueExp_; }
    QString GetParamCode() const { return paramCode_; }
    bool GetRequired() const { return required_; }
    bool GetDataChange() const { return dataChange_; }
    QString lastValue; // the value of the last fetch

private:
    PPEditDSBrowse* browse_; // not owned
    QString code_;
    QString valueExp_;
    QString paramCode_;
    bool required_ = false;
    bool dataChange_ = false;
};
