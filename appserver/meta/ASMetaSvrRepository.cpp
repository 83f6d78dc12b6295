// The definition repository: entity definitions kept per product (c_cpdn), repository entity
// (c_cpst) and version (c_stdy), fetched by anyone with a session and uploaded only from the
// hosts that the home enterprise lists.
#include "appserver/base/ASBatchContext.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/meta/ASMetaSvr.h"
#include "appserver/sn/ASSNSvr.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"

#include <optional>

namespace {

// Stores and serves entity definitions on three levels, product, entity and version number, where
// each lookup uses the ID found on the level above. Fetching walks down these levels and returns
// the stored text. An upload first checks the host against the UPLOAD list of the home enterprise,
// then the version number, then the product, and only after that creates or updates the entity row
// and the version row. With this order a refused upload has written nothing. Products are only
// looked up here, so an unknown one is an error and is not created.
const QString kHomeEnterprise = QStringLiteral("QVHOME6");
// The database server's time cut to whole seconds.
const QString kServerTime = QStringLiteral("CONVERT(DATETIME,CONVERT( CHAR(255),GETDATE(),120),120)");

[[noreturn]] void fail(const QString& message) {
    throw PCException(etError, QString(), QStringLiteral("ASMetaSvr"), message);
}

// The fetch also ends here for an unknown entity or an empty version, so the message alone does
// not tell which level was missing.
[[noreturn]] void noProduct() {
    fail(QStringLiteral("无法获得产品的定义"));
}

// Codes match trimmed and upper-cased against the stored code without trailing blanks.
const QString kCodeMatches = QStringLiteral(" upper(rtrim(ecode)) = ? ");

// The partner of kCodeMatches: wherever that condition is used, the bound value has to come from
// here, because the SQL side is upper-cased. "order " is bound as ORDER.
PCVariant codeValue(const QString& code) {
    return PCVariant(code.trimmed().toUpper());
}

// The version number of an upload: the third "."-part of a dotted text, "0" for fewer parts.
QString uploadVersionNumber(const QString& version) {
    // "7" stays "7", "1.0.12" gives "12" and "1.2" gives "0". Whether the outcome is a number is
    // left to numberOf.
    if (!version.contains(QLatin1Char('.')))
        return version;
    const QStringList parts = version.split(QLatin1Char('.'));
    return parts.size() >= 3 ? parts[2].trimmed() : QStringLiteral("0");
}

// The version number of a fetch: the third part of a text of exactly three "~"-parts.
QString fetchVersionNumber(const QString& version) {
    // "P~ORDER~12" gives "12". A text with two or four parts comes back whole, and since it then
    // fails numberOf, the fetch answers it with an empty text.
    const QStringList parts = version.split(QLatin1Char('~'));
    return parts.size() == 3 ? parts[2].trimmed() : version;
}

// Returns nothing for a text that is no whole number or does not fit 64 bits. The optional keeps
// version 0, which uploadVersionNumber can produce, apart from a failed conversion.
std::optional<qint64> numberOf(const QString& text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

// An unknown product throws, while a known product without entities answers with an empty ENTITYS
// element.
QString ASMetaSvr::RpsGetEntitys(const QString& product) {
    const QString cpid =
        dbConnection_->GetValue(QStringLiteral(" select cpid from c_cpdn where") + kCodeMatches, {codeValue(product)});
    if (cpid.trimmed().isEmpty())
        noProduct();
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral(" select cpstid, ecode, ename, estatus, typecurver, createby, createtime, modifyby, "
                           "modifytime from c_cpst where cpid = ? ");
    q.Params = {PCVariant(cpid.trimmed().toLongLong())};
    q.Open();
    PCXML doc(QStringLiteral("<ENTITYS/>"));
    const XMLNode root = doc.DocumentElement();
    // The order in which the attributes are written. It differs from the select's order, which
    // does no harm because the columns are read by name; each name must occur in the select,
    // though.
    static const char* const columns[] = {"cpstid",   "ecode",      "ename",    "estatus",   "typecurver",
                                          "modifyby", "modifytime", "createby", "createtime"};
    for (q.First(); !q.Eof(); q.Next()) {
        const XMLNode entity = root.AddChild(QStringLiteral("ENTITY"));
        for (const char* column : columns)
            entity.SetAttribute(QLatin1String(column), q.AsString(QLatin1String(column)));
    }
    return root.XML();
}

// The entity is searched within the product's cpid and the version within the entity's cpstid, so
// an entity code used in two products leads to the right definition. An unknown product or entity
// throws; a version that is not a number gives a null text instead.
QString ASMetaSvr::RpsGetEntityDef(const QString& product, const QString& entityCode, const QString& version) {
    const QString cpid =
        dbConnection_->GetValue(QStringLiteral(" select cpid from c_cpdn where") + kCodeMatches, {codeValue(product)})
            .trimmed();
    if (cpid.isEmpty())
        noProduct();
    const QString cpstid =
        dbConnection_
            ->GetValue(QStringLiteral(" select cpstid from c_cpst where cpid = ? and") + kCodeMatches,
                       {PCVariant(cpid.toLongLong()), codeValue(entityCode)})
            .trimmed();
    if (cpstid.isEmpty())
        noProduct();
    // Tested apart from the number check below, which would answer an empty text quietly:
    // "P~ORDER~ " has a blank third part and is refused as an error.
    const QString number = fetchVersionNumber(version);
    if (number.isEmpty())
        noProduct();
    // xbb is a number: a version that is none was never stored.
    const std::optional<qint64> xbb = numberOf(number);
    if (!xbb)
        return QString();
    return dbConnection_->GetValue(QStringLiteral(" select dynr from c_stdy where cpstid = ? and xbb = ? "),
                                   {PCVariant(cpstid.toLongLong()), PCVariant(*xbb)});
}

// Works on two levels in turn, c_cpst for the entity and c_stdy for the version. Uploading a
// version number again replaces its text, and a new number adds a row beside the older ones.
// typecurver takes the number of the latest upload, not the highest: after 12, an upload of 11
// leaves 11 there.
void ASMetaSvr::RpsSetEntityDef(const QString& product, const QString& hostID, const QString& entityCode,
                                const QString& version, const QString& def) {
    ASEnterprise* enterprise = ASEnterprise::of(dbConnection_);
    if (!enterprise)
        fail(QStringLiteral("错误ERI,没有企业代码存在") + kHomeEnterprise);
    ASEnterprise* home = enterprise->getMarketplaceEnterprise(kHomeEnterprise);
    PCAttributeDef* homeDef = home->getAttDef(kHomeEnterprise + QStringLiteral(".ENTERPRISE.DEFAULT"));
    const XMLNode upload = homeDef->getSubDefNode(QStringLiteral("UPLOAD"));
    PCXML doc(def);

    // The uploading host is the bound session's (name, address or hardware address); the
    // identifier the caller names must be listed as well.
    const PCLoginSession* session = batchSession().get();
    // Refusal is the default: the flag stays false when the home definition has no UPLOAD node or
    // no session is bound.
    bool permitted = false;
    if (upload && session) {
        // The list is one text with "~" between hosts. Entries are trimmed and compared without
        // regard to case, so "PC1~ pc2" lists PC2.
        const QStringList hosts = upload.Text().split(QLatin1Char('~'));
        // A blank host is turned away before the comparison, because an empty entry, as in
        // "PC1~~PC2", would otherwise match a session that lacks a host name or address.
        const auto listed = [&hosts](const QString& host) {
            if (host.trimmed().isEmpty())
                return false;
            for (const QString& listedHost : hosts)
                if (listedHost.trimmed().compare(host.trimmed(), Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        permitted = listed(hostID) &&
                    (listed(session->getHostName()) || listed(session->getHostIP()) || listed(session->getHostMac()));
    }
    if (!permitted) {
        qvInfo(lcASMeta, QStringLiteral("refused: RpsSetEntityDef from host ") + hostID + QStringLiteral(" by ") +
                             (session ? session->getUserCode() : QStringLiteral("no session")));
        fail(QStringLiteral("你没有权限执行此功能"));
    }

    // The version is kept in two forms: the text goes into typecurver and the integer into xbb.
    // "1.0.x" yields "x" and ends here, before a row is touched.
    const QString number = uploadVersionNumber(version);
    const std::optional<qint64> xbb = numberOf(number);
    if (!xbb)
        fail(QStringLiteral("'%1' 不是有效的整数").arg(number));

    // Read as a row and not through GetValue because two columns are needed: cpid for the lookups,
    // and ename, which a new version row stores.
    ASQuery productRow(dbConnection_);
    productRow.SQL = QStringLiteral(" select cpid, ename from c_cpdn where") + kCodeMatches;
    productRow.Params = {codeValue(product)};
    productRow.Open();
    productRow.First();
    if (productRow.Eof() || productRow.AsString(QStringLiteral("cpid")).trimmed().isEmpty())
        noProduct();
    const qint64 cpid = productRow.AsString(QStringLiteral("cpid")).trimmed().toLongLong();
    const QString productName = productRow.AsString(QStringLiteral("ename"));

    // The session cannot be null at this point, since without one permitted stays false and the
    // call has already ended.
    const QString user = session->getUserName();
    // This name is all that is taken from the parsed document; the definition is stored further
    // down as the text that was received.
    const QString entityName = doc.DocumentElement().Attributes(QStringLiteral("ename"));
    QString cpstid = dbConnection_
                         ->GetValue(QStringLiteral(" select cpstid from c_cpst where cpid = ? and") + kCodeMatches,
                                    {PCVariant(cpid), codeValue(entityCode)})
                         .trimmed();
    // A new entity gets its ID from the number service. It is put into cpstid, because the version
    // part below needs the ID whichever branch ran.
    if (cpstid.isEmpty()) {
        ASSNSvr numbers(dbConnection_, GetERI());
        cpstid = numbers.GetCurSNField(QStringLiteral("c_cpst"), QStringLiteral("cpstid"), QVFieldType::Integer,
                                       QStringLiteral("MODEL_c_cpst"));
        // The server time is joined in as SQL text and estatus and tranmemo are constants, so
        // seven placeholders serve eleven columns. The parameters must keep their order around
        // these gaps.
        dbConnection_->ExeSQL(QStringLiteral(" insert into c_cpst (cpstid, cpid, ecode, createby, createtime, "
                                             "modifyby, modifytime, estatus, tranmemo, ename, typecurver) values "
                                             "(?, ?, ?, ?, ") +
                                  kServerTime + QStringLiteral(", ?, ") + kServerTime +
                                  QStringLiteral(", 1, '', ?, ?) "),
                              {PCVariant(cpstid.toLongLong()), PCVariant(cpid), PCVariant(entityCode), PCVariant(user),
                               PCVariant(user), PCVariant(entityName), PCVariant(number)});
    } else {
        // A re-upload counts as the entity's creation too.
        dbConnection_->ExeSQL(QStringLiteral(" update c_cpst set ename = ?, createby = ?, createtime = ") +
                                  kServerTime + QStringLiteral(", modifyby = ?, modifytime = ") + kServerTime +
                                  QStringLiteral(", typecurver = ? where cpstid = ? "),
                              {PCVariant(entityName), PCVariant(user), PCVariant(user), PCVariant(number),
                               PCVariant(cpstid.toLongLong())});
    }

    // Searched by the integer, so "1.0.07" and "1.0.7" both bind 7 and reach the same row.
    const QString cpstdyid =
        dbConnection_
            ->GetValue(QStringLiteral(" select cpstdyid from c_stdy where cpstid = ? and xbb = ? "),
                       {PCVariant(cpstid.toLongLong()), PCVariant(*xbb)})
            .trimmed();
    if (cpstdyid.isEmpty()) {
        ASSNSvr numbers(dbConnection_, GetERI());
        const QString id = numbers.GetCurSNField(QStringLiteral("c_stdy"), QStringLiteral("cpstdyid"),
                                                 QVFieldType::Integer, QStringLiteral("MODEL_c_stdy"));
        // Eight placeholders for thirteen columns, with the times and the constants written into
        // the statement as for c_cpst above. The user is bound twice, for createby and modifyby.
        dbConnection_->ExeSQL(
            QStringLiteral(" insert into c_stdy (cpstdyid, xbb, cpstid, ecode, createby, "
                           "createtime, modifyby, modifytime, estatus, tranmemo, xstatus, ename, "
                           "dynr) values (?, ?, ?, ?, ?, ") +
                kServerTime + QStringLiteral(", ?, ") + kServerTime + QStringLiteral(", 1, '', 1, ?, ?) "),
            {PCVariant(id.toLongLong()), PCVariant(*xbb), PCVariant(cpstid.toLongLong()), PCVariant(entityCode),
             PCVariant(user), PCVariant(user), PCVariant(productName), PCVariant(def)});
    } else {
        // Replaces the text and the modification data only. Unlike the entity row above, a version
        // row keeps its createby and createtime when it is uploaded again.
        dbConnection_->ExeSQL(QStringLiteral(" update c_stdy set dynr = ?, modifyby = ?, modifytime = ") + kServerTime +
                                  QStringLiteral(" where cpstdyid = ? "),
                              {PCVariant(def), PCVariant(user), PCVariant(cpstdyid.toLongLong())});
    }
}
