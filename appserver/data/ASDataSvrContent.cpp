// Pictures and attachments of a record as the compressed text form that carries bytes between
// server and client: pictures from blob columns (as stored, or as bitmaps), attachments from
// files of the enterprise's data folder or from a text column of the same row.
#include "appserver/data/ASDataSvr.h"
#include "appserver/data/ASPictureConverter.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCCompressor.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/PCVariant.h"
#include "platform/QVText.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QString kBadPicture = QStringLiteral("错误图形字段定义");
const QString kBadAttachment = QStringLiteral("错误附件字段定义");

// A field reference: table "." column, or table ":" ID column "." column; parts not trimmed.
struct FieldReference {
    QString table;
    QString idColumn; // the named one, else the definition's ID column of the table
    QString column;
    // The table is one of the data definition's, whatever the form: a client reads no other
    // table through a reference (passwords stand in some).
    bool valid = false;
};

FieldReference resolveReference(const QString& reference, bool idForm, const ASDataSvr& service) {
    FieldReference r;
    QString left;
    PCTools::SeparateStr(reference, QLatin1Char('.'), left, r.column);
    const bool namedID = idForm && left.contains(QLatin1Char(':'));
    if (namedID)
        PCTools::SeparateStr(left, QLatin1Char(':'), r.table, r.idColumn);
    else
        r.table = left;
    const QString definedID = service.GetTableIDName(r.table);
    if (!namedID)
        r.idColumn = definedID;
    r.valid = !r.table.isEmpty() && !r.idColumn.isEmpty() && !definedID.isEmpty();
    return r;
}

bool isPlainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(name).hasMatch();
}

void checkPlain(const QString& name) {
    if (!isPlainName(name))
        throw Exception(QStringLiteral("错误的字段名称:") + name);
}

// The record ID becomes part of file names: no folder separators, no drive colon.
void checkRecordID(const QString& id) {
    if (id.contains(QLatin1Char('\\')) || id.contains(QLatin1Char('/')) || id.contains(QLatin1Char(':')))
        throw Exception(QStringLiteral("错误的记录ID:") + id);
}

// Names go into statements, the record ID into file names.
void checkNames(const FieldReference& r, const QString& id) {
    checkPlain(r.table);
    checkPlain(r.idColumn);
    checkPlain(r.column);
    checkRecordID(id);
}

// A file name stored in a record, used for a path only as a bare name.
void checkBareFileName(const QString& name) {
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        throw Exception(QStringLiteral("错误的附件文件名称:") + name);
}

// The key bound as a number when it reads as one, else as text.
PCVariant keyValue(const QString& id) {
    bool ok = false;
    const qint64 number = qv::trimStr(id).toLongLong(&ok);
    return ok ? PCVariant(number) : PCVariant(id);
}

QString namePart(const QString& fileName) {
    const qsizetype cut = std::max(fileName.lastIndexOf(QLatin1Char('\\')), fileName.lastIndexOf(QLatin1Char(':')));
    return fileName.mid(cut + 1);
}

bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

} // namespace

QString ASDataSvr::getGraphFieldContent(const QString& asTableAndField, const QString& asID, const QString& asType,
                                        QString& asFileName) {
    asFileName.clear();
    const FieldReference ref = resolveReference(asTableAndField, true, *this);
    if (!ref.valid)
        throw Exception(kBadPicture);
    if (qv::trimStr(asID).isEmpty())
        throw Exception(QStringLiteral("必须提供图形字段对应记录ID"));
    checkNames(ref, asID);

    ASQuery q;
    q.KeepBytes = true;
    q.Params = {keyValue(asID)};
    dbConnection_->RetrieveDS(QStringLiteral("select ") + ref.column + QStringLiteral(" from ") + ref.table +
                                  QStringLiteral(" where ") + ref.idColumn + QStringLiteral(" = ?"),
                              &q);
    if (q.Eof() || q.Value(0).isNull())
        return QString();
    if (!q.IsBytes(0))
        throw Exception(QStringLiteral("图形字段不是二进制字段:") + asTableAndField);
    const QByteArray picture = q.Bytes(0);
    // Anything shorter is no picture.
    if (picture.size() < 10)
        return QString();
    // Converted in memory: two requests for the same picture share no file.
    if (qv::upTrim(asType) == QLatin1String("BMP")) {
        asFileName = namePart(asTableAndField + QLatin1Char('_') + asID + QStringLiteral(".bmp"));
        return QString::fromLatin1(PCCompressor::compressBytes(ASPictureConverter::JPEGToBitmap(picture)));
    }
    asFileName =
        namePart(ref.table + QLatin1Char('_') + ref.column + QLatin1Char('_') + asID + QStringLiteral(".jpeg"));
    return QString::fromLatin1(PCCompressor::compressBytes(picture));
}

