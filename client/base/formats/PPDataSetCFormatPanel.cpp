/*
 * Shows one record as free-standing editors on a host widget and keeps them in step with the data.
 * The format text is turned into objects by CreateObjectByType; once both a host and a loaded
 * format exist, LoadCurFormat puts their controls onto the host and sizes them. Changes in the
 * data pass through DataChange and DataContentChange into the recordChanged signal, and typed text
 * goes back through AcceptText. Keys from the editors reach EventColKeyDown, which picks the next
 * active column.
 */
#include "client/base/formats/PPDataSetCFormatPanel.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCObjectText.h"
#include "client/base/formats/PPDataSetColumnDBCheckBox.h"
#include "client/base/formats/PPDataSetColumnDBColorEdit.h"
#include "client/base/formats/PPDataSetColumnDBComboBox.h"
#include "client/base/formats/PPDataSetColumnDBDateEdit.h"
#include "client/base/formats/PPDataSetColumnDBEdit.h"
#include "client/base/formats/PPDataSetColumnDBEditNative.h"
#include "client/base/formats/PPDataSetColumnDBEditRFID.h"
#include "client/base/formats/PPDataSetColumnDBImage.h"
#include "client/base/formats/PPDataSetColumnDBLookupBox.h"
#include "client/base/formats/PPDataSetColumnDBMemo.h"
#include "client/base/formats/PPDataSetColumnDBRich.h"
#include "client/base/formats/PPDataSetFieldLink.h"
#include "client/base/kernel/PPException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

PPDataSetCFormatPanel::PPDataSetCFormatPanel(PPDomainDataSetSvr* service) : PPDataSetCFormat(service) {}

// The controls leave the host before the objects are unloaded. Virtual calls made from here still
// reach this class's own overrides, since its part of the object is whole until the body ends.
PPDataSetCFormatPanel::~PPDataSetCFormatPanel() {
    SetControl(nullptr);
    // The editors go while the panel is whole: their last events find it.
    UnLoadFormat();
}

PPDataSetCObject* PPDataSetCFormatPanel::CreateObjectByType(const QString& type, const XMLNode& node) {
    const QString kind = qv::upTrim(type);
    if (kind == QLatin1String("COL")) {
        // A COL is the one kind that needs the data set at this point: its DATATYPE decides the
        // class. Without a data source the type stays empty, so loading such a format ends in the
        // exception below. DATATYPE "11" gives the date editor, and another number the line
        // editor.
        const QString code = node.Attributes(QStringLiteral("CODE"));
        PCDataSet* dataSet = GetDataSource();
        const QString dataType = dataSet ? dataSet->GetColAtt(code, QStringLiteral("DATATYPE")) : QString();
        if (dataType.isEmpty())
            throw PPException(QStringLiteral("必须指定列的数据类型") + code, nullptr);
        if (PCTools::StrToInt(dataType.trimmed()) == 11)
            return PPDataSetCObject::make<PPDataSetColumnDBDateEdit>(this, node);
        return PPDataSetCObject::make<PPDataSetColumnDBEdit>(this, node);
    }
    if (kind == QLatin1String("NATCOL"))
        return PPDataSetCObject::make<PPDataSetColumnDBEditNative>(this, node);
    if (kind == QLatin1String("TEXT"))
        return PPDataSetCObject::make<PPDataSetCObjectText>(this, node);
    if (kind == QLatin1String("MEMO"))
        return PPDataSetCObject::make<PPDataSetColumnDBMemo>(this, node);
    if (kind == QLatin1String("RICH"))
        return PPDataSetCObject::make<PPDataSetColumnDBRich>(this, node);
    if (kind == QLatin1String("DL"))
        return PPDataSetCObject::make<PPDataSetColumnDBComboBox>(this, node);
    if (kind == QLatin1String("CBX"))
        return PPDataSetCObject::make<PPDataSetColumnDBCheckBox>(this, node);
    if (kind == QLatin1String("DT"))
        return PPDataSetCObject::make<PPDataSetColumnDBDateEdit>(this, node);
    if (kind == QLatin1String("IMG"))
        return PPDataSetCObject::make<PPDataSetColumnDBImage>(this, node);
    if (kind == QLatin1String("COLOR"))
        return PPDataSetCObject::make<PPDataSetColumnDBColorEdit>(this, node);
    if (kind == QLatin1String("LOOKUP"))
        return PPDataSetCObject::make<PPDataSetColumnDBLookupBox>(this, node);
    if (kind == QLatin1String("RFID"))
        return PPDataSetCObject::make<PPDataSetColumnDBEditRFID>(this, node);
    // Reached when no branch matched; the node's XML in the message shows which OBJECT was meant.
    throw PPException(QStringLiteral("错误控件类型") + node.XML(), nullptr);
}

