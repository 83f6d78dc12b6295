#pragma once
// The posting manager, service "TRANJZ": one command is one posting run over the documents of an
// entity. It chooses the documents (the command's IDs, or those whose business date lies in a
// date range, with the action's FILTER), keeps those every posting requirement accepts, lets
// every posting service post or un-post them and gives them their new posting status, and runs
// the data message adapters ("jz1" after posting, "jz0" after un-posting) once per kept
// document. Everything happens on the caller's connection and inside its transaction; the run's
// temporary tables carry the objects' IDs in their names.
#include "appserver/base/ASService.h"
#include "appserver/db/ASQuery.h"

#include <QString>

#include <memory>
#include <vector>

class ASDataSvr;
class ASMessageAdapterData;
class ASTranJZSvr;
class PCStringList;
namespace Json {
class Value;
}

class ASTranMngrJZSvr : public ASService {
    Q_OBJECT

public:
    ASTranMngrJZSvr(ASDBConnection* connection, const QString& eri);
    ~ASTranMngrJZSvr() override;

    // Runs ExeCommand alone: the run runs the scripts itself at its fixed points.
    void DoCommand(PCCommand* command, PCResult* result) override;
    // The posting run; its message lines go to the current result.
    void ExeCommand() override;

    // Post or un-post the documents ("~" list) as one private command of the manager's own ERI;
    // the kept IDs joined with "~". A failure raises the run's message lines joined with "~",
    // followed by the cause.
    QString Process(const QString& action, const QString& ids);
    QString UnProcess(const QString& action, const QString& ids);
    // The web front ends' entry points: operation "process" or "unprocess" (any case, padded or
    // not) on the IDs of PARAM under ACTION ("DEFAULT" when empty), read from an XML or a JSON
    // text. The run's message lines joined with "~" become the text answer or the member value,
    // also when the run fails; the failure then passes on unchanged. Both answer 1.
    int exeRestfulCommand(const QString& asOperation, const QString& asParams, QString& asResult);
    int exeRestfulCommandJson(const QString& asOperation, const QString& asParams, Json::Value& answer);
    void ExeRestful(const ASRestCall& call, Json::Value* json, QString* xml) override {
        RunRestful(*this, call, json, xml);
    }
    // One line of the current result's message list.
    void AddMessage(const QString& text);

    // The steps of the run.
    void CreateServices();
    void GenerateIDTable();
    QString GetBookableIDs();
    void Book();
    void UpdateBookStatus();
    void OperationAdapter(const QString& ids, const QString& operation);

    // What the posting services and requirements read.
    QString GetIDTableName() const { return idTable_; }
    bool GetBookDirection() const { return bookDirection_; }
    bool GetBookStep() const { return bookStep_; }
    bool GetReqAudit() const { return reqAudit_; }
    int GetMaxError() const { return maxError_; }
    QString GetFilter() const { return filter_; }
    ASDataSvr* GetDataSvr() const { return dataSvr_.get(); }
    // The IDs kept by the last run.
    PCStringList* GetBookableIDList() const { return bookableIDs_.get(); }
    // A service that posts after its own work; the run then leaves the isolation level alone.
    void SetCallService(ASService* service) { callService_ = service; }
    ASService* GetCallService() const { return callService_; }

private:
    QString runPrivate(const QString& action, const QString& ids, const QString& verb);
    // One private command of the manager's own ERI through DoCommand; lines gets the result's
    // message lines joined with "~", also when the run fails, before the failure passes on.
    void runCommand(const QString& action, const QString& ids, const QString& verb, QString& lines);
    void runRestful(const QString& operation, const QString& action, const QString& ids, QString& lines);
    void clearRun();

    std::vector<std::unique_ptr<ASMessageAdapterData>> adapters_;
    std::vector<std::unique_ptr<ASTranJZSvr>> services_;
    std::unique_ptr<ASDataSvr> dataSvr_;
    bool bookDirection_ = true;
    bool bookStep_ = true;
    bool reqAudit_ = false;
    QString idTable_;
    double beginDate_ = 0;
    double endDate_ = 0;
    QString filter_;
    // The command's IDs as statement values, checked before the run touches anything.
    ASParams idValues_;
    int maxError_ = 0;
    std::unique_ptr<PCStringList> bookableIDs_;
    ASService* callService_ = nullptr; // not owned
};
