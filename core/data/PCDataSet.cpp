/*
 * Builds a data set from its attribute definition, answers questions about that definition and
 * works on the rows of the in-memory table. The constructor reads the definition once into a shape
 * shared through PCAttributeDef::Derived, then makes the sub data sets recursively; lookups by
 * code use sorted lists kept in the same way. Row methods work on DS and its cursor, so searches
 * and sorts change what other users of DS see, while GetIDs and AddField walk a cloned cursor.
 * Cursors over DS, such as ShareSet, have to go before the rows they stand on.
 */
#include "core/data/PCDataSet.h"

#include "core/base/PCException.h"
#include "core/base/PCLog.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSetCrossTableMngr.h"
#include "core/data/PCDataSetParams.h"
#include "core/data/PCExpTkParserDataSet.h"
#include "core/data/PCNodeMatch.h"
#include "core/formula/PCExpression.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QList>

#include <algorithm>
#include <iterator>

std::atomic<qint32> PCDataSet::fCurrentObjectID{0};
std::atomic<qint32> PCDataSet::SortIndexCounter{1};

namespace {

bool isElementNamed(const XMLNode& n, const char* name) {
    return qv::isElementNamed(n, QLatin1StringView(name));
}

// A source given to the data set wins over the process-wide hook, and having neither raises.
// Callers use the result at once without a null test, so a source has to give a definition or
// throw.
PCAttributeDef* lookUp(const PCGetAttDefFunc& definitions, const QString& eri) {
    if (definitions)
        return definitions(eri);
    // One reading of the hook: another thread may clear it between a test and a call.
    const PCGetAttDefFunc hook = globleVariableGetAttDef.get();
    if (!hook)
        throw Exception(QStringLiteral("无法获得属性定义") + eri);
    return hook(eri);
}

} // namespace

namespace {

// What a data set takes from its definition as it is made, worked out once per definition.
struct PCDataSetShape {
    struct Sub {
        QString eri; // full
        QString alias;
        QString code;
    };
    QString versionCol;
    QList<Sub> subs;
    QString generatedCol;
    QString updateCols;
    QString updateNonDateCols;
};
// What counts is the address, passed to Derived as the key; kCodesTag has another address, which
// keeps the shape and the code lists of one definition apart.
const char kShapeTag = 0;

} // namespace

// The definition passed in supplies just the ERI. Everything else is read through getAttDef, so
// the definition source must already know this ERI when the constructor runs.
PCDataSet::PCDataSet(PCAttributeDef* def, PCGetAttDefFunc definitions)
    : PCObject(nullptr, def->GetERI()), DataSetERI(def->GetERI()), definitions_(std::move(definitions)) {
    // Whatever fails below leaves nothing behind: the owners free the parts built so far, the
    // sub data sets made so far (the last first), the parameters and the table.
    table_ = std::make_unique<QVTable>();
    DS = table_.get();
    params_ = std::make_unique<PCDataSetParams>(this);
    Params = params_.get();
    subDSs_ = std::make_unique<PCSet<PCDataSet>>(true);
    SubDSs = subDSs_.get();
    // The lambda works on this half-built object: it needs DataSetERI and definitions_, which the
    // initialiser list has already set. Its result serves other data sets of the same definition,
    // so it holds plain values and nothing that points back to this one.
    const std::shared_ptr<const PCDataSetShape> shape = getAttDef()->Derived<PCDataSetShape>(&kShapeTag, [this] {
        PCDataSetShape made;
        const XMLNode retrieve = PCXML::getSubNodeByPath(defNode(), QStringLiteral("RETRIEVE"));
        if (retrieve) {
            made.versionCol = retrieve.Attributes(QStringLiteral("VERSION"));
            for (XMLNode c = retrieve.FirstChild(); c; c = c.NextSibling()) {
                if (!isElementNamed(c, "SUBDS"))
                    continue;
                made.subs.append({PCTools::GetFullERI(DataSetERI, qv::upTrim(c.Attributes(QStringLiteral("ERI")))),
                                  qv::upTrim(c.Attributes(QStringLiteral("ALIAS"))),
                                  qv::upTrim(c.Attributes(QStringLiteral("CODE")))});
            }
            const XMLNode cols = PCXML::getSubNodeByPath(retrieve, QStringLiteral("COLUMNS"));
            // The loop does not stop at a match, so with two GENERATED columns the code of the
            // later one is kept.
            for (XMLNode c = cols.FirstChild(); c; c = c.NextSibling())
                if (isElementNamed(c, "COL") && qv::isTrueText(c.Attributes(QStringLiteral("GENERATED"))))
                    made.generatedCol = c.Attributes(QStringLiteral("CODE"));
        }
        // GetUpdateCols writes to the members, which are still empty here, and the result is
        // copied into the shape. A data set that finds the shape ready skips this call and gets
        // both lists from the assignments after the sub data sets.
        GetUpdateCols();
        made.updateCols = UpdateCols;
        made.updateNonDateCols = UpdateNonDateCols;
        return made;
    });
    VersionCol = shape->versionCol;
    for (const PCDataSetShape::Sub& s : shape->subs) {
        auto sub = std::make_unique<PCDataSet>(lookUp(definitions_, s.eri), definitions_);
        sub->Params->SetAliasCode(s.alias);
        sub->Parent = this;
        // The unique_ptr lets go after Add has returned, so an exception from the lookup, the
        // alias or Add still frees the sub data set.
        SubDSs->Add(s.code, sub.get());
        sub.release();
    }
    GeneratedCol = shape->generatedCol;
    UpdateCols = shape->updateCols;
    UpdateNonDateCols = shape->updateNonDateCols;
}

