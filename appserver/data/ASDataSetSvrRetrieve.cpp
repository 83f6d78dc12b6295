// Retrieval of a data set: the statement from the definition and the run-time parameters, the
// grouped form of SYS_GROUPBY, sub data sets, field files, records by ID, rows into a query or a
// new table, and the write-back.
#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASClientDSUpdate.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASMessageAdapter.h"
#include "appserver/db/ASIDList.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCCompressor.h"
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataArea.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/data/PCNodeMatch.h"
#include "core/data/PCSQLSyntax.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVSettings.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Compared on the parser's text: a retrieval walks these children for every data set it fills.
bool sameName(const XMLNode& node, const char* name) {
    return qv::isElementNamed(node, QLatin1StringView(name));
}

// The items of a comma list, trimmed; an empty item is refused with the list.
QStringList listItems(const QString& list, const char* what) {
    // "A, B" gives A and B, while "A,,B" and "A," throw. Splitting an empty list gives one empty
    // item, so that throws as well; callers test for an empty list beforehand.
    QStringList items;
    for (const QString& item : list.split(QLatin1Char(',')))
        items << qv::trimStr(item);
    if (items.contains(QString()))
        throw Exception(QStringLiteral("错误的列代码列表 %1:%2").arg(QString::fromLatin1(what), list));
    return items;
}

// Folders field files may be read from besides the enterprise folder: the settings item
// FIELDFILEPATHS, folders separated by ";".
QStringList extraFieldFileFolders() {
    // Without the setting the list is empty and only the enterprise folder remains. Blank entries
    // are dropped, so "D:/a; ;E:/b" gives two folders.
    const QString text =
        QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("FIELDFILEPATHS")).value_or(QString());
    QStringList folders;
    for (const QString& f : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!qv::trimStr(f).isEmpty())
            folders << qv::trimStr(f);
    return folders;
}

// The real file of an absolute path when it lies below the folder (links resolved), else empty.
QString below(const QString& folder, const QString& path) {
    // Canonical paths have links and ".." resolved and are empty for anything that does not exist.
    // The slash added to the root matters: without it, /data/files2/x would pass as lying below
    // /data/files.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString real = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + QLatin1Char('/')))
        return QString();
    return real;
}

} // namespace

// The order is fixed: the restrictions must be on the parameters before ParseSQL composes the
// statement, and PreSQL and SQL are read only after it. Formulas between braces are replaced last,
// in the composed text.
void ASDataSetSvr::getSQL(PCDataSetParams* params, QString& preSQL, QString& sql) {
    restrictToDataArea(params);
    params->ParseSQL(dbConnection_->GetDBType());
    preSQL = replaceSysValue(params->PreSQL);
    sql = replaceSysValue(params->SQL);
}

void ASDataSetSvr::restrictToDataArea(PCDataSetParams* params) {
    // Restrictions of an earlier call are dropped first, so repeated retrievals do not pile them
    // up. This happens even when no new ones follow, as without a session or with a blank data
    // area.
    params->ClearRestrictions();
    const std::shared_ptr<PCLoginSession> session = batchSession();
    if (!session)
        return;
    const QString definition = session->getDataAreaDef();
    if (qv::trimStr(definition).isEmpty())
        return;
    const PCDataArea area(definition);
    // The boolean passed to Restrict chooses the area: false for READ, true for WRITE. The two
    // tests are independent, so an ordinary data set gets both after RestrictToWriteArea, and an
    // edit data set gets the WRITE one alone.
    const QString entity = PCTools::ERIEntityCode(FERI);
    if (!PCDataArea::IsEditDataSet(FERI))
        area.Restrict(entity, false, params);
    if (writeArea_)
        area.Restrict(entity, true, params);
}

void ASDataSetSvr::RestrictToWriteArea() {
    // The flag works on later calls of getSQL; a statement that is already assembled keeps its old
    // conditions.
    writeArea_ = true;
}

void ASDataSetSvr::Retrieve(const QString& asParam) {
    dataSet_->GetParams()->SetParamsStr(asParam);
    Retrieve();
}

QList<ASDataSetRows::Row> ASDataSetSvr::retrieveRows(const QString& alias, const Row& params) {
    // The alias is chosen before ParamsOf, which then finds its element or adds an empty one to
    // hold the values.
    dataSet_->GetParams()->SetAliasCode(alias);
    PCDataSetParams* values = ParamsOf(dataSet_.get());
    for (const auto& [name, value] : params)
        values->SetParams(name, value);
    Retrieve();
    QList<Row> rows;
    QVTable& table = *getClientDS();
    // Each row becomes name and text pairs in field order. The loop moves the table's own cursor,
    // which stands past the last record afterwards.
    for (table.first(); !table.eof(); table.next()) {
        Row row;
        for (int i = 0; i < table.fieldCount(); ++i)
            row.append({table.field(i)->name(), table.field(i)->asString()});
        rows.append(row);
    }
    return rows;
}

