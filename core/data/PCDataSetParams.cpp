/*
 * Keeps one retrieval's settings in a DATASET XML document and edits them in place, looking nodes
 * up again on each call instead of caching them. The data set's stored definition is the
 * reference: it supplies the alias and format elements that are copied in, decides which parameter
 * and column codes are accepted, and tells which part of a filter is its own. Choosing an alias
 * replaces the whole ALIAS element, so parameters, filters, order and column conditions have to be
 * set after it. Texts that carry a new alias pass a filter check before they replace anything.
 */
#include "core/data/PCDataSetParams.h"

#include "core/base/PCException.h"
#include "core/base/PCExpressionPos.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCNodeMatch.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVText.h"

namespace {

// Looks at direct children only and returns the first match. A null node means "not found" and
// tests false, which the callers rely on.
XMLNode childByName(const XMLNode& parent, const QString& name) {
    for (XMLNode c = parent.FirstChild(); c; c = c.NextSibling())
        if (qv::isElementNamed(c, QStringView(name)))
            return c;
    return XMLNode();
}

// With several elements of the same code, the first one in document order wins.
XMLNode childByCode(const XMLNode& parent, const QString& elementName, const QString& code) {
    for (XMLNode c = parent.FirstChild(); c; c = c.NextSibling())
        if (qv::isElementNamed(c, QStringView(elementName)) && qv::attributeIsCode(c, "CODE", code))
            return c;
    return XMLNode();
}

// Puts one copy of the source element in the node's place.
void replaceWithCopy(const XMLNode& node, const XMLNode& source) {
    // The copy goes in at the old node's index and pushes that node one place on, so the position
    // among the siblings is kept. Removing first would lose the index. Afterwards the handle
    // passed in no longer refers to an element of the document, so callers must look the node up
    // again.
    const XMLNode parent = node.ParentNode();
    parent.InsertCopy(parent.IndexOf(node), source);
    parent.RemoveChild(node);
}

} // namespace

// The starting document already has ALIAS and FORMAT, because most setters raise when their
// element is missing. The alias has no CODE until SetAliasCode or a parameter text brings one.
PCDataSetParams::PCDataSetParams(PCDataSet* dataSet) : PCObject(nullptr), dataSet_(dataSet) {
    // The ERI is set through the DOM: pasted into the text, a quote in it would change the document.
    doc_ = std::make_unique<PCXML>(
        QStringLiteral(" <DATASET><ALIAS><SUBDS/> <USERFILTER> </USERFILTER> </ALIAS> <FORMAT></FORMAT>  </DATASET> "));
    doc_->DocumentElement().SetAttribute(QStringLiteral("ERI"), dataSet->GetERI());
}

// Defined here, where PCXML is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
PCDataSetParams::~PCDataSetParams() = default;

// Read from the data set, not from the document, whose ERI attribute may have come in with a text
// given to SetParamsStr.
QString PCDataSetParams::eri() const {
    return dataSet_->GetERI();
}

// ---- texts ----

QString PCDataSetParams::GetParamsStr() const {
    return doc_->documentText();
}

void PCDataSetParams::SetParamsStr(const QString& text) {
    // Keeping the previous parameters on a bad text would run the retrieval wider than asked:
    // the parser's error is raised instead, and the previous document stays.
    auto doc = std::make_unique<PCXML>(text);
    // The alias is taken from the new document, since GetAliasNode would still read the old one.
    // The swap comes last, so an exception here leaves doc_ untouched.
    checkAliasFilters(childByName(doc->DocumentElement(), QStringLiteral("ALIAS")));
    doc_ = std::move(doc);
}

void PCDataSetParams::checkAliasFilters(const XMLNode& alias) const {
    // A document without ALIAS passes this check; the methods that need the alias raise later
    // through aliasOrRaise.
    if (!alias)
        return;
    // Filters from outside reach the SQL text only when they are plain conditions; the alias's
    // own filters are the definition's, and only what follows them is checked.
    for (const QString& element : {QStringLiteral("USERFILTER"), QStringLiteral("FILTER")})
        if (const XMLNode f = childByName(alias, element))
            CheckFilterText(addedFilterText(alias.Attributes(QStringLiteral("CODE")), element, f.Text()));
}

