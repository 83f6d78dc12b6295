/*
 * Binds a tree of views to data and answers the formulas of their cells. PrepareData runs first,
 * from the root down: the root copies the document's service and each view finds its data set
 * inside that copy. BeginPage and EndPage then bracket each printed page and store its first and
 * last record number, which the page tokens read later. Formulas go through GetValues, which
 * offers them to a list of resolvers starting with the view's own tokens.
 */
#include "client/base/documents/PPDocView.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/dataset/PPExpTkParserDataSetSvr.h"
#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocPageDef.h"
#include "client/base/documents/PPDocPageFormat.h"
#include "client/base/documents/PPExpTkParserDocView.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPExpTkParserMetaData.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetCrossTableMngr.h"
#include "core/data/PCDataSetParams.h"
#include "core/formula/PCExpression.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

PPDocView::PPDocView(QObject* owner) : PCObject(owner), tkParser_(std::make_unique<PPExpTkParserDocView>(this)) {}

PPDocView::PPDocView(PPDocPageFormat* page, PPDocView* parent, const XMLNode& element)
    : PCObject(nullptr), page_(page), parent_(parent), tkParser_(std::make_unique<PPExpTkParserDocView>(this)),
      element_(element) {
    // Path and code are upper-cased so that lookups ignore case; the filter is a formula and keeps
    // its case.
    dataSetPath_ = qv::upTrim(element.Attributes(QStringLiteral("DATASET")));
    code_ = qv::upTrim(element.Attributes(QStringLiteral("CODE")));
    filter_ = qv::trimStr(element.Attributes(QStringLiteral("FILTER")));
    breakAfterGroup_ = qv::upTrim(element.Attributes(QStringLiteral("BREAKPAGE"))) == QLatin1String("TRUE");
    if (parent_)
        parent_->childViews_.Add(code_, this);
}

PPDocView::~PPDocView() = default;

PPDomainDataSetSvr* PPDocView::GetRootDataSetSvr() const {
    // Only the root holds a service copy, so this is null until the root's PrepareData has run.
    const PPDocView* root = this;
    while (root->parent_)
        root = root->parent_;
    return root->serviceCopy_.get();
}

int PPDocView::RecNo() const {
    return dataSet_ && dataSet_->GetDS()->active() ? dataSet_->GetDS()->recNo() : 0;
}

void PPDocView::Reset(bool clearPages) {
    if (dataSet_ && dataSet_->GetDS()->active())
        dataSet_->GetDS()->first();
    // Kept definitions let a later pass over the same records still answer PAGECOUNT and the row
    // range tokens.
    if (clearPages)
        pageDefs_.FreeAll();
    for (int i = 0; i < childViews_.Count(); ++i)
        childViews_.Items(i)->Reset(clearPages);
}

void PPDocView::PrepareData() {
    // Both point into the service copy that the root is about to replace, so they are dropped
    // before anything else. The resolver list is rebuilt by the next formula.
    dataSet_ = nullptr;
    resolvers_.reset();
    PPDomainDataSetSvr* service = page_->GetDocument()->GetDataSetSvr();
    if (!parent_) {
        serviceCopy_.reset();
        // The new attribute stays owned by this pointer until the cast has succeeded, so a wrong
        // type is freed when the exception leaves. After the cast, release hands the object to
        // serviceCopy_ and prevents a second delete.
        std::unique_ptr<PPAttribute> made(service->GetEntity()->CreateAtt(service->GetERI(), nullptr));
        auto* copy = qobject_cast<PPDomainDataSetSvr*>(made.get());
        if (!copy)
            throw PPException(QStringLiteral("没有发现指定的对象"), nullptr);
        made.release();
        serviceCopy_.reset(copy);
        // Rows, filter, sort order and parameters are carried over, so that the views start from
        // what the document shows but move, sort and filter their own copy.
        PCDataSet* from = service->GetDataSet();
        PCDataSet* to = copy->GetDataSet();
        if (from->GetDS()->active())
            to->SetXMLData(from->GetXMLData());
        if (!qv::trimStr(from->GetFilter()).isEmpty())
            to->SetFilter(from->GetFilter());
        if (!qv::trimStr(from->GetSortStr()).isEmpty())
            to->SetSortStr(from->GetSortStr());
        if (from->GetParams() && to->GetParams())
            to->GetParams()->SetParamsStr(from->GetParams()->GetParamsStr());
    }
    // The path is resolved from the root's data set, not from the parent view's, so DATASET is a
    // full path at every depth.
    dataSet_ = GetRootDataSetSvr()->GetDataSet()->GetSubDS(dataSetPath_);
    if (!dataSet_)
        throw PPException(QStringLiteral("错误数据集代码,不存在子数据集") + dataSetPath_, nullptr);
    if (const XMLNode cross = crossTableElement()) {
        // The rows as read, for this one fill of the cross table that replaces them.
        PCDataSet rows(dataSet_->getAttDef());
        // The rows are taken before the conversion, since afterwards the data set has the cross
        // table's shape.
        rows.SetXMLData(dataSet_->GetXMLData());
        PCDataSetCrossTableMngr* manager = dataSet_->ConvertToCrossTable(dataSet_, cross);
        manager->SourceDS = &rows;
        // The manager outlives the local rows, so its pointer to them is cleared on success and on
        // failure alike.
        try {
            manager->UpdateDataFrom(QString());
        } catch (...) {
            manager->SourceDS = nullptr;
            throw;
        }
        manager->SourceDS = nullptr;
    }
    // Children come last because they look up their data sets in the copy made above.
    for (int i = 0; i < childViews_.Count(); ++i)
        childViews_.Items(i)->PrepareData();
}

