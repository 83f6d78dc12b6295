#pragma once
// The entity wizard: a modal window over one entity item of the designer. It keeps a working
// definition (root DEFS) of the entity's header, its tables with their references, and the SQL
// and column records of each of its data sets; 保存 stores it as DEF.ENTITY.DEFS of the entity's
// definition and saves the item. Every operation is public and works with the window hidden;
// change handlers run on programmatic changes too. Errors leave a handler through the window
// guard, which shows them in the system message window.
#include "client/base/kernel/PPWindow.h"
#include "core/base/XMLNode.h"

#include <QDialog>

#include <memory>

class PCDataSet;
class PCStringList;
class PCXML;
class PPDomainModelItem;
class PPEnterpriseServer;
class PPStringGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

class TPPFormEntityMngr : public PPWindow<QDialog> {
    Q_OBJECT

public:
    TPPFormEntityMngr(QObject* owner, PPDomainModelItem* entityItem);
    ~TPPFormEntityMngr() override;

    PPDomainModelItem* GetEntityItem() const { return entityItem_; }
    PCXML* GetDefinition() const { return defs_.get(); }
    QString GetEnterpriseCode() const { return enterpriseCode_; }

    void FormCreate();
    // The closing question: true when the window may close.
    bool FormCloseQuery();
    void FormDestroy();

    void LoadDefinition();
    void SaveDefinition();

    // Column records of a COLUMNS element shown in a grid and written back from it.
    void ColumnsToGrid(const XMLNode& columns, PPStringGrid* grid);
    void GridToColumns(const XMLNode& columns, PPStringGrid* grid);

    // Tables and references.
    XMLNode GetTableNode(const QString& tableCode);
    XMLNode GetRefNode(const QString& tableCode, const QString& alias, bool create);
    QString GetTableIDCols();
    void AddTable(const QString& tableCode);
    void ShowTable(const QString& tableCode);
    void SaveTableDefinition(const QString& tableCode);
    void DeleteTableDefinition(const QString& tableCode);
    void ShowOrCreateTable();

    // The SELECT statement over the tables ("code=idcol" items joined by "~"); line breaks are
    // single carriage returns.
    QString GenerateSelectSQL(const QString& tables, const QString& mainTable);

    // The memos' text with carriage returns as line breaks, read and written by one pair.
    static QString memoText(const QPlainTextEdit* memo);
    static void setMemoText(QPlainTextEdit* memo, const QString& text);

    // Handlers.
    void cxButton34Click();
    void cxButton35Click();
    void cxButton9Click();
    void cb_FreshDefXMLClick();
    void cxButton4Click();
    void cb_PromptForTableClick();
    void db_TableNamePropertiesValidate();
    void cxButton2Click();
    void cb_SaveTableDefClick();
    void cb_DeleteTableClick();
    void cxButton21Click();
    void cxButton27Click();
    void db_RefAliasPropertiesChange();
    void cxButton30Click();
    void cxButton3Click();
    void cb_RefUpdateClick();
    void cb_RefDeleteClick();
    void cb_GeneratMainTableSQLClick();
    void cxButton8Click();
    void cxButton12Click();
    void cxButton41Click();

    // Parsing a part's statement on the server into its column records, and their defaults.
    void ParsePartSQL(const QString& sql, const QString& tableCode, const QString& preSQL, const QString& partCode);
    void GenerateColumns(const QString& partCode, const PCStringList& saved);
    static bool IsSystemColumn(const QString& code);
    XMLNode GetTableColumnNode(const QString& tableCode, const QString& columnCode);
    // The captions and visibility of a part's columns handed back to its table's description.
    void SaveColumnNamesToTable(const QString& tableCode, const QString& partCode);
    void StoreTableDescription(const QString& tableCode);
    // 解析(&A) and 保存(&S) of the part tabs 主表, 子表, 明细 and 其他数据集.
    void cxButton5Click();
    void cxButton22Click();
    void cxButton15Click();
    void cxButton42Click();
    void cxButton10Click();
    void cxButton23Click();
    void cxButton24Click();
    void cxButton43Click();

