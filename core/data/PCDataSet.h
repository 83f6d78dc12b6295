#pragma once
// The platform's data set: one in-memory table of rows (the table engine's QVTable) bound to an
// attribute definition that says how the rows are retrieved, which aliases and display formats
// exist and which sub data sets hang below it. The definition is never held: every use asks the
// data set's definition source (a service hands its enterprise's; none given: the process-wide
// hook globleVariableGetAttDef) by the data set's ERI, so a changed definition is seen by the next
// operation.
#include "core/base/PCExpTkParser.h"
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/PCVariant.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class PCAttributeDef;
class PCDataSet;
class PCDataSetCrossTableMngr;
class PCStringList;
class QVField;
class QVTable;
namespace Json {
class Value;
}

// Fills a table with the distinct rows of a data set: (data set, group-by field list,
// order-by field list, destination). Installed by the client's data-set service.
using PCDistinctRetrieve = std::function<void(PCDataSet*, const QString&, const QString&, QVTable*)>;

class PCDataSet : public PCObject {
    Q_OBJECT
    Q_PROPERTY(QString SortStr READ GetSortStr WRITE SetSortStr)
    Q_PROPERTY(QString Filter READ GetFilter WRITE SetFilter)
    Q_PROPERTY(bool HasData READ GetHasData)
    Q_PROPERTY(QString IDs READ GetIDs)
    Q_PROPERTY(QString CurRecID READ GetCurRecID)
    Q_PROPERTY(QString ConCols READ GetColCons)
    Q_PROPERTY(QString ERI READ GetERI)
    Q_PROPERTY(QString SQL READ GetSQL)
    Q_PROPERTY(QString PreSQL READ GetPreSQL)
    Q_PROPERTY(PCDataSetParams* Params READ GetParams)
    Q_PROPERTY(QString XMLData READ GetXMLData WRITE SetXMLData)

public:
    // Numbers for the picture files that formula tokens write.
    static std::atomic<qint32> fCurrentObjectID;
    // Sort indexes are named "SortIndex" + the incremented counter (the first is SortIndex2).
    static std::atomic<qint32> SortIndexCounter;

    // Builds the data set of the definition and, recursively, its sub data sets. Errors of the
    // hook or of a sub data set's alias pass through and nothing is left built.
    // Sub data sets share the definition source.
    explicit PCDataSet(PCAttributeDef* def, PCGetAttDefFunc definitions = {});
    ~PCDataSet() override;
    PCDataSet(const PCDataSet&) = delete;
    PCDataSet& operator=(const PCDataSet&) = delete;

    // ---- fields (public: the transfer formats, aggregates, tokens and cross tables use them) ----
    std::unique_ptr<PCExpTkParserList> ParserList; // the resolvers in the list are not owned
    PCDataSetParams* Params = nullptr;             // owned by the data set (params_)
    QVTable* DS = nullptr;                         // owned by the data set (table_)
    std::unique_ptr<QVTable> ShareSet;             // made on first GetShareSet
    PCDataSet* Parent = nullptr;                   // not owned
    PCSet<PCDataSet>* SubDSs = nullptr;            // the sub data sets, owned by the data set (subDSs_)
    std::unique_ptr<PCExpTkParser> TKParser;       // made on first GetTKParser
    QString DataSetERI;
    QString SortStr;
    PCDistinctRetrieve distRetrieve;
    QString VersionCol;
    QString UpdateCols;
    QString UpdateNonDateCols;
    QString GeneratedCol;
    PCPtr<PCDataSetCrossTableMngr> CrossTableMngr;

