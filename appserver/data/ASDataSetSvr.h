#pragma once
// The data-set service ("DATASET"): the server side of every read of a data set of the metadata.
// It assembles the statement from the definition and the run-time parameters, reads the rows
// (and its sub data sets, adapters and field files) through the batch's connection, evaluates
// formulas over the rows with its own token functions, writes and reads the transfer pages of
// the web front ends, keeps each user's display formats and aliases, and writes changes back.
#include "appserver/base/ASDataSetRows.h"
#include "appserver/base/ASService.h"
#include "appserver/db/ASDBConnection.h"
#include "core/base/PCExpTkParser.h"
#include "platform/PCVariant.h"

#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class ASExpTkParserDataSetSvr;
class ASQuery;
class PCDataSet;
class PCDataSetParams;
class QVTable;
class XMLNode;
namespace Json {
class Value;
}

class ASDataSetSvr : public ASService, public ASDataSetRows {
    Q_OBJECT

public:
    // Builds the data set of the ERI's definition (errors of the definition pass on).
    ASDataSetSvr(ASDBConnection* connection, const QString& eri);
    ~ASDataSetSvr() override;

    PCDataSet* getDataSet() const { return dataSet_.get(); }
    // The data set's run-time parameters, ready to take values: a data set whose definition has
    // no alias gets an empty ALIAS element to hold them.
    static PCDataSetParams* ParamsOf(PCDataSet* dataSet);
    // The rows the client edits: the data set's table.
    QVTable* getClientDS() const;
    // REALTABLE of RETRIEVE.UPDATE, else its TABLE, system values replaced; empty when the
    // definition names none.
    QString getRealUpdateTable();

    // ---- retrieval (ASDataSetSvrRetrieve.cpp) ----
    // The pre-statement and the statement for the connection's dialect, system values replaced:
    // the one place a retrieval gets its SQL, so every road reads under the session's data area
    // (the READ restriction of the ERI's entity, edit data sets excepted; and the WRITE one after
    // RestrictToWriteArea), joined to every other condition as (those) AND (the area).
    void getSQL(PCDataSetParams* params, QString& preSQL, QString& sql);
    // From now on the retrievals keep to the WRITE restriction of the data area too.
    void RestrictToWriteArea();
    void Retrieve(const QString& asParam);
    // The rows, then (when there are rows) the sub data sets and the after-retrieve adapters,
    // then the field files. SYS_GROUPBY reads the distinct combinations of those columns.
    void Retrieve();
    // The alias of the definition and the parameters, then Retrieve; the client data set's rows.
    QList<Row> retrieveRows(const QString& alias, const Row& params) override;
    void RetrieveDSByID(const QString& asParam, const QString& asIDs);
    // The records of the "~" list of IDs under the current parameters; the user filter is lost.
    void RetrieveDSByID(const QString& asIDs);
    void RetrieveSubDS();
    // Fills the field-file columns of every row from the files their path formulas name.
    void loadFieldFile();
    // The file's content as compressed text; empty when it does not exist or lies outside the
    // folders field files may come from (the enterprise folder, those of FIELDFILEPATHS).
    QString loadFieldFile(const QString& asFieldName, const QString& asFieldPath);
    // The whole statement's rows (within the deployment's limits) into the caller's query.
    void RetrieveToADOQuery(ASQuery* query);
    // Stores the statement's rows into a new table of that name.
    void RetrieveToTable(const QString& tableName);
    void UpdateDS(ASUpdateStatuses statuses);
    void AfterRetrieveAdapter();

