// Update distribution: a publishing database lists its published updates and hands out their
// packages, signed with the update key of the settings; an enterprise applies a package only
// when the signature matches its own key, so a package altered on the way, or one nobody signed,
// changes nothing.
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/meta/ASMetaSvr.h"
#include "appserver/rights/ASPasswordHash.h"
#include "appserver/system/ASSysSvr.h"
#include "core/base/PCCompressor.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/tools/PCTools.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMessageAuthenticationCode>

namespace {

const QString kClassName = QStringLiteral("ASSysSvr");

// The trimmed, upper-cased node name is compared with the name as given, so callers must pass it
// in upper case. Text nodes and other non-elements never match.
bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// Looks at direct children only, in document order. Without a match it returns an empty node,
// which tests false in the callers' conditions.
XMLNode firstChildNamed(const XMLNode& parent, const char* name) {
    for (XMLNode child = parent.FirstChild(); child; child = child.NextSibling())
        if (named(child, name))
            return child;
    return XMLNode();
}

// Each field with its length first, so no two different packages give the same bytes.
void addField(QByteArray& out, const QByteArray& bytes) {
    // The length goes in as four bytes, highest first. The fields "AB" and "C" become 00 00 00 02
    // A B 00 00 00 01 C, while "A" and "BC" become 00 00 00 01 A 00 00 00 02 B C, so moving a
    // character across a field border changes the result.
    const quint32 n = quint32(bytes.size());
    const char length[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    out.append(length, 4);
    out.append(bytes);
}

// The part after the last "/", "\" or ":": a file never lands outside its folder by its name.
QString lastComponent(const QString& fileName) {
    qsizetype cut = -1;
    // All three separators are tried on every platform and the rightmost wins: in "a/b\c.txt" the
    // cut is 3 and "c.txt" remains. Without a separator the cut stays -1 and the whole name is
    // kept; a name ending in a separator gives an empty string, which applyUpdateFile skips.
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cut = std::max(cut, fileName.lastIndexOf(c));
    return fileName.mid(cut + 1);
}

// Both lists and their order are part of the signed bytes, so publisher and enterprise must use
// identical ones or every signature fails to match. SIGNATURE is left out because it is added
// after the calculation and must not influence the check.
const char* const kUpdateAttributes[] = {"ID", "METAID", "TYPE", "ECODE", "TRANTIME", "MEMO"};
const char* const kFileAttributes[] = {"FILENAME", "FILETYPE", "FILEPATH"};

} // namespace

// A missing setting reads as an empty key. The publisher then sends packages without a signature,
// and ApplyUpdate refuses every package.
QString ASSysSvr::UpdateKey() {
    return qv::trimStr(
        QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("UPDATEKEY")).value_or(QString()));
}

