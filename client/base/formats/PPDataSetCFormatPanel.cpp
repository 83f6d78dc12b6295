#include "client/base/formats/PPDataSetCFormatPanel.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCObjectText.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/QVECLogging.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

PPDataSetCFormatPanel::PPDataSetCFormatPanel(PPDomainDataSetSvr* service) : PPDataSetCFormat(service) {}

PPDataSetCObject* PPDataSetCFormatPanel::CreateObjectByType(const QString& type, const XMLNode& node) {
    if (qv::upTrim(type) == QLatin1String("TEXT"))
        return PPDataSetCObject::make<PPDataSetCObjectText>(this, node);
    return PPDataSetCFormat::CreateObjectByType(type, node);
}

PPDataSetCFormatPanel::~PPDataSetCFormatPanel() {
    dropForm();
}

void PPDataSetCFormatPanel::SetFormatStr(const QString& text) {
    PPDataSetCFormat::SetFormatStr(text);
    // The editors walk the editable columns of TYPE "COL" in format order.
    PCStringList* editable = GetEditableColsList();
    editable->Clear();
    PCStringList* columns = GetColumnList();
    for (int i = 0; i < columns->Count(); ++i) {
        auto* object = columns->ObjectAt<PPDataSetCObject>(i);
        const QString code = object ? object->Code.trimmed() : QString();
        if (!code.isEmpty() && object->ObjType == QLatin1String("COL") && object->Editable)
            editable->AddObject(code, object);
    }
    if (GetControl())
        buildForm();
}

void PPDataSetCFormatPanel::SetControl(QWidget* control) {
    if (control == GetControl() && form_)
        return;
    dropForm();
    PPDataSetCFormat::SetControl(control);
    if (!control)
        return;
    if (GetDataSetSvr())
        PPDataSetCFormat::SetReadOnly(GetDataSetSvr()->GetReadOnly());
    buildForm();
}