    // ---- construction and access ----
    PCAttributeDef* getAttDef() const;
    QString GetERI() const { return DataSetERI; }
    QVTable* GetDS() const { return DS; }
    PCDataSetParams* GetParams() const { return Params; }
    bool GetHasData() const;
    // The sub data set at a dotted path of codes; this one for ""; null when a step is missing.
    PCDataSet* GetSubDS(const QString& path);
    PCExpTkParserList* GetParserList();
    // The data set's own token resolver, made on first use.
    PCExpTkParser* GetTKParser();
    // Answers the formula names of this data set's context (the current row's fields).
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled);
    PCVariant GetValues(const QString& formula);
    void setDistinctRetrieve(const PCDistinctRetrieve& handler);
    PCDataSetCrossTableMngr* getCrossTableMngr() const { return CrossTableMngr.Ptr(); }
    // A second cursor over the rows of DS (no filter, no index); null when DS is closed.
    QVTable* GetShareSet();

    // ---- definition getters ----
    XMLNode GetColumnsNode() const;
    XMLNode GetColNode(const QString& code) const;
    XMLNode GetParamsNode(const QString& code) const;
    XMLNode GetAliasNode(const QString& code) const;
    XMLNode GetForamtNode(const QString& code) const;
    QString GetColAtt(const QString& code, const QString& attName) const;
    QString GetParamAtt(const QString& code, const QString& attName) const;
    QString GetColList() const;
    QString GetParamList() const;
    QString GetAliases() const;
    QString GetFormats() const;
    QString GetIDCols() const;
    QString GetSQL() const;
    QString GetPreSQL() const;
    QString GetColCons() const;
    QString GetUpdateTable() const;
    QString GetRealUpdateTable() const;
    QString GetUpdateWhere() const;
    void GetUpdateCols();

    // ---- rows ----
    void Close();
    void CloseAll();
    void clearRecords();
    // Sorts by a "~" list of FIELD or FIELD=D items; the new index name, or "" when nothing was done.
    QString Sort(const QString& sortText, bool grouping);
    QString GetSortStr() const { return SortStr; }
    void SetSortStr(const QString& sortText);
    QString GetFilter() const;
    void SetFilter(const QString& filter);
    void FindNearest(const QString& fieldName, const QString& value);
    bool GoToID(const QString& id);
    QString GetCurRecID() const;
    QString GetIDs();
    PCVariant getFieldValue(const QString& fieldName) const;
    void setFieldValue(const QString& fieldName, const PCVariant& value);
    void setFieldValueStr(const QString& fieldName, const QString& value);
    void beginEdit();
    void endEdit();
    // Adds the fields of an XML list (children with CODE, DATETYPE, SIZE, PRECISION) to the open data.
    void AddField(const QString& fieldList);
    // The distinct rows of the source by the key fields, with the extra fields of the first such row.
    static void getDistinctFieldsDS(PCStringList* keyFields, PCStringList* extraFields, QVTable* source, QVTable* dest);

    // ---- cross tables and formula tokens (PCDataSetCrossTableMngr.cpp, PCDataSetTokens.cpp) ----
    // Makes this data set the cross table of the source by the definition node; gives the new manager.
    PCDataSetCrossTableMngr* ConvertToCrossTable(PCDataSet* source, const XMLNode& node);

    // ---- transfer formats (PCDataSetTransfer.cpp) ----
    // The XML data: a values text holding the own table's stream text as DATASET0 and the XML
    // data of each sub data set as DATASET1, DATASET2, ...; empty for a closed data set.
    QString GetXMLData();
    // The same text, and the data set closed as CloseAll does: for a data set about to be dropped.
    // Without sub data sets the rows are let go once they are deflated, before the text is made,
    // so that the rows and the whole text are never held at once; their texts go already while
    // the later rows are deflated. A failure closes the data set too.
    QString ReleaseXMLData();
    // Closes this data set and its sub data sets, then loads the text; sub data sets are
    // loaded only when the own table has rows.
    void SetXMLData(const QString& text);
    // The same, taking the text: it is let go (when no one else shares it) before the rows are
    // loaded, so that the text and the rows are never held at once.
    void SetXMLData(QString&& text);
    // Loads DATASET0 of an XML data text into any table (closed first, as Close does).
    static void SetDSXMLData(QVTable* table, const QString& text);
    // The own table's packet, compressed, as Base64 text.
    QString toStreamString();
    // Replaces the table's structure and rows; a text that does not decode leaves it as it was.
    static void fromStreamString(const QString& text, QVTable* table);
    // <values><rec no="n">BLOB1~BLOB2</rec>...</values>: the null large-object fields of the
    // modified records.
    QString getUpdatedNullField();
    void setUpdatedNullField(const QString& text);
    // The record-version field (VersionCol, else "version"); null when the table has none.
    QVField* version();
    // -1 without version field, 0 for a null version.
    qint64 getVersion();
    qint64 InCreaseVersion();
    // Moves to the first record whose key (GetIDCols) equals the text (trimmed, any case).
    bool findRecByID(const QString& id);
    // A page of records ("FROM", "COUNT", "TOTAL", "DATA" with "__OPERATION") of the query
    // table, or of the own table when none is given.
    void toJSON(Json::Value& page, long first, long count, QVTable* query = nullptr);
    // Applies the "add", "set" and "del" rows of "DATA" to the own table, with key and
    // optional record-version checks; only the update columns are set from the rows.
    void fromJSON(Json::Value rows, bool append, bool checkVersion);

    // ---- aggregates, copying and updating (PCDataSetAggregates.cpp) ----
    // Aggregate of DS named from index, level and expression; added once, re-pointed after.
    QString AddAgg(const QString& indexName, int level, const QString& expression);
    PCVariant GetAggValue(const QString& indexName, int level, const QString& expression);
    // SUM (a formula), MIN, MAX, DATEMIN, DATEMAX (a field) over a range (level < 0), the
    // current row's group (level > 0) or all rows (level 0), or over listed row numbers.
    PCVariant GetAggValue(QVTable* table, const QString& kind, const QString& expression, int level, int firstRow,
                          int lastRow);
    PCVariant GetAggValue(QVTable* table, const QString& kind, const QString& expression, PCStringList* rowNumbers);
    // Sum of the value formula over the rows where the condition formula holds.
    PCVariant GetAggFilteredValue(QVTable* table, const QString& kind, const QString& valueFormula,
                                  const QString& conditionFormula);
    void FreshShareSet();
    PCVariant ShareSetGetAggValue(const QString& expression);
    // Distinct non-empty values of the formula over all rows, joined (quoted when asked).
    QString GetSeparatedValue(const QString& formula, const QString& separator, bool quoted);
    // FIND(key fields, condition, result field or aggregate) over the share set.
    PCVariant FindExpValue(const PCVariantArray& args);
    int CopyDataFrom(QVTable* source, int firstRow, int lastRow);
    int CopyDataFromWithEnabledControl(QVTable* source, int firstRow, int lastRow, bool readOnlyToo,
                                       const QString& excludedFields);
    static int CopyDataSet(QVTable* dest, QVTable* source, int firstRow, int lastRow);
    // Replaces the rows of DS whose key matches a source row (moved to the position, or the
    // end); unmatched source rows are added only when asked.
    int UpdateDataFrom(QVTable* source, const QString& keyField, int firstRow, int lastRow, int position,
                       bool addUnmatched);

