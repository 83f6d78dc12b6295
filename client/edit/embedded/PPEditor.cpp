// The compact record editor: definition, data sets, edit states and the save.
#include "client/edit/embedded/PPEditor.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCException.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/gui/QVUserInteraction.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

const QString kEditDS = QStringLiteral("DATASETS.EDITDS");

// The n-th DATASET child of a list (other children such as PRINT do not count).
XMLNode nthDataSet(const XMLNode& list, int n) {
    if (!list || n < 0)
        return XMLNode();
    int at = 0;
    for (XMLNode c = list.FirstChild(); c; c = c.NextSibling())
        if (c.IsElementNamed("DATASET") && at++ == n)
            return c;
    return XMLNode();
}

// The first child element of that name, compared trimmed and without case.
XMLNode childNamed(const XMLNode& node, const QString& name) {
    if (!node)
        return XMLNode();
    const QString wanted = qv::upTrim(name);
    for (XMLNode c = node.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement() && qv::upTrim(c.NodeName()) == wanted)
            return c;
    return XMLNode();
}

QStringList items(const QString& text) {
    QStringList out;
    for (const QString& item : text.split(QLatin1Char('~'))) {
        const QString trimmed = qv::trimStr(item);
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

bool flag(const XMLNode& node, const char* name) {
    return qv::upTrim(node.Attributes(QString::fromLatin1(name))) == QLatin1String("TRUE");
}

} // namespace

PPEditor::PPEditor(QObject* owner, const QString& eri, const QString& actionCode)
    : PCObject(owner, eri), eri_(eri), actionCode_(actionCode) {
    if (!eri_.isEmpty()) {
        attDef_ = Marketplace->GetEntityByERI(eri_)->GetAttDefByCode(eri_);
        actionDef_ = attDef_ ? attDef_->GetActionDef(actionCode_) : nullptr;
        // An action code that names no action of the definition would save under no action at
        // all: it is refused here, naming it.
        if (!actionDef_)
            throw PCException(etError, eri_, QStringLiteral("PPEditor"),
                              QStringLiteral("没有指定的操作:") + actionCode_);
    }
    Load();
}

PPEditor::~PPEditor() {
    UnLoad();
}

void PPEditor::Load() {
    defaultValues_ = std::make_unique<PCValueList>();
    if (!attDef_)
        return;
    const XMLNode idParam = actionDef_->GetOverideByPath(QStringLiteral("DATASETS.IDPARAMCODE"));
    idParamCode_ = idParam ? idParam.Attributes(QStringLiteral("EDIT")) : QString();
    const XMLNode list = attDef_->getSubDefNode(kEditDS);
    int n = 0;
    for (XMLNode c = list ? list.FirstChild() : XMLNode(); c; c = c.NextSibling()) {
        if (!c.IsElementNamed("DATASET"))
            continue;
        const QString code = c.Attributes(QStringLiteral("CODE"));
        const XMLNode node = GetDSNode(n);
        const QString dsERI = qv::upTrim(PCTools::GetFullERI(eri_, node.Attributes(QStringLiteral("ERI"))));
        auto* service =
            qobject_cast<PPDomainDataSetSvr*>(Marketplace->GetEntityByERI(dsERI)->CreateAtt(dsERI, nullptr));
        if (!service)
            throw PCException(etError, eri_, QStringLiteral("PPEditor"), QStringLiteral("错误属性定义"));
        dataSets_.push_back({code, service, std::unique_ptr<PPDomainDataSetSvr>(service)});
        service->SetCurAlias(qv::upTrim(node.Attributes(QStringLiteral("ALIAS"))));
        service->SetCurFormatCode(qv::upTrim(node.Attributes(QStringLiteral("FORMAT"))));
        service->SetReadOnly(true);
        const XMLNode defaults = GetDefNode(n, QStringLiteral("DEFAULTVALUE"));
        for (XMLNode col = defaults ? defaults.FirstChild() : XMLNode(); col; col = col.NextSibling()) {
            const QString colCode = qv::trimStr(col.Attributes(QStringLiteral("CODE")));
            if (col.IsElementNamed("COL") && !colCode.isEmpty())
                SetDefaultValue(n, colCode + QLatin1Char('=') + col.Attributes(QStringLiteral("VALUE")));
        }
        ++n;
    }
}

void PPEditor::UnLoad() {
    // Last first: a later data set may still hold on to an earlier one.
    while (!dataSets_.empty())
        dataSets_.pop_back();
    defaultValues_.reset();
}

void PPEditor::InitialData() {
    for (int n = 0; n < GetCount(); ++n) {
        PPDomainDataSetSvr* service = dataSets_[size_t(n)].service;
        if (idParamCode_.isEmpty()) {
            service->RetrieveByIDs(QStringLiteral("-1"));
        } else {
            service->GetDataSet()->GetParams()->SetParams(idParamCode_, QStringLiteral("-1"));
            service->Retrieve();
        }
        EnablePromptButton(n);
    }
    RedirectEvents(-1);
}

PPDomainDataSetSvr* PPEditor::GetDataSetSvr(int n) const {
    return n >= 0 && n < GetCount() ? dataSets_[size_t(n)].service : nullptr;
}

void PPEditor::AddDataSetSvr(PPDomainDataSetSvr* service) {
    dataSets_.push_back({QString(), service, nullptr});
}

int PPEditor::DataSetIndex(const QVTable* rows) const {
    for (int n = 0; rows && n < GetCount(); ++n)
        if (dataSets_[size_t(n)].service->GetDataSet()->GetDS() == rows)
            return n;
    return -1;
}

int PPEditor::DataSetIndexOfSvr(const PPDomainDataSetSvr* service) const {
    for (int n = 0; service && n < GetCount(); ++n)
        if (dataSets_[size_t(n)].service == service)
            return n;
    return -1;
}

QString PPEditor::GetDataSetCode(int n) const {
    return n >= 0 && n < GetCount() ? dataSets_[size_t(n)].code : QString();
}

XMLNode PPEditor::attributeDataSet(int n) const {
    return attDef_ ? nthDataSet(attDef_->getSubDefNode(kEditDS), n) : XMLNode();
}

XMLNode PPEditor::actionDataSet(int n) const {
    return actionDef_ ? nthDataSet(actionDef_->GetNodeByPath(kEditDS), n) : XMLNode();
}

void PPEditor::definitionError() const {
    fail(QStringLiteral("错误属性定义"));
}

void PPEditor::fail(const QString& message) const {
    throw PCException(etError, eri_, QString::fromLatin1(metaObject()->className()), message);
}

XMLNode PPEditor::GetDSNode(int n) const {
    if (const XMLNode own = actionDataSet(n))
        return own;
    if (const XMLNode shared = attributeDataSet(n))
        return shared;
    definitionError();
}

XMLNode PPEditor::GetDefNode(int n, const QString& child) const {
    if (const XMLNode own = childNamed(actionDataSet(n), child))
        return own;
    return childNamed(attributeDataSet(n), child);
}

bool PPEditor::DSReadOnly(int n) const {
    if (!attDef_)
        return false;
    return flag(GetDSNode(n), "READONLY");
}

QStringList PPEditor::EditableCols(int n) const {
    const XMLNode node = GetDefNode(n, QStringLiteral("EDITABLECOLS"));
    return node ? items(node.Text()) : QStringList();
}

QStringList PPEditor::RequiredCols(int n) const {
    const XMLNode node = GetDefNode(n, QStringLiteral("REQUIREDCOLS"));
    return node ? items(node.Text()) : QStringList();
}

QString PPEditor::GetFirstFocusColOfDS(int n) const {
    const QString focus = qv::trimStr(GetDSNode(n).Attributes(QStringLiteral("NEWRECFOCUSFIELD")));
    if (!focus.isEmpty())
        return focus;
    const QStringList editable = EditableCols(n);
    return editable.isEmpty() ? QString() : editable.first();
}

void PPEditor::OpenRec(const QString& id) {
    if (!CanChangeStatus())
        return;
    for (const DataSet& d : dataSets_) {
        if (!idParamCode_.isEmpty())
            d.service->GetDataSet()->GetParams()->SetParams(idParamCode_, id);
        d.service->Retrieve();
    }
    RedirectEvents(-1);
    SetEditStatus(psView);
}

void PPEditor::NewRec() {
    if (!CanChangeStatus())
        return;
    SetEditStatus(psNew);
    for (int n = 0; n < GetCount(); ++n) {
        PPDomainDataSetSvr* service = dataSets_[size_t(n)].service;
        QVTable* rows = service->GetDataSet()->GetDS();
        if (rows->editing())
            rows->cancel();
        rows->emptyTable();
        if (rows->logChanges())
            rows->cancelUpdates();
        if (!DSReadOnly(n))
            service->AddRow(1);
    }
}

void PPEditor::ModifyRec() {
    if (status_ == psView)
        SetEditStatus(psModify);
}

void PPEditor::ClearRec() {
    SetEditStatus(psNone);
}

void PPEditor::openForEditing() {
    for (int n = 0; n < GetCount(); ++n) {
        if (DSReadOnly(n))
            continue;
        PPDomainDataSetSvr* service = dataSets_[size_t(n)].service;
        QVTable* rows = service->GetDataSet()->GetDS();
        if (!rows->active())
            continue;
        rows->setIndexName(QString());
        service->SetReadOnly(false);
        rows->setReadOnly(false);
        if (rows->isEmpty())
            service->AddRow(1);
        else
            rows->edit();
    }
}

void PPEditor::SetEditStatus(PPEditStatus status) {
    status_ = status;
    if (status == psNew || status == psModify) {
        openForEditing();
    } else if (status == psNone || status == psView) {
        for (const DataSet& d : dataSets_) {
            QVTable* rows = d.service->GetDataSet()->GetDS();
            if (status == psNone && rows->active()) {
                if (rows->editing())
                    rows->cancel();
                rows->emptyTable();
                if (rows->logChanges())
                    rows->cancelUpdates();
                d.service->FreshData(true);
            }
            if (status == psView && rows->editing())
                rows->post();
            d.service->SetReadOnly(true);
        }
    }
    if (onStatusChange)
        onStatusChange(this, status);
}

bool PPEditor::GetModified() {
    if (status_ != psNew && status_ != psModify)
        return false;
    for (const DataSet& d : dataSets_) {
        QVTable* rows = d.service->GetDataSet()->GetDS();
        if (!rows->active())
            continue;
        if (rows->editing())
            rows->post();
        if (rows->changeCount() > 0)
            return true;
    }
    return false;
}

bool PPEditor::CanChangeStatus() {
    if ((status_ != psNew && status_ != psModify) || !GetModified())
        return true;
    const int answer = QVUserInteraction::current().messageBox(QStringLiteral("是否保存数据?"),
                                                               QStringLiteral("系统信息"), 3 /* Yes, No, Cancel */);
    if (answer == 2)
        return false;
    if (answer == 6)
        SaveRec();
    else
        SetEditStatus(psNone);
    return true;
}

void PPEditor::SaveRec() {
    if (status_ != psNew && status_ != psModify)
        return;
    const PPEditStatus was = status_;
    try {
        if (!GetModified() && status_ == psModify) {
            SetEditStatus(psView);
            return;
        }
        Verify();
        if (GetCount() > 0) {
            QVTable* first = dataSets_[0].service->GetDataSet()->GetDS();
            if (first->active())
                first->first();
        }
        PCValueList packet;
        for (const DataSet& d : dataSets_) {
            PCDataSet* data = d.service->GetDataSet();
            if (data->GetDS()->editing())
                data->GetDS()->post();
            packet.SetValue(d.code, data->GetXMLData());
            packet.SetValue(QStringLiteral("__") + d.code, data->GetParams()->GetParamsStr());
        }
        const QString answer = PPEnterpriseServer::of(eri_).SaveEditds(eri_, actionCode_, packet.GetValuesStr(), false);
        packet.SetValuesStr(answer);
        for (const DataSet& d : dataSets_)
            d.service->SetXMLData(packet.GetPropValue(d.code));
        RedirectEvents(-1);
        SetEditStatus(psView);
    } catch (...) {
        // What the user typed stays editable; a new record stays new for the next try.
        SetEditStatus(psModify);
        status_ = was;
        throw;
    }
}

QString PPEditor::GetCurID() {
    if ((status_ != psView && status_ != psModify) || GetCount() == 0)
        return QString();
    PCDataSet* data = dataSets_[0].service->GetDataSet();
    return data->GetDS()->active() ? data->GetIDs() : QString();
}

void PPEditor::SetDefaultValue(int n, const QString& itemsText) {
    QStringList seen;
    for (const QString& raw : itemsText.split(QLatin1Char('~'))) {
        const QString entry = qv::trimStr(raw);
        const int eq = entry.indexOf(QLatin1Char('='));
        if (entry.isEmpty() || eq < 0)
            continue;
        const QString name = qv::trimStr(entry.left(eq));
        if (name.isEmpty() || seen.contains(name.toUpper()))
            continue;
        seen << name.toUpper();
        defaultValues_->SetValue(QStringLiteral("col") + QString::number(n) + QLatin1Char('_') + name,
                                 entry.mid(eq + 1));
    }
}

void PPEditor::SetDefaultValue(const QString& code, const QString& itemsText) {
    int at = -1;
    for (int n = 0; n < GetCount(); ++n)
        if (qv::upTrim(dataSets_[size_t(n)].code) == qv::upTrim(code)) {
            at = n;
            break;
        }
    SetDefaultValue(at, itemsText);
}

void PPEditor::Resize() {
    for (const DataSet& d : dataSets_)
        d.service->Resize();
}

void PPEditor::NewRecord(QVTable* rows) {
    if (status_ != psNew && status_ != psModify)
        return;
    const int n = DataSetIndex(rows);
    if (n < 0)
        return;
    PPDomainDataSetSvr* service = dataSets_[size_t(n)].service;
    PCDataSet* data = service->GetDataSet();
    const auto write = [rows](QVField* field, const auto& set) {
        if (!rows->editing())
            rows->edit();
        set(field);
        rows->post();
    };
    const QString idCols = data->GetIDCols();
    if (QVField* id = idCols.isEmpty() ? nullptr : rows->findField(qv::trimStr(idCols.section(QLatin1Char(';'), 0, 0)));
        id && id->canModify())
        write(id, [](QVField* f) { f->setAsString(QStringLiteral("0")); });
    for (int i = 0; i < rows->fieldCount(); ++i) {
        QVField* field = rows->field(i);
        const QString formula = qv::trimStr(data->GetColAtt(field->name(), QStringLiteral("DEFAULTVALUE")));
        if (!formula.isEmpty()) {
            if (!rows->editing())
                rows->edit();
            const PCVariant value = service->GetValues(formula);
            write(field, [&value](QVField* f) { f->setValue(value); });
        }
    }
    for (int i = 0; i < defaultValues_->GetCount(); ++i) {
        const QString name = defaultValues_->GetValueNameByIndex(i);
        const int cut = name.indexOf(QLatin1Char('_'));
        if (cut < 3)
            continue;
        bool ok = false;
        const int at = name.mid(3, cut - 3).toInt(&ok);
        if (!ok || at != n)
            continue;
        if (QVField* field = rows->findField(name.mid(cut + 1))) {
            const QString value = defaultValues_->GetValueByIndex(i);
            write(field, [&value](QVField* f) { f->setAsString(value); });
        } else {
            // Field names are compared without case; findField may be exact.
            for (int k = 0; k < rows->fieldCount(); ++k)
                if (rows->field(k)->name().compare(name.mid(cut + 1), Qt::CaseInsensitive) == 0) {
                    const QString value = defaultValues_->GetValueByIndex(i);
                    write(rows->field(k), [&value](QVField* f) { f->setAsString(value); });
                    break;
                }
        }
    }
    for (const QString& column : EditableCols(n)) {
        const QString preset = qv::trimStr(Marketplace->GetLocalParam(
            eri_, qv::upTrim(QStringLiteral("COLVALUE") + QString::number(n + 1) + QLatin1Char('_') + column)));
        if (preset.isEmpty() || preset == QLatin1String("@"))
            continue;
        if (QVField* field = rows->findField(column))
            write(field, [&preset](QVField* f) { f->setAsString(preset); });
    }
    if (!rows->editing())
        rows->edit();
    const QString focus = qv::trimStr(GetFirstFocusColOfDS(n));
    if (!focus.isEmpty())
        service->SetCol(focus);
}
