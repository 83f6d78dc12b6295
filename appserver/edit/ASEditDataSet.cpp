// The edited data sets of an edit form, their attachment and reference columns, and how a changed
// key (an automatic number, a generated ID) reaches every row that still holds the old value.
#include "appserver/edit/ASEditDataSet.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "appserver/edit/ASEditSvr.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCCompressor.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace {

// Moves values between the edited data sets of one form and writes attachment columns to disk. The
// definition element is parsed once into a plain struct, from which each data set builds its
// attachment and reference columns. When a provisional key is replaced, the new value goes into
// the row that held it, then along the form's relations, then into the reference columns that name
// that column. All of this works through the tables' shared cursors, so cell writes and path
// formulas apply to whichever row is current. File paths are confined to the enterprise's data
// folder before anything is written or deleted there.
const QString kClassName = QStringLiteral("ASEditSvr");

// A one-based index attribute of the definition as a zero-based DefIndex; -1 when it is empty.
int defIndexOf(const QString& text) {
    // The definition counts from one: " 3 " gives 2 and "1" gives 0. Blank text gives -1, a value
    // that no DefIndex has.
    const QString t = qv::trimStr(text);
    if (t.isEmpty())
        return -1;
    return PCVariant(t).toInt() - 1;
}

// Puts the value into the column of the table's current row (edit and post).
void setCell(PCDataSet* dataSet, const QString& column, const PCVariant& value) {
    // The caller must have placed the cursor on the row to change; nothing is searched for here.
    QVField& field = dataSet->GetDS()->fieldByName(column);
    dataSet->beginEdit();
    field.setValue(value);
    dataSet->endEdit();
}