// The order matters: the objects are made by the base, the fields get the columns' formats, the
// controls go onto the host, and the signal at the end refreshes editors that had already drawn
// the plain field values. With an inactive table the format and signal steps are left out.
void PPDataSetCFormatPanel::LoadFormat() {
    PPDataSetCFormat::LoadFormat();
    // The columns take over their fields' texts at once when the data is there already.
    QVTable* t = table();
    if (t && t->active())
        SetDefaultFormat(t);
    LoadCurFormat();
    // Editors filled before their fields had the columns' text handlers show the fields' texts
    // now (a status list its names, not its codes).
    if (t && t->active())
        emit recordChanged(nullptr);
}

// Called from both LoadFormat and SetControl, so host and format may arrive in either order:
// whichever comes first finds the other absent and returns here, and the second call does the
// work.
void PPDataSetCFormatPanel::LoadCurFormat() {
    QWidget* host = GetControl();
    if (!host || GetFormatDoc()->DocumentElement().isNull())
        return;
    SetControlParent(host);
    // Every control at its bounds, stretched by the host's extra width.
    Resize();
    // The base's flag and the editors are brought to the service's state after placing, because a
    // new host or a reloaded format may come with controls that have not heard it yet.
    if (PPDomainDataSetSvr* service = GetDataSetSvr())
        SetReadOnly(service->GetReadOnly());
}

// Moves the panel to another host, or off its host when given null. On a change the old host loses
// the event filter and the controls before the base records the new one, since GetControl answers
// with the old host until then.
void PPDataSetCFormatPanel::SetControl(QWidget* control) {
    if (control) {
        if (QWidget* old = GetControl(); old && old != control) {
            old->removeEventFilter(this);
            SetControlParent(nullptr);
        }
        PPDataSetCFormat::SetControl(control);
        // Giving the same host twice does no harm here: Qt keeps one entry per filter object and
        // just moves it to the front.
        control->installEventFilter(this);
        LoadCurFormat();
        // The height comes from the format's bounds: Top 0 and Bottom 120 fix the host at 120. A
        // format without height leaves the host's own height alone.
        if (const int height = FormatRect.Bottom - FormatRect.Top; height > 0)
            control->setFixedHeight(height);
        return;
    }
    if (QWidget* host = GetControl()) {
        host->removeEventFilter(this);
        // The host's layout is switched off while the controls leave, so it does not rearrange the
        // rest in between. It is switched on again only if it was on before, which keeps a layout
        // that its owner had disabled as it was.
        QLayout* layout = host->layout();
        const bool wasEnabled = layout && layout->isEnabled();
        if (layout)
            layout->setEnabled(false);
        SetControlParent(nullptr);
        if (layout && wasEnabled)
            layout->setEnabled(true);
    } else {
        SetControlParent(nullptr);
    }
    PPDataSetCFormat::SetControl(nullptr);
}

// A resize of the host places the controls anew. The event is not swallowed here: the base's
// answer decides, so the host still handles its own resize.
bool PPDataSetCFormatPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GetControl() && event->type() == QEvent::Resize)
        Resize();
    return PPDataSetCFormat::eventFilter(watched, event);
}