void PPDataSetCFormatPanel::buildForm() {
    dropForm();
    QWidget* host = GetControl();
    if (!host)
        return;
    auto* form = new QWidget(host);
    form->setObjectName(QStringLiteral("qvPanelForm"));
    auto* layout = new QFormLayout(form);
    const QString eri = GetDataSetSvr() ? GetDataSetSvr()->GetERI() : QString();
    for (const XMLNode& child : ColumnObjects(GetFormatDoc())) {
        const QString code = child.Attributes(QStringLiteral("CODE")).trimmed();
        if (code.isEmpty())
            continue;
        QString caption = child.Attributes(QStringLiteral("LABEL"));
        if (caption.trimmed().isEmpty())
            caption = code;
        else if (Marketplace)
            caption = Marketplace->Translate(caption, eri);
        auto* edit = new QLineEdit(form);
        edit->setObjectName(code);
        layout->addRow(new QLabel(caption, form), edit);
        Editor editor{code, qv::upTrim(child.Attributes(QStringLiteral("READONLY"))) != QLatin1String("TRUE"), edit};
        editors_.push_back(editor);
        connect(edit, &QLineEdit::editingFinished, this, PPUserAction([this, editor] {
                    if (showing_ || !editor.edit)
                        return;
                    try {
                        writeBack(editor);
                    } catch (const std::exception& e) {
                        qvWarning(lcECBase, QStringLiteral("a typed value was refused: %1").arg(qv::messageOf(e)));
                        showRecord(editor.code);
                        if (Marketplace)
                            Marketplace->MessageBoxA(qv::messageOf(e), 0);
                    }
                }));
    }
    if (!host->layout()) {
        auto* hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(form);
    form_.reset(form);
    applyReadOnly();
    form->setEnabled(getEnabled());
    form->show();
    showRecord();
}

void PPDataSetCFormatPanel::dropForm() {
    editors_.clear();
    form_.reset();
}

QVTable* PPDataSetCFormatPanel::table() const {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    return service && service->GetDataSet() ? service->GetDataSet()->GetDS() : nullptr;
}

bool PPDataSetCFormatPanel::hasRecord() const {
    QVTable* t = table();
    return t && t->active() && t->recordCount() > 0 && !t->eof();
}

void PPDataSetCFormatPanel::showRecord(const QString& code) {
    const bool record = hasRecord();
    showing_ = true;
    for (const Editor& editor : editors_) {
        if (!editor.edit || (!code.isEmpty() && editor.code.compare(code, Qt::CaseInsensitive) != 0))
            continue;
        QVField* field = record ? table()->findField(editor.code) : nullptr;
        editor.edit->setText(field ? field->asString() : QString());
    }
    showing_ = false;
}

void PPDataSetCFormatPanel::writeBack(const Editor& editor) {
    if (!editor.edit || !editor.edit->isModified())
        return;
    editor.edit->setModified(false);
    if (!hasRecord() || !GetDataSetSvr())
        return;
    QVTable* t = table();
    const bool editing = t->editing();
    try {
        GetDataSetSvr()->GetDataSet()->setFieldValueStr(editor.code, editor.edit->text());
    } catch (...) {
        // A refused value leaves no edit behind that it opened.
        if (!editing && t->editing())
            t->cancel();
        throw;
    }
}

void PPDataSetCFormatPanel::applyReadOnly() {
    for (const Editor& editor : editors_)
        if (editor.edit)
            editor.edit->setReadOnly(GetReadOnly() || !editor.editable);
}

void PPDataSetCFormatPanel::FreshData(bool) {
    showRecord();
}

void PPDataSetCFormatPanel::DataChange(PPDataSetService*, QVField* field) {
    showRecord(field ? field->name() : QString());
}

void PPDataSetCFormatPanel::DataContentChange() {
    showRecord();
}

void PPDataSetCFormatPanel::AcceptText() {
    if (GetReadOnly())
        return;
    for (const Editor& editor : std::vector<Editor>(editors_))
        writeBack(editor);
}

void PPDataSetCFormatPanel::SetReadOnly(bool readOnly) {
    PPDataSetCFormat::SetReadOnly(readOnly);
    applyReadOnly();
}

void PPDataSetCFormatPanel::setEnabled(bool enabled) {
    PPDataSetCFormat::setEnabled(enabled);
    if (form_)
        form_->setEnabled(enabled);
}

QLineEdit* PPDataSetCFormatPanel::GetEditor(const QString& code) const {
    for (const Editor& editor : editors_)
        if (editor.code.compare(qv::trimStr(code), Qt::CaseInsensitive) == 0)
            return editor.edit.data();
    return nullptr;
}

void PPDataSetCFormatPanel::SetActiveColName(const QString& code) {
    activeCol_ = qv::trimStr(code);
    if (QLineEdit* edit = GetEditor(activeCol_))
        edit->setFocus();
}

QString PPDataSetCFormatPanel::GetActiveColName() {
    const QWidget* focused = QApplication::focusWidget();
    for (const Editor& editor : editors_)
        if (editor.edit && editor.edit == focused)
            return editor.code;
    return activeCol_;
}

bool PPDataSetCFormatPanel::GetFocus() {
    const QWidget* focused = QApplication::focusWidget();
    return form_ && focused && form_->isAncestorOf(focused);
}

void PPDataSetCFormatPanel::SetFocus(bool focus) {
    if (!focus || editors_.empty())
        return;
    QLineEdit* edit = GetEditor(activeCol_);
    if (!edit && GetEditableColsList()->Count() > 0)
        edit = GetEditor(GetEditableColsList()->Strings(0));
    if (edit)
        edit->setFocus();
}

void PPDataSetCFormatPanel::ScrollToRec(int recNo) {
    QVTable* t = table();
    if (t && t->active() && t->recNo() != recNo)
        t->setRecNo(recNo);
}

QString PPDataSetCFormatPanel::GetSelectedIDs() {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || !service->GetHasData() || table()->eof())
        return QString();
    return GetSelectedValues(service->GetDataSet()->GetIDCols());
}

QString PPDataSetCFormatPanel::GetSelectedValues(const QString& code) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || !service->GetHasData() || table()->eof())
        return QString();
    return qv::trimStr(table()->fieldByName(qv::trimStr(code)).asString());
}

QString PPDataSetCFormatPanel::GetSelectedRecNo() {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || !service->GetHasData() || table()->eof())
        return QString();
    return QString::number(table()->recNo());
}

void PPDataSetCFormatPanel::SetSelectedRecNo(const QString& recNos) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || !service->GetHasData())
        return;
    const PCStringList items(recNos, QStringLiteral("~"));
    if (items.Count() == 0)
        return;
    bool ok = false;
    const int recNo = qv::trimStr(items.Strings(0)).toInt(&ok);
    if (ok && recNo >= 1 && recNo <= table()->recordCount())
        table()->setRecNo(recNo);
}

namespace {

PPDataSetFormat* make(PPDataSetService* service) {
    return new PPDataSetCFormatPanel(qobject_cast<PPDomainDataSetSvr*>(service));
}

const PPDataSetFormatRegistration registration("PPDataSetCFormatPanel", make);

} // namespace
