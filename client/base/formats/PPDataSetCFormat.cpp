/*
 * Builds the display objects of a data set from an XML format text and links them with the data
 * set's service. SetFormatStr parses the text and LoadFormat makes one object per OBJECT element;
 * objectList_ owns them, while the column lists point to the same objects. When the data's content
 * changes, the fields get their display and edit formats; key and mouse events of the columns go
 * the other way, to the service. The objects hold nodes of the XML document, so they have to go
 * before it changes. A format without a service is allowed, so the methods check for one.
 */
#include "client/base/formats/PPDataSetCFormat.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormatColorChangeMonitor.h"
#include "client/base/formats/PPDataSetCObjectText.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetPlainColumn.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QAction>
#include <QLayout>
#include <QMenu>

#include <cmath>
#include <vector>

namespace {

// An integer attribute of the FORMAT: trimmed, the empty text 0.
int formatInteger(const XMLNode& root, const char* name) {
    const QString text = root.Attributes(QString::fromLatin1(name)).trimmed();
    return text.isEmpty() ? 0 : PCTools::StrToInt(text);
}

// The service's controls off while the scope lives, on again however it ends.
class ControlsOff {
public:
    // A null service makes the guard do nothing, so its users need no check of their own.
    explicit ControlsOff(PPDomainDataSetSvr* service) : service_(service) {
        if (service_)
            service_->DisableControls();
    }
    ~ControlsOff() {
        if (service_)
            service_->EnableControls();
    }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;

private:
    // Not owned; it has to outlive the scope.
    PPDomainDataSetSvr* service_;
};

} // namespace

PPDataSetCFormat::PPDataSetCFormat(PPDomainDataSetSvr* service)
    : service_(service), objectList_(std::make_unique<PCStringList>()), columnList_(std::make_unique<PCStringList>()),
      editableCols_(std::make_unique<PCStringList>()), formatDoc_(std::make_unique<PCXML>()) {
    // The registration is undone in the destructor. Without a service there is no colour monitor
    // either.
    if (service_) {
        service_->RegisterFormat(this);
        colorMonitor_ = std::make_unique<PPDataSetCFormatColorChangeMonitor>(service_, QString());
    }
}

PPDataSetCFormat::~PPDataSetCFormat() {
    // The monitor leaves the service before anything of the format goes.
    colorMonitor_.reset();
    if (control_)
        control_ = nullptr;
    // The objects go while the lists and the XML document they refer to still exist; the service
    // is told after that.
    UnLoadFormat();
    if (service_)
        service_->UnRegisterFormat(this);
}

void PPDataSetCFormat::DataChange(PPDataSetService*, QVField*) {}

// Formats are set only while the table is open.
void PPDataSetCFormat::DataContentChange() {
    PCDataSet* dataSet = GetDataSource();
    if (dataSet && dataSet->GetDS() && dataSet->GetDS()->active())
        SetDefaultFormat(dataSet->GetDS());
}

// The field is not looked at: whichever one changed, each object works out its colour again.
void PPDataSetCFormat::updateCellColor(QVField*) {
    if (!service_ || !service_->GetHasData())
        return;
    for (int i = objectList_->Count() - 1; i >= 0; --i)
        if (auto* object = objectList_->ObjectAt<PPDataSetCObject>(i))
            object->updateColor();
}

// Colours all rows: the objects first forget their record colours, then the table is walked from
// first to last and each object sets its colour for the row it stands on. The walk moves the
// table's current record, which is put back at the end.
void PPDataSetCFormat::updateCellColorByRetrieve() {
    PCDataSet* dataSet = GetDataSource();
    // Without objects there is nothing to colour: the rows are not walked.
    if (!dataSet || !dataSet->GetHasData() || objectList_->Count() == 0)
        return;
    QVTable* table = dataSet->GetDS();
    // Declared before the guard that restores the record, so it ends after it: the record is back
    // in place before the controls wake, and they do not see the walk, even when an object throws.
    const ControlsOff off(service_);
    auto eachObject = [this](auto&& call) {
        for (int i = objectList_->Count() - 1; i >= 0; --i)
            if (auto* object = objectList_->ObjectAt<PPDataSetCObject>(i))
                call(object);
    };
    eachObject([](PPDataSetCObject* o) { o->clearRecordColors(); });
    const int recNo = table->recNo();
    // A record number of zero or less is no place to return to, so the table then stays where the
    // walk ended.
    struct Back {
        QVTable* table;
        int recNo;
        ~Back() {
            if (recNo > 0)
                table->setRecNo(recNo);
        }
    } back{table, recNo};
    for (table->first(); !table->eof(); table->next())
        eachObject([](PPDataSetCObject* o) { o->updateRecordColor(); });
}