PCDataSet::~PCDataSet() {
    // The parameters and the resolver were made with a pointer to this data set, so they go while
    // the table and the sub data sets still exist.
    params_.reset();
    Params = nullptr;
    TKParser.reset();
    ParserList.reset();
    // CloseAll needs DS and SubDSs, so it runs before either is freed. closeTable handles table
    // engine errors itself; anything else is caught here, because an exception leaving a
    // destructor ends the process.
    try {
        CloseAll();
    } catch (...) {
        qvWarning(lcCoreData, QStringLiteral("data set not closed cleanly: ") + qv::caughtMessage());
    }
    // The share set is a cursor over DS's rows: it goes first.
    ShareSet.reset();
    table_.reset();
    DS = nullptr;
    subDSs_.reset();
    SubDSs = nullptr;
    CrossTableMngr = nullptr;
}

// ---- construction and access ----

PCAttributeDef* PCDataSet::getAttDef() const {
    return lookUp(definitions_, DataSetERI);
}

XMLNode PCDataSet::defNode() const {
    return getAttDef()->GetDefNode();
}

bool PCDataSet::GetHasData() const {
    return DS->active() && DS->recordCount() > 0;
}

PCDataSet* PCDataSet::GetSubDS(const QString& path) {
    if (path.isEmpty())
        return this;
    // Each level takes one step of the path. For "a.b" the head A is found here, that sub data set
    // is asked for "b", and the one found there is asked for "" and returns itself.
    QString head, rest;
    PCTools::SeparateStr(qv::trimStr(path), QChar(u'.'), head, rest);
    PCDataSet* sub = SubDSs->Find(qv::upTrim(head));
    return sub ? sub->GetSubDS(rest) : nullptr;
}

PCExpTkParser* PCDataSet::GetTKParser() {
    if (!TKParser)
        TKParser = std::make_unique<PCExpTkParserDataSet>(this);
    return TKParser.get();
}

PCExpTkParserList* PCDataSet::GetParserList() {
    if (!ParserList) {
        ParserList = std::make_unique<PCExpTkParserList>();
        // The list keeps a bare pointer to the resolver in TKParser, so that resolver must not be
        // replaced while the list is in use.
        ParserList->append(GetTKParser());
    }
    return ParserList.get();
}

