/*
 * Fills a read-only list from parameters that other data sets of the form supply. LoadDef creates
 * the service first, then the relation items and the command bar that depend on it. Each relation
 * item listens on its watched data set and calls RetrieveByRelations, which compares the present
 * values with the remembered ones, passes them on as parameters and fetches.
 */
#include "client/edit/form/PPEditDSBrowse.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPEditDSBrowseRetrieveRelationItem.h"
#include "client/edit/form/PPEditDSCommand.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

PPEditDSBrowse::PPEditDSBrowse(PPEditDSMngr* manager, int index, const XMLNode& node)
    : PPEditDS(manager, index, node), relations_(std::make_unique<PCSet<PPEditDSBrowseRetrieveRelationItem>>(true)) {}

PPEditDSBrowse::~PPEditDSBrowse() {
    relations_.reset(); // its items leave the watched services first
}

XMLNode PPEditDSBrowse::GetDefNode() {
    return GetManager()->GetBrowsedsNode(GetCode());
}

void PPEditDSBrowse::LoadDef(const XMLNode& node) {
    PPEditDS::LoadDef(node);
    const QString eri = PCTools::GetFullERI(GetManager()->GetERI(), node.Attributes(QStringLiteral("ERI")));
    const QString alias = node.Attributes(QStringLiteral("ALIAS"));
    QString formatsText = node.Attributes(QStringLiteral("FORMATS"));
    if (qv::trimStr(formatsText).isEmpty())
        formatsText = node.Attributes(QStringLiteral("FORMAT"));
    const PCStringList formats(formatsText);
    // Checked before the service is made, so a bad definition leaves this data set without one.
    // The first format must not be empty either, as it becomes the current one below.
    if (qv::trimStr(alias).isEmpty() || formats.Count() == 0 || formats[0].isEmpty())
        throw PCException(3, GetManager()->GetERI(), QStringLiteral("PPEditDSBrowse"),
                          Translate(QStringLiteral("错误属性定义")));
    // Must come before the loops below: the command bar takes the service pointer in its
    // constructor.
    SetDataSetSvr(CreateService(eri));
    PPDomainDataSetSvr* service = GetDataSetSvr();
    service->FORMATS = formats.GetSeparatorString();
    service->SetCurAlias(alias);
    service->SetCurFormatCode(formats[0]);
    if (const XMLNode source = PCXML::getSubNodeByPath(node, QStringLiteral("PARAMSOURCE")))
        for (XMLNode child = source.FirstChild(); child; child = child.NextSibling())
            if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("FIELD")) {
                auto* item = new PPEditDSBrowseRetrieveRelationItem(this, child);
                relations_->Add(item->GetObjectIDStr(), item);
            }
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("EDITCOMMANDS"))
            SetCommandBar(std::make_unique<PPEditDSCommand>(this, child));
}

void PPEditDSBrowse::RetrieveByRelations(bool force) {
    bool changed = false;
    for (int i = 0; i < relations_->Count(); ++i) {
        PPEditDSBrowseRetrieveRelationItem* item = relations_->Items(i);
        PPDomainDataSetSvr* watched = item->getDataSetSvr();
        const QString value =
            watched ? qv::trimStr(watched->GetDataSet()->GetValues(item->GetValueExp()).toString()) : QString();
        // A blank required value stops the pass, and later relations keep their old lastValue.
        // Clearing this one makes the next non-blank value count as a change, so the emptied list
        // is fetched again.
        if (item->GetRequired() && value.isEmpty()) {
            item->lastValue.clear();
            GetDataSetSvr()->clearRecords();
            return;
        }
        // Case and outer blanks do not count: with "A1" remembered, " a1 " causes no fetch, while
        // "A2" does.
        if (qv::upTrim(value) != qv::upTrim(item->lastValue))
            changed = true;
        item->lastValue = value;
    }
    if (!force && !changed)
        return;
    PPDomainDataSetSvr* service = GetDataSetSvr();
    // Parameters are set only after every relation was evaluated, so a pass that ends early leaves
    // them untouched.
    for (int i = 0; i < relations_->Count(); ++i) {
        PPEditDSBrowseRetrieveRelationItem* item = relations_->Items(i);
        service->GetDataSet()->GetParams()->SetParams(item->GetParamCode(), item->lastValue);
    }
    service->Retrieve();
    // One call may not undo several earlier disablings, so this repeats until the service reports
    // its controls enabled.
    while (service->GetControlsDisabled())
        service->EnableControls();
}
