// The edit service's commands that copy the record shown into another form or a template file,
// and fill a new record from them. The template's file is always the one the user picks.
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"

#include <QFileInfo>

namespace {

const QString templateFilter = QStringLiteral("记录模板(*.TEM)");

} // namespace

void PPDomainEditSvr::CopyRecord() {
    if (!requirement_)
        return;
    if (editStatus_ == psNone)
        throw Exception(getEditDSMngr()->Translate(QStringLiteral("当前状态下无记录可以输出")));
    requirement_->CopyRecord();
}

void PPDomainEditSvr::PastRecord() {
    if (!requirement_ || NewRec(false) < 0)
        return;
    requirement_->PastRecord();
}

void PPDomainEditSvr::ExportTemplate() {
    if (!requirement_)
        return;
    if (editStatus_ == psNone)
        throw Exception(getEditDSMngr()->Translate(QStringLiteral("当前状态下无记录可以输出")));
    QString fileName = QVUserInteraction::current().saveFileName(GetCaption(), QString(), templateFilter);
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".tem");
    requirement_->ExportTemplate(fileName);
}

void PPDomainEditSvr::ImportTemplate() {
    if (!requirement_)
        return;
    const QStringList files = QVUserInteraction::current().openFiles(GetCaption(), QString(), false);
    if (files.isEmpty() || files.first().isEmpty() || NewRec(true) < 0)
        return;
    // The template's rows come with the status of the record they were taken from; the new
    // record keeps its own.
    QVTable* main = getEditdsCount() ? getDSEditableByIndex(0)->GetDataSet() : nullptr;
    QVField* status = main && main->active() ? main->findField(u"estatus") : nullptr;
    const bool keep = status && main->recordCount() > 0;
    const PCVariant kept = keep ? status->value() : PCVariant();
    requirement_->ImportTemplate(files.first());
    status = main && main->active() ? main->findField(u"estatus") : nullptr;
    if (!keep || !status || main->recordCount() == 0)
        return;
    for (main->first(); !main->eof(); main->next()) {
        main->edit();
        status->setValue(kept);
        main->post();
    }
    main->first();
}
