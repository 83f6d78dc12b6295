/*
 * Turns one object of a cross table into a set of grid columns. The constructor finds the
 * cross-table manager, init makes one sub-object for each matching column of that manager, and the
 * remaining methods pass their calls on to the sub-objects. Since these exist only after init, a
 * call made earlier reaches no column and is not repeated later.
 */
#include "client/base/formats/PPDataSetColumnEQCross.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormatEQGridCrossTable.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/base/PCStringList.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetCrossTableColumn.h"
#include "core/data/PCDataSetCrossTableMngr.h"
#include "platform/QVText.h"

PPDataSetColumnEQCross::PPDataSetColumnEQCross(PPDataSetCFormat* format, const XMLNode& node)
    : PPDataSetColumnEQ(format, node, false), CrossFormat(qobject_cast<PPDataSetCFormatEQGridCrossTable*>(format)) {
    PCDataSet* dataSet = format ? format->GetDataSource() : nullptr;
    // The manager is looked up once, so the format must already have its data source when this
    // object is built.
    CrossTableMngr = dataSet ? dataSet->getCrossTableMngr() : nullptr;
    // Sums are on by default: a missing SHOWSUM, or any text but FALSE, keeps them.
    ShowSum = qv::upTrim(node.Attributes(QStringLiteral("SHOWSUM"))) != QLatin1String("FALSE");
}

PPDataSetColumnEQCross::~PPDataSetColumnEQCross() = default;

// Reads the manager's columns a single time, so they must have been generated before this call.
void PPDataSetColumnEQCross::init() {
    PPDataSetColumnEQ::init();
    PCSet<PCDataSetCrossTableColumn>* columns = CrossTableMngr ? CrossTableMngr->getColumns() : nullptr;
    if (!CrossFormat || !columns)
        return; // a data set without a cross table has no columns for it
    const QString code = qv::upTrim(Code);
    const QString captionName = DefNode.Attributes(QStringLiteral("CAPTION"));
    const QString type = DefNode.Attributes(QStringLiteral("TYPE"));
    PPDomainDataSetSvr* service = Format->GetDataSetSvr();
    // The format's column list learns of the made columns once they are all there.
    QList<PPDataSetColumnEQ*> made;
    for (int i = 0; i < columns->Count(); ++i) {
        PCDataSetCrossTableColumn* column = columns->Items(i);
        // Both sides are trimmed and upper-cased, so a CODE of "amount" matches the value field
        // "AMOUNT". Columns of other value fields are passed over.
        if (qv::upTrim(column->ValueField) != code)
            continue;
        // Without sums the object's own value field shows no sum column, however many there are.
        if (column->getIsCalculateCol() && !ShowSum)
            continue;
        const QString key = column->CrossFieldName;
        PPDataSetColumnEQ* sub = CrossFormat->CreateSubObjectByType(type, DefNode, key);
        // SubColumns takes ownership at once; the made list only borrows the pointer to keep the
        // order of creation.
        SubColumns.Add(key, sub);
        made << sub;
        // Columns that were skipped do not touch this, so after the loop it points to the last
        // column that got an object.
        CurrentCrossColumn = column;
        QString caption;
        if (column->getIsCalculateCol()) {
            caption =
                Marketplace ? Marketplace->Translate(GetLabel(), service ? service->GetERI() : QString()) : GetLabel();
            // A sum is locked twice, in the object and in its grid column, because the grid column
            // has a read-only flag of its own.
            sub->SetEditable(false);
            if (sub->GridColumn)
                sub->GridColumn->ReadOnly = true;
        } else {
            // CAPTION is here a name to look up, not a title: if it is "MONTH" and the column's
            // group holds "May" under that name, the title is "May".
            caption = VariantToString(column->getValues(captionName));
        }
        if (sub->GridColumn)
            sub->GridColumn->Caption = caption;
    }
    for (PPDataSetColumnEQ* sub : made)
        Format->GetColumnList()->AddObject(sub->Code, sub);
}

// Does not call the base method, as there is no column of its own to align; the other forwarding
// methods below work the same way.
void PPDataSetColumnEQCross::SetAlignment(quint8 alignment) {
    for (int i = 0; i < SubColumns.Count(); ++i)
        SubColumns.Items(i)->SetAlignment(alignment);
}

void PPDataSetColumnEQCross::SetObjParent(QWidget* parent) {
    for (int i = 0; i < SubColumns.Count(); ++i)
        SubColumns.Items(i)->SetObjParent(parent);
}

void PPDataSetColumnEQCross::SetReadOnly(bool readOnly) {
    for (int i = 0; i < SubColumns.Count(); ++i)
        SubColumns.Items(i)->SetReadOnly(readOnly);
}

void PPDataSetColumnEQCross::setField() {
    for (int i = 0; i < SubColumns.Count(); ++i)
        SubColumns.Items(i)->setField();
}

void PPDataSetColumnEQCross::SetPromptButtonOn() {
    for (int i = 0; i < SubColumns.Count(); ++i)
        SubColumns.Items(i)->SetPromptButtonOn();
}

void PPDataSetColumnEQCross::SetFocused(bool focused) {
    // Focus can go to one column only, so the first one made stands for the whole set, here and in
    // GetFocused. Without sub-columns nothing happens.
    if (SubColumns.Count() > 0)
        SubColumns.Items(0)->SetFocused(focused);
}

bool PPDataSetColumnEQCross::GetFocused() const {
    return SubColumns.Count() > 0 && SubColumns.Items(0)->GetFocused();
}
