#pragma once
// A view of a template document: a part of the page bound to a data set whose records it walks
// while the page fills. The root view (of the PAGE element) reads a copy of the document's
// service; the others read its sub data sets, filtered by their parent's record. Views record
// the records of every printed page, evaluate the formulas of their cells and answer the report
// tokens (PAGENO, XH, PAGECOUNT, PAGEROWCOUNT, PAGEBEGINROW, PAGEENDROW, PAGESUM).
#include "core/base/PCExpTkParser.h"
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"

#include <memory>

class PCDataSet;
#include "client/base/documents/PPDocPageDef.h"
class PPDocPageFormat;
class PPDomainDataSetSvr;
class PPExpTkParserDocView;

class PPDocView : public PCObject {
    Q_OBJECT

public:
    // A view of no page: only its token resolver.
    explicit PPDocView(QObject* owner = nullptr);
    // A view of the page on the element; registered with the parent under its CODE.
    PPDocView(PPDocPageFormat* page, PPDocView* parent, const XMLNode& element);
    ~PPDocView() override;

    PCVariant GetValues(const QString& formula);
    // Back to the first record (and no page definitions when asked), the child views too.
    virtual void Reset(bool clearPages);
    // Binds the data sets of the view and its child views; "错误数据集代码,不存在子数据集" +
    // DATASET when the path names none.
    virtual void PrepareData();
    virtual void Fill(bool counting);
    virtual void BeginPage(bool counting);
    virtual void EndPage(bool counting, bool includeCurrent);
    virtual bool NeedPageBreak();

    PPDomainDataSetSvr* GetRootDataSetSvr() const;
    PCDataSet* GetDataSet() const { return dataSet_; }
    void ApplyFilter();
    static bool IsDataCellText(const QString& text);
    bool IsFirstRecordOfPage() const;
    // Each formula between braces replaced by its value as text. The text is read once from left
    // to right: an inserted value is not read again, so a record value holding braces stays as it
    // is. "表达式没有关闭位置在" + position + " 内容是:" + text for an unclosed brace.
    QString ExpandExpressions(const QString& text);
    PPDocView* FindView(const QString& code);

    // The report tokens of the view.
    virtual PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled);
    PPExpTkParserDocView* GetTKParser() const { return tkParser_.get(); }

    PPDocPageFormat* GetPage() const { return page_; }
    PPDocView* GetParentView() const { return parent_; }
    QString GetCode() const { return code_; }
    QString GetDataSetPath() const { return dataSetPath_; }
    XMLNode GetElement() const { return element_; }
    int GetSerialNumber() const { return serialNumber_; }
    void IncSerialNumber() { ++serialNumber_; }
    bool GetBlankRows() const { return blankRows_; }
    void SetBlankRows(bool blank) { blankRows_ = blank; }
    int GetPageDefCount() const { return pageDefs_.Count(); }
    PPDocPageDef* GetPageDef(int index) const { return pageDefs_.Items(index); }
    // The view's record number (0 without a bound data set).
    int RecNo() const;

protected:
    // The definition of the current printed page.
    PPDocPageDef* currentPageDef() const;
    // The view's CROSSTABLE child: its data set is read as that cross table.
    XMLNode crossTableElement() const;

    std::unique_ptr<PPDomainDataSetSvr> serviceCopy_;
    PCSet<PPDocPageDef> pageDefs_{true};
    PCSet<PPDocView> childViews_{false};
    PPDocPageFormat* page_ = nullptr;
    PPDocView* parent_ = nullptr;
    PCDataSet* dataSet_ = nullptr;
    std::unique_ptr<PCExpTkParserList> resolvers_;
    bool breakAfterGroup_ = false;
    std::unique_ptr<PPExpTkParserDocView> tkParser_;
    bool blankRows_ = false;
    QString dataSetPath_;
    QString code_;
    QString filter_;
    XMLNode element_;
    int serialNumber_ = 0;
    int firstRecordOfPage_ = 0;
};
