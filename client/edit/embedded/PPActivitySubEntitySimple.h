#pragma once
// The workflow activity of a sub-entity service whose action's TYPE is "SIMPLE": the user of a
// task in progress writes one approval opinion of their own, changes or deletes only that one,
// and no longer writes once they have executed the task; opening the task opens the document
// with the user's opinion, or a new one.
#include "client/base/kernel/PPActivity.h"

class PPDomainSubEntitySvr;

class PPActivitySubEntitySimple : public PPActivity {
    Q_OBJECT

public:
    PPActivitySubEntitySimple(PPDomainSubEntitySvr* service, const QString& attERI, const QString& actionCode);

    PPDomainSubEntitySvr* getSubEntitySvr() const;
    // The key of the first opinion of the approval list whose employeeid is the user (trimmed, any
    // case); empty without one or without the list. "没有人员信息" when the list has no
    // employeeid. The list's current row is left where the walk stopped.
    QString getOwnRecID(const QString& userID);
    // The editor's current opinion is the logged-in user's; false without an editor or a row.
    bool isOwnRecord();

    // The base's step first; then the verbs that need a task ("没有任务执行此活动",
    // "没有任务执行此明理功能"), "SubSave" also a task in progress.
    void BeforeInstCommand(PPCommand* command, PPDataPack* packet) override;
    void AfterInstCommand(PPCommand* command, PPDataPack* packet) override;
    // What the base allows, then by verb: a new opinion for a user with a task in progress, not
    // executed and without an opinion; modify and delete of the user's own opinion under the same
    // task; the task manager with a task.
    bool EnvIDChanged(PPCommand* command, PPDataPack* packet) override;
    // The document opened ("SubOpenEntity"), then the user's opinion ("SubOpen" of record ID "."
    // opinion ID) or, for a task not yet executed, a new one ("SubNew").
    void OpenTask(const QString& taskID) override;
    // "document,opinion": the document goes to the base when the two differ; the opinion is kept.
    void SetEntityID(const QString& id) override;
    // A process message applied shows the editor's state on the panel again.
    void BroadcastMsg(PPDataPack* packet, bool& handled) override;

    QString lastSubID;

private:
    QString loggedInUser() const;
};