// Removes a regular file; a link, a folder or a missing file is left alone, so nothing outside
// the data folder is ever reached through a link.
// Only a regular file is removed, never a link in its place: one lstat tells both.
void removeRegularFile(const QString& path) {
    struct stat st {};
    // A path with a NUL character is turned away first, because the C call would stop at it and
    // examine a shorter path than the one QFile gets.
    if (path.contains(QChar(0)) || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    QFile::remove(path);
}

// A folder that is there already (a link to one counts) is taken with one stat; one that is not
// is made with its missing parents.
bool makeFolder(const QString& folder) {
    struct stat st {};
    if (!folder.contains(QChar(0)) && ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    return QDir().mkpath(folder);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ASEditDataSet

ASEditDataSetDef::ASEditDataSetDef(const XMLNode& element, int index) : node(element), defIndex(index) {
    eri = node.Attributes(QStringLiteral("ERI"));
    alias = node.Attributes(QStringLiteral("ALIAS"));
    // Only the word FALSE switches saving off; a missing attribute leaves it on. The type tests
    // below come later and override whatever was written here.
    saveToDB = qv::upTrim(node.Attributes(QStringLiteral("SAVETODB"))) != QLatin1String("FALSE");
    code = node.Attributes(QStringLiteral("CODE"));
    type = node.Attributes(QStringLiteral("TYPE"));
    const QString t = qv::upTrim(type);
    if (t == QLatin1String("CROSSTABLE") || t == QLatin1String("POSTEDIT") || t == QLatin1String("POSTRETRIEVE"))
        saveToDB = false;
    else if (t == QLatin1String("POSTEDITROW"))
        saveToDB = true; // its rows are the record's, as the client sends them

    int position = 0;
    for (XMLNode c = PCXML::getSubNodeByPath(node, "ATTENDEES").FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElement())
            continue;
        // The position advances for every element, even one skipped below, because it later
        // becomes the key in Attachments. With three elements of which the second lacks a
        // BLOBFIELD, the keys are "0" and "2", not "0" and "1".
        const int p = position++;
        if (qv::upTrim(c.NodeName()) != QLatin1String("ATTENDEE") ||
            c.Attributes(QStringLiteral("BLOBFIELD")).isEmpty() ||
            c.Attributes(QStringLiteral("FILEPATHEXP")).isEmpty())
            continue;
        attachments.push_back(
            Attachment{p, qv::trimStr(c.Attributes(QStringLiteral("CODECOL"))),
                       qv::trimStr(c.Attributes(QStringLiteral("BLOBFIELD"))),
                       qv::trimStr(c.Attributes(QStringLiteral("FILEPATHEXP"))),
                       qv::upTrim(c.Attributes(QStringLiteral("ISIMAGE"))) == QLatin1String("TRUE"),
                       qv::upTrim(c.Attributes(QStringLiteral("NOTSAVEINFIELD"))) == QLatin1String("TRUE")});
    }
    position = 0;
    for (XMLNode c = PCXML::getSubNodeByPath(node, "REFCOLS").FirstChild(); c; c = c.NextSibling()) {
        if (!c.IsElement())
            continue;
        const int p = position++;
        if (qv::upTrim(c.NodeName()) != QLatin1String("COL") ||
            qv::trimStr(c.Attributes(QStringLiteral("COLCODE"))).isEmpty() ||
            qv::trimStr(c.Attributes(QStringLiteral("REFCOLCODE"))).isEmpty())
            continue;
        // A blank SOURCE means the first data set, the same as "1": both give 0. "3" gives 2.
        const QString source = qv::trimStr(c.Attributes(QStringLiteral("SOURCE")));
        refColumns.push_back(RefColumn{p, c.Attributes(QStringLiteral("REFCOLCODE")),
                                       c.Attributes(QStringLiteral("COLCODE")),
                                       source.isEmpty() ? 0 : defIndexOf(source)});
    }
}

// Builds the live data set from the parsed definition. The definition is only read, since other
// edit services share it; what changes during a save lives in this object.
ASEditDataSet::ASEditDataSet(ASEditSvr* editSvr, const ASEditDataSetDef& def, const QString& fullERI)
    : EditSvr(editSvr) {
    Alias = def.alias;
    DataSetSvr = std::make_unique<ASDataSetSvr>(editSvr->GetDBConnection(), fullERI);
    DataSetSvr->setBatchContext(editSvr->findBatchContext());
    // A blank alias keeps the data set's own parameters (a definition need not name aliases).
    if (!qv::trimStr(Alias).isEmpty())
        ASDataSetSvr::ParamsOf(DataSetSvr->getDataSet())->SetAliasCode(Alias);
    // DefIndex counts every DATASET element, while the position in the service skips those that
    // are not edited. With elements A, B (CROSSTABLE) and C, C has DefIndex 2 but position 1, so
    // the two must not be interchanged.
    DefIndex = def.defIndex;
    SaveToDB = def.saveToDB;
    Code = def.code;
    Type = def.type;
    DefNode = def.node;
    for (const ASEditDataSetDef::Attachment& a : def.attachments)
        Attachments.Add(QString::number(a.position), new ASEditDataSetAttachment(this, a));
    for (const ASEditDataSetDef::RefColumn& r : def.refColumns)
        RefValues.Add(QString::number(r.position), new ASEditRefValues(this, r));
}

// Reads the service but not DataSetSvr, which handOverAnswer may already have moved out. The
// service must therefore still be usable while its data sets are destroyed.
ASEditDataSet::~ASEditDataSet() {
    // The batch must not be left pointing at a data set that is gone.
    if (ASBatchContext* context = EditSvr->findBatchContext(); context && context->getEditDataSet() == this)
        context->setEditDataSet(nullptr);
}

// A missing table and an inactive one both come back as null, so callers need a single test for
// "no rows loaded".
QVTable* ASEditDataSet::table() const {
    QVTable* t = DataSetSvr->getClientDS();
    return t && t->active() ? t : nullptr;
}

QString ASEditDataSet::GeneratedCol() const {
    return DataSetSvr->getDataSet()->GeneratedCol;
}

// Offers the change to every reference column of every edited data set, this one included; each
// column decides for itself whether it is meant. A data set that is not saved passes nothing on.
void ASEditDataSet::RefValueChanged(const QString& column, const QString& oldValue, const QString& newValue) {
    if (!SaveToDB)
        return;
    for (int i = 0; i < EditSvr->GetDataSetCount(); ++i) {
        ASEditDataSet* other = EditSvr->GetEditDataSet(i);
        // ValueChanged takes the new value before the old one, the reverse of this method's own
        // order. Both are strings, so a swap would compile unnoticed.
        for (int r = 0; r < other->RefValues.Count(); ++r)
            other->RefValues.Items(r)->ValueChanged(DefIndex, column, newValue, oldValue);
    }
}

// Looks for the provisional ID by exact text and changes the first row that holds it, then spreads
// the new ID to dependent rows.
void ASEditDataSet::ReplaceIDValue(const QString& column, const QString& oldID, const QString& newID) {
    QVTable* t = table();
    bool found = false;
    if (t) {
        QVField& field = t->fieldByName(column);
        // The field reference follows the cursor, so one lookup serves all rows. The break leaves
        // the cursor on the match, which is the row setCell writes to below.
        for (t->first(); !t->eof(); t->next())
            if (field.asString() == oldID) {
                found = true;
                break;
            }
    }
    // Also covers a table that is not loaded, so t is not null from here on.
    if (!found)
        PCException::raise(kClassName, EditSvr->GetERI(), QStringLiteral("没有发现更新的ID记录"));
    setCell(DataSetSvr->getDataSet(), column, PCVariant(newID));
    t->first();
    // Both need the old ID, since dependent rows are recognised by still holding it. Relations are
    // followed first, then REFCOLS.
    EditSvr->FieldChanged(DefIndex, column, newID, oldID);
    RefValueChanged(column, oldID, newID);
}

// ---------------------------------------------------------------------------------------------
// ASEditRefValues

ASEditRefValues::ASEditRefValues(ASEditDataSet* owner, const ASEditDataSetDef::RefColumn& def)
    : RefColCode(def.refColCode), ColCode(def.colCode), SourceIndex(def.sourceIndex), OwnerDataSet(owner) {}

// Copies one header value into all own rows, whatever they held before. A header without rows
// gives null, which is written too.
void ASEditRefValues::FillFromFirstDataSet() {
    if (SourceIndex != 0 || !OwnerDataSet->SaveToDB)
        return;
    QVTable* own = OwnerDataSet->table();
    QVTable* header = OwnerDataSet->EditSvr->GetEditDataSet(0)->table();
    if (!own)
        return;
    const int recNo = own->recNo();
    // Read before the loop because the own table may be the header itself, and the loop would then
    // move the row it is read from.
    const PCVariant value = header && !header->isEmpty() ? header->fieldByName(RefColCode).value() : PCVariant::null();
    PCDataSet* rows = OwnerDataSet->DataSetSvr->getDataSet();
    own->fieldByName(ColCode);
    for (own->first(); !own->eof(); own->next())
        setCell(rows, ColCode, value);
    // The walk ends past the last row; the earlier position is put back if there was one.
    if (recNo > 0)
        own->setRecNo(recNo);
}

// Ignores the call unless both the source's DefIndex and the column name match; names are compared
// trimmed and without regard to case.
void ASEditRefValues::ValueChanged(int sourceIndex, const QString& column, const QString& newValue,
                                   const QString& oldValue) {
    if (!OwnerDataSet->SaveToDB || qv::upTrim(column) != qv::upTrim(RefColCode) || SourceIndex != sourceIndex)
        return;
    QVTable* own = OwnerDataSet->table();
    if (!own)
        return;
    const int recNo = own->recNo();
    QVField& target = own->fieldByName(ColCode);
    const QString old = qv::upTrim(oldValue);
    PCDataSet* rows = OwnerDataSet->DataSetSvr->getDataSet();
    // If the own rows hold X and Y and X becomes 17, a source with DefIndex 2 changes only the
    // first row, while source 0 sets both to 17. The old value is compared trimmed and without
    // case, unlike the exact match in FieldChanged.
    for (own->first(); !own->eof(); own->next())
        if (sourceIndex == 0 || qv::upTrim(target.asString()) == old)
            setCell(rows, ColCode, PCVariant(newValue));
    if (recNo > 0)
        own->setRecNo(recNo);
}

// ---------------------------------------------------------------------------------------------
// ASEditDataSetAttachment

ASEditDataSetAttachment::ASEditDataSetAttachment(ASEditDataSet* owner, const ASEditDataSetDef::Attachment& def)
    : CodeCol(def.codeCol), ContentField(def.contentField), FilePathExp(def.filePathExp), IsImage(def.isImage),
      NotSaveInField(def.notSaveInField), OwnerDataSet(owner) {}

// Without a pass nothing is remembered, so the data folder and the path are checked afresh on each
// call.
QString ASEditDataSetAttachment::GetFilePath() {
    return filePath(nullptr);
}

// Evaluates the formula on the current row, confines the result below the data folder and makes
// its folder. With a pass, results are reused for the rows that follow.
QString ASEditDataSetAttachment::filePath(Paths* pass) {
    const QString text = OwnerDataSet->DataSetSvr->GetValues(FilePathExp).toString();
    if (qv::trimStr(text).isEmpty())
        PCException::raise(kClassName, OwnerDataSet->EditSvr->GetERI(), QStringLiteral("没有制定附件或图片文件名称"));
    const QString given = qv::trimStr(text);
    // The trimmed formula text is the key. A hit skips the folder checks, which this same pass has
    // already done for that text.
    if (pass)
        if (const auto found = pass->confined.constFind(given); found != pass->confined.constEnd())
            return found.value();
    const QString givenFolder = QFileInfo(given).path();
    // The raise does not return, so the code after each refusal can rely on the condition it
    // tested.
    auto refuse = [&]() {
        PCException::raise(kClassName, OwnerDataSet->EditSvr->GetERI(),
                           QStringLiteral("无法创建数据文件路径") + givenFolder);
    };

    // The path is read below the enterprise's data folder; nothing may lead out of it.
    ASEnterprise* enterprise = OwnerDataSet->EditSvr->GetEnterprise();
    if (!enterprise)
        refuse();
    // The closing slash matters: the comparison with the file's folder below counts on it.
    const QString root = enterprise->GetPath() + QStringLiteral("data/");
    // Made (or found a folder) by this very call: the folder of a path right below it is there.
    const bool rootHere = !(pass && pass->rootMade);
    if (rootHere && !makeFolder(root))
        refuse();
    if (pass)
        pass->rootMade = true;
    const QString path = ASEnterprise::ConfinedPath(root, given);
    // An empty result means the path was refused. A path ending in a slash names a folder and no
    // file, so it is refused as well.
    if (path.isEmpty() || QFileInfo(path).fileName().isEmpty())
        refuse();
    // A folder that is there already was confined with the path just now. The folders still
    // missing are made, then the path is confined again now that they exist.
    const QString folder = QFileInfo(path).path();
    // With root "/e/data/" (8 characters) and folder "/e/data" (7), 7 + 1 equals 8 and the prefix
    // matches, so the folder is the root just checked and needs no second look.
    const bool folderIsRoot = rootHere && folder.size() + 1 == root.size() && root.startsWith(folder);
    if (!folderIsRoot && !QFileInfo(folder).isDir() &&
        (!QDir().mkpath(folder) || ASEnterprise::ConfinedPath(root, given).isEmpty()))
        refuse();
    // Stored only after every check has passed, so a refused path never enters the table.
    if (pass)
        pass->confined.insert(given, path);
    return path;
}

// Handles the rows in the cursor's reach first, then the deleted ones, with one pass shared by
// both. The cursor is not put back, so callers must not count on the current row afterwards.
void ASEditDataSetAttachment::SaveFiles() {
    QVTable* t = OwnerDataSet->table();
    if (!t)
        return;
    t->first();
    // An image column has no need of a code column; other attachments do, because a null code is
    // their sign to delete the file.
    if (!t->findField(ContentField) || (!IsImage && !t->findField(CodeCol)))
        PCException::raise(kClassName, OwnerDataSet->EditSvr->GetERI(),
                           QStringLiteral("二进制字段不存在") + CodeCol + QStringLiteral("或者") + ContentField);
    Paths pass;
    for (t->first(); !t->eof(); t->next())
        saveRow(*t, pass);
    deleteFilesOfDeletedRows(pass);
}

void ASEditDataSetAttachment::saveRow(QVTable& t, Paths& pass) {
    // Worked out before any null test, so a row whose formula gives empty text raises an error
    // even if it has no content to write.
    const QString path = filePath(&pass);
    if (!IsImage && t.fieldByName(CodeCol).isNull()) {
        removeRegularFile(path);
        return;
    }
    QVField& content = t.fieldByName(ContentField);
    // Null content leaves an existing file as it is. A row looks like this once NotSaveInField has
    // cleared it, so a later run does not lose the file.
    if (content.isNull())
        return;
    // A link in place of the file is not written through.
    if (QFileInfo(path).isSymLink())
        PCException::raise(kClassName, OwnerDataSet->EditSvr->GetERI(),
                           QStringLiteral("无法创建数据文件路径") + QFileInfo(path).path());
    if (IsImage) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content.asBytes()) < 0)
            throw Exception(QStringLiteral("无法写入文件:") + path);
    } else {
        PCCompressor::DeCompressStringToBinFile(path, content.asString());
    }
    // Cleared only after the file is written; if writing throws, the row keeps its content.
    if (NotSaveInField) {
        PCDataSet* rows = OwnerDataSet->DataSetSvr->getDataSet();
        rows->beginEdit();
        content.clear();
        rows->endEdit();
    }
}

