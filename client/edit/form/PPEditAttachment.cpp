/*
 * Moves a file between disk and two fields of the current row: its name in one column, its
 * compressed text in another. The constructor checks the definition and builds the menu; a double
 * click or the prompt button refreshes and shows it, and the chosen item reaches its method
 * through RunAction. Import and clear write the row and leave it in editing, save writes to a path
 * the user picks, and open and print share TemporaryCopy. The row is looked up anew for each
 * action, so each one works on the record that is current at that moment.
 */
#include "client/edit/form/PPEditAttachment.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditFileOpening.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/gui/QVUserInteraction.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>

namespace {

// Falls back to the untranslated text without a Marketplace, so the constructor can still build
// its captions and error messages.
QString translated(const char* text, const QString& eri) {
    const QString t = QString::fromUtf8(text);
    return Marketplace ? Marketplace->Translate(t, eri) : t;
}

// The editor writes its column even where the grid shows it read-only.
void writeField(QVField& field, const QString& value) {
    // The guard puts the flag back even if the assignment throws, so a read-only column does not
    // stay open to typing.
    const bool readOnly = field.readOnly();
    field.setReadOnly(false);
    auto back = qScopeGuard([&field, readOnly] { field.setReadOnly(readOnly); });
    field.setAsString(value);
}

void editUnlessEditing(QVTable* rows) {
    if (!rows->editing())
        rows->edit();
}

void postWhenEditing(QVTable* rows) {
    if (rows->editing())
        rows->post();
}

} // namespace

PPEditAttachment::PPEditAttachment(PPDomainEditSvr* editSvr, const XMLNode& node, int index)
    : PPDataSetEventListener(editSvr->getEditDataSetByIndex(index), node.Attributes(QStringLiteral("CODECOL"))),
      blobField_(qv::trimStr(node.Attributes(QStringLiteral("BLOBFIELD")))),
      colCode_(qv::trimStr(node.Attributes(QStringLiteral("CODECOL")))), editSvr_(editSvr), index_(index) {
    const QString eri = getDataSetSvr() ? getDataSetSvr()->GetERI() : QString();
    hasBlobField_ = !blobField_.isEmpty();
    if (!hasBlobField_)
        throw Exception(translated("附件定义错误,必须制定文件存放的字段", eri));
    // Checked once here, so the later fieldByName calls can count on the blob field having been in
    // the table.
    QVTable* data = rows();
    if (!data || !data->findField(blobField_))
        throw Exception(translated("没有发现文件内容字段", eri));
    popup_ = std::make_unique<QMenu>();
    // This is the display order, and UpdateMenu finds the items by their position from 0 to 4, so
    // a change here needs the same change there. The action number is independent of it: Open
    // stands first but has number 4.
    const struct {
        const char* caption;
        int number;
    } items[] = {{"(*打开文档*)(&O)", Open},
                 {"(*从文件导入*)(&I)", Import},
                 {"(*保存到文件*)(&S)", SaveToFile},
                 {"(*清除内容*)(&C)", Clear},
                 {"(*打印文档*)(&P)", Print}};
    for (const auto& item : items) {
        QAction* action = popup_->addAction(translated(item.caption, eri));
        const int number = item.number;
        // The number is captured by value, since the loop item is gone by the time the user
        // clicks.
        connect(action, &QAction::triggered, this, [this, number] { RunAction(number); });
    }
}

// Defined here because the header only declares QMenu, and the unique_ptr needs the full type to
// delete it.
PPEditAttachment::~PPEditAttachment() = default;

QVTable* PPEditAttachment::rows() const {
    PPDomainDataSetSvr* svr = getDataSetSvr();
    PCDataSet* data = svr ? svr->GetDataSet() : nullptr;
    return data ? data->GetDS() : nullptr;
}

void PPEditAttachment::dblClickRecord(QVField* field) {
    if (field && qv::upTrim(field->name()) == qv::upTrim(colCode_))
        ShowMenu();
}

// The prompt button belongs to the column the user pressed it on; the menu shows all the same.
void PPEditAttachment::PromptButtonClicked(QVField*, QString&) {
    ShowMenu();
}

// Content is judged by the file name alone, not by the blob. The name is trimmed first, so the
// single blank that clear() writes counts as no content. Clearing needs both a name and a record
// open for changes; importing needs just the latter.
void PPEditAttachment::UpdateMenu() {
    QVTable* data = rows();
    QVField* column = data ? data->findField(colCode_) : nullptr;
    const bool content = column && !qv::trimStr(column->asString()).isEmpty();
    const PPEditStatus status = editSvr_->GetEditStatus();
    const bool canImport =
        (status == psNew || status == psModify) && getDataSetSvr() && !getDataSetSvr()->GetReadOnly();
    const QList<QAction*> items = popup_->actions();
    items[0]->setEnabled(content);
    items[1]->setEnabled(canImport);
    items[2]->setEnabled(content);
    items[3]->setEnabled(canImport && content);
    items[4]->setEnabled(content);
}