void PPDataSetCFormat::AcceptText() {}
void PPDataSetCFormat::FreshData(bool) {}

// An empty or unknown code leaves the focus where it is.
void PPDataSetCFormat::SetActiveColName(const QString& code) {
    if (code.isEmpty())
        return;
    if (PPDataSetColumn* column = GetColByName(code))
        column->SetFocused(true);
}

// The first column in the order of loading that has the focus, or an empty text when none has it.
// Objects that are no PPDataSetColumn are passed over.
QString PPDataSetCFormat::GetActiveColName() {
    for (int i = 0; i < columnList_->Count(); ++i)
        if (auto* column = dynamic_cast<PPDataSetColumn*>(columnList_->ObjectAt<PPDataSetCObject>(i)))
            if (column->GetFocused())
                return column->Code;
    return QString();
}

bool PPDataSetCFormat::GetFocus() {
    const QString name = GetActiveColName();
    if (name.isEmpty())
        return false;
    PPDataSetColumn* column = GetColByName(name);
    return column && column->GetFocused();
}

// Taking the focus away is not done here: false returns at once. With true, the column that has
// the focus keeps it, else the first editable one gets it; with neither, nothing happens.
void PPDataSetCFormat::SetFocus(bool focus) {
    if (!focus)
        return;
    QString name = GetActiveColName().trimmed();
    if (name.isEmpty() && editableCols_->Count() > 0)
        name = editableCols_->Strings(0);
    if (name.isEmpty())
        return;
    if (PPDataSetColumn* column = GetColByName(name))
        column->SetFocused(true);
}

void PPDataSetCFormat::DisableControls() {}
void PPDataSetCFormat::EnableControls() {}
QString PPDataSetCFormat::GetSelectedIDs() {
    return QString();
}
QString PPDataSetCFormat::GetSelectedValues(const QString&) {
    return QString();
}
QString PPDataSetCFormat::GetSelectedRecNo() {
    return QString();
}
void PPDataSetCFormat::SetSelectedRecNo(const QString&) {}

// The text is stored as given before it is parsed. If the parsing throws, the old objects are
// already gone and the format is left without any.
void PPDataSetCFormat::SetFormatStr(const QString& text) {
    formatStr_ = text;
    // The objects hold nodes of the document: they go before it changes.
    UnLoadFormat();
    if (text.trimmed().isEmpty()) {
        // A blank text gets a new, empty document, so nothing of the former format can still be
        // read from it.
        formatDoc_ = std::make_unique<PCXML>();
        return;
    }
    formatDoc_->LoadFromXML(text);
    LoadFormat();
}

// The column lists only point to the objects, so they are emptied first; the last call then
// deletes the objects themselves and no list is left with dead pointers.
void PPDataSetCFormat::UnLoadFormat() {
    columnList_->Clear();
    editableCols_->Clear();
    objectList_->DeleteObjectsLastFirst<PPDataSetCObject>();
}

// The type is not looked at here: each node becomes a plain column. The caller takes the object
// over and has to put it into a list that deletes it.
PPDataSetCObject* PPDataSetCFormat::CreateObjectByType(const QString&, const XMLNode& node) {
    return PPDataSetCObject::make<PPDataSetPlainColumn>(this, node);
}