QVTable* PPDataSetCFormatPanel::table() const {
    return GetDataSet();
}

// The base goes first, so editors that hear the signal find its handling of the change done.
void PPDataSetCFormatPanel::DataChange(PPDataSetService* service, QVField* field) {
    PPDataSetCFormat::DataChange(service, field);
    emit recordChanged(field);
}

void PPDataSetCFormatPanel::DataContentChange() {
    PPDataSetCFormat::DataContentChange();
    emit recordChanged(nullptr);
}

void PPDataSetCFormatPanel::FreshData(bool) {}

// Writes pending editor texts into the record, then posts it. The links sit as direct children of
// their column objects, which is why the search does not go deeper. The editing state is asked
// after the links have written, and without an edit nothing is posted.
void PPDataSetCFormatPanel::AcceptText() {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    QVTable* t = table();
    if (GetReadOnly() || !service || !service->GetHasData() || !t)
        return;
    // What was typed and not yet written belongs to the record being posted.
    PCStringList* columns = GetColumnList();
    for (int i = 0; i < columns->Count(); ++i)
        if (auto* object = columns->ObjectAt<PPDataSetCObject>(i))
            for (auto* link : object->findChildren<PPDataSetFieldLink*>(QString(), Qt::FindDirectChildrenOnly))
                link->UpdateData();
    if (!t->editing())
        return;
    t->post();
    // Editing is opened again at once, so the user can go on typing in the same record after the
    // post.
    t->edit();
}

// A column ends up writable when the panel is writable and the column itself is Editable. A column
// marked READONLY="TRUE" thus stays locked after SetReadOnly(false). Objects that are no columns,
// such as text labels, fail the cast and are passed over.
void PPDataSetCFormatPanel::SetReadOnly(bool readOnly) {
    PPDataSetCFormat::SetReadOnly(readOnly);
    PCStringList* columns = GetColumnList();
    for (int i = 0; i < columns->Count(); ++i)
        if (auto* column = dynamic_cast<PPDataSetColumn*>(columns->ObjectAt<PPDataSetCObject>(i)))
            column->SetReadOnly(readOnly || !column->Editable);
}

QWidget* PPDataSetCFormatPanel::GetEditor(const QString& code) const {
    PPDataSetColumn* column = GetColByName(code);
    return column ? column->GetControl() : nullptr;
}

void PPDataSetCFormatPanel::ScrollToRec(int recNo) {
    QVTable* t = table();
    if (t && t->active() && t->recNo() != recNo)
        t->setRecNo(recNo);
}

// The key column's name comes from the data set, and the value is read as for a named field, so it
// is trimmed in the same way.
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
    // With "3~5" and ten records the panel moves to 3 and ignores 5; with "12" it stays where it
    // is.
    const PCStringList items(recNos, QStringLiteral("~"));
    if (items.Count() == 0)
        return;
    const int recNo = PCTools::StrToInt(items.Strings(0));
    if (recNo <= table()->recordCount())
        table()->setRecNo(recNo);
}

