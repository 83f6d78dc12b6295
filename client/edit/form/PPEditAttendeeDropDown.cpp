/*
 * Keeps a combo box filled with the lookup codes that fit the current row. Opening the list
 * refills it each time, while key releases fill it only as long as listFilled_ is false; colEnter
 * resets that flag. FillDropDownList gathers the parameter values, then asks the attendee service
 * for records, and touches the combo box only after both steps, so an exception in either leaves
 * the old items in place.
 */
#include "client/edit/form/PPEditAttendeeDropDown.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/QVECTools.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QScopeGuard>

PPEditAttendeeDropDown::PPEditAttendeeDropDown(PPDomainEditSvr* editSvr, const XMLNode& node, int index)
    : PPEditAttendee(editSvr, node, index),
      firstValue_(qv::upTrim(node.Attributes(QStringLiteral("FIRSTVALUE"))) == QLatin1String("TRUE")),
      showExp_(node.Attributes(QStringLiteral("SHOWEXP"))) {
    const QString eri = editSvr->GetRequirement() ? editSvr->GetRequirement()->GetERI() : QString();
    const QString caption = QStringLiteral("(*刷新条目*)(&T)");
    popup_->addAction(Marketplace ? Marketplace->Translate(caption, eri) : caption, this, [this] {
        if (QComboBox* box = comboBox())
            FillDropDownList(box);
    });
    // The hook sits on the column of the format in use at construction; comboBox, used by the key
    // and menu paths, looks the column up again each time.
    if (PPDataSetColumn* column = currentColumn())
        column->setInitialPopupEvent([this](QObject* box) { OnListPopup(box); }, nullptr, QString(), QString(), 0);
}

QComboBox* PPEditAttendeeDropDown::comboBox() const {
    PPDataSetColumn* column = currentColumn();
    return column ? qobject_cast<QComboBox*>(column->GetControl()) : nullptr;
}

void PPEditAttendeeDropDown::OnListPopup(QObject* box) {
    if (auto* combo = qobject_cast<QComboBox*>(box))
        FillDropDownList(combo);
    // Set here as well, because FillDropDownList returns before setting it when the data set is
    // not active; key releases then do not try again until colEnter.
    listFilled_ = true;
}

void PPEditAttendeeDropDown::keyUp(const QString& column, unsigned short&, Qt::KeyboardModifiers, bool&) {
    // One fill per visit to the column: without the flag each typed character would cost a lookup
    // and rebuild the list.
    if (qv::upTrim(column) != qv::upTrim(colCode_) || listFilled_)
        return;
    if (QComboBox* box = comboBox())
        FillDropDownList(box);
}

void PPEditAttendeeDropDown::colEnter(PPDataSetFormatColumn* column) {
    if (column && qv::upTrim(column->GetColumnCode()) == qv::upTrim(colCode_))
        listFilled_ = false;
}

void PPEditAttendeeDropDown::FillDropDownList(QComboBox* box) {
    PPDomainDataSetSvr* svr = getDataSetSvr();
    QVTable* rows = svr && svr->GetDataSet() ? svr->GetDataSet()->GetDS() : nullptr;
    if (!rows || !rows->active())
        return;
    // Set before anything below can throw, so that a missing required value is not reported again
    // at every key release.
    listFilled_ = true;
    PCValueList values;
    for (const auto& p : params_) {
        PPDomainDataSetSvr* source = editSvr_->getEditDataSetByIndex(p->DSIndex);
        // An index without a data set gives an empty value and is treated like an empty field: it
        // raises the message if required, and is otherwise passed on empty under its name.
        const QString value = source ? VariantToStr(source->GetValues(p->ValueExp)) : QString();
        if (qv::trimStr(value).isEmpty() && p->Required)
            throw Exception(p->Message);
        values.SetValue(p->ParamName, value);
    }
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    auto* lookups = pp ? qobject_cast<PPDomainAttendeeSvr*>(pp->AttendeeSvr) : nullptr;
    if (!lookups)
        throw Exception(QStringLiteral("没有参与属性服务"));
    PPDomainDataSetSvr* found = lookups->getPromptDS(attERI_, attAction_, attCode_, &values);
    QVTable* records = found && found->GetDataSet() ? found->GetDataSet()->GetDS() : nullptr;
    box->setUpdatesEnabled(false);
    // Clearing and adding items would otherwise emit index and text changes that listeners could
    // take for a user's choice. The guard after it turns repainting back on at every exit,
    // including the early return below.
    const QSignalBlocker quiet(box);
    auto done = qScopeGuard([box] { box->setUpdatesEnabled(true); });
    // The column's own text is the field's, not one of the items: it survives the refill.
    const QString shown = box->currentText();
    box->clear();
    if (box->isEditable())
        box->setEditText(shown);
    // The old items are gone by now, so a lookup without an open result leaves the list empty.
    if (!records || !records->active())
        return;
    // Moving through records also moves the row on which found evaluates attCode_. Each record
    // adds one item, so a code shared by two records appears twice.
    for (records->first(); !records->eof(); records->next())
        box->addItem(VariantToStr(found->GetValues(attCode_)));
}