private:
    // The definition node below which RETRIEVE, ALIASES and FORMATS live.
    XMLNode defNode() const;
    // The lists of the definition whose elements are looked up by code.
    enum CodeList { kColumns, kParams, kAliases, kFormats, kCodeListCount };
    // The first element of the list with that code (both trimmed, any case); raises when the
    // definition has no such list.
    XMLNode findByCode(CodeList list, const QString& code) const;
    [[noreturn]] void raiseSyntax() const;
    void closeTable(bool all);
    // SetXMLData of the text; an owner given is the text itself, which is let go before the rows
    // load when it is the only holder of its characters.
    void loadXMLData(const QString& text, QString* owner);
    // Helpers of the formula tokens.
    PCVariant aggregate(const QString& kind, PCVariantArray& args);
    PCVariant recValue(PCVariantArray& args);
    PCVariant subExpression(PCVariantArray& args);
    PCVariant pictureFileOf(QVField* field);

    // Where the definitions come from; empty: the process-wide hook.
    PCGetAttDefFunc definitions_;
    // The owners of what DS, Params and SubDSs show: made with the data set, never replaced.
    std::unique_ptr<QVTable> table_;
    std::unique_ptr<PCDataSetParams> params_;
    std::unique_ptr<PCSet<PCDataSet>> subDSs_;
};