// Everything starts from getSQL, so the plain and the grouped form read under the same
// restrictions. The plain form opens the statement as it is; the grouped one wraps it and skips
// sub data sets and adapters.
void ASDataSetSvr::Retrieve() {
    PCDataSetParams* params = dataSet_->GetParams();
    QString preSQL, sql;
    getSQL(params, preSQL, sql);
    const QString groupBy =
        qv::trimStr(params->GetParamNode(QStringLiteral("SYS_GROUPBY")).Attributes(QStringLiteral("VALUE")));
    // The order list is used here only together with SYS_GROUPBY; the plain branch below does not
    // look at it.
    const QString orderBy =
        qv::trimStr(params->GetParamNode(QStringLiteral("SYS_ORDERBY")).Attributes(QStringLiteral("VALUE")));
    if (groupBy.isEmpty()) {
        openRows(preSQL, sql, true);
    } else {
        // Both lists reach the statement as they stand: every item must be a column code.
        auto checkCode = [this](const QString& code, const QString& list) {
            // Being a column of the data set is not enough: the code must also be a valid XML
            // name, which rules out spaces, quotes, commas and parentheses that would change the
            // statement.
            if (!dataSet_->GetColNode(code) || !XMLNode::isValidName(code))
                throw Exception(QStringLiteral("错误的列代码:") + code + QStringLiteral(" 在 ") + list);
        };
        const QStringList groups = listItems(groupBy, "SYS_GROUPBY");
        for (const QString& code : groups)
            checkCode(code, groupBy);
        QStringList orders;
        if (!orderBy.isEmpty()) {
            for (const QString& item : listItems(orderBy, "SYS_ORDERBY")) {
                // "NAME Desc" splits into two words; the second is taken off as " desc", one word
                // is left, and "NAME desc" joins the order list. "NAME down" keeps both words and
                // is refused, as is anything longer.
                QStringList words = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                QString direction;
                if (words.size() == 2 && (words[1].compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0 ||
                                          words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0))
                    direction = QLatin1Char(' ') + words.takeLast().toLower();
                if (words.size() != 1)
                    throw Exception(QStringLiteral("错误的列代码:") + item + QStringLiteral(" 在 ") + orderBy);
                checkCode(words[0], orderBy);
                orders << words[0] + direction;
            }
        }
        // Groups DEPT and YEAR with the order "YEAR desc" give: select distinct DEPT,YEAR from
        // (the statement) t order by YEAR desc. The data area stands in the inner statement, so
        // the combinations come only from rows the session may read.
        QString grouped = QStringLiteral(" select distinct ") + groups.join(QLatin1Char(',')) +
                          QStringLiteral(" from (") + sql + QStringLiteral(" ) t ");
        if (!orders.isEmpty())
            grouped += QStringLiteral(" order by ") + orders.join(QLatin1Char(','));
        // A distinct combination may stand for many records, so the rows are opened without update
        // columns or a condition to find them again.
        openRows(preSQL, grouped, false);
    }
    // The distinct rows lack the columns the sub data sets take their parameters from.
    if (groupBy.isEmpty() && dataSet_->GetHasData()) {
        RetrieveSubDS();
        AfterRetrieveAdapter();
    }
    // Files are loaded last, and also when the table is open but empty, in which case the row
    // loops have nothing to do.
    if (getClientDS()->active())
        loadFieldFile();
}

void ASDataSetSvr::openRows(const QString& preSQL, const QString& sql, bool withUpdate) {
    // The pre-statement runs alone before the statement, on every engine.
    if (!qv::trimStr(preSQL).isEmpty())
        dbConnection_->ExeSQL(preSQL);
    // The update columns and the condition columns go to GetRS together with the statement; a read
    // that is not meant for writing back passes both as empty.
    if (withUpdate) {
        // WHERECOL "UPD", as the designer writes it, names no column: the rows are then found
        // again by the update table's columns that are no date, as the data set derives them.
        QString where = dataSet_->GetUpdateWhere();
        if (qv::upTrim(where) == QLatin1String("UPD"))
            where = dataSet_->UpdateNonDateCols;
        dbConnection_->GetRS(sql, dataSet_->UpdateCols, where, *getClientDS());
    } else
        dbConnection_->GetRS(sql, QString(), QString(), *getClientDS());
}