    // Generators of the entity's attributes; each replaces its item as a whole and stores it.
    // Key column: the link column, or the link column, "." and the identity column. Format style
    // 0 adds a panel, 3 a grid, 2 marks a report data set (no format, no added parameters).
    PPDomainModelItem* GenerateDataSetAttribute(const XMLNode& part, const QString& code, const QString& name,
                                                const QString& keyColumn, const QString& tableCode,
                                                const QString& formatCode, int formatStyle, const QString& templateFile,
                                                const QString& printFormat, bool editDataSet);
    void GeneratePrintFormat(const QString& templateFile, const QString& printFormat, PPDomainModelItem* item);
    void AddGridFormatObjects(const XMLNode& format, const XMLNode& columns, bool editDataSet);
    void AddPanelFormatObjects(const XMLNode& format, const XMLNode& columns, bool editDataSet);
    void GenerateDataAttribute();
    PPDomainModelItem* GenerateMenuAttribute();
    void GenerateReportMenuAttribute();
    // View kind "DATASET" (any case, blanks around) shows the browse data set, any other the report.
    void GenerateViewAttribute(const QString& entityCode, const QString& viewKind, const QString& label);
    // The link stands first in the entity's global menu (made first when there is none).
    void AddGlobalMenuLink(const QString& linkERI, const QString& linkAction, const QString& eri);
    // 仅生成主/浏览: the main edit and the browse data set of the main table.
    void cxButton38Click();
    QPushButton* cxButton38 = nullptr;
    // Participation (lookup), reference and fill columns of the part chosen on 参与/计算.
    XMLNode GetAttendeeNode(const QString& partCode, const QString& columnCode, bool create);
    XMLNode GetSelectedAttendeeNode(bool create);
    // The lookup's data set named by the action's DATASET, owned by the caller; null when the
    // attribute, its action or the DATASET cannot be had.
    std::unique_ptr<PCDataSet> GetActionDataSet(const QString& attributeERI, const QString& actionCode);
    QString GetPartColumnCodes(const QString& partCode);
    QString PromptForFillColumns();
    // The part the tab works on: MAIN, SUB or the chosen data-set code; empty before a choice.
    QString ChosenPartCode() const;
    // The text with "[" + pick + "]" put in at the caret; a blank pick changes nothing.
    static void InsertAtCursor(QLineEdit* edit, const QString& pick);
    void db_DataSetPropertiesChange();
    void db_AttColPropertiesChange();
    void cxButton29Click();
    void cxButton18Click();
    void cxButton14Click();
    void cb_AttUpdateClick();
    void cb_AttDeleteClick();
    void db_AttParamListPropertiesChange();
    void cxButton28Click();
    void ed_AttCodeExpPropertiesButtonClick();
    void cb_AttRefColUpdateClick();
    void cb_AttRefDeleteClick();
    void db_AttDataColPropertiesChange();
    void cxButton1Click();
    void ed_AttFillExpPropertiesButtonClick();
    void cb_AttFillUpdateClick();
    void cb_AttFillDeleteClick();
    // Calculated columns of the chosen part, and the memo of both kinds of definition.
    XMLNode GetSelectedComputerNode(bool create);
    void ShowAttCalDefinition();
    void db_AttCalTargetPropertiesChange();
    void db_AttCalSourceColPropertiesChange();
    void cxButton25Click();
    void cxButton26Click();
    void cxButton31Click();
    void ed_CalExpPropertiesButtonClick();
    void cb_CalUpdateClick();
    void cb_CalDeleteClick();
    void cb_CalDeleteSourceClick();
    void cxButton16Click();
    void cxButton17Click();
    // The entity's edit attribute EDIT with its actions DEFAULT and READ, stored at once.
    void GenerateEditAttribute(const QString& entityName, bool doubleEdit);
    void FillEditDataSet(const XMLNode& part, const XMLNode& dataSet);
    // 仅生成编辑.
    void cxButton13Click();

    // Posting definitions (TRANS/TRAN) of the tab 记账 and their two statements.
    void GeneratePostingSQL();
    QString GetPartColumnDBNames(const QString& partCode);
    QString PromptForPostingColumn();
    QString FindColumnDBName(const QString& columnCode);
    XMLNode GetPostingNode(const QString& code, bool create);
    void AddPostingFromCore();
    void ShowPosting(const QString& code);
    void LoadPostingList();
    void db_TranAttCodePropertiesChange();
    void cxButton32Click();
    void cxButton33Click();
    void cxButton19Click();
    void cxButton20Click();
    void cxButton36Click();
    void cxButton11Click();
    // Double clicks on a row of the key and quantity lists; row 0 is the title row.
    void vl_KeyDblClick(int row);
    void vl_ywlDblClick(int row);
    // The posting attribute TRANPP, the posting manager TRNMNGR and one posting request per
    // posting definition, each stored at once.
    void GeneratePostingAttribute(const QString& entityName);
    void cxButton7Click();

    // The report entity of the tab 报表实体 (element REPORT, also a part node).
    void LoadReportDefinition();
    void SaveReportDefinition();
    // ecode and ename of the entity's own row, as given; the item is not stored.
    void SetEntityCodeAndName(const QString& code, const QString& name);
    void cxButton37Click();
    void cb_RptUpdateClick();
    void cb_RptParseClick();
    void cb_RptGenerateClick();