void PPDataSetCFormat::LoadFormat() {
    // Unloads again because a call that does not come from SetFormatStr would otherwise add the
    // objects a second time.
    UnLoadFormat();
    const XMLNode root = formatDoc_->DocumentElement();
    if (root.isNull())
        return;
    const int width = formatInteger(root, "WIDTH");
    const int height = formatInteger(root, "HEIGHT");
    // The design size, starting at 0, 0. Resize compares the host's width with it.
    FormatRect = PPRect{0, 0, width, height};
    FontSize = formatInteger(root, "FONTSIZE");
    HeaderFontSize = formatInteger(root, "HEADERFONTSIZE");
    for (XMLNode child = root.FirstChild(); !child.isNull(); child = child.NextSibling()) {
        // Text and comments between the elements are skipped, and the name is compared trimmed and
        // in upper case, so "Object" counts too.
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("OBJECT"))
            continue;
        PPDataSetCObject* object = CreateObjectByType(child.Attributes(QStringLiteral("TYPE")), child);
        // From here the list owns the object. The code is the key that GetObjByName and
        // GetColByName search for.
        objectList_->AddObject(object->Code, object);
        if (object->GetIsColumn()) {
            // The same object under the same code, not a copy; only objectList_ may delete it.
            columnList_->AddObject(object->Code, object);
            if (object->Editable)
                editableCols_->AddObject(object->Code, object);
            object->SetAlignment(object->Alignment);
        }
    }
}

// Each field takes the FORMAT and MASK of its column definition, trimmed, and a default where
// these are empty. The matching object is then told the field and its format.
void PPDataSetCFormat::SetDefaultFormat(QVTable* dataSet) {
    const ControlsOff off(service_);
    // Comes before the check for a null table, so the columns run setField even when there is no
    // table to format.
    for (int i = 0; i < columnList_->Count(); ++i)
        if (auto* column = dynamic_cast<PPDataSetColumn*>(columnList_->ObjectAt<PPDataSetCObject>(i)))
            column->setField();
    if (!dataSet)
        return;
    PCDataSet* definition = GetDataSource();
    for (int i = 0; i < dataSet->fieldCount(); ++i) {
        QVField* field = dataSet->field(i);
        QString display, mask;
        if (definition) {
            display = definition->GetColAtt(field->name(), QStringLiteral("FORMAT")).trimmed();
            mask = definition->GetColAtt(field->name(), QStringLiteral("MASK")).trimmed();
        }
        // Trimming takes away a blank that ends the mask, but in an edit mask that blank is the
        // last part, the placeholder character. "0000/00/00;1; " was cut to "0000/00/00;1;" and
        // gets its blank back here.
        if (mask.endsWith(QLatin1Char(';')))
            mask += QLatin1Char(' ');
        // Only these exact kinds get defaults; currency and integer fields keep their formats.
        switch (field->type()) {
        case QVFieldType::DateTime:
            // The display format and the edit mask are chosen apart, so a definition with only one
            // of them still gets the default for the other.
            field->displayFormat = display.isEmpty() ? QStringLiteral("yyyy-mm-dd") : display;
            field->editMask = mask.isEmpty() ? QStringLiteral("0000/00/00;1; ") : mask;
            break;
        case QVFieldType::BCD:
        case QVFieldType::Float:
            // By default 1234.5 is shown as 1,234.50, while the edit format has no thousands
            // separator.
            field->displayFormat = display.isEmpty() ? QStringLiteral("#,##0.00") : display;
            field->editFormat = mask.isEmpty() ? QStringLiteral("###0.00;0; ") : mask;
            break;
        default:
            break;
        }
        // Fields without an object keep the formats set above. The object gets the display text of
        // the definition, which is empty when the default was used, not the default itself.
        if (PPDataSetCObject* object = GetObjByName(field->name()))
            object->SetFieldFormat(dataSet, field, display);
    }
}

void PPDataSetCFormat::SetControlParent(QWidget* parent) {
    for (int i = 0; i < objectList_->Count(); ++i)
        if (auto* object = objectList_->ObjectAt<PPDataSetCObject>(i))
            object->SetObjParent(parent);
}