    // ---- formulas (ASExpTkParserDataSetSvr.cpp) ----
    // The formula over the current record: the data set's tokens, this service's, the session's.
    PCVariant GetValues(const QString& formula);
    PCExpTkParserList* GetParserList();
    PCExpTkParser* GetTKParser();
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled);
    // Every formula between braces replaced by its value; inserted values are not scanned again
    // and, inside a quoted SQL literal, have their quotes doubled.
    QString replaceSysValue(const QString& text);
    // First column of the first row as text, empty without a row.
    QString DBSQLVALUE(const QString& sql);
    PCVariant ScriptValue(const QString& script);

    // ---- verbs and REST reads (ASDataSetSvr.cpp, ASDataSetSvrTransfer.cpp) ----
    void ExeCommand() override;
    void SetActive(bool active);
    bool GetActive() const;
    QVTable* getDS() const { return getClientDS(); }
    // Operation "get": one page of the rows under ALIAS, PARAM and COLSFILTER as XML text.
    int exeRestfulCommand(const QString& operation, const QString& params, QString& answer);
    // The same as JSON into the value; page and rows (decimal texts) take the place of INCLUDE.
    int exeRestfulCommandJson(const QString& operation, const QString& params, Json::Value& answer, const QString& page,
                              const QString& rows);
    void ExeRestful(const ASRestCall& call, Json::Value* json, QString* xml) override {
        if (json)
            exeRestfulCommandJson(call.operation, call.params, *json, call.page, call.rows);
        else
            exeRestfulCommand(call.operation, call.params, *xml);
    }

    // ---- transfer formats (ASDataSetSvrTransfer.cpp) ----
    // A page of the query's rows, or the client data set's when none is given: from (1-based)
    // and count, 0 or less meaning the first record and no limit.
    void toXML(const XMLNode& element, int from, int count, ASQuery* query = nullptr);
    void toJSON(Json::Value& value, int from, int count, ASQuery* query = nullptr, bool paged = false);
    // The members toJSON sets, from the client data set, laid out at the indentation of an
    // object's members as jsoncpp's styled writer lays them out; false, with the members as they
    // were, for a page holding a text that jsoncpp's writer quotes its own way (a NUL).
    bool toStyledJSON(std::vector<std::pair<std::string, std::string>>& members, std::size_t indent, int from,
                      int count);
    // Applies the REC changes ("add", "set", "del") to the client data set.
    void fromXML(const XMLNode& element, bool allNew, bool checkVersion);
    // Applies the DATA rows (with "__OPERATION") to the client data set.
    void fromJSON(Json::Value value, bool allNew, bool checkVersion);
    bool findRecByID(const QString& id);

    // ---- display formats and aliases of a user (ASDataSetSvrLoginFormat.cpp) ----
    QString GetLoginFormat(const QString& loginID, const QString& path);
    QString GetLoginAlias(const QString& loginID, const QString& path);
    // An empty ID stores a new row; the ID of the row is handed back.
    void SaveLoginFormat(const QString& loginID, const QString& path, QString& id, const QString& def);
    void SaveLoginAlias(const QString& loginID, const QString& path, QString& id, const QString& def);
    void DeleteLoginFormat(const QString& id);
    void DeleteLoginAlias(const QString& id);

private:
    // The session's data area as the restrictions of the parameters (getSQL).
    void restrictToDataArea(PCDataSetParams* params);
    // The verbs that run client text (DBSQLVALUE, SCRIPTVALUE) run it only for an administrator
    // or when the text stands in the definition of the command's ERI.
    void checkClientText(const QString& text) const;
    // The retrieved rows' XML data as the command's answer; the rows are let go with it unless
    // scripts after the verb may still read them.
    QString answerXMLData();
    // The pre-statement alone, then the statement into the client data set.
    void openRows(const QString& preSQL, const QString& sql, bool withUpdate);
    QString loginFormats(const QString& loginID, const QString& path, const QString& kind);
    void saveLoginFormat(const QString& loginID, const QString& path, QString& id, const QString& def,
                         const QString& kind);
    void readRestParams(const XMLNode& root);
    void readRestParams(const Json::Value& params);
    QString sessionUserID() const;
    // The real file a field-file path names inside the permitted folders, else empty.
    QString fieldFilePath(const QString& path) const;

    std::unique_ptr<PCDataSet> dataSet_;
    std::unique_ptr<ASExpTkParserDataSetSvr> tkParser_;
    std::unique_ptr<PCExpTkParserList> parserList_;
    bool writeArea_ = false;
};

// The service's own token resolver: forwards every name to its service.
class ASExpTkParserDataSetSvr : public PCExpTkParser {
public:
    explicit ASExpTkParserDataSetSvr(ASDataSetSvr* service) : service_(service) {}
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override {
        return service_->GetValueOfToken(token, args, handled);
    }

private:
    ASDataSetSvr* service_;
};