// Turns Enter, Down and Up into a move through the ring of editable columns. The base sees the key
// first and, as key is a reference, may change it, so the tests below work on what it left. A
// column that is not in the ring moves nothing.
void PPDataSetCFormatPanel::EventColKeyDown(PPDataSetCObject* object, unsigned short& key,
                                            Qt::KeyboardModifiers shift) {
    if (!object || !object->GetIsColumn())
        return;
    PPDataSetCFormat::EventColKeyDown(object, key, shift);
    if (!IsCaredKey(key))
        return;
    PCStringList* ring = GetEditableColsList();
    int i = -1;
    for (int j = 0; j < ring->Count() && i < 0; ++j)
        if (ring->Strings(j).compare(object->Code, Qt::CaseInsensitive) == 0)
            i = j;
    if (i < 0)
        return;
    const bool withShift = shift.testFlag(Qt::ShiftModifier);
    // Enter is 13, Down 40 and Up 38. Shift reverses Enter but has no effect on the arrows.
    const bool forward = key == 40 || (key == 13 && !withShift);
    const bool backward = key == 38 || (key == 13 && withShift);
    QString target;
    const int last = ring->Count() - 1;
    if (forward) {
        // At the last column the service is told that focus is leaving forwards, and its listeners
        // may clear wrap to stop the jump to the first column. In a ring of four, Enter at index 3
        // leads to index 0. Without a service the wrap takes place.
        if (i == last) {
            bool wrap = true;
            if (PPDomainDataSetSvr* service = GetDataSetSvr())
                service->FocusLose(true, wrap);
            if (wrap)
                target = ring->Strings(0);
        } else if (key == 40) {
            // Down looks for an editor under this one; when there is none it falls back to the
            // next in the ring, as Enter does.
            target = findNeigbor(i, true);
            if (target.isEmpty())
                target = ring->Strings(i + 1);
        } else {
            target = ring->Strings(i + 1);
        }
        // Zero marks the key as used, even when a listener refused the wrap and no column is
        // activated.
        key = 0;
    } else if (backward) {
        // The mirror image of the forward case: index 0 asks before wrapping to the last column,
        // and Up tries the editor above before taking the previous one.
        if (i == 0) {
            bool wrap = true;
            if (PPDomainDataSetSvr* service = GetDataSetSvr())
                service->FocusLose(false, wrap);
            if (wrap)
                target = ring->Strings(last);
        } else if (key == 38) {
            target = findNeigbor(i, false);
            if (target.isEmpty())
                target = ring->Strings(i - 1);
        } else {
            target = ring->Strings(i - 1);
        }
        key = 0;
    }
    if (!target.isEmpty())
        SetActiveColName(target);
}

// Walks the ring from the position in one direction and compares horizontal places only; document
// order stands in for above and below. OrgRect is used, so stretching the host does not change
// which editors count as neighbours.
QString PPDataSetCFormatPanel::findNeigbor(int position, bool downwards) {
    PCStringList* ring = GetEditableColsList();
    const auto objectAt = [ring](int j) { return ring->ObjectAt<PPDataSetCObject>(j); };
    PPDataSetCObject* current = position >= 0 && position < ring->Count() ? objectAt(position) : nullptr;
    if (!current)
        return QString();
    const int c = current->OrgRect.Left;
    const int step = downwards ? 1 : -1;
    for (int j = position + step; j >= 0 && j < ring->Count(); j += step) {
        PPDataSetCObject* candidate = objectAt(j);
        if (!candidate)
            continue;
        const int l = candidate->OrgRect.Left;
        const int r = candidate->OrgRect.Right;
        // A candidate matches when its left edge is less than 20 away from the current one, or
        // when the current left edge lies strictly inside it. For a current left edge of 100, a
        // candidate at 85 matches and one at 120 does not, while one from 10 to 150 matches by the
        // second test.
        if (!((l - 20 < c && c < l + 20) || (l < c && c < r)))
            continue;
        // The first match settles the search. If it is not Editable, the next editable object in
        // the same direction is taken without regard to its left edge, and if there is none the
        // result is empty, which sends the caller to its fallback.
        for (int k = j; k >= 0 && k < ring->Count(); k += step)
            if (PPDataSetCObject* o = objectAt(k); o && o->Editable)
                return o->Code;
        return QString();
    }
    return QString();
}

namespace {

PPDataSetFormat* make(PPDataSetService* service) {
    return new PPDataSetCFormatPanel(qobject_cast<PPDomainDataSetSvr*>(service));
}

// The name in the registration is plain text, separate from the class name, so renaming the class
// does not change it.
const PPDataSetFormatRegistration registration("PPDataSetCFormatPanel", make);

} // namespace