PCVariant PCDataSet::GetValues(const QString& formula) {
    PCExpression e;
    return e.GetValueOfExp(formula, GetParserList());
}

void PCDataSet::setDistinctRetrieve(const PCDistinctRetrieve& handler) {
    distRetrieve = handler;
    for (int i = 0; i < SubDSs->Count(); ++i)
        SubDSs->Items(i)->distRetrieve = handler;
}

QVTable* PCDataSet::GetShareSet() {
    if (ShareSet)
        return ShareSet.get();
    // The clone is built in a local and moved to ShareSet after it has succeeded. A failed attempt
    // leaves ShareSet null, and the next call tries again.
    auto share = std::make_unique<QVTable>();
    try {
        share->cloneCursor(*DS, true);
    } catch (const Exception& e) {
        qvWarning(lcCoreData, QStringLiteral("no share set: ") + e.message());
        return nullptr;
    }
    ShareSet = std::move(share);
    return ShareSet.get();
}

// ---- definition getters ----

void PCDataSet::raiseSyntax() const {
    throw PCException(3, DataSetERI, QStringLiteral("PCDataSet"), QStringLiteral("错误数据集语法"));
}

namespace {

// The lists looked up by code: columns, parameters, aliases, formats (PCDataSet::CodeList).
constexpr int kCodeLists = 4;

// The elements of a definition's lists by code, worked out once per definition: a retrieval
// looks its parameters and columns up by code several times over.
struct PCDataSetCodes {
    // The present flag separates two cases: a definition without the container makes findByCode
    // raise, while a container without the wanted code gives a null node.
    struct List {
        bool present = false; // the container is in the definition
        // qv::upTrim of CODE (missing: empty) and the first element of that code, by code.
        std::vector<std::pair<QString, XMLNode>> byCode;
    };
    List lists[kCodeLists];
};
const char kCodesTag = 0;

struct CodeListPlace {
    const char* container;
    const char* element;
};
// The entries stand in the order of the CodeList enum, because findByCode uses one index for both.
// The static_assert there compares the counts alone, so a changed order would compile and search
// the wrong list.
constexpr CodeListPlace kCodeListPlaces[kCodeLists] = {
    {"RETRIEVE.COLUMNS", "COL"}, {"RETRIEVE.PARAMS", "PARAM"}, {"ALIASES", "ALIAS"}, {"FORMATS", "FORMAT"}};

// Compares case-sensitively by code unit, the same order in which findByCode sorts the entries;
// the binary search depends on the two agreeing.
bool codeBefore(const std::pair<QString, XMLNode>& entry, QStringView key) {
    return QStringView(entry.first).compare(key) < 0;
}

// Calls f with qv::upTrim of the code: a short ASCII code is put in upper case on the stack.
template <class F> XMLNode withUpTrimmed(QStringView code, F f) {
    // Trims on the view itself, so no string is made: " qty " becomes "qty" by moving the two ends
    // inwards.
    while (!code.isEmpty() && code.front().unicode() <= u' ')
        code = code.mid(1);
    while (!code.isEmpty() && code.back().unicode() <= u' ')
        code.chop(1);
    // Codes of up to 64 ASCII characters are folded here, "qty" to "QTY". A longer code makes the
    // flag false before the loop starts and another character clears it on the way; both then go
    // through qv::upTrim.
    char16_t upper[64];
    bool ascii = code.size() <= qsizetype(std::size(upper));
    for (qsizetype i = 0; ascii && i < code.size(); ++i) {
        const char16_t c = code[i].unicode();
        ascii = c < 0x80;
        upper[i] = c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
    }
    // The view points into the local buffer, so f has to finish with it before returning and must
    // not keep it.
    if (ascii)
        return f(QStringView(upper, code.size()));
    const QString made = qv::upTrim(code.toString());
    return f(QStringView(made));
}

} // namespace

