/*
 * Works out a font colour from an expression on one data set and gives it to the display formats
 * of others. A fetch, or a change of a watched field, leads to Recolour, which evaluates the
 * expression, turns the text into a colour and looks up the targets by code in the manager's set.
 */
#include "client/edit/form/PPEditDSEditableColor.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/kernel/QVECTools.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCStringList.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QColor>

// Without a data set the listener gets no service, and Recolour then returns at once.
PPEditDSEditableColor::PPEditDSEditableColor(PPEditDSEditable* dataSet, const XMLNode& node)
    : PPDataSetEventListener(dataSet ? dataSet->GetDataSetSvr() : nullptr, node.Attributes(QStringLiteral("SOURCE"))),
      dataSet_(dataSet), watched_(std::make_unique<PCStringList>(node.Attributes(QStringLiteral("SOURCE")))),
      targets_(std::make_unique<PCStringList>(node.Attributes(QStringLiteral("DATASET")))),
      foreColor_(node.Attributes(QStringLiteral("FORECOLOR"))) {}

PPEditDSEditableColor::~PPEditDSEditableColor() = default;

void PPEditDSEditableColor::afterRetrieve() {
    Recolour();
}

void PPEditDSEditableColor::afterFieldChange(QVField* field) {
    // An empty SOURCE recolours after fetches only.
    if (field && watched_->IndexOf(qv::trimStr(field->name())) >= 0)
        Recolour();
}

void PPEditDSEditableColor::Recolour() {
    PPDomainDataSetSvr* service = getDataSetSvr();
    if (!service || !dataSet_)
        return;
    QString text =
        qv::trimStr(foreColor_).isEmpty() ? QString() : qv::trimStr(VariantToStr(service->GetValues(foreColor_)));
    // A blank expression and an expression with a blank result both end up as black.
    if (text.isEmpty())
        text = QStringLiteral("0x000000");
    quint32 rgb = 0;
    if (!PCTools::StringToColor(text, rgb))
        throw VariantConversionError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
    // fromRgb ignores the top byte, so the colour is opaque even when rgb is 0.
    const QColor colour = QColor::fromRgb(rgb);
    PCSet<PPEditDSEditable>* editds = dataSet_->GetManager()->getEditdsSet();
    for (int t = 0; t < targets_->Count(); ++t)
        for (int i = 0; i < editds->Count(); ++i) {
            PPEditDSEditable* target = editds->Items(i);
            // Codes are compared trimmed and without regard to case. A match that has no service
            // yet is passed over, and the search goes on.
            if (qv::upTrim(target->GetCode()) != qv::upTrim((*targets_)[t]) || !target->GetDataSetSvr())
                continue;
            if (auto* format = dynamic_cast<PPDataSetCFormat*>(target->GetDataSetSvr()->GetFormat()))
                format->setForeColor(colour);
            // Only the first match with a service is coloured, even if its format is of another
            // kind and takes no colour.
            break;
        }
}
