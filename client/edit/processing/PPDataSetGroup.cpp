/*
 * Writes nested records in one pass over the source's rows, all levels sharing its single cursor.
 * A level that has a nested one hands it the cursor and gets it back on the last row of the nested
 * group, then either ends too or steps on.
 */
#include "client/edit/processing/PPDataSetGroup.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

PPDataSetGroup::PPDataSetGroup(PPDomainDataSetSvr* source, int level, const XMLNode& definition, const XMLNode& parent)
    : source_(source), level_(level) {
    element_ = parent.AddChild(definition.Attributes(QStringLiteral("CODE")));
    fields_ = std::make_unique<PCStringList>();
    for (XMLNode child = definition.FirstChild(); child; child = child.NextSibling()) {
        if (child.IsElementNamed("FIELD"))
            fields_->Add(child.Attributes(QStringLiteral("CODE")) + QLatin1Char('=') +
                         child.Attributes(QStringLiteral("EXPRESSION")));
        else if (child.IsElementNamed("DATASET"))
            // Only the last nested level writes records; the earlier ones keep their elements.
            nested_ = std::make_unique<PPDataSetGroup>(source, level + 1, child, parent);
    }
}

PPDataSetGroup::~PPDataSetGroup() = default;

bool PPDataSetGroup::lastOfGroup() {
    QVTable* rows = source_->GetDataSet()->GetDS();
    // The outermost level has no group state to ask, so it ends by row number.
    if (level_ == 0)
        return rows->recNo() >= rows->recordCount();
    return (rows->groupState(level_) & QVGroupLast) != 0;
}

void PPDataSetGroup::addRecord() {
    const XMLNode rec = element_.AddChild(QStringLiteral("REC"));
    for (int i = 0; i < fields_->Count(); ++i) {
        const QString name = fields_->Names(i);
        const PCVariant value = source_->GetValues(fields_->Values(name));
        rec.SetAttribute(name, value.isNull() || value.isEmpty() ? QString() : value.toString());
    }
}

void PPDataSetGroup::PrePareData() {
    QVTable* rows = source_->GetDataSet()->GetDS();
    while (!rows->eof()) {
        if (nested_) {
            const bool first = level_ == 0 ? rows->recNo() == 1 : (rows->groupState(level_) & QVGroupFirst) != 0;
            if (first)
                addRecord();
            nested_->PrePareData();
        } else if (fields_->Count() > 0) {
            addRecord();
        }
        // The test comes before next(), so the outer level still sees the group's last row. With
        // rows 1-3 and 4-5 grouped at level 1, the nested level returns on 3, level 0 steps to 4,
        // and both end on 5.
        if (lastOfGroup())
            return;
        rows->next();
    }
}