// A blank format has no code, and the document is then not asked.
QString PPDataSetCFormat::GetFormatCode() {
    return formatStr_.trimmed().isEmpty() ? QString()
                                          : formatDoc_->DocumentElement().Attributes(QStringLiteral("CODE")).trimmed();
}

void PPDataSetCFormat::RestoreView(const QString&) {}

// Shares out the width the host has beyond the design width. Each object moves right by its Move
// percentage of it and grows by its Grow percentage; heights and vertical places stay.
void PPDataSetCFormat::Resize() {
    QWidget* host = control_.data();
    if (!host)
        return;
    // Never below zero: in a host narrower than the design the objects keep their design places
    // and are not squeezed.
    const double extra = qMax(0.0, double(host->width() - (FormatRect.Right - FormatRect.Left)));
    struct Placed {
        PPDataSetCObject* object;
        PPRect rect;
    };
    std::vector<Placed> placed;
    placed.reserve(size_t(objectList_->Count()));
    for (int i = 0; i < objectList_->Count(); ++i) {
        auto* object = objectList_->ObjectAt<PPDataSetCObject>(i);
        if (!object)
            continue;
        const PPRect& org = object->OrgRect;
        // Top and bottom come from the present rectangle; left and right are replaced below.
        PPRect rect = object->ObjRect;
        // Always worked out from the design rectangle, so rounding does not add up over many
        // resizes. With 200 extra pixels, an object from 100 to 200, Move 50 and Grow 25: the left
        // becomes 100 + 100 = 200 and the right 100 + 50 + 200 = 350.
        rect.Left = int(std::trunc(object->SizeRatio.Move * extra * 0.01 + org.Left));
        rect.Right = int(std::trunc((org.Right - org.Left) + object->SizeRatio.Grow * extra * 0.01 + rect.Left));
        placed.push_back({object, rect});
    }
    // One pass of layout after all objects moved.
    QLayout* layout = host->layout();
    // Remembered so that a layout that was already off stays off afterwards.
    const bool wasEnabled = layout && layout->isEnabled();
    if (layout)
        layout->setEnabled(false);
    struct Again {
        QLayout* layout;
        bool on;
        ~Again() {
            if (layout && on)
                layout->setEnabled(true);
        }
    } again{layout, wasEnabled};
    // No painting while the objects move one by one, so half-moved states are not shown. The
    // guards end in reverse order: painting comes back first, then the layout, also when an object
    // throws.
    host->setUpdatesEnabled(false);
    struct Paint {
        QWidget* host;
        ~Paint() { host->setUpdatesEnabled(true); }
    } paint{host};
    for (const Placed& p : placed)
        p.object->SetObjRect(p.rect);
}

void PPDataSetCFormat::OnResize(QObject*) {
    Resize();
}

// The flag is stored even when there is no table to pass it to.
void PPDataSetCFormat::SetReadOnly(bool readOnly) {
    if (PCDataSet* dataSet = GetDataSource(); dataSet && dataSet->GetDS())
        dataSet->GetDS()->setReadOnly(readOnly);
    readOnly_ = readOnly;
}

// Without a control nothing changes, the stored flag included.
void PPDataSetCFormat::SetVisible(bool visible) {
    if (!control_)
        return;
    control_->setVisible(visible);
    visible_ = visible;
}

void PPDataSetCFormat::ScrollToRec(int) {}

// The codes of the loaded columns in the order of loading, such as "CODE~NAME"; their state on the
// screen is not asked.
QString PPDataSetCFormat::getVisibleColumns() {
    QStringList codes;
    for (int i = 0; i < columnList_->Count(); ++i)
        codes << columnList_->Strings(i);
    return codes.join(QLatin1Char('~'));
}

void PPDataSetCFormat::DataSetSort(const QString&) {}

// Codes that name no column are passed over.
void PPDataSetCFormat::SetPromptButton(const QString& columns) {
    const PCStringList codes(columns);
    for (int i = 0; i < codes.Count(); ++i)
        if (PPDataSetColumn* column = GetColByName(codes.Strings(i)))
            column->SetPromptButtonOn();
}

