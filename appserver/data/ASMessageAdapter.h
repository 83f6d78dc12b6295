#pragma once
// Message adapters: what happened to records (a data set read, a form saved, records posted)
// turned into messages and workflow events. An ADAPTER element of a definition names the
// adapter's own data set (DSERI under DSALIAS), the parameter that receives each key value
// (PARAMNAME) and its items: notification items (SERVICEERI) and workflow-event items.
// The items themselves (notification and event) belong to the message module above this one,
// which installs the factory that makes them; this base only reads the element, keeps the items
// and runs them.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ASBatchContext;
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

    QString getCondition() const { return condition_; }
    QString getIDExp() const { return idExp_; }

protected:
    QString condition_;
    ASMessageAdapter* adapter_;
    QString idExp_;
};

class ASMessageAdapter : public PCObject {
    Q_OBJECT

public:
    // Makes the item of an ITEM element: a notification item when its SERVICEERI is not blank,
    // else an event item. Installed by the message module; without one an ITEM raises
    // "{错误元数据定义}" and the element's XML.
    using ItemFactory = std::function<std::unique_ptr<ASMessageAdapterItem>(ASMessageAdapter* adapter,
                                                                            const XMLNode& node, bool notify)>;
    static void setItemFactory(ItemFactory factory);

    // A CONDITION formula on the current record of the data set: empty passes; otherwise its value
    // is a truth value (true, or a number other than 0, or a text that reads as either).
    static bool ConditionHolds(ASDataSetSvr* dataSet, const QString& condition);

    // "{错误元数据定义}" and the element's XML without PARAMNAME. The context is the batch's of the
    // service the adapter runs for (not owned), handed on to the data set, the services and the
    // events it makes; none: the context of the connection's batch.
    ASMessageAdapter(ASDBConnection* connection, const QString& eri, const XMLNode& node,
                     ASBatchContext* context = nullptr);
    ~ASMessageAdapter() override;

    // Retrieves the adapter's data set for the key value and lets every item generate; the sum.
    virtual int GenerateMessage(const QString& key);
    ASDataSetSvr* getDataSet() const { return dataSet_.get(); }
    QString getERI() const { return eri_; }
    QString getEntityCode() const { return entityCode_; }
    ASDBConnection* getConnection() const { return connection_; }
    ASBatchContext* getBatchContext() const { return batchContext_; }
    int getItemCount() const { return int(items_.size()); }
    ASMessageAdapterItem* getItem(int index) const { return items_.at(index).get(); }

protected:
    QString eri_;
    QString code_;
    QString paramName_;
    QString entityCode_;
    QString mdmCode_;
    QString attCode_;
    ASDBConnection* connection_;
    ASBatchContext* batchContext_; // not owned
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