// Computes an HMAC-SHA256 over the listed attributes and the files, returned as lower-case hex.
// Publisher and enterprise both call it, so any change to the bytes fed in has to reach both sides
// together.
QString ASSysSvr::UpdateSignature(const XMLNode& update, const QString& key) {
    QByteArray data("QVUPDATE1");
    for (const char* name : kUpdateAttributes)
        addField(data, update.Attributes(QLatin1String(name)).toUtf8());
    // Files are signed in document order, so reordering them breaks the signature as much as
    // editing them. Children other than FILE are passed over here, just as ApplyUpdate passes over
    // them when it applies the package.
    for (XMLNode file = update.FirstChild(); file; file = file.NextSibling()) {
        if (!named(file, "FILE"))
            continue;
        // The marker opens each file's group of fields, followed by three attributes and the
        // decoded content: five fields per file.
        addField(data, QByteArrayLiteral("FILE"));
        for (const char* name : kFileAttributes)
            addField(data, file.Attributes(QLatin1String(name)).toUtf8());
        // The content as it will be decoded: line breaks inside the text do not matter.
        addField(data, PCCompressor::decodeBase64(file.Text().toLatin1()));
    }
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(data, key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Type "0" lists updates and reads only metaID; type "1" builds packages and reads only updateIDs.
// The type is compared as given, without trimming, and any other value raises.
QString ASSysSvr::Update(const QString& metaID, const QString& updateIDs, const QString& type) {
    if (type == QLatin1String("0"))
        return getUpdateListXML(metaID, QString());
    if (type == QLatin1String("1"))
        return getUpdateByID(updateIDs);
    PCException::raise(kClassName, FERI, QStringLiteral("位置更新类型"));
}

// Returns only rows at estatus 7 that carry the highest ecode of their product. Because
// getUpdateByID builds on this list, asking for the ID of an older update yields no package. Blank
// filters add no condition.
QString ASSysSvr::getUpdateListXML(const QString& metaID, const QString& updateIDs) {
    // Both dialects produce a ten-character yyyy-mm-dd text. TRANTIME is signed as text, so its
    // form must not depend on the database.
    const QString date = dbConnection_->getIsOracle() ? QStringLiteral("to_char(a.trantime, 'yyyy-mm-dd')")
                                                      : QStringLiteral("convert(varchar(10), a.trantime, 120)");
    QString sql = QStringLiteral("select a.xtsjfwid, a.ecode, a.tranmemo, ") + date +
                  QStringLiteral(" as trantime, b.ename as c_xtsjlx_ename, c.ecode as c_cpdn_ecode"
                                 " from t_xtsjfw a, c_xtsjlx b, c_cpdn c"
                                 " where a.xtsjlxid = b.xtsjlxid and a.cpid = c.cpid"
                                 " and a.ecode = (select max(d.ecode) from t_xtsjfw d where d.cpid = a.cpid)"
                                 " and a.estatus = 7");
    // Parameters are bound by position, so each one is appended in the same order as its question
    // mark enters the SQL: the product code first, then the IDs.
    ASParams params;
    if (!qv::trimStr(metaID).isEmpty()) {
        sql += QStringLiteral(" and c.ecode = ?");
        params << PCVariant(metaID);
    }
    if (!updateIDs.isEmpty()) {
        // IDs are whole numbers; any other item names no update.
        QStringList marks;
        for (const QString& item : updateIDs.split(QLatin1Char('~'))) {
            bool ok = false;
            const qint64 id = qv::trimStr(item).toLongLong(&ok);
            if (!ok)
                continue;
            marks << QStringLiteral("?");
            params << PCVariant(id);
        }
        // "12~x~15" gives "in (?,?)" with 12 and 15. If no item is a number, as in "x", the
        // condition 1 = 0 makes the result empty; leaving the filter out would return all the
        // listed updates instead.
        sql += marks.isEmpty()
                   ? QStringLiteral(" and 1 = 0")
                   : QStringLiteral(" and a.xtsjfwid in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    ASQuery q(dbConnection_);
    q.SQL = sql;
    q.Params = params;
    q.Open();
    PCXML doc(QStringLiteral("<UPDATES/>"));
    const XMLNode root = doc.DocumentElement();
    for (; !q.Eof(); q.Next()) {
        const XMLNode update = root.AddChild(QStringLiteral("UPDATE"));
        // Columns are read by position: 0 ID, 1 ecode, 2 memo, 3 date, 4 type name, 5 product
        // code. A change to the select list must be repeated here.
        update.SetAttribute(QStringLiteral("ID"), qv::trimStr(q.AsString(0)));
        update.SetAttribute(QStringLiteral("METAID"), q.AsString(5));
        update.SetAttribute(QStringLiteral("TYPE"), q.AsString(4));
        update.SetAttribute(QStringLiteral("ECODE"), q.AsString(1));
        update.SetAttribute(QStringLiteral("TRANTIME"), q.AsString(3).left(10));
        update.SetAttribute(QStringLiteral("MEMO"), q.AsString(2));
    }
    return root.XML();
}

// Takes the list XML for the requested IDs and fills each UPDATE with its files. The signature
// comes last because it covers the FILE children; adding or changing one afterwards would
// invalidate it.
QString ASSysSvr::getUpdateByID(const QString& updateIDs) {
    PCXML doc(getUpdateListXML(QString(), updateIDs));
    const XMLNode root = doc.DocumentElement();
    const QString key = UpdateKey();
    for (XMLNode update = root.FirstChild(); update; update = update.NextSibling()) {
        if (!named(update, "UPDATE"))
            continue;
        ASQuery q(dbConnection_);
        // The ordering fixes the sequence of the files, which is both the order they are signed in
        // and the order ApplyUpdate runs them in.
        q.SQL = QStringLiteral("select wjlx, wjnr, wjmc, wjlj from t_xtsjfwmx where xtsjfwid = ? order by xtsjfwmxid");
        q.Params = {PCVariant(update.Attributes(QStringLiteral("ID")).toLongLong())};
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const XMLNode file = update.AddChild(QStringLiteral("FILE"));
            file.SetAttribute(QStringLiteral("FILENAME"), q.AsString(2));
            file.SetAttribute(QStringLiteral("FILETYPE"), q.AsString(0));
            file.SetAttribute(QStringLiteral("FILEPATH"), q.AsString(3));
            file.SetText(q.AsString(1));
        }
        if (!key.isEmpty())
            update.SetAttribute(QStringLiteral("SIGNATURE"), UpdateSignature(update, key));
    }
    return root.XML();
}

// Checks the product first and the signature second, and only then touches the database or the
// disk. Only the first UPDATE element is applied; a document without one returns an empty string,
// otherwise the result is the ID of the applied update.
QString ASSysSvr::ApplyUpdate(const QString& packageXML) {
    PCXML doc(packageXML);
    const XMLNode update = firstChildNamed(doc.DocumentElement(), "UPDATE");
    if (!update)
        return QString();
    if (!enterprise_)
        PCException::raise(kClassName, FERI, QStringLiteral("非本系统的更新,无法升级"));
    const QString metaID = enterprise_->getMetaID();
    // METAID carries the publisher's product code and must equal this enterprise's meta ID,
    // ignoring case and outer blanks.
    if (qv::upTrim(update.Attributes(QStringLiteral("METAID"))) != qv::upTrim(metaID))
        PCException::raise(kClassName, FERI, QStringLiteral("非本系统的更新,无法升级"));
    const QString key = UpdateKey();
    const QString signature = update.Attributes(QStringLiteral("SIGNATURE")).trimmed().toLower();
    // An empty key is refused before any comparison, since an HMAC under an empty key can be
    // computed by anyone. The received signature was lower-cased above because UpdateSignature
    // returns lower-case hex.
    if (key.isEmpty() || !ASPasswordHash::sameBytes(signature.toLatin1(), UpdateSignature(update, key).toLatin1())) {
        qvInfo(lcASSystem, QStringLiteral("refused: update package %1 %2")
                               .arg(update.Attributes(QStringLiteral("ID")),
                                    key.isEmpty() ? QStringLiteral("without an update key configured")
                                                  : QStringLiteral("with a signature that does not match")));
        PCException::raise(kClassName, FERI, QStringLiteral("更新包校验失败,无法升级"));
    }
    const QString id = update.Attributes(QStringLiteral("ID"));
    const QString code = update.Attributes(QStringLiteral("ECODE"));
    const QString memo = update.Attributes(QStringLiteral("MEMO"));
    // Files are applied in document order. An exception from any of them leaves the method before
    // the update is recorded below.
    for (XMLNode file = update.FirstChild(); file; file = file.NextSibling())
        if (named(file, "FILE"))
            applyUpdateFile(file, code);
    // The parameter is named after the product and holds ID, code and memo joined by "~": ID 12,
    // code V2 and memo "reports" are stored as "12~V2~reports".
    setSysParams(metaID + QStringLiteral("_UPDATEID"), id + QLatin1Char('~') + code + QLatin1Char('~') + memo);
    qvInfo(lcASSystem, QStringLiteral("update %1 (%2) applied").arg(id, code));
    return id;
}

// FILETYPE decides what happens: 1 runs a SQL script, 2 loads entity definitions, 3 to 5 write a
// file below the enterprise's folder. A file without content or name is skipped before the type is
// looked at, so an unknown type raises only when there is something to apply.
void ASSysSvr::applyUpdateFile(const XMLNode& file, const QString& updateCode) {
    const QString content = file.Text();
    const QString name = lastComponent(file.Attributes(QStringLiteral("FILENAME")));
    if (content.isEmpty() || name.isEmpty())
        return;
    const QString type = qv::upTrim(file.Attributes(QStringLiteral("FILETYPE")));
    if (type == QLatin1String("1") || type == QLatin1String("2")) {
        // Scripts and definitions are unpacked to a temporary file first and read back as text.
        // The update code in front of the name keeps equal file names of different updates apart.
        const QString path = enterprise_->getTmpFilePath(updateCode + QLatin1Char('_') + name);
        PCCompressor::DeCompressStringToBinFile(path, content);
        const QString text = PCTools::LoadTextFile(path);
        if (qv::trimStr(text).isEmpty())
            return;
        if (type == QLatin1String("1")) {
            dbConnection_->ExeSQLWidthSyntaxAnalysis(text);
            return;
        }
        PCXML definitions(text);
        ASMetaSvr meta(dbConnection_, enterprise_->getCode());
        // Hands on this service's batch context, so the definitions are stored within the same
        // batch as the rest of the update.
        meta.setBatchContext(findBatchContext());
        const XMLNode root = definitions.DocumentElement();
        for (XMLNode entity = root.FirstChild(); entity; entity = entity.NextSibling())
            if (named(entity, "ENTITY"))
                meta.SetEntityDef(PCTools::GetERIFromPart(FERI, entity.Attributes(QStringLiteral("ecode")), QString()),
                                  entity.XML());
        return;
    }
    // Types 3 and 4 have fixed folders and ignore FILEPATH. For type 5 a blank FILEPATH leaves the
    // folder empty, which updateTarget takes as the root itself.
    QString folder;
    if (type == QLatin1String("3"))
        folder = QStringLiteral("rpt");
    else if (type == QLatin1String("4"))
        folder = QStringLiteral("doc");
    else if (type == QLatin1String("5"))
        folder = qv::trimStr(file.Attributes(QStringLiteral("FILEPATH")));
    else
        PCException::raise(kClassName, FERI, QStringLiteral("位置更新类型,无法升级系统"));
    PCCompressor::DeCompressStringToBinFile(updateTarget(folder, name), content);
}

// Turns folder and name into a full path under the enterprise's root, creating the folder when
// needed. An empty result from ConfinedPath means refusal, and the folder is checked before mkpath
// so that a refused one is never created.
QString ASSysSvr::updateTarget(const QString& folder, const QString& name) {
    const QString failure = QStringLiteral("无法创建报表文件路径");
    const QString root = enterprise_->GetPath();
    const QString relative = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    const QString dir = folder.isEmpty() ? root : ASEnterprise::ConfinedPath(root, folder);
    if (dir.isEmpty()) {
        qvInfo(lcASSystem, QStringLiteral("refused: update folder %1").arg(folder));
        PCException::raise(kClassName, folder, failure);
    }
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        PCException::raise(kClassName, dir, failure);
    // The name has not been checked until now, so the complete relative path, such as "rpt/" plus
    // "a.rpt", goes through ConfinedPath as well. A path that is already a directory is refused
    // because a file cannot be written over it.
    const QString path = ASEnterprise::ConfinedPath(root, relative + name);
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        qvInfo(lcASSystem, QStringLiteral("refused: update file %1%2").arg(relative, name));
        PCException::raise(kClassName, name, failure);
    }
    return path;
}