// Works like SetPromptButton: unknown codes are skipped without an error, and columns not named
// keep their style.
void PPDataSetCFormat::SetRequiredFields(const QString& columns) {
    const PCStringList codes(columns);
    for (int i = 0; i < codes.Count(); ++i)
        if (PPDataSetColumn* column = GetColByName(codes.Strings(i)))
            column->setRequiredStyle();
}

int PPDataSetCFormat::GetRowIndexByRecordIndex(int) {
    return -1;
}

void PPDataSetCFormat::SetFilter(const QString&) {}
void PPDataSetCFormat::setRowSelection(bool) {}
void PPDataSetCFormat::SetEnableDelete(bool) {}
void PPDataSetCFormat::SetEnableInert(bool) {}
void PPDataSetCFormat::SetEnableEdit(bool) {}

// Counts the table's records from 0: three records give 0, 1, 2. Without a service, data set or
// table the list is empty.
QVector<int> PPDataSetCFormat::GetViewRecordIndexes() {
    QVector<int> indexes;
    PCDataSet* dataSet = service_ ? service_->GetDataSet() : nullptr;
    if (!dataSet || !dataSet->GetDS())
        return indexes;
    const int count = dataSet->GetDS()->recordCount();
    indexes.reserve(count);
    for (int i = 0; i < count; ++i)
        indexes << i;
    return indexes;
}

// ---- events of the columns ----

void PPDataSetCFormat::EventColKeyDown(PPDataSetCObject* object, unsigned short& key, Qt::KeyboardModifiers shift) {
    if (!service_)
        return;
    // An object that is no column, or none at all, is reported with an empty code; the service
    // still hears of the key.
    const QString code = object && object->GetIsColumn() ? object->Code : QString();
    // Starts as true, and what the service leaves in it is not used here. The key is passed by
    // reference, so a change to it reaches the caller.
    bool handled = true;
    service_->KeyDown(service_, code, key, shift, handled);
}

void PPDataSetCFormat::EventColKeyUp(PPDataSetCObject* object, unsigned short& key, Qt::KeyboardModifiers shift) {
    if (!service_)
        return;
    // The same rule as for the key going down: only columns give their code.
    const QString code = object && object->GetIsColumn() ? object->Code : QString();
    bool handled = true;
    service_->KeyUp(service_, code, key, shift, handled);
}

void PPDataSetCFormat::EventColDblClicked(PPDataSetCObject* object) {
    if (!service_)
        return;
    QVTable* table = GetDataSet();
    // The field is null when there is no object, no open way to a table or no field of that code;
    // the double click is reported all the same.
    service_->DblClickRecord(service_, object && table ? table->findField(object->Code) : nullptr);
}

void PPDataSetCFormat::EventColClicked(PPDataSetCObject* object) {
    if (!service_)
        return;
    QVTable* table = GetDataSet();
    // As with the double click, a click outside a known field reaches the service with a null
    // field.
    service_->ClickRecord(service_, object && table ? table->findField(object->Code) : nullptr);
}

void PPDataSetCFormat::EventColExit(PPDataSetCObject*) {}
void PPDataSetCFormat::EventColEnter(PPDataSetCObject*) {}

// ---- lookups ----

PPDataSetCObject* PPDataSetCFormat::GetObjByName(const QString& code) const {
    return objectList_->ObjectOf<PPDataSetCObject>(code);
}

// Null for an unknown code and also for an object that is no column, so callers need just one
// check.
PPDataSetColumn* PPDataSetCFormat::GetColByName(const QString& code) const {
    return dynamic_cast<PPDataSetColumn*>(GetObjByName(code));
}

PPDataSetCObject* PPDataSetCFormat::getObjectByIndex(int index) const {
    return objectList_->ObjectAt<PPDataSetCObject>(index);
}

int PPDataSetCFormat::getIndexOfObject(const PPDataSetCObject* object) const {
    return objectList_->IndexOfObject(object);
}

