#pragma once
// The browser service ("BROWSER"): a view definition of the metadata expanded for the logged-in
// user into the tree of view items the client's browser shows (folders rebuilt from what
// survives, LINK items replaced by the items of the linked view, every other item kept only
// under the right to its view), and the task lists that gather the rows of several task
// queries into one data set.
#include "appserver/base/ASService.h"

#include <QString>
#include <QStringList>

namespace Json {
class Value;
}

class ASBrowserSvr : public ASService {
    Q_OBJECT

public:
    ASBrowserSvr(ASDBConnection* connection, const QString& eri);
    ~ASBrowserSvr() override;

    // "LoadView" and "GetTaskList"; any other verb does nothing.
    void ExeCommand() override;

    // The view answer of the service's own attribute (asERI must name it) and action.
    QString LoadView(const QString& asERI, const QString& asAction);
    // One definition item expanded into the answer node; `expanding` holds the views (ERI and
    // action) under expansion, so a LINK back to one of them is skipped instead of recursing.
    void LoadView(const QString& asERI, const QString& asAction, const XMLNode& source, const XMLNode& target,
                  QStringList& expanding);

    // The rows of every TASK query of the action's task-list definition, as one data set's XML
    // data; empty when no task query gave a row (ASBrowserSvrTasks.cpp).
    QString GetTaskList(const QString& asERI, const QString& asAction, const QString& asParams);

    // The view action (PARAM, empty: "DEFAULT") loaded through DoCommand; its answer into result
    // (XML) or into the member "value" of answer (JSON). The operation is not looked at.
    int exeRestfulCommand(const QString& operation, const QString& params, QString& result);
    int exeRestfulCommandJson(const QString& operation, const QString& params, Json::Value& answer);
    void ExeRestful(const ASRestCall& call, Json::Value* json, QString* xml) override {
        RunRestful(*this, call, json, xml);
    }

private:
    QString loadViewCommand(const QString& action);
};