XMLNode PCDataSet::findByCode(CodeList list, const QString& code) const {
    static_assert(kCodeListCount == kCodeLists);
    const std::shared_ptr<const PCDataSetCodes> codes = getAttDef()->Derived<PCDataSetCodes>(&kCodesTag, [this] {
        PCDataSetCodes made;
        const XMLNode def = defNode();
        for (int i = 0; i < kCodeLists; ++i) {
            PCDataSetCodes::List& to = made.lists[i];
            const XMLNode container = PCXML::getSubNodeByPath(def, QString::fromLatin1(kCodeListPlaces[i].container));
            to.present = bool(container);
            const QLatin1StringView element(kCodeListPlaces[i].element);
            for (XMLNode c = container.FirstChild(); c; c = c.NextSibling())
                if (qv::isElementNamed(c, element))
                    to.byCode.emplace_back(qv::upTrim(c.Attributes(QStringLiteral("CODE"))), c);
            // The first of each code is the one a walk over the children finds.
            std::stable_sort(to.byCode.begin(), to.byCode.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        return made;
    });
    const PCDataSetCodes::List& found = codes->lists[list];
    if (!found.present)
        raiseSyntax();
    // lower_bound stops at the first entry not below the key, which is also the first of several
    // equal codes. With the elements b, a and A in document order, the sorted keys are A, A, B and
    // a search for "a" gives the second element. A blank code matches the first element without a
    // CODE.
    return withUpTrimmed(code, [&found](QStringView key) {
        const auto at = std::lower_bound(found.byCode.begin(), found.byCode.end(), key, codeBefore);
        return at != found.byCode.end() && QStringView(at->first) == key ? at->second : XMLNode();
    });
}

XMLNode PCDataSet::GetColumnsNode() const {
    return PCXML::getSubNodeByPath(defNode(), QStringLiteral("RETRIEVE.COLUMNS"));
}

XMLNode PCDataSet::GetColNode(const QString& code) const {
    return findByCode(kColumns, code);
}

XMLNode PCDataSet::GetParamsNode(const QString& code) const {
    return findByCode(kParams, code);
}

XMLNode PCDataSet::GetAliasNode(const QString& code) const {
    return findByCode(kAliases, code);
}

XMLNode PCDataSet::GetForamtNode(const QString& code) const {
    return findByCode(kFormats, code);
}

// An unknown column gives an empty string, the same as a missing attribute, but a definition
// without a COLUMNS list still raises through findByCode. GetParamAtt behaves alike for PARAMS.
QString PCDataSet::GetColAtt(const QString& code, const QString& attName) const {
    const XMLNode n = GetColNode(code);
    return n ? n.Attributes(attName) : QString();
}

QString PCDataSet::GetParamAtt(const QString& code, const QString& attName) const {
    const XMLNode n = GetParamsNode(code);
    return n ? n.Attributes(attName) : QString();
}

namespace {

// Codes of the children named so; the list's joined text.
QString codeList(const XMLNode& container, const char* elementName) {
    PCStringList list;
    for (XMLNode c = container.FirstChild(); c; c = c.NextSibling())
        if (isElementNamed(c, elementName))
            list.Add(c.Attributes(QStringLiteral("CODE")));
    return list.GetSeparatorString();
}

// The separator goes in once there is text before it: the codes A and B give "A ~ B", and a
// leading empty code leaves no separator behind.
QString blankTildeList(const XMLNode& container, const char* elementName) {
    QString out;
    for (XMLNode c = container.FirstChild(); c; c = c.NextSibling()) {
        if (!isElementNamed(c, elementName))
            continue;
        const QString code = c.Attributes(QStringLiteral("CODE"));
        out = out.isEmpty() ? code : out + QStringLiteral(" ~ ") + code;
    }
    return out;
}

} // namespace

QString PCDataSet::GetColList() const {
    return codeList(GetColumnsNode(), "COL");
}

// A definition without PARAMS raises here, whereas GetColList makes no such check for COLUMNS.
QString PCDataSet::GetParamList() const {
    const XMLNode params = PCXML::getSubNodeByPath(defNode(), QStringLiteral("RETRIEVE.PARAMS"));
    if (!params)
        raiseSyntax();
    return codeList(params, "PARAM");
}

QString PCDataSet::GetAliases() const {
    return blankTildeList(PCXML::getSubNodeByPath(defNode(), QStringLiteral("ALIASES")), "ALIAS");
}

QString PCDataSet::GetFormats() const {
    return blankTildeList(PCXML::getSubNodeByPath(defNode(), QStringLiteral("FORMATS")), "FORMAT");
}

namespace {
QString textAt(const XMLNode& def, const char* path) {
    const XMLNode n = PCXML::getSubNodeByPath(def, QString::fromLatin1(path));
    return n ? n.Text() : QString();
}
} // namespace

QString PCDataSet::GetIDCols() const {
    return qv::trimStr(textAt(defNode(), "RETRIEVE.IDCOLS"));
}

QString PCDataSet::GetSQL() const {
    return textAt(defNode(), "RETRIEVE.SQL");
}

QString PCDataSet::GetPreSQL() const {
    return textAt(defNode(), "RETRIEVE.PRESQL");
}

QString PCDataSet::GetColCons() const {
    return qv::trimStr(textAt(defNode(), "RETRIEVE.PARAMS.CONCOLS"));
}

QString PCDataSet::GetUpdateTable() const {
    const XMLNode n = PCXML::getSubNodeByPath(defNode(), QStringLiteral("RETRIEVE.UPDATE"));
    return n ? n.Attributes(QStringLiteral("TABLE")) : QString();
}

// REALTABLE wins when it holds more than blanks; otherwise the TABLE attribute is returned as
// written, untrimmed.
QString PCDataSet::GetRealUpdateTable() const {
    const XMLNode n = PCXML::getSubNodeByPath(defNode(), QStringLiteral("RETRIEVE.UPDATE"));
    if (!n)
        return QString();
    const QString real = qv::trimStr(n.Attributes(QStringLiteral("REALTABLE")));
    return real.isEmpty() ? n.Attributes(QStringLiteral("TABLE")) : real;
}

QString PCDataSet::GetUpdateWhere() const {
    const XMLNode n = PCXML::getSubNodeByPath(defNode(), QStringLiteral("RETRIEVE.UPDATE"));
    return n ? n.Attributes(QStringLiteral("WHERECOL")) : QString();
}

// Without an update table the method returns before touching the members, so UpdateCols and
// UpdateNonDateCols keep what they held.
void PCDataSet::GetUpdateCols() {
    const QString table = qv::upTrim(GetUpdateTable());
    if (table.isEmpty())
        return;
    PCStringList cols, nonDate;
    for (XMLNode c = GetColumnsNode().FirstChild(); c; c = c.NextSibling()) {
        if (!isElementNamed(c, "COL"))
            continue;
        const QString code = c.Attributes(QStringLiteral("CODE"));
        const QString dbName = c.Attributes(QStringLiteral("DBNAME"));
        // Only table.column names belong to the update table; expressions and aliases never do.
        if (!dbName.contains(QLatin1Char('.')) || dbName.contains(QLatin1Char('(')) ||
            dbName.contains(QLatin1Char(' ')))
            continue;
        // For DBNAME "Orders.QTY" the part before the first dot, put in upper case, is ORDERS, and
        // the column counts when the update table has that name in any case.
        if (qv::upTrim(dbName.left(dbName.indexOf(QLatin1Char('.')))) != table)
            continue;
        // The two tests are independent: a GENERATED column whose DATATYPE is not "11" is listed
        // in nonDate but not in cols, and a plain column of DATATYPE "11" in cols but not in
        // nonDate.
        if (c.Attributes(QStringLiteral("DATATYPE")) != QLatin1String("11"))
            nonDate.Add(code);
        if (!qv::isTrueText(c.Attributes(QStringLiteral("GENERATED"))))
            cols.Add(code);
    }
    UpdateCols = cols.GetSeparatorString();
    UpdateNonDateCols = nonDate.GetSeparatorString();
}

// ---- rows ----

void PCDataSet::closeTable(bool all) {
    // Errors of the table engine end the operation quietly; what was done stays done.
    try {
        // The share set is a cursor over the rows of DS, so it is taken down before the table is
        // emptied and closed.
        if (ShareSet) {
            ShareSet->setIndexName(QString());
            ShareSet->setAggregatesActive(false);
            ShareSet->clearAggregates();
            ShareSet->clearIndexDefs();
            ShareSet.reset();
        }
        if (DS->active()) {
            DS->emptyTable();
            if (all)
                DS->setLogChanges(false);
            DS->setIndexName(QString());
            DS->setAggregatesActive(false);
            DS->clearAggregates();
            DS->clearIndexDefs();
            DS->close();
        }
    } catch (const QVTableError& e) {
        qvWarning(lcCoreData, QStringLiteral("data set not closed: ") + e.message());
        // Leaving here also skips the loop below, so after a table engine error the sub data sets
        // are not closed by this call.
        return;
    }
    // Close empties this table alone; CloseAll goes on through the sub data sets, each of which
    // closes its own in turn.
    if (all)
        for (int i = 0; i < SubDSs->Count(); ++i)
            SubDSs->Items(i)->CloseAll();
}

void PCDataSet::Close() {
    closeTable(false);
}

void PCDataSet::CloseAll() {
    closeTable(true);
}

// The table stays open with its fields, so rows can be added again at once; a closed table and the
// sub data sets are left alone.
void PCDataSet::clearRecords() {
    if (DS->active())
        DS->emptyTable();
}

QString PCDataSet::Sort(const QString& sortText, bool grouping) {
    // A blank text or a closed table leaves the present index and SortStr untouched, so an empty
    // sort text does not undo an earlier sort.
    if (qv::trimStr(sortText).isEmpty() || !DS->active())
        return QString();
    PCStringList items(sortText);
    if (items.Count() == 0)
        return QString();
    // Both lists are built with a leading semicolon that is cut off afterwards. "NAME~QTY=D" gives
    // the fields "NAME;QTY" and the descending list "QTY"; a direction other than D, or none,
    // sorts ascending.
    QString fields, desc;
    for (int i = 0; i < items.Count(); ++i) {
        QString name, dir;
        PCTools::SeparateStr(items[i], QChar(u'='), name, dir);
        fields += QLatin1Char(';') + name;
        if (qv::upTrim(dir) == QLatin1String("D"))
            desc += QLatin1Char(';') + name;
    }
    DS->clearIndexDefs();
    fields.remove(0, 1);
    if (!desc.isEmpty())
        desc.remove(0, 1);
    const QString indexName = QStringLiteral("SortIndex") + QString::number(++SortIndexCounter);
    DS->setIndexName(QString());
    // With grouping, the index gets as many group levels as there are sort items, 2 for
    // "NAME~QTY=D"; a plain sort gets 0.
    DS->addIndex(indexName, fields, desc, fields, grouping ? items.Count() : 0);
    DS->setIndexName(indexName);
    SortStr = sortText;
    return DS->indexName();
}

void PCDataSet::SetSortStr(const QString& sortText) {
    Sort(sortText, false);
}

QString PCDataSet::GetFilter() const {
    return DS->filter();
}

void PCDataSet::SetFilter(const QString& filter) {
    DS->setFilter(filter);
    // Filtering is switched by the text: a blank filter shows all rows again.
    DS->setFiltered(!qv::trimStr(filter).isEmpty());
}

void PCDataSet::FindNearest(const QString& fieldName, const QString& value) {
    // The nearest-key search works on the current index, so the table is first sorted by this one
    // field. This replaces the earlier sort order and SortStr, and the new order stays after the
    // search.
    SetSortStr(fieldName + QStringLiteral("=A"));
    // The key is read in the field's type, as the nearest-key search compares typed values.
    const QVField& f = DS->fieldByName(qv::trimStr(fieldName));
    DS->findNearest({PCTools::ToType(value, f.type())});
}

bool PCDataSet::GoToID(const QString& id) {
    // The whole IDCOLS text is taken as one field name; a closed table or an unknown field gives
    // false without moving the cursor.
    QVField* key = DS->active() ? DS->findField(GetIDCols()) : nullptr;
    if (!key)
        return false;
    const QString want = qv::upTrim(id);
    // The key field reads the current row, so the loop moves the visible cursor. It stops on the
    // first match, and without a match the cursor is left at the end.
    for (DS->first(); !DS->eof(); DS->next())
        if (qv::upTrim(key->asString()) == want)
            return true;
    return false;
}

QString PCDataSet::GetCurRecID() const {
    return DS->fieldByName(GetIDCols()).asString();
}

QString PCDataSet::GetIDs() {
    const QString idCol = GetIDCols();
    if (idCol.isEmpty() || !DS->active())
        return QString();
    // A cursor of its own over every row: the visible cursor stays put, and no filter left on
    // the share set (by a FIND formula) hides rows from the list.
    QVTable walker;
    walker.cloneCursor(*DS, true);
    // The reference is taken once and gives the value of whichever row the walker stands on.
    const QVField& key = walker.fieldByName(idCol);
    PCStringList ids;
    for (walker.first(); !walker.eof(); walker.next()) {
        const QString v = qv::trimStr(key.asString());
        if (ids.IndexOf(v) < 0)
            ids.Add(v);
    }
    return ids.GetSeparatorString();
}

PCVariant PCDataSet::getFieldValue(const QString& fieldName) const {
    return DS->fieldByName(fieldName).value();
}

namespace {

// Runs the store of a value with the field's read-only flag lifted, within an edit of the row.
template <typename Store> void storeInField(PCDataSet& ds, const QString& fieldName, Store store) {
    QVTable* t = ds.DS;
    // A closed or empty table has no row to store in and is passed over silently, while an unknown
    // field name on a table with rows raises.
    if (!t->active() || t->recordCount() == 0)
        return;
    QVField* f = t->findField(fieldName);
    if (!f)
        throw Exception(QStringLiteral("错误字段名称,无法更新值:") + fieldName);
    const bool readOnly = f->readOnly();
    if (readOnly)
        f->setReadOnly(false);
    try {
        // An edit the caller has already begun is joined rather than started anew, and endEdit
        // then posts it together with the caller's earlier changes.
        ds.beginEdit();
        store(*f);
        ds.endEdit();
    } catch (...) {
        // The read-only flag is put back before the exception goes on, so a failed store does not
        // leave the field writable.
        f->setReadOnly(readOnly);
        throw;
    }
    f->setReadOnly(readOnly);
}

} // namespace

void PCDataSet::setFieldValue(const QString& fieldName, const PCVariant& value) {
    storeInField(*this, fieldName, [&](QVField& f) {
        // An unassigned value or empty text is stored as null, and so is 0.0 in a DateTime field.
        // setFieldValueStr has none of these rules and passes its text on to the field.
        if (value.isUnassigned() || value.toString().isEmpty())
            f.clear();
        else if (f.type() == QVFieldType::DateTime && value.toDouble() == 0.0)
            f.clear();
        else
            f.setValue(value);
    });
}

void PCDataSet::setFieldValueStr(const QString& fieldName, const QString& value) {
    storeInField(*this, fieldName, [&](QVField& f) { f.setAsString(value); });
}

void PCDataSet::beginEdit() {
    if (!DS->editing())
        DS->edit();
}

void PCDataSet::endEdit() {
    if (DS->editing())
        DS->post();
}

void PCDataSet::AddField(const QString& fieldList) {
    if (!DS->active())
        throw Exception(QStringLiteral("数据集没有打开"));
    // The widened table is built beside the old one. DS is not replaced until the new fields are
    // checked and the rows copied, so a bad field type raises with the data still in place.
    QVTable temp;
    for (int i = 0; i < DS->fieldCount(); ++i)
        temp.fieldDefs().push_back(DS->field(i)->def());
    PCXML doc(fieldList);
    for (XMLNode c = doc.DocumentElement().FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElement())
            continue;
        const int type = c.Attributes(QStringLiteral("DATETYPE")).trimmed().toInt();
        if (!qvft::isValidCode(type))
            throw Exception(QStringLiteral("错误字段类型:") + c.Attributes(QStringLiteral("DATETYPE")));
        temp.addFieldDef(c.Attributes(QStringLiteral("CODE")), QVFieldType(type),
                         c.Attributes(QStringLiteral("SIZE")).trimmed().toInt(), false,
                         c.Attributes(QStringLiteral("PRECISION")).trimmed().toInt());
    }
    temp.createTable();
    // Every row comes over, filtered out or not, in the order of the data.
    DS->checkBrowseMode();
    QVTable walker;
    walker.cloneCursor(*DS, true);
    const int oldCount = walker.fieldCount();
    for (walker.first(); !walker.eof(); walker.next()) {
        QList<PCVariant> values;
        values.reserve(oldCount);
        for (int i = 0; i < oldCount; ++i)
            values.append(walker.field(i)->value());
        // The old fields were defined first and in the same order, so the values match by
        // position. With 5 old and 2 new fields the list holds 5 values, and nothing is supplied
        // for the last two.
        temp.appendLoaded(values);
    }
    // The walker stands on the rows of DS and is closed before they go. CloseAll then drops the
    // share set over the old structure and closes the sub data sets as well, so they have to be
    // loaded again after this call.
    walker.close();
    CloseAll();
    DS->copyFrom(temp);
}

void PCDataSet::getDistinctFieldsDS(PCStringList* keyFields, PCStringList* extraFields, QVTable* source,
                                    QVTable* dest) {
    if (!source->active())
        throw Exception(QStringLiteral("数据集没有打开无法获得唯一值列表"));
    QList<QVField*> keys, extras;
    auto addDefs = [&](PCStringList* names, QList<QVField*>& out) {
        // A null list counts as empty, so a caller may leave out the keys or the extras.
        for (int i = 0; names && i < names->Count(); ++i) {
            QVField* f = source->findField(names->Strings(i));
            if (!f)
                throw Exception(QStringLiteral("没法发现字段") + names->Strings(i));
            out.append(f);
            bool have = false;
            // A field named among both the keys and the extras, or already defined in the
            // destination, is not defined a second time; names are compared without regard to
            // case.
            for (const QVFieldDef& d : dest->fieldDefs())
                have = have || d.name.compare(f->name(), Qt::CaseInsensitive) == 0;
            if (!have)
                dest->addFieldDef(f->name(), f->type(), f->size(), false, f->precision());
        }
    };
    addDefs(keyFields, keys);
    addDefs(extraFields, extras);
    dest->createTable();
    QList<QVField*> destKeys, destExtras;
    // The destination fields are looked up after createTable, once both lists have added their
    // definitions, and are held in the same order as the source fields so that one index serves
    // both.
    for (QVField* f : keys)
        destKeys.append(&dest->fieldByName(f->name()));
    for (QVField* f : extras)
        destExtras.append(&dest->fieldByName(f->name()));
    // The walk moves the source's own cursor and leaves it at the end. Each row is compared with
    // the rows kept so far, so the time grows with the source rows times the distinct ones.
    for (source->first(); !source->eof(); source->next()) {
        bool found = false;
        for (dest->first(); !dest->eof() && !found; dest->next()) {
            // Key values A, B, A give two rows, and the extras of A come from its first row.
            // Without key fields this stays true, so the first row matches each later one and a
            // single row is kept.
            bool all = true;
            for (int k = 0; k < keys.size() && all; ++k)
                all = destKeys[k]->value() == keys[k]->value();
            found = all;
        }
        if (found)
            continue;
        dest->append();
        for (int k = 0; k < keys.size(); ++k)
            destKeys[k]->setValue(keys[k]->value());
        for (int k = 0; k < extras.size(); ++k)
            destExtras[k]->setValue(extras[k]->value());
        dest->post();
    }
}
