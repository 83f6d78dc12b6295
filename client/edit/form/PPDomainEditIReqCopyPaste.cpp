// Copying a record within the running client and record templates on disk: both carry the record
// as one text, a values list of the editable data sets' table packets.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringList>

namespace {

QString fileError(const QString& fileName, const QString& reason) {
    return QStringLiteral("无法访问文件") + fileName + QStringLiteral(": ") + reason;
}

} // namespace

QString PPDomainEditIReq::ExportToStr() {
    PCValueList values;
    PCSet<PPEditDSEditable>* sets = getEditDSMngr()->getEditdsSet();
    for (int i = 0; i < sets->Count(); ++i) {
        PPEditDSEditable* ds = sets->Items(i);
        PCDataSet* data = ds->GetDataSetSvr() ? ds->GetDataSetSvr()->GetDataSet() : nullptr;
        const bool open = data && data->GetDS() && data->GetDS()->active();
        // A data set that is not open still gets its entry, with empty text instead of rows.
        values.SetValue(ds->GetCode(), open ? data->toStreamString() : QString());
    }
    return values.GetValuesStr();
}

void PPDomainEditIReq::ImportFromStr(const QString& text) {
    PPEditDSMngr* manager = getEditDSMngr();
    manager->pasting = true;
    manager->SetControlsEnabled(false);
    // Taken once, before the work: the guard must switch events back on only if this call switched
    // them off, whatever pasteEvents says by then.
    const bool eventsOff = !manager->pasteEvents;
    if (eventsOff)
        manager->SetEventEnabled(false);
    // Runs on the normal way out and when an exception leaves the method, for instance for empty
    // text. Events come back while the controls are still disabled.
    auto restore = qScopeGuard([manager, eventsOff] {
        manager->pasting = false;
        if (eventsOff)
            manager->SetEventEnabled(true);
        manager->SetControlsEnabled(true);
    });
    // Tested before the new record is started, so that empty text does not cost the user the
    // record in the form.
    if (qv::trimStr(text).isEmpty())
        throw Exception(manager->Translate(QStringLiteral("无法导入空内容")));
    manager->OnNewRec(false);
    const PCValueList values(text);
    PCSet<PPEditDSEditable>* sets = manager->getEditdsSet();
    for (int i = 0; i < sets->Count(); ++i) {
        PPEditDSEditable* ds = sets->Items(i);
        // The export writes these data sets too, but their entries are left unread here.
        if (!ds->GetSaveToDB())
            continue;
        PCDataSet* data = ds->GetDataSetSvr() ? ds->GetDataSetSvr()->GetDataSet() : nullptr;
        if (!data)
            continue;
        // A fresh table for each data set: an entry that is missing or does not decode must not
        // hand on the rows of the data set before it.
        QVTable working;
        PCDataSet::fromStreamString(values.GetPropValue(ds->GetCode()), &working);
        // Rows count from 1: a decoded table with three rows is copied with the range 1 to 3.
        if (working.active() && working.recordCount() > 0)
            data->CopyDataFromWithEnabledControl(&working, 1, working.recordCount(), true, ds->GetPasteException());
        ds->SetAutoNumberDefaults();
    }
    // Waits until the loop has gone through the data sets, and still runs with pasting set,
    // because the guard acts only on return.
    manager->AfterLoad();
}

// The path name is the key, so the copy is offered again only by a requirement whose GetPathName
// gives the same text.
void PPDomainEditIReq::CopyRecord() {
    Marketplace->GetCopyValues()->SetValue(GetPathName(), ExportToStr());
}

bool PPDomainEditIReq::CanPast() const {
    return Marketplace && !qv::trimStr(Marketplace->GetCopyValues()->GetPropValue(GetPathName())).isEmpty();
}

void PPDomainEditIReq::PastRecord() {
    ImportFromStr(Marketplace->GetCopyValues()->GetPropValue(GetPathName()));
}

// The file's first line is the path name, which ImportTemplate compares; the record's text follows
// from the second line on, all of it in the encoding of toGB.
void PPDomainEditIReq::ExportTemplate(const QString& fileName) {
    const QString text = GetPathName() + QStringLiteral("\r\n") + ExportToStr() + QStringLiteral("\r\n");
    // QSaveFile writes to a temporary file and replaces the target only in commit, which also
    // fails after a failed write. A template already there survives an error.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(fileError(fileName, file.errorString()));
    file.write(qv::toGB(text));
    if (!file.commit())
        throw Exception(fileError(fileName, file.errorString()));
}

void PPDomainEditIReq::ImportTemplate(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(fileError(fileName, file.errorString()));
    QString content = qv::fromGB(file.readAll());
    file.close();
    // Lines end with CR LF, LF or CR; a last line break starts no further line.
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = content.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        throw Exception(getEditDSMngr()->Translate(QStringLiteral("文件内容为空，无法导入数据")));
    // Compared exactly, with case and blanks. A template of another path name is refused here,
    // before anything in the form has changed.
    if (lines.first() != GetPathName())
        throw Exception(getEditDSMngr()->Translate(QStringLiteral("文件内容不符合要求")));
    lines.removeFirst();
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    ImportFromStr(text);
}