// The definition's alias is found by the code the checked text itself carries, not by the alias in
// force. For example, with a defined filter "A=1", the text "A=1 and B=2" yields " and B=2" for
// checking. If the definition has no such text, or the filter does not begin with it, the whole
// trimmed filter is returned.
QString PCDataSetParams::addedFilterText(const QString& aliasCode, const QString& element, const QString& text) const {
    const XMLNode aliases = PCXML::getSubNodeByPath(dataSet_->getAttDef()->GetDefNode(), QStringLiteral("ALIASES"));
    const XMLNode defAlias = childByCode(aliases, QStringLiteral("ALIAS"), aliasCode);
    QString own;
    if (const XMLNode df = childByName(defAlias, element))
        own = qv::trimStr(df.Text());
    const QString filter = qv::trimStr(text);
    return !own.isEmpty() && filter.startsWith(own) ? filter.mid(own.size()) : filter;
}

QString PCDataSetParams::GetParamsStrRetrieve() const {
    return aliasOrRaise().XML();
}

void PCDataSetParams::SetParamsStrRetrieve(const QString& text) {
    const XMLNode alias = aliasOrRaise();
    // The temporary document lives until this call ends, so its root node stays valid during the
    // check. The check must precede the replacement, so that a refused text changes nothing.
    checkAliasFilters(PCXML(text).DocumentElement());
    PCXML::ReplaceNode(alias, text);
}

QString PCDataSetParams::GetParamsStrFormat() const {
    const XMLNode f = GetFormatNode();
    if (!f)
        raiseFormatSyntax();
    return f.XML();
}

void PCDataSetParams::SetParamsStrFormat(const QString& text) {
    // FORMAT must already exist, because the text replaces that node; a document without it raises
    // the syntax error.
    const XMLNode f = GetFormatNode();
    if (!f)
        raiseFormatSyntax();
    PCXML::ReplaceNode(f, text);
}

// ---- plain accessors ----

void PCDataSetParams::raiseFormatSyntax() const {
    throw PCException(3, eri(), QStringLiteral("PCDataSetParams"), QStringLiteral("错误数据集语法"));
}

XMLNode PCDataSetParams::GetAliasNode() const {
    return childByName(doc_->DocumentElement(), QStringLiteral("ALIAS"));
}

XMLNode PCDataSetParams::GetFormatNode() const {
    return childByName(doc_->DocumentElement(), QStringLiteral("FORMAT"));
}

XMLNode PCDataSetParams::aliasOrRaise() const {
    const XMLNode a = GetAliasNode();
    if (!a)
        raiseFormatSyntax();
    return a;
}

// The flag also decides what a missing ALIAS does: with create it raises, without it the result is
// simply a null node.
XMLNode PCDataSetParams::aliasChild(const QString& name, bool create) {
    const XMLNode alias = create ? aliasOrRaise() : GetAliasNode();
    XMLNode c = childByName(alias, name);
    if (!c && create)
        c = alias.AddChild(name);
    return c;
}

QString PCDataSetParams::GetAliasCode() const {
    return GetAliasNode().Attributes(QStringLiteral("CODE"));
}
QString PCDataSetParams::GetAliasName() const {
    return GetAliasNode().Attributes(QStringLiteral("NAME"));
}
QString PCDataSetParams::GetAliasID() const {
    return GetAliasNode().Attributes(QStringLiteral("ID"));
}
QString PCDataSetParams::GetFormatCode() const {
    return GetFormatNode().Attributes(QStringLiteral("CODE"));
}
QString PCDataSetParams::GetFormatName() const {
    return GetFormatNode().Attributes(QStringLiteral("NAME"));
}
QString PCDataSetParams::GetOrderBy() const {
    return GetAliasNode().Attributes(QStringLiteral("ORDERBY"));
}
void PCDataSetParams::SetOrderBy(const QString& orderBy) {
    aliasOrRaise().SetAttribute(QStringLiteral("ORDERBY"), orderBy);
}
QString PCDataSetParams::GetPrintFormatCode() const {
    return doc_->DocumentElement().Attributes(QStringLiteral("PRINTFORMAT"));
}
void PCDataSetParams::SetPrintFormatCode(const QString& code) {
    doc_->DocumentElement().SetAttribute(QStringLiteral("PRINTFORMAT"), code);
}

