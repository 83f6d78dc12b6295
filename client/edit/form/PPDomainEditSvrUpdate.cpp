// Bringing the record's edit data sets up to date from a source data set: the source is
// retrieved with parameters taken from the record, then each target's rows are cleaned up and
// merged with the source rows by key.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/QVECTools.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCException.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

#include <memory>

namespace {

// Both sides go through upTrim, so " true " switches the flag on; another word, such as "1" or
// "YES", leaves it off.
bool flag(const XMLNode& node, const char* name) {
    return qv::upTrim(node.Attributes(QString::fromLatin1(name))) == QLatin1String("TRUE");
}

// Evaluates the expression on the data set's current row. Source and target keys both come through
// here, so they are normalised alike before they are compared.
QString keyOf(PPDomainDataSetSvr* on, const QString& expression) {
    return qv::upTrim(VariantToStr(on->GetValues(expression)));
}

} // namespace

// A record without a DATASOURCE node simply has nothing to update and ends quietly; a node that is
// there but incomplete is a definition error and throws.
void PPDomainEditSvr::UpdateFromSource() {
    PCAttributeDef* def = requirement_ ? requirement_->GetAttDef() : nullptr;
    const XMLNode source = def ? def->getSubDefNode(QStringLiteral("DATASETS.DATASOURCE")) : XMLNode();
    if (!source)
        return;
    const QString alias = qv::trimStr(source.Attributes(QStringLiteral("ALIAS")));
    const QString format = qv::trimStr(source.Attributes(QStringLiteral("FORMAT")));
    if (alias.isEmpty() || format.isEmpty())
        throw PCException(3, GetERI(), QStringLiteral("PPDomainEditSvr"),
                          Marketplace->Translate(QStringLiteral("错误属性定义"), requirement_->GetERI()));
    const XMLNode update = def->getSubDefNode(QStringLiteral("DATASETS.DATASOURCE.UPDATE"));
    // Nothing to merge into: the source is not even read.
    if (!update)
        return;

    const QString eri = requirement_->GetEntity()->AttFullERI(qv::trimStr(source.Attributes(QStringLiteral("ERI"))));
    PPEntity* entity = Marketplace->GetEntityByERI(eri);
    // The attribute is owned here and freed on every way out, exceptions included; `from` merely
    // borrows it. An unknown entity, a failed creation and an attribute of another type all give a
    // null cast and end in the same exception.
    std::unique_ptr<PPAttribute> made(entity ? entity->CreateAtt(eri, nullptr) : nullptr);
    auto* from = qobject_cast<PPDomainDataSetSvr*>(made.get());
    if (!from)
        throw Exception(QStringLiteral("错误ERI") + eri);
    from->SetCurAlias(alias);
    from->SetCurFormatCode(format);

    if (const XMLNode params = def->getSubDefNode(QStringLiteral("DATASETS.DATASOURCE.PARAMS")))
        for (XMLNode p = params.FirstChild(); p; p = p.NextSibling()) {
            if (!p.IsElementNamed("PARAM"))
                continue;
            // DSINDEX picks the edit data set on which VALUE is evaluated, at its current row. The
            // values must be in place before Retrieve runs, so this loop comes first.
            PPDomainDataSetSvr* on = getEditDataSetByIndex(dataSetIndexOfText(p.Attributes(QStringLiteral("DSINDEX"))));
            const PCVariant value = on->GetValues(p.Attributes(QStringLiteral("VALUE")));
            from->GetDataSet()->GetParams()->SetParams(qv::trimStr(p.Attributes(QStringLiteral("CODE"))),
                                                       VariantToStr(value));
        }
    from->Retrieve();
    QVTable* sourceRows = from->GetDataSet()->GetDS();

    for (XMLNode d = update.FirstChild(); d; d = d.NextSibling()) {
        if (!d.IsElementNamed("DATASET"))
            continue;
        PPDomainDataSetSvr* target = getEditDataSetByIndex(dataSetIndexOfText(d.Attributes(QStringLiteral("INDEX"))));
        QVTable* rows = target->GetDataSet()->GetDS();
        // The source is retrieved once and shared by the DATASET entries. Each entry sets its own
        // filter and rewinds, because the merge loop of the entry before left the source at its
        // end.
        from->GetDataSet()->SetFilter(d.Attributes(QStringLiteral("FILTER")));
        const QString sourceKey = d.Attributes(QStringLiteral("SOURCEKEY"));
        const QString destKey = d.Attributes(QStringLiteral("DESTKEY"));
        const bool clear = flag(d, "CLEAR");
        const bool addNew = flag(d, "ADDNEW");
        sourceRows->first();
        target->DisableControls();
        // The controls come back at the end of each entry, also when an expression or a post
        // throws.
        auto enable = qScopeGuard([target] { target->EnableControls(); });

        // From the target's current row on: every row goes with CLEAR, else the rows without a key.
        // Counted by position: deleting the last row moves back onto the one before it.
        for (int at = qMax(rows->recNo(), 1); at <= rows->recordCount();) {
            // The position advances only past a kept row, since a deletion moves the next row into
            // the same place. With rows 1 to 3 and row 2 without a key, 2 is deleted, the former 3
            // becomes 2 and is looked at next. With CLEAR and the current row 3 of 5, the position
            // stays at 3 until two rows are left.
            rows->setRecNo(at);
            if (clear || qv::trimStr(VariantToStr(target->GetValues(destKey))).isEmpty())
                rows->deleteRecord();
            else
                ++at;
        }

        for (; !sourceRows->eof(); sourceRows->next()) {
            const QString key = keyOf(from, sourceKey);
            bool matched = false;
            // The break leaves the target standing on the matched row, and the field loop below
            // writes to that current row. The first match wins; later target rows with the same
            // key stay as they are.
            for (rows->first(); !rows->eof(); rows->next())
                if (keyOf(target, destKey) == key) {
                    matched = true;
                    break;
                }
            // The new row is posted still unfilled, then counts as matched so that the same field
            // loop fills it. Without ADDNEW, a source row that finds no partner is skipped.
            if (!matched && addNew) {
                rows->append();
                rows->post();
                matched = true;
            }
            if (!matched)
                continue;
            for (XMLNode f = d.FirstChild(); f; f = f.NextSibling()) {
                if (!f.IsElementNamed("FIELD"))
                    continue;
                // Each FIELD is edited and posted by itself, so fields already written stay posted
                // if a later one throws. VALUE is evaluated on the source row, not on the target.
                rows->edit();
                const PCVariant value = from->GetValues(f.Attributes(QStringLiteral("VALUE")));
                target->GetDataSet()->setFieldValue(qv::trimStr(f.Attributes(QStringLiteral("CODE"))),
                                                    PCVariant(VariantToStr(value)));
                rows->post();
            }
        }
    }
}