// Gives an empty node, which tests false, when there is no such child or the view has no element.
XMLNode PPDocView::crossTableElement() const {
    if (element_)
        for (XMLNode c = element_.FirstChild(); c; c = c.NextSibling())
            if (c.IsElement() && qv::upTrim(c.NodeName()) == QLatin1String("CROSSTABLE"))
                return c;
    return XMLNode();
}

PCVariant PPDocView::GetValues(const QString& formula) {
    // Built at the first formula and reused until PrepareData resets it. A view without a page
    // gets only its own resolver and, if bound, its data set's.
    if (!resolvers_) {
        resolvers_ = std::make_unique<PCExpTkParserList>();
        *resolvers_ << tkParser_.get();
        if (dataSet_)
            *resolvers_ << dataSet_->GetTKParser();
        PPDomainDataSetSvr* service = page_ ? page_->GetDocument()->GetDataSetSvr() : nullptr;
        if (service) {
            if (service->GetEntity() && service->GetEntity()->GetMetaDataMngr())
                if (PCExpTkParser* metaData = service->GetEntity()->GetMetaDataMngr()->GetTKParser())
                    *resolvers_ << metaData;
            *resolvers_ << service->GetTKParser();
            if (Marketplace)
                if (PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(service->GetERI()))
                    if (manager->getSession())
                        if (const std::shared_ptr<PCLoginSession> session =
                                PPEnterpriseServer::of(service->GetERI()).GetFacade()->GetSession())
                            *resolvers_ << session->getTKParser();
        }
    }
    PCExpression expression;
    return expression.GetValueOfExp(formula, resolvers_.get());
}

void PPDocView::Fill(bool) {
    // Numbering restarts with each Fill, so a view filled once per parent record begins again for
    // each of them.
    serialNumber_ = 0;
    ApplyFilter();
}

void PPDocView::BeginPage(bool counting) {
    firstRecordOfPage_ = RecNo();
    for (int i = 0; i < childViews_.Count(); ++i)
        childViews_.Items(i)->BeginPage(counting);
}

void PPDocView::EndPage(bool counting, bool includeCurrent) {
    // Page number 0 means that no page has been started, so there is nothing to close.
    if (page_->GetPageNo() > 0) {
        if (counting) {
            // When the current record did not fit, it belongs to the next page: a page begun at
            // record 1 and broken at record 11 is stored as 1 to 10, or as 1 to 11 with
            // includeCurrent.
            const int last = includeCurrent ? RecNo() : RecNo() - 1;
            pageDefs_.Add(QString::number(pageDefs_.Count()), new PPDocPageDef(firstRecordOfPage_, last));
        }
        for (int i = 0; i < childViews_.Count(); ++i)
            childViews_.Items(i)->EndPage(counting, includeCurrent);
    }
}

bool PPDocView::NeedPageBreak() {
    // The first child that wants a break ends the loop. An override may clear its state when
    // asked, as PPDocViewGroup does, so the children after it keep theirs for the next call.
    for (int i = 0; i < childViews_.Count(); ++i)
        if (childViews_.Items(i)->NeedPageBreak())
            return true;
    return false;
}

