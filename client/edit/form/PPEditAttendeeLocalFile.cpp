/*
 * Lets a column hold a local file path and offers a menu to set it or to open or print the file. A
 * double click or the prompt button leads to ShowMenu, which refreshes the enabled states and pops
 * the menu up; the chosen entry comes back through RunAction with its number. Importing writes the
 * path into the current row, putting the table into edit state first. Opening and printing share
 * openFile, which checks the file and asks the user before handing the path on.
 */
#include "client/edit/form/PPEditAttendeeLocalFile.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditFileOpening.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>

namespace {

// These numbers are what RunAction receives, not menu positions: Open is 4 but is the second
// entry, items[1] in UpdateMenu.
enum { Import = 1, Open = 4, Print = 5 };

QString translated(const char* text, const QString& eri) {
    const QString t = QString::fromUtf8(text);
    return Marketplace ? Marketplace->Translate(t, eri) : t;
}

// The editor writes its column even where the grid shows it read-only.
void writeField(QVField& field, const QString& value) {
    const bool readOnly = field.readOnly();
    field.setReadOnly(false);
    // The guard restores the earlier read-only state also when setAsString throws, so a failed
    // write cannot leave the column open for typing.
    auto back = qScopeGuard([&field, readOnly] { field.setReadOnly(readOnly); });
    field.setAsString(value);
}

} // namespace

PPEditAttendeeLocalFile::PPEditAttendeeLocalFile(PPDomainEditSvr* editSvr, const XMLNode& node, int index)
    : PPDataSetEventListener(editSvr->getEditDataSetByIndex(index), node.Attributes(QStringLiteral("CODECOL"))),
      popup_(std::make_unique<QMenu>()), editSvr_(editSvr), index_(index),
      colCode_(qv::trimStr(node.Attributes(QStringLiteral("CODECOL")))) {
    const QString eri = getDataSetSvr() ? getDataSetSvr()->GetERI() : QString();
    const struct {
        const char* caption;
        int number;
    } items[] = {{"(*导入文件*)(&I)", Import}, {"(*打开文档*)(&O)", Open}, {"(*打印文档*)(&P)", Print}};
    // The order of this array fixes the positions UpdateMenu uses; a new entry put in front would
    // shift the enabling to the wrong actions.
    for (const auto& item : items) {
        QAction* action = popup_->addAction(translated(item.caption, eri));
        // Copied by value because the array is local to the constructor, while the lambda runs on
        // later clicks.
        const int number = item.number;
        connect(action, &QAction::triggered, this, [this, number] { RunAction(number); });
    }
}

// Defined here and not in the header, where QMenu is only declared: unique_ptr needs the complete
// type to delete the menu.
PPEditAttendeeLocalFile::~PPEditAttendeeLocalFile() = default;

QVTable* PPEditAttendeeLocalFile::rows() const {
    PPDomainDataSetSvr* svr = getDataSetSvr();
    PCDataSet* data = svr ? svr->GetDataSet() : nullptr;
    return data ? data->GetDS() : nullptr;
}

void PPEditAttendeeLocalFile::dblClickRecord(QVField* field) {
    if (field && qv::upTrim(field->name()) == qv::upTrim(colCode_))
        ShowMenu();
}

void PPEditAttendeeLocalFile::PromptButtonClicked(QVField*, QString&) {
    ShowMenu();
}

void PPEditAttendeeLocalFile::UpdateMenu() {
    QVTable* data = rows();
    QVField* column = data ? data->findField(colCode_) : nullptr;
    // A column missing from the table counts as no content. Only blank text is tested here;
    // whether the file exists is left to openFile at the moment of choice.
    const bool content = column && !qv::trimStr(column->asString()).isEmpty();
    const PPEditStatus status = editSvr_->GetEditStatus();
    const QList<QAction*> items = popup_->actions();
    // Importing changes the record, so it is offered only while one is being created or modified.
    // RunAction does not repeat this test, so code calling it directly has to see to the status
    // itself.
    items[0]->setEnabled(status == psNew || status == psModify);
    items[1]->setEnabled(content);
    items[2]->setEnabled(content);
}

void PPEditAttendeeLocalFile::ShowMenu() {
    UpdateMenu();
    popup_->popup(QCursor::pos());
}

void PPEditAttendeeLocalFile::RunAction(int number) {
    QVTable* data = rows();
    if (!data)
        return;
    if (number == Import) {
        const QStringList chosen = QVUserInteraction::current().openFiles(editSvr_->GetCaption(), QString(), false);
        // A cancelled dialog leaves the row untouched and does not put it into edit state.
        if (chosen.isEmpty() || chosen.first().isEmpty())
            return;
        // The table must be in edit state before the field is written.
        if (!data->editing())
            data->edit();
        writeField(data->fieldByName(colCode_), chosen.first());
        // If the write ended the edit state, it is entered again, so the record is still being
        // edited after the import.
        if (!data->editing())
            data->edit();
    } else if (number == Open || number == Print) {
        openFile(number == Print);
    }
}

// The stored path came from the record: it is shown and confirmed before anything starts, and
// only a regular file is handed on.
void PPEditAttendeeLocalFile::openFile(bool print) {
    QVTable* data = rows();
    const QString path = data ? data->fieldByName(colCode_).asString() : QString();
    if (qv::trimStr(path).isEmpty())
        return;
    // isFile is also false for a folder, so a stored folder path gets the same message as a
    // missing file.
    if (!QFileInfo(path).isFile()) {
        if (Marketplace)
            Marketplace->MessageBoxA(translated("文件不存在", getDataSetSvr()->GetERI()), 0);
        else
            QVUserInteraction::current().messageBox(QStringLiteral("文件不存在"), QString(), 0);
        return;
    }
    const QString question =
        (print ? QStringLiteral("打印文件 ") : QStringLiteral("打开文件 ")) + path + QStringLiteral(" ?");
    // Any answer but Yes, including a closed dialog, starts nothing.
    if (QVUserInteraction::current().message(question, editSvr_->GetCaption(), true) != QVUserInteraction::Yes)
        return;
    if (print)
        PPEditFileOpening::print(path);
    else
        PPEditFileOpening::open(path);
}