    // The whole entity (生成(&G)) and the generate-only buttons of the sub, detail and further tabs.
    void cb_GenerateClick();
    void cxButton39Click();
    void cxButton40Click();
    void cxButton44Click();
    QPushButton* cxButton39 = nullptr;
    QPushButton* cxButton40 = nullptr;
    QPushButton* cxButton44 = nullptr;

    void reject() override;

    QTabWidget* PageControl = nullptr;
    QTabWidget* PartTabs = nullptr;
    // 基本信息: header.
    QLineEdit* ed_EntityCode = nullptr;
    QLineEdit* ed_EntityName = nullptr;
    QLineEdit* ed_EntityType = nullptr;
    QCheckBox* cbx_DoubleEdit = nullptr;
    QCheckBox* cbx_ShowXStatus = nullptr;
    QCheckBox* cbx_GenerateTran = nullptr;
    QCheckBox* cbx_comment = nullptr;
    QPushButton* cxButton34 = nullptr;
    QPushButton* cb_Generate = nullptr;
    QPushButton* cxButton35 = nullptr;
    QPushButton* cxButton9 = nullptr;
    // 基本信息: tables.
    QComboBox* db_TableName = nullptr;
    QPushButton* cb_PromptForTable = nullptr;
    QPushButton* cxButton2 = nullptr;
    QComboBox* db_IDCol = nullptr;
    QLineEdit* ed_dsname = nullptr;
    QPushButton* cb_SaveTableDef = nullptr;
    QPushButton* cb_DeleteTable = nullptr;
    QPushButton* cxButton21 = nullptr;
    QPushButton* cxButton27 = nullptr;
    QListWidget* cbl_TableCols = nullptr;
    // 基本信息: references.
    QComboBox* db_RefAlias = nullptr;
    QPushButton* cxButton30 = nullptr;
    QPushButton* cxButton3 = nullptr;
    QComboBox* db_AttColList = nullptr;
    QLineEdit* db_AttRefTableList = nullptr;
    QLineEdit* db_AttRefColList = nullptr;
    QCheckBox* cbx_RefLeftJoin = nullptr;
    QListWidget* clb_RefCols = nullptr;
    QPushButton* cb_RefUpdate = nullptr;
    QPushButton* cb_RefDelete = nullptr;
    // 基本信息: the parts.
    QPlainTextEdit* mem_MainTable = nullptr;
    QPlainTextEdit* mem_SubTable = nullptr;
    QPlainTextEdit* mem_Detail = nullptr;
    QPlainTextEdit* mem_sql = nullptr;
    PPStringGrid* sg_Main = nullptr;
    PPStringGrid* sg_Sub = nullptr;
    PPStringGrid* sg_Detail = nullptr;
    PPStringGrid* sg_ds = nullptr;
    QPushButton* cb_GeneratMainTableSQL = nullptr;
    QPushButton* cxButton8 = nullptr;
    QPushButton* cxButton12 = nullptr;
    QPushButton* cxButton41 = nullptr;
    QPushButton* cxButton5 = nullptr;
    QPushButton* cxButton22 = nullptr;
    QPushButton* cxButton15 = nullptr;
    QPushButton* cxButton42 = nullptr;
    QPushButton* cxButton10 = nullptr;
    QPushButton* cxButton23 = nullptr;
    QPushButton* cxButton24 = nullptr;
    QPushButton* cxButton43 = nullptr;
    // 参与/计算: the data-set choice.
    QComboBox* db_DataSet = nullptr;
    // 参与/计算: participation, reference and fill columns, calculated columns, the memo.
    QComboBox* db_AttCol = nullptr;
    QPushButton* cxButton29 = nullptr;
    QLineEdit* ed_Entity = nullptr;
    QLineEdit* ed_AttEntityName = nullptr;
    QLineEdit* ed_Attribute = nullptr;
    QPushButton* cxButton18 = nullptr;
    QLineEdit* ed_AttAction = nullptr;
    QComboBox* cbx_AttValue = nullptr;
    QPushButton* cxButton14 = nullptr;
    QCheckBox* cbx_MutiSelect = nullptr;
    QCheckBox* cbx_Fresh = nullptr;
    QPushButton* cb_AttUpdate = nullptr;
    QPushButton* cb_AttDelete = nullptr;
    QPushButton* cxButton13 = nullptr;
    QComboBox* db_AttParamList = nullptr;
    QPushButton* cxButton28 = nullptr;
    QSpinBox* sp_AttCodeDSIndex = nullptr;
    QCheckBox* cbx_AttRequired = nullptr;
    QLineEdit* ed_AttCodeExp = nullptr;
    QPushButton* cb_AttRefColUpdate = nullptr;
    QPushButton* cb_AttRefDelete = nullptr;
    QComboBox* db_AttDataCol = nullptr;
    QPushButton* cxButton1 = nullptr;
    QSpinBox* sp_AttDataDSIndex = nullptr;
    QLineEdit* ed_AttFillExp = nullptr;
    QPushButton* cb_AttFillUpdate = nullptr;
    QPushButton* cb_AttFillDelete = nullptr;
    QComboBox* db_AttCalTarget = nullptr;
    QPushButton* cxButton25 = nullptr;
    QComboBox* db_AttCalSourceCol = nullptr;
    QPushButton* cxButton26 = nullptr;
    QSpinBox* sp_AttCalSourceDSIndex = nullptr;
    QLineEdit* ed_AttCalSourceExp = nullptr;
    QPushButton* cxButton31 = nullptr;
    QLineEdit* ed_CalExp = nullptr;
    QPushButton* cb_CalUpdate = nullptr;
    QPushButton* cb_CalDelete = nullptr;
    QPushButton* cb_CalDeleteSource = nullptr;
    QPushButton* cxButton16 = nullptr;
    QPushButton* cxButton17 = nullptr;
    QPlainTextEdit* mem_AttCal = nullptr;
    // 记账.
    QComboBox* db_TranAttCode = nullptr;
    QLineEdit* ed_TranAttName = nullptr;
    QLineEdit* ed_CoreTranCode = nullptr;
    QLineEdit* ed_CoreTranName = nullptr;
    QPushButton* cxButton32 = nullptr;
    QPushButton* cxButton33 = nullptr;
    QCheckBox* cbx_TranSumary = nullptr;
    QPushButton* cxButton19 = nullptr;
    QPushButton* cxButton20 = nullptr;
    QPushButton* cxButton36 = nullptr;
    QPushButton* cxButton7 = nullptr;
    QLineEdit* ed_Trantime = nullptr;
    QPushButton* cxButton11 = nullptr;
    QTableWidget* vl_Key = nullptr;
    QTableWidget* vl_ywl = nullptr;
    QPlainTextEdit* mem_TranMain = nullptr;
    QPlainTextEdit* mem_TranSub = nullptr;
    // 报表实体.
    PPStringGrid* sg_Rpt = nullptr;
    QPushButton* cxButton6 = nullptr;
    QPlainTextEdit* mem_RptSQL = nullptr;
    QPlainTextEdit* mem_RptPreSQL = nullptr;
    QLineEdit* ed_rptEntityCode = nullptr;
    QLineEdit* ed_rptEntityName = nullptr;
    QLineEdit* ed_rptTableName = nullptr;
    QLineEdit* ed_rptIDName = nullptr;
    QPushButton* cxButton37 = nullptr;
    QPushButton* cb_RptUpdate = nullptr;
    QPushButton* cb_RptParse = nullptr;
    QPushButton* cb_RptGenerate = nullptr;
    // 内容定义结果.
    QPlainTextEdit* mem_Def = nullptr;
    QPushButton* cb_FreshDefXML = nullptr;
    QPushButton* cxButton4 = nullptr;

private:
    void buildForm();
    QWidget* buildBasicTab();
    struct PartNames {
        const char* caption;
        const char* memo;
        const char* grid;
        const char* generate;
        const char* parse;
        const char* save;
        const char* only;
        const char* onlyCaption;
    };
    QWidget* buildPartTab(const PartNames& names, QPlainTextEdit*& memo, PPStringGrid*& grid, QPushButton*& generate);
    QWidget* buildAttendeeTab();
    QWidget* buildTranTab();
    QWidget* buildReportTab();
    QWidget* buildResultTab();
    // The controls of 参与/计算 taken by name, their handlers and the formula boxes' ellipses.
    void bindAttendeeTab();

    PPEnterpriseServer& server() const;
    // A Yes/No question of the application's message box; only No (or Cancel) declines.
    static bool confirmed(const QString& text, const QString& caption);
    void writeHeader();
    // The table field's text, trimmed.
    QString currentTable() const;
    void addDataSetChoice(const QString& code);
    void clearReferencePanel();
    // The part tab's generation: tables (positions in the table list), main table position.
    void generateInto(const QList<int>& positions, int mainPosition, QPlainTextEdit* memo);
    // The table at a position of the table list; an index error when the list is shorter.
    QString tableAt(int position) const;
    // The part code of 其他数据集 (数据集代码), checked as a plain name; empty when the table
    // chosen is not a further table.
    QString furtherPart() const;
    void parseTab(const QString& tableCode, const QString& partCode, QPlainTextEdit* memo, PPStringGrid* grid);
    void saveTab(const QString& partCode, QPlainTextEdit* memo, PPStringGrid* grid);
    // The FIND and ATTENDEE attributes of a whole generation.
    void generateFindAttribute(const QString& entityName);
    void generateAttendeeAttribute(const QString& entityName);

    PPDomainModelItem* entityItem_;
    std::unique_ptr<PCXML> defs_;
    QString enterpriseCode_;
};
