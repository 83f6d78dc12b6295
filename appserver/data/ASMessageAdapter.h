#pragma once
// Message adapters: what happened to records (a data set read, a form saved, records posted)
// turned into messages and workflow events. An ADAPTER element of a definition names the
// adapter's own data set (DSERI under DSALIAS), the parameter that receives each key value
// (PARAMNAME) and its items: notification items (SERVICEERI) and workflow-event items.
// The items read their settings but generate nothing yet: the message service and the
// workflow engine they hand their records to are not part of this server so far.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QString>

#include <memory>
#include <vector>

class ASDataSetSvr;
class ASDBConnection;
class ASMessageAdapter;

class ASMessageAdapterItem : public PCObject {
    Q_OBJECT

public:
    // "Adpater 必须指定IDEXP 属性" without IDEXP.
    ASMessageAdapterItem(ASMessageAdapter* adapter, const XMLNode& node);
    // The messages or events made for the records of the adapter's data set.
    virtual int GenerateMessage() = 0;

protected:
    QString condition_;
    ASMessageAdapter* adapter_;
    QString idExp_;
};

class ASMessageAdapterItemNotify : public ASMessageAdapterItem {
    Q_OBJECT

public:
    ASMessageAdapterItemNotify(ASMessageAdapter* adapter, const XMLNode& node);
    int GenerateMessage() override { return 0; }

private:
    QString serviceERI_;
    QString operation_;
    QString updateCondition_;
};

class ASMessageAdapterItemEvent : public ASMessageAdapterItem {
    Q_OBJECT

public:
    ASMessageAdapterItemEvent(ASMessageAdapter* adapter, const XMLNode& node);
    int GenerateMessage() override { return 0; }

private:
    std::vector<std::pair<QString, QString>> params_;
    QString entity_;
    QString event_;
};

class ASMessageAdapter : public PCObject {
    Q_OBJECT

public:
    // "{错误元数据定义}" and the element's XML without PARAMNAME.
    ASMessageAdapter(ASDBConnection* connection, const QString& eri, const XMLNode& node);
    ~ASMessageAdapter() override;

    // Retrieves the adapter's data set for the key value and lets every item generate; the sum.
    virtual int GenerateMessage(const QString& key);
    ASDataSetSvr* getDataSet() const { return dataSet_.get(); }
    QString getERI() const { return eri_; }
    QString getEntityCode() const { return entityCode_; }

protected:
    QString eri_;
    QString code_;
    QString paramName_;
    QString entityCode_;
    QString mdmCode_;
    QString attCode_;
    ASDBConnection* connection_;
    std::unique_ptr<ASDataSetSvr> dataSet_;
    std::vector<std::unique_ptr<ASMessageAdapterItem>> items_;
};

// The adapter of a data-set retrieval: a key value computed from each row read.
class ASMessageAdapterDataSetRetrieve : public ASMessageAdapter {
    Q_OBJECT

public:
    // The key formula is IDEXP, else PARAMVALUE; "必须指定参数表达式 PARAMVALUE" without either.
    ASMessageAdapterDataSetRetrieve(ASDataSetSvr* service, const XMLNode& node);
    // GenerateMessage for each row of the service whose key formula gives a text; the sum.
    int GenerateMessages();

private:
    ASDataSetSvr* service_;
    QString idExp_;
};
