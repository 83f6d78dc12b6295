#pragma once
// The message service: writes the message records of one source record (as a rule a document's
// ID) for the message definition of its ERI. MESSAGE names the type and name of the message and
// its manager (SERVICE, a "MESSAGEMNGR" definition); MESSAGE.GENERATOR.DATASET is the root of a
// tree of message data sets, each reading source records for the source id and copying values
// from them, FIELD by FIELD, into one data set of the manager's editor. Messages are saved through
// that editor, so they pass the whole save pipeline of their edit form.
#include "appserver/base/ASService.h"
#include "core/base/XMLNode.h"

#include <QString>

#include <memory>
#include <vector>

class ASDataSetSvr;
class ASEditSvr;
class ASMessageMngrSvr;

// One FIELD rule: the target field and the formula over a source record; whether it applies when
// messages are created (unless CREATE="FALSE") and when they are updated (only UPDATE="TRUE").
class ASMessageSvrDataSetFieldValue : public PCObject {
    Q_OBJECT

public:
    ASMessageSvrDataSetFieldValue(const QString& fieldCode, const QString& valueExp, bool create, bool update);

    QString FieldCode;
    QString ValueExp;
    bool Update;
    bool Create;
};

class ASMessageSvrDataSet : public PCObject {
    Q_OBJECT

public:
    // "{错误属性定义}" + the service ERI when the ERI, ALIAS, CODE or the id parameter code (the
    // element's IDPARAMNAME, else the default) is missing.
    ASMessageSvrDataSet(ASDBConnection* connection, const QString& serviceERI, const XMLNode& node,
                        const QString& defaultIDParam);
    ~ASMessageSvrDataSet() override;

    // Reads the source records of the id, then those of every nested data set; its own count.
    int Retrieve(const QString& sourceID);
    // Appends one target record per source record that passes the condition, with the create
    // rules, then fills from the nested data sets; the number of target records.
    int FillData(ASEditSvr& editor);
    // Changes every target record that passes the condition (on the current source record) by the
    // update rules; the number of target records.
    int UpdateData(ASEditSvr& editor);

    ASDataSetSvr* getSourceDataSet() const { return source_.get(); }
    int getNestedCount() const { return int(nested_.size()); }
    ASMessageSvrDataSet* getNested(int index) const { return nested_.at(index).get(); }
    int getFieldCount() const { return int(fields_.size()); }
    ASMessageSvrDataSetFieldValue* getField(int index) const { return fields_.at(index).get(); }
    QString getIDParamName() const { return idParamName_; }
    QString getTargetCode() const { return targetCode_; }
    QString getCondition() const { return condition_; }

private:
    // The editor's data set of the target code; "{错误属性定义}{目标数据集代码错误}" + ERI.
    ASDataSetSvr* target(ASEditSvr& editor) const;

    std::unique_ptr<ASDataSetSvr> source_;
    ASDBConnection* connection_;
    QString condition_;
    QString idParamName_;
    QString targetCode_;
    std::vector<std::unique_ptr<ASMessageSvrDataSet>> nested_;
    std::vector<std::unique_ptr<ASMessageSvrDataSetFieldValue>> fields_;
    QString serviceERI_;
};

class ASMessageSvr : public ASService {
    Q_OBJECT

public:
    // "{错误属性定义}" + ERI without MESSAGE, its generator data set, TYPE, NAME or SERVICE; the
    // manager's and the data sets' errors pass on.
    ASMessageSvr(ASDBConnection* connection, const QString& eri);
    ~ASMessageSvr() override;

    // Serves no verb.
    void ExeCommand() override {}

    // A new message in the editor: emptied ("-1"), filled, saved when it holds a record.
    virtual int createMessage(ASEditSvr& editor, const QString& sourceID);
    // Every listed message that passes the update condition: retrieved, updated from the first
    // source record, saved. The number of target records updated.
    virtual int updateMessage(ASEditSvr& editor, ASDataSetSvr& browse, const QString& sourceID,
                              const QString& updateCondition);
    // Mode "C" creates; "CN" creates unless a message exists; "U" updates existing ones; "UC"
    // updates or, without one, creates. Nothing happens without source records. An unknown mode:
    // "{错误消息操作类型}" + the mode.
    virtual int generateMessage(const QString& sourceID, const QString& mode, const QString& updateCondition);

    QString getType() const { return type_; }
    QString getName() const { return name_; }
    ASMessageSvrDataSet* getMessageDataSet() const { return dataSet_.get(); }
    ASMessageMngrSvr* getManager() const { return manager_.get(); }

private:
    QString type_;
    QString name_;
    QString idParamName_;
    std::unique_ptr<ASMessageSvrDataSet> dataSet_;
    std::unique_ptr<ASMessageMngrSvr> manager_;
};