QString ASDataSvr::getBlobleFieldContent(const QString& asTableAndField, const QString& asID, QString& asFileName) {
    asFileName.clear();
    const FieldReference ref = resolveReference(asTableAndField, true, *this);
    if (!ref.valid)
        throw Exception(kBadAttachment);
    checkNames(ref, asID);

    const QString where =
        QStringLiteral(" from ") + ref.table + QStringLiteral(" where ") + ref.idColumn + QStringLiteral(" = ?");
    const ASParams key{keyValue(asID)};
    asFileName = qv::trimStr(dbConnection_->GetValue(QStringLiteral("select ") + ref.column + where, key));
    if (asFileName.isEmpty())
        return QString();
    XMLNode attachment;
    const QString wanted = qv::upTrim(asTableAndField);
    for (XMLNode child = GetAttributeDef()->GetDefNode().FirstChild(); child; child = child.NextSibling())
        if (named(child, "ATTACHMENT") && qv::upTrim(child.Attributes(QStringLiteral("NAMEFIELD"))) == wanted) {
            attachment = child;
            break;
        }
    if (attachment.isNull())
        throw Exception(QStringLiteral("没有发现附件定义标记"));
    const QString contentField = qv::trimStr(attachment.Attributes(QStringLiteral("CONTENTFIELD")));
    if (contentField.isEmpty()) {
        checkBareFileName(asFileName);
        return PCCompressor::CompressBinFileToString(enterprise_->getDataFilePath(asTableAndField, asID, asFileName));
    }
    checkPlain(contentField);
    ASQuery q;
    q.Params = key;
    dbConnection_->RetrieveDS(QStringLiteral("select ") + contentField + where, &q);
    if (q.Eof() || q.Value(0).isNull())
        return QString();
    return q.Value(0).toString();
}

void ASDataSvr::setBlobleFileContent(const QString& asTableAndField, const QString& asID, const QString& asContent) {
    // Only the "." form: a reference with an ID column names no table of the definition.
    const FieldReference ref = resolveReference(asTableAndField, false, *this);
    if (!ref.valid)
        throw Exception(kBadAttachment);
    checkNames(ref, asID);
    const QString& idColumn = ref.idColumn;
    // A record of the main table stays inside the session's write area.
    if (qv::upTrim(ref.table) == qv::upTrim(GetTableName(0)))
        CheckWriteArea(asID);

    const QString where =
        QStringLiteral(" from ") + ref.table + QStringLiteral(" where ") + idColumn + QStringLiteral(" = ?");
    const ASParams key{keyValue(asID)};
    // The record names its attachment before the content is stored.
    const QString fileName = qv::trimStr(dbConnection_->GetValue(QStringLiteral("select ") + ref.column + where, key));
    if (fileName.isEmpty())
        throw Exception(QStringLiteral("没有指定文件名称") + asTableAndField);
    const QString wanted = qv::upTrim(asTableAndField);
    for (XMLNode child = GetAttributeDef()->GetDefNode().FirstChild(); child; child = child.NextSibling()) {
        if (!named(child, "ATTACHMENT") || qv::upTrim(child.Attributes(QStringLiteral("NAMEFIELD"))) != wanted)
            continue;
        const QString contentField = qv::trimStr(child.Attributes(QStringLiteral("CONTENTFIELD")));
        if (contentField.isEmpty()) {
            checkBareFileName(fileName);
            const QString path = enterprise_->getDataFilePath(asTableAndField, asID, fileName);
            if (QFile::exists(path) && !QFile::remove(path))
                throw Exception(QStringLiteral("无法删除文件") + path);
            // An empty content only removes the stored file.
            if (!asContent.isEmpty())
                PCCompressor::DeCompressStringToBinFile(path, asContent);
        } else {
            checkPlain(contentField);
            dbConnection_->ExeSQLInTran(QStringLiteral("update ") + ref.table + QStringLiteral(" set ") + contentField +
                                            QStringLiteral(" = ? where ") + idColumn + QStringLiteral(" = ?"),
                                        {PCVariant(asContent.isNull() ? QStringLiteral("") : asContent), key.first()});
        }
    }
}