void ASEditDataSetAttachment::deleteFilesOfDeletedRows(Paths& pass) {
    // Deleted rows are out of the cursor's reach: they are brought back with their stored values
    // for the path formula, and the data set is put back as it was afterwards.
    QVTable* t = OwnerDataSet->table();
    QVTableStore& store = t->store();
    // The slots are collected before anything is reverted, because the Deleted status is what
    // identifies them.
    QSet<quint32> deleted;
    for (quint32 s = 0; s < store.slotCount(); ++s)
        if (store.isLive(s) && store.status(s) == QVRecordStatus::Deleted)
            deleted.insert(s);
    if (deleted.isEmpty())
        return;
    PCDataSet* rows = OwnerDataSet->DataSetSvr->getDataSet();
    // Taken while the rows are still marked deleted. The list of null fields is kept beside it and
    // put back after the rows, the same order RestoreDS uses.
    const QString snapshot = rows->GetXMLData();
    const QString nullFields = rows->getUpdatedNullField();
    auto restore = [&]() {
        rows->SetXMLData(snapshot);
        rows->setUpdatedNullField(nullFields);
    };
    // The path formula and the folder checks can raise, and the data set must not be left with its
    // deleted rows revived, so every exit goes through restore.
    try {
        for (const quint32 s : deleted)
            store.revertRow(s);
        // The walk now meets revived and ordinary rows alike; the slot test keeps the files of
        // ordinary rows untouched.
        for (t->first(); !t->eof(); t->next())
            if (deleted.contains(quint32(t->currentSlot())))
                removeRegularFile(filePath(&pass));
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// ---------------------------------------------------------------------------------------------
// ASEditSvr: propagation

void ASEditSvr::FieldChanged(int masterIndex, const QString& column, const QString& newValue, const QString& oldValue) {
    // Follows the form's relations one level: the rewritten detail column is not itself announced
    // as a change. Unlike the reference columns, it does not ask whether the detail is saved.
    const XMLNode relations = GetAttributeDef()->getSubDefNode(QStringLiteral("DATASETS.RELATIONS"));
    if (!relations)
        return;
    for (XMLNode r = relations.FirstChild(); r; r = r.NextSibling()) {
        if (!r.IsElement() || qv::upTrim(r.Attributes(QStringLiteral("ISEDITOR"))) != QLatin1String("TRUE") ||
            qv::upTrim(r.Attributes(QStringLiteral("MASTERTYPE"))) != QLatin1String("EDIT"))
            continue;
        if (defIndexOf(r.Attributes(QStringLiteral("MASTERINDEX"))) != masterIndex)
            continue;
        QString detailCol, masterCol;
        // The detail column stands left of the equals sign. With MASTERINDEX "1", DSINDEX "2" and
        // RELFIELDS "ORDER_ID=ID", a change of ID in DefIndex 0 rewrites ORDER_ID in DefIndex 1.
        PCTools::SeparateStr(r.Attributes(QStringLiteral("RELFIELDS")), QLatin1Char('='), detailCol, masterCol);
        if (qv::upTrim(masterCol) != qv::upTrim(column))
            continue;
        // Raises an error if DSINDEX names a data set that is not among the edited ones, rather
        // than skipping the relation.
        ASEditDataSet* detail = GetEditDataSetByDefIndex(defIndexOf(r.Attributes(QStringLiteral("DSINDEX"))));
        QVTable* t = detail->table();
        if (!t)
            continue;
        detailCol = qv::trimStr(detailCol);
        QVField& field = t->fieldByName(detailCol);
        PCDataSet* rows = detail->DataSetSvr->getDataSet();
        // Only rows holding exactly the old text change, so details of other master rows keep
        // their key. The detail's cursor stays at the end.
        for (t->first(); !t->eof(); t->next())
            if (field.asString() == oldValue)
                setCell(rows, detailCol, PCVariant(newValue));
    }
}

// Offers the header's value to every reference column; those with another source or an unsaved
// owner return at once.
void ASEditSvr::fillFirstDataSetValue() {
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* dataSet = dataSets_.Items(i);
        for (int r = 0; r < dataSet->RefValues.Count(); ++r)
            dataSet->RefValues.Items(r)->FillFromFirstDataSet();
    }
}