// popup() returns at once, so the action runs later through the triggered signal. The items are
// therefore enabled as the row stood when the menu opened.
void PPEditAttachment::ShowMenu() {
    UpdateMenu();
    popup_->popup(QCursor::pos());
}

void PPEditAttachment::RunAction(int number) {
    switch (number) {
    case Import:
        importFile();
        break;
    case SaveToFile:
        saveToFile();
        break;
    case Clear:
        clear();
        break;
    case Open:
        openCopy(false);
        break;
    case Print:
        openCopy(true);
        break;
    default:
        break;
    }
}

// The file is read and compressed before the record is touched, so a file that cannot be read
// leaves name and content as they were.
void PPEditAttachment::importFile() {
    QVTable* data = rows();
    if (!data)
        return;
    // Cancelling changes nothing, and of several chosen files only the first is taken.
    const QStringList chosen = QVUserInteraction::current().openFiles(editSvr_->GetCaption(), QString(), false);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const QString path = chosen.first();
    const QString content = hasBlobField_ ? PCTools::CompressBinFileToString(path) : QString();
    // Name and content go into one edit and are posted together, so the record does not get a new
    // name with the old content. The row is then put back into editing, as clear() also does, so
    // the user can go on changing the record.
    editUnlessEditing(data);
    writeField(data->fieldByName(colCode_), qv::trimStr(QFileInfo(path).fileName()));
    if (hasBlobField_)
        writeField(data->fieldByName(blobField_), content);
    postWhenEditing(data);
    editUnlessEditing(data);
}

void PPEditAttachment::saveToFile() {
    QVTable* data = rows();
    QVField* column = data ? data->findField(colCode_) : nullptr;
    const QString name = column ? qv::trimStr(column->asString()) : QString();
    if (name.isEmpty())
        return;
    // The stored name's suffix drives both the dialog filter and the default ending. For
    // "report.pdf" the filter is "*.pdf" and a typed "copy" becomes "copy.pdf", while "copy.txt"
    // keeps its own ending.
    const QString suffix = QFileInfo(name).suffix();
    const QString eri = getDataSetSvr()->GetERI();
    const QString filter = suffix.isEmpty()
                               ? QString()
                               : translated("保存文件为", eri) + QStringLiteral(" (*.") + suffix + QLatin1Char(')');
    QString target = QVUserInteraction::current().saveFileName(editSvr_->GetCaption(), name, filter);
    if (target.isEmpty())
        return;
    if (!suffix.isEmpty() && QFileInfo(target).suffix().isEmpty())
        target += QLatin1Char('.') + suffix;
    // A blank blob, which is what clear() leaves, writes no file.
    const QString blob = hasBlobField_ ? data->fieldByName(blobField_).asString() : QString();
    if (!qv::trimStr(blob).isEmpty())
        PCTools::DeCompressStringToBinFile(target, blob);
}

// A cleared attachment holds one blank in both fields.
void PPEditAttachment::clear() {
    QVTable* data = rows();
    if (!data)
        return;
    // The name is posted before the blob is touched, in two separate posts, unlike importFile.
    editUnlessEditing(data);
    writeField(data->fieldByName(colCode_), QStringLiteral(" "));
    postWhenEditing(data);
    if (hasBlobField_) {
        editUnlessEditing(data);
        writeField(data->fieldByName(blobField_), QStringLiteral(" "));
        postWhenEditing(data);
    }
    editUnlessEditing(data);
}

QString PPEditAttachment::TemporaryCopy() {
    QVTable* data = rows();
    PPDomainDataSetSvr* svr = getDataSetSvr();
    if (!hasBlobField_ || !data || !svr)
        return QString();
    // Only the last part of the stored name: a name from record data never chooses the folder.
    QString name = data->fieldByName(colCode_).asString();
    // Backslashes become slashes first, because QFileInfo does not split at them on every
    // platform: "C:\docs\a.pdf" gives "a.pdf". A name ending in a slash has no last part and
    // yields no copy.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = qv::trimStr(QFileInfo(name).fileName());
    if (name.isEmpty())
        return QString();
    PCDataSet* set = svr->GetDataSet();
    // The path is asked for with the table and column joined by a dot, the current record's ID and
    // the plain name, so the same file name in another record is asked for under that record's own
    // ID.
    const QString path =
        PPEnterpriseServer::of(svr->GetERI())
            .DataFilePath(set->GetUpdateTable() + QLatin1Char('.') + colCode_, qv::trimStr(set->GetCurRecID()), name);
    // The copy is written anew on each call from the field as it is now. Nothing here reads it
    // back, so changes made in the opened copy do not reach the record.
    PCTools::DeCompressStringToBinFile(path, data->fieldByName(blobField_).asString());
    return path;
}

// An empty path means there was nothing to copy, and the command ends without a message.
void PPEditAttachment::openCopy(bool print) {
    const QString path = TemporaryCopy();
    if (path.isEmpty())
        return;
    if (print)
        PPEditFileOpening::print(path);
    else
        PPEditFileOpening::open(path);
}