QString PCDataSetParams::GetFilter() const {
    const XMLNode f = childByName(GetAliasNode(), QStringLiteral("FILTER"));
    return f ? f.Text() : QString();
}

void PCDataSetParams::SetFilter(const QString& filter) {
    aliasChild(QStringLiteral("FILTER"), true).SetText(filter);
}

// Not const, because a missing USERFILTER is added as an empty element on reading. Unlike
// GetFilter, it raises when there is no ALIAS, and it returns the text trimmed.
QString PCDataSetParams::GetUserFilter() {
    const XMLNode alias = aliasOrRaise();
    if (const XMLNode uf = childByName(alias, QStringLiteral("USERFILTER")))
        return qv::trimStr(uf.Text());
    alias.AddChild(QStringLiteral("USERFILTER"));
    return QString();
}

void PCDataSetParams::SetUserFilter(const QString& filter) {
    aliasChild(QStringLiteral("USERFILTER"), true).SetText(filter);
}

// Comes from the data set's own statement, so nothing set in this document affects it.
QString PCDataSetParams::GetUpdateSQL() const {
    return qv::trimStr(dataSet_->GetSQL());
}

// ---- nodes ----

XMLNode PCDataSetParams::GetParamNode(const QString& code) const {
    return childByCode(childByName(GetAliasNode(), QStringLiteral("PARAMS")), QStringLiteral("PARAM"), code);
}

XMLNode PCDataSetParams::GetFormatObjectNode(const QString& code) const {
    return childByCode(GetFormatNode(), QStringLiteral("OBJECT"), code);
}

// ---- parameters and conditions ----

QString PCDataSetParams::GetParams(const QString& code) {
    // Reading creates the PARAMS element when it is missing, but never a PARAM; an unknown code
    // gives an empty string.
    const XMLNode p = childByCode(aliasChild(QStringLiteral("PARAMS"), true), QStringLiteral("PARAM"), code);
    return p ? p.Attributes(QStringLiteral("VALUE")) : QString();
}

void PCDataSetParams::SetParams(const QString& code, const QString& value) {
    // A code must be defined by the data set or begin with "SYS_" in capitals. The test comes
    // before any node is created, so a refused code leaves no empty PARAM behind.
    if (!dataSet_->GetParamsNode(code) && !code.startsWith(QLatin1String("SYS_")))
        throw PCException(3, eri(), QStringLiteral("PCDataSetParams"),
                          QStringLiteral("错误数据集语法") + eri() + QStringLiteral("没有发现指定的参数") + code);
    const XMLNode params = aliasChild(QStringLiteral("PARAMS"), true);
    XMLNode p = childByCode(params, QStringLiteral("PARAM"), code);
    if (!p) {
        p = params.AddChild(QStringLiteral("PARAM"));
        p.SetAttribute(QStringLiteral("CODE"), code);
    }
    p.SetAttribute(QStringLiteral("VALUE"), value);
}

int PCDataSetParams::GetParamType(const QString& code) const {
    const XMLNode p = dataSet_->GetParamsNode(code);
    if (!p)
        throw Exception(QStringLiteral("不存在参数定义") + code);
    // A missing or non-numeric DATATYPE gives 0, as toInt does on failure; only an undefined
    // parameter raises.
    return p.Attributes(QStringLiteral("DATATYPE")).trimmed().toInt();
}