// Null when any link is missing: the service, its data set or that set's table.
QVTable* PPDataSetCFormat::GetDataSet() const {
    PCDataSet* dataSet = GetDataSource();
    return dataSet ? dataSet->GetDS() : nullptr;
}

PCDataSet* PPDataSetCFormat::GetDataSource() const {
    return service_ ? service_->GetDataSet() : nullptr;
}

// The set has gaps: 38 and 40 are in it, 37 and 39 are not.
bool PPDataSetCFormat::IsCaredKey(int key) {
    switch (key) {
    case 13:
    case 27:
    case 33:
    case 34:
    case 35:
    case 36:
    case 38:
    case 40:
    case 45:
    case 113:
    case 114:
    case 115:
        return true;
    default:
        return false;
    }
}

// Objects with a colour expression keep the colour it gives, and text objects keep theirs; the
// others take the new colour. Objects loaded later are not reached by this loop.
void PPDataSetCFormat::setForeColor(const QColor& color) {
    ForeColor = color;
    for (int i = objectList_->Count() - 1; i >= 0; --i) {
        auto* object = objectList_->ObjectAt<PPDataSetCObject>(i);
        if (object && object->FColorExp.trimmed().isEmpty() && !qobject_cast<PPDataSetCObjectText*>(object))
            object->SetFontColor(color);
    }
}

// The service's ERI goes along with the label, empty without a service. Without a marketplace the
// label comes back as it is.
QString PPDataSetCFormat::translated(const QString& label) const {
    if (!Marketplace)
        return label;
    return Marketplace->Translate(label, service_ ? service_->GetERI() : QString());
}

void PPDataSetCFormat::restoreDefaultView() {
    if (service_)
        service_->RestoreDefaultFormat();
}

void PPDataSetCFormat::saveDefaultView() {
    if (service_)
        service_->SaveDefaultFormat();
}

// The service fills the text; a blank one means there is no view to restore, and the present one
// stays.
void PPDataSetCFormat::restorePromptedView() {
    if (!service_)
        return;
    QString text;
    service_->PromptSaveFormat(text);
    if (!text.trimmed().isEmpty())
        RestoreView(text);
}

// The service is handed the current format text; what it leaves in the variable is not used here.
void PPDataSetCFormat::savePromptedView() {
    if (!service_)
        return;
    QString text = GetFormatStr();
    service_->PromptSaveFormat(text);
}

// Adds nothing when the service has no format path, so the popup then has no empty submenu.
void PPDataSetCFormat::addFormatMenu(QMenu* popup) {
    if (!popup || !service_ || service_->FormatPath.trimmed().isEmpty())
        return;
    // The menu's words go through the translation without the service's ERI.
    const auto word = [](const char* text) {
        const QString plain = QString::fromUtf8(text);
        return Marketplace ? Marketplace->Translate(plain, QString()) : plain;
    };
    // The submenu belongs to the popup and is deleted with it.
    QMenu* formats = popup->addMenu(word("格式") + QStringLiteral("(&F)"));
    formats->setObjectName(QStringLiteral("FormatMenu"));
    // With this as the context the connection ends when the format is destroyed, so a menu that
    // lives longer cannot call into it.
    QObject::connect(formats->addAction(word("默认格式") + QStringLiteral("(&L)")), &QAction::triggered, this,
                     PPUserAction([this] { restoreDefaultView(); }));
    QObject::connect(formats->addAction(word("存储默认") + QStringLiteral("(&S)")), &QAction::triggered, this,
                     PPUserAction([this] { saveDefaultView(); }));
    formats->addSeparator();
    QObject::connect(formats->addAction(word("恢复") + QStringLiteral("(&R)")), &QAction::triggered, this,
                     PPUserAction([this] { restorePromptedView(); }));
    QObject::connect(formats->addAction(word("存储") + QStringLiteral("(&X)")), &QAction::triggered, this,
                     PPUserAction([this] { savePromptedView(); }));
}