// Works through the SUBDS elements of RETRIEVE in document order. Parameter values are computed
// once from the record that is current at the call, not once for each row, so Retrieve calls this
// only when there is data.
void ASDataSetSvr::RetrieveSubDS() {
    const XMLNode retrieve = GetAttributeDef()->getSubDefNode(QStringLiteral("RETRIEVE"));
    if (!retrieve)
        return;
    for (XMLNode subNode = retrieve.FirstChild(); subNode; subNode = subNode.NextSibling()) {
        if (!subNode.IsElement() || !sameName(subNode, "SUBDS"))
            continue;
        PCDataSet* sub = dataSet_->GetSubDS(qv::trimStr(subNode.Attributes(QStringLiteral("CODE"))));
        // A code that the data set does not know is passed over without an error.
        if (!sub)
            continue;
        for (XMLNode p = subNode.FirstChild(); p; p = p.NextSibling()) {
            if (!p.IsElement() || !sameName(p, "RETRIEVEPARAM"))
                continue;
            // The formula is evaluated over this service's rows, but its value is set on the sub
            // data set's parameters.
            const QString value = GetValues(p.Attributes(QStringLiteral("VALUE"))).toString();
            ParamsOf(sub)->SetParams(qv::trimStr(p.Attributes(QStringLiteral("CODE"))), value);
        }
        // The sub data set is read by a service of its own for its own ERI, so it gets the data
        // area of its own entity, and its sub data sets are filled by the same path. That service
        // ends with this pass of the loop, so the rows are carried over as XML data.
        ASDataSetSvr subService(dbConnection_, sub->GetERI());
        subService.Retrieve(sub->GetParams()->GetParamsStr());
        sub->SetXMLData(subService.getDataSet()->GetXMLData());
    }
}

void ASDataSetSvr::loadFieldFile() {
    const XMLNode files = GetAttributeDef()->getSubDefNode(QStringLiteral("RETRIEVE.COLUMNS.FILES"));
    if (!files)
        return;
    QVTable& rows = *getClientDS();
    for (XMLNode file = files.FirstChild(); file; file = file.NextSibling()) {
        if (!file.IsElement() || !sameName(file, "FILE"))
            continue;
        // The field is looked up once for each FILE element and the reference is used for every
        // row, always meaning the record the cursor stands on.
        QVField& blob = rows.fieldByName(file.Attributes(QStringLiteral("BLOBFIELD")));
        const QString pathFormula = qv::trimStr(file.Attributes(QStringLiteral("FILEPATHEXP")));
        const bool picture = qv::upTrim(file.Attributes(QStringLiteral("ISIMAGE"))) == QLatin1String("TRUE");
        for (rows.first(); !rows.eof(); rows.next()) {
            // The path is computed anew for each record, because the formula may use that record's
            // columns.
            const QString path = GetValues(pathFormula).toString();
            if (picture) {
                // Pictures are stored as the raw bytes of the file, other files as the compressed
                // text that loadFieldFile with a path returns.
                const QString real = fieldFilePath(path);
                QFile f(real);
                // A file that is refused, missing or unreadable leaves the field as it was
                // retrieved; the record is not even put into edit mode.
                if (real.isEmpty() || !f.open(QIODevice::ReadOnly))
                    continue;
                rows.edit();
                blob.setAsBytes(f.readAll());
                rows.post();
            } else {
                const QString content = loadFieldFile(blob.name(), path);
                if (content.isEmpty())
                    continue;
                rows.edit();
                blob.setAsString(content);
                rows.post();
            }
        }
    }
}

QString ASDataSetSvr::fieldFilePath(const QString& path) const {
    QString p = qv::trimStr(path);
    if (p.isEmpty())
        return QString();
    // One kind of separator from here on: the folder test in below compares with forward slashes.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString root = enterprise_ ? enterprise_->GetPath() : QString();
    QString real;
    // A relative path is looked up in the enterprise folder only, and without an enterprise it
    // finds nothing. The extra folders apply to absolute paths alone.
    if (QDir::isRelativePath(p)) {
        if (!root.isEmpty())
            real = ASEnterprise::ConfinedPath(root, p);
    } else {
        if (!root.isEmpty())
            real = below(root, p);
        // The enterprise folder has been tried by now; the extra folders follow in the order of
        // the setting, and the first that contains the file wins.
        for (const QString& folder : extraFieldFileFolders())
            if (real.isEmpty())
                real = below(folder, p);
    }
    if (real.isEmpty()) {
        if (QFileInfo::exists(p) || !root.isEmpty())
            qvInfo(lcASData, QStringLiteral("field file outside the permitted folders refused: ") + path);
        return QString();
    }
    // A directory inside a permitted folder gets this far too, so only a regular file is let
    // through.
    return QFileInfo(real).isFile() ? real : QString();
}

