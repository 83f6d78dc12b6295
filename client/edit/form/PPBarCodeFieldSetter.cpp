/*
 * Spreads the parts of a scanned code over other columns of the same row. The constructor turns
 * the VALUES list into name and position pairs; both change events lead to split, which ignores
 * other columns and writes one target per pair.
 */
#include "client/edit/form/PPBarCodeFieldSetter.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

PPBarCodeFieldSetter::PPBarCodeFieldSetter(PPDomainDataSetSvr* service, const QString& column, const QString& values,
                                           const QString& separator)
    : PPDataSetEventListener(service, column), column_(column), separator_(separator), service_(service),
      fieldValues_(std::make_unique<PCSet<PPBarCodeFieldSetterFieldValue>>(true)) {
    const PCStringList items(values);
    for (int i = 0; i < items.Count(); ++i) {
        const QString item = items[i];
        // Only the first "=" divides an item. Without one the whole item is the name and StrToInt
        // receives an empty text.
        const int at = item.indexOf(QLatin1Char('='));
        const QString name = qv::trimStr(at < 0 ? item : item.left(at));
        const int position = PCTools::StrToInt(qv::trimStr(at < 0 ? QString() : item.mid(at + 1)));
        fieldValues_->Add(name, new PPBarCodeFieldSetterFieldValue(name, position));
    }
}

PPBarCodeFieldSetter::~PPBarCodeFieldSetter() = default;

QStringList PPBarCodeFieldSetter::Split(const QString& code, const QString& separator) {
    const QString by = separator.isEmpty() ? QStringLiteral("~") : separator;
    QStringList parts = qv::trimStr(code).split(by);
    for (QString& part : parts)
        part = qv::trimStr(part);
    return parts;
}

void PPBarCodeFieldSetter::dataChange(QVField* field) {
    split(field);
}

void PPBarCodeFieldSetter::afterFieldChange(QVField* field) {
    split(field);
}

void PPBarCodeFieldSetter::split(QVField* field) {
    // The writes below can raise change events that come back here; splitting_ stops them from
    // starting another split.
    if (splitting_ || !field || !service_ || qv::upTrim(field->name()) != qv::upTrim(column_))
        return;
    splitting_ = true;
    // The guard lowers the flag on an exception too; otherwise one failed write would block later
    // scans.
    auto done = qScopeGuard([this] { splitting_ = false; });
    const QString code = qv::trimStr(field->asString());
    // Splitting an empty text would still give one empty part, so an emptied code gets an empty
    // list and position 0 is cleared as well.
    const QStringList parts = code.isEmpty() ? QStringList() : Split(code, separator_);
    PCDataSet* data = service_->GetDataSet();
    for (int i = 0; i < fieldValues_->Count(); ++i) {
        PPBarCodeFieldSetterFieldValue* value = fieldValues_->Items(i);
        data->beginEdit();
        QVField& target = data->GetDS()->fieldByName(value->GetFieldName());
        // For "X~Y" there are 2 parts: position 1 writes "Y", positions 2 and -1 clear their
        // columns.
        if (value->GetPosition() >= 0 && value->GetPosition() < parts.size())
            target.setAsString(parts[value->GetPosition()]);
        else
            target.clear();
    }
    if (fieldValues_->Count() > 0)
        data->endEdit();
}