// The caller owns the menu. The three actions belong to it, so the pointers handed back are valid
// only as long as the menu lives.
std::unique_ptr<QMenu> PPDataSetCFormat::createRowEditMenu(QAction*& insertItem, QAction*& appendItem,
                                                           QAction*& deleteItem, std::function<void()> insertRow,
                                                           std::function<void()> appendRow,
                                                           std::function<void()> deleteRow) {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("EditMenu"));
    // Makes one entry: the translated word with its access key as the label, and the word alone as
    // the tool tip. Here the service's ERI takes part in the translation.
    const auto item = [this, &menu](const char* text, const char* accelerator, std::function<void()> run) {
        const QString word = translated(QString::fromUtf8(text));
        QAction* action = menu->addAction(word + QString::fromLatin1(accelerator));
        action->setToolTip(word);
        QObject::connect(action, &QAction::triggered, this, PPUserAction(std::move(run)));
        return action;
    };
    insertItem = item("插入行", "(&I)", std::move(insertRow));
    appendItem = item("添加行", "(&A)", std::move(appendRow));
    deleteItem = item("删除行", "(&D)", std::move(deleteRow));
    return menu;
}

// A read-only format shows no menu. The actions are used without a check, so they have to come
// from a living menu. Adding a row follows the same flag as inserting one.
void PPDataSetCFormat::popupRowEditMenu(QMenu* menu, QAction* insertItem, QAction* appendItem, QAction* deleteItem,
                                        bool insertEnabled, bool deleteEnabled, const QPoint& globalPos) {
    if (GetReadOnly() || !menu || !service_)
        return;
    deleteItem->setEnabled(deleteEnabled);
    appendItem->setEnabled(insertEnabled);
    insertItem->setEnabled(insertEnabled);
    // Returns at once; the chosen entry runs later through its own connection.
    menu->popup(globalPos);
}

// Gives the first GRID child of the root, its name compared trimmed and in upper case. When there
// is none it adds one, so even a call meant only for reading can change the document.
XMLNode PPDataSetCFormat::storedViewElement() {
    const XMLNode root = formatDoc_->DocumentElement();
    for (XMLNode child = root.FirstChild(); !child.isNull(); child = child.NextSibling())
        if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("GRID"))
            return child;
    return root.AddChild(QStringLiteral("GRID"));
}

// Needs a control first, else it throws. A code that the data set does not define gives an empty
// text, while a defined column without a data type is an error that names the service's ERI and
// the code.
QString PPDataSetCFormat::objectDataType(const XMLNode& node) {
    if (!GetControl())
        throw PPException(QStringLiteral("必须首先设置控件才能创建列"), nullptr);
    const QString code = node.Attributes(QStringLiteral("CODE")).trimmed();
    PCDataSet* definition = GetDataSource();
    const XMLNode column = definition ? definition->GetColNode(code) : XMLNode();
    if (column.isNull())
        return QString();
    const QString dataType = column.Attributes(QStringLiteral("DATATYPE")).trimmed();
    if (dataType.isEmpty())
        throw PPException(QStringLiteral("(*必须指定列的数据类型*)") + (service_ ? service_->GetERI() : QString()) +
                              QStringLiteral(" : ") + code,
                          nullptr);
    return dataType;
}

// Runs the write and posts the record as one step: true when both went through, false when either
// threw. The error goes to the service and not to the caller.
bool PPDataSetCFormat::postFieldEdit(QVTable* table, QVField* field, const std::function<void()>& write) {
    try {
        write();
        // The write may have ended the edit by itself; posting again would then be wrong.
        if (table->editing())
            table->post();
    } catch (const std::exception& e) {
        // The edit is dropped before the error is reported, so the service's handler finds the
        // table out of edit mode.
        if (table->editing())
            table->cancel();
        if (service_)
            PPRunUserAction([&] { service_->FieldDataError(field, 0, qv::messageOf(e)); });
        return false;
    }
    // Outside the try block, so an exception from the service's handler is not taken for a failed
    // write.
    if (service_)
        service_->FieldDataSuccess(field);
    return true;
}