QString ASDataSetSvr::loadFieldFile(const QString& asFieldName, const QString& asFieldPath) {
    Q_UNUSED(asFieldName);
    const QString real = fieldFilePath(asFieldPath);
    if (real.isEmpty())
        return QString();
    return PCCompressor::CompressBinFileToString(real);
}

void ASDataSetSvr::RetrieveDSByID(const QString& asParam, const QString& asIDs) {
    // The parameters go in first, and the ID filter is then set on top of them by the other
    // overload.
    dataSet_->GetParams()->SetParamsStr(asParam);
    RetrieveDSByID(asIDs);
}

void ASDataSetSvr::RetrieveDSByID(const QString& asIDs) {
    // Each ID is checked as every other list of record IDs is: a whole number, or the retrieval
    // fails before any statement. No ID at all reads no row.
    QStringList quoted;
    // "12~15" becomes '12','15' and the filter reads: key column in ('12','15'). wholeNumber is
    // called for the exception it throws, which is what allows the IDs to be put into the
    // statement as text.
    for (const QString& id : ASIDList::split(asIDs)) {
        ASIDList::wholeNumber(id);
        quoted << QLatin1Char('\'') + id + QLatin1Char('\'');
    }
    // An empty pair of parentheses after "in" is not valid SQL, so the list gets one empty
    // literal.
    if (quoted.isEmpty())
        quoted << QStringLiteral("''");
    // The filter becomes part of the SQL, so it takes the ID column's DBNAME attribute instead of
    // its code.
    const QString keyColumn = dataSet_->GetColAtt(dataSet_->GetIDCols(), QStringLiteral("DBNAME"));
    ParamsOf(dataSet_.get())
        ->SetUserFilter(keyColumn + QStringLiteral(" in (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')'));
    Retrieve();
}

// The rows go past the client data set, so no sub data sets, adapters or field files are
// processed. The parameters must be set beforehand, and the pre-statement has to run first, as in
// openRows.
void ASDataSetSvr::RetrieveToADOQuery(ASQuery* query) {
    QString preSQL, sql;
    getSQL(dataSet_->GetParams(), preSQL, sql);
    if (!qv::trimStr(preSQL).isEmpty())
        dbConnection_->ExeSQL(preSQL);
    dbConnection_->RetrieveDS(sql, query);
}

void ASDataSetSvr::RetrieveToTable(const QString& tableName) {
    QString preSQL, sql;
    getSQL(dataSet_->GetParams(), preSQL, sql);
    PCSQLSyntax syntax;
    syntax.SetSQL(sql, QString(), QString());
    // The name reaches the statement as it stands: a plain name only.
    const QString name = qv::trimStr(tableName);
    // A valid XML name may still contain a colon, a dot or a hyphen, so these are refused one by
    // one: T_2024 passes, while dbo.T and a-b do not.
    if (!XMLNode::isValidName(name) || name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('.')) ||
        name.contains(QLatin1Char('-')))
        throw Exception(QStringLiteral("错误的表名称:") + tableName);
    // The name is checked and the statement built before anything is executed, so a bad table name
    // fails without the pre-statement having run.
    const QString into = syntax.GetIntoTableSQL(name);
    if (!qv::trimStr(preSQL).isEmpty())
        dbConnection_->ExeSQL(preSQL);
    dbConnection_->ExeSQL(into);
}

void ASDataSetSvr::UpdateDS(ASUpdateStatuses statuses) {
    ASClientDSUpdate::UpdateClientDS(dbConnection_, this, statuses);
}

void ASDataSetSvr::AfterRetrieveAdapter() {
    // Only ADAPTER elements directly below the definition's root count. They run one after another
    // in document order, and Retrieve calls this after the sub data sets have been filled.
    const XMLNode def = GetAttributeDef()->getSubDefNode(QString());
    for (XMLNode node = def.FirstChild(); node; node = node.NextSibling()) {
        if (!node.IsElement() || !sameName(node, "ADAPTER"))
            continue;
        ASMessageAdapterDataSetRetrieve adapter(this, node);
        adapter.GenerateMessages();
    }
}