void PCDataSetParams::AddParams(const QString& text) {
    if (qv::trimStr(text).isEmpty())
        return;
    PCXML other(text);
    const XMLNode root = other.DocumentElement();
    if (const XMLNode params = childByName(root, QStringLiteral("PARAMS"))) {
        for (XMLNode c = params.FirstChild(); c; c = c.NextSibling()) {
            if (!qv::isElementNamed(c, QLatin1StringView("PARAM")))
                continue;
            const QString code = qv::trimStr(c.Attributes(QStringLiteral("CODE")));
            const QString value = qv::trimStr(c.Attributes(QStringLiteral("VALUE")));
            // Only parameters the current alias already has are overwritten, and an empty value
            // keeps the old one. Codes the alias lacks are skipped silently, so SetParams is not
            // asked to add any here.
            if (GetParamNode(code) && !value.isEmpty())
                SetParams(code, value);
        }
    }
    if (const XMLNode cols = childByName(root, QStringLiteral("COLSFILTER"))) {
        // Each call with a COLSFILTER adds a new KH group beside the earlier ones, even when none
        // of its columns is accepted.
        const XMLNode group = aliasChild(QStringLiteral("COLSFILTER"), true).AddChild(QStringLiteral("KH"));
        for (XMLNode c = cols.FirstChild(); c; c = c.NextSibling())
            if (c.IsElement() && qv::upTrim(c.NodeName()) == QLatin1String("COL") &&
                dataSet_->GetColNode(c.Attributes(QStringLiteral("CODE"))))
                group.AppendCopy(c);
    }
}

// The definition's element replaces the current alias entirely, so parameter values, filters,
// order and column conditions set before are lost. The code is looked up first, and an unknown one
// leaves the document as it was.
void PCDataSetParams::SetAliasCode(const QString& code) {
    const XMLNode def = dataSet_->GetAliasNode(code);
    if (!def)
        throw PCException(3, eri(), QStringLiteral("PCDataSetParams"),
                          QStringLiteral("错误数据集语法") + eri() + QStringLiteral(" 不存在别名 ") + code);
    replaceWithCopy(aliasOrRaise(), def);
}

void PCDataSetParams::SetColsFilter(const QString& text) {
    // Whatever element stood in the place of the column conditions would be read as part of the
    // alias, a FILTER as the definition's own filter: only column conditions go in.
    const PCXML request(text);
    const XMLNode filter = request.DocumentElement();
    // Tested before anything is replaced, so a refused request leaves the current column
    // conditions in place.
    if (!filter || qv::upTrim(filter.NodeName()) != QLatin1String("COLSFILTER"))
        throw Exception(QStringLiteral("错误参数格式") + text);
    replaceWithCopy(doc_->GetNodeByPath(QStringLiteral("ALIAS.COLSFILTER")), filter);
    checkAliasFilters(aliasOrRaise());
}

// Swaps only the FORMAT element; the alias with its parameters and filters stays. Both nodes are
// looked up before the replacement, so either failure changes nothing.
void PCDataSetParams::SetFormatCode(const QString& code) {
    const XMLNode def = dataSet_->GetForamtNode(code);
    if (!def)
        raiseFormatSyntax();
    const XMLNode f = GetFormatNode();
    if (!f)
        raiseFormatSyntax();
    replaceWithCopy(f, def);
}

void PCDataSetParams::AddFilter(const QString& text) {
    if (qv::trimStr(text).isEmpty())
        return;
    PCExpressionPos tk(text, true);
    // The first token decides how the text is joined: one that starts with and, or, or a
    // comparison operator continues the current filter and is appended unchanged, without an added
    // space.
    const int kind = tk.GetTokenType(0);
    const bool joins = kind == PCExpressionPos::tkAnd || kind == PCExpressionPos::tkOr ||
                       kind == PCExpressionPos::tkGreater || kind == PCExpressionPos::tkLess ||
                       kind == PCExpressionPos::tkEqual || kind == PCExpressionPos::tkGreaterEqual ||
                       kind == PCExpressionPos::tkLessEqual || kind == PCExpressionPos::tkNotEqual;
    const QString current = GetFilter();
    if (joins || qv::trimStr(current).isEmpty())
        SetFilter(current + text);
    else
        SetFilter(current + QStringLiteral(" and ( ") + text + QStringLiteral(" ) "));
}

void PCDataSetParams::AddIDCon(const QString& ids) {
    PCStringList list(ids);
    list.Separator = QStringLiteral(",");
    // The leading "and" makes AddFilter append the text as it stands instead of wrapping it again,
    // and the leading space separates it from the filter before it.
    AddFilter(QStringLiteral(" and ( ") + dataSet_->GetUpdateTable() + QStringLiteral(".") + dataSet_->GetIDCols() +
              QStringLiteral(" in ( ") + list.GetQuotedString() + QStringLiteral(" )) "));
}