void PPDocView::ApplyFilter() {
    // Without a filter the cursor stays where it is. A nested group relies on this to go on from
    // the record its parent has reached.
    if (filter_.isEmpty() || !parent_ || !dataSet_)
        return;
    // The formula is evaluated on the parent's current record and its result becomes the filter,
    // so the parent must stand on the right record before this view is filled.
    const QString filter = VariantToString(parent_->GetDataSet()->GetValues(filter_));
    dataSet_->SetFilter(filter);
    if (dataSet_->GetDS()->active())
        dataSet_->GetDS()->first();
}

bool PPDocView::IsDataCellText(const QString& text) {
    const QString t = qv::trimStr(text);
    return t.startsWith(QLatin1Char('~')) || t.startsWith(QLatin1Char('@'));
}

bool PPDocView::IsFirstRecordOfPage() const {
    // Both numbers are 0 when no data set is active at the start of the page, and the answer is
    // then true.
    return RecNo() == firstRecordOfPage_;
}

QString PPDocView::ExpandExpressions(const QString& text) {
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), from);
        if (open < 0)
            return out + text.mid(from);
        // The first closing brace ends the formula, so braces can't be nested. On page 2 of 5,
        // "{PAGENO}/{PAGECOUNT}" becomes "2/5".
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            // The position counts from 1 in the partly expanded text shown in the message, not in
            // the template's text: "{PAGENO}/{X" on page 12 reports position 4 of "12/{X".
            const QString current = out + text.mid(from);
            throw PPException(QStringLiteral("表达式没有关闭位置在") + QString::number(out.size() + open - from + 1) +
                                  QStringLiteral(" 内容是:") + current,
                              nullptr);
        }
        out += text.mid(from, open - from);
        out += VariantToString(GetValues(text.mid(open + 1, close - open - 1)));
        from = close + 1;
    }
}

PPDocView* PPDocView::FindView(const QString& code) {
    // Searches depth first, the view itself before its children, so the outermost match on a
    // branch is returned.
    if (code_ == qv::upTrim(code))
        return this;
    for (int i = 0; i < childViews_.Count(); ++i)
        if (PPDocView* found = childViews_.Items(i)->FindView(code))
            return found;
    return nullptr;
}

PPDocPageDef* PPDocView::currentPageDef() const {
    // Page numbers start at 1 and definitions at 0. The entry for a page exists once EndPage has
    // closed that page in a counting pass.
    return pageDefs_.Items(page_->GetPageNo() - 1);
}

PCVariant PPDocView::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    // Leaves handled as the caller set it.
    if (!page_)
        return PCVariant();
    const QString name = qv::upTrim(token);
    handled = true;
    if (name == QLatin1String("_PAGENO") || name == QLatin1String("PAGENO"))
        return PCVariant(QString::number(page_->GetPageNo()));
    if (name == QLatin1String("_XH") || name == QLatin1String("XH")) {
        if (args.isEmpty())
            return PCVariant(serialNumber_);
        // With a code as argument the search starts at the root view, so a cell can show the
        // number of any view on the page. An unknown code gives an empty value but still counts as
        // handled.
        PPDocView* view = page_->GetRootView()->FindView(VariantToString(args.arg(0)));
        return view ? PCVariant(view->serialNumber_) : PCVariant();
    }
    // Counts the definitions recorded so far, so the total is complete only after a counting pass.
    if (name == QLatin1String("PAGECOUNT"))
        return PCVariant(pageDefs_.Count());
    if (name == QLatin1String("PAGEROWCOUNT")) {
        const PPDocPageDef* def = currentPageDef();
        // Both ends belong to the page: records 11 to 20 make 10 rows.
        return PCVariant(def->GetLast() - def->GetFirst() + 1);
    }
    if (name == QLatin1String("PAGEBEGINROW"))
        return PCVariant(currentPageDef()->GetFirst());
    if (name == QLatin1String("PAGEENDROW"))
        return PCVariant(currentPageDef()->GetLast());
    if (name == QLatin1String("PAGESUM")) {
        if (args.size() != 1)
            throw PPException(QStringLiteral("SUMRANGE 函数参数错误"), nullptr);
        // The page's range is written into a formula for the root's service copy: for argument
        // AMOUNT and records 11 to 20 it reads SumRange("AMOUNT",11,20).
        const PPDocPageDef* def = currentPageDef();
        PPDomainDataSetSvr* copy = GetRootDataSetSvr();
        return copy->GetValues(QStringLiteral("SumRange(\"") + VariantToString(args.arg(0)) + QStringLiteral("\",") +
                               QString::number(def->GetFirst()) + QLatin1Char(',') + QString::number(def->GetLast()) +
                               QLatin1Char(')'));
    }
    // Reports a foreign token as not handled, so that another resolver can answer it.
    handled = false;
    return PCVariant();
}
