#pragma once
// The display format of one data-set service: shows its rows in a host control, laid out by a
// format text (root FORMAT, one OBJECT per shown item). The base turns each OBJECT into an object
// through the subclass's CreateObjectByType (a text label or a data-bound column) and keeps them
// in three lists in document order: every object (which the format owns), the columns, and the
// columns not marked READONLY. It applies the default field formats of the data set, answers
// focus questions, spreads the host's extra width over the objects, evaluates their colour
// formulas, and passes the columns' key and click events to the service. Its colour monitor,
// made with it, recolours the objects after data changes, retrievals and deletions.
//
// A format is made for its service, which owns it from then on: the service destroys the formats
// it still holds when it goes, and a format destroyed earlier leaves its service first.
#include "client/base/formats/PPDataSetCObject.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "core/base/PCObject.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class PCDataSet;
class PCStringList;
class PCXML;
class PPDataSetCFormatColorChangeMonitor;
class PPDataSetColumn;
class PPDomainDataSetSvr;
class QAction;
class QMenu;
class QPoint;
class QVField;
class QVTable;

class PPDataSetCFormat : public PCObject, public PPDataSetFormat {
    Q_OBJECT

public:
    // Registers with the service, which takes it over (none: a format of no service), and
    // registers its colour monitor there, hearing every field.
    explicit PPDataSetCFormat(PPDomainDataSetSvr* service);
    // Lets go of the host first, then frees the objects; leaves the service, which forgets it.
    ~PPDataSetCFormat() override;

    PPDomainDataSetSvr* GetDataSetSvr() const { return service_; }
    PPDataSetCFormatColorChangeMonitor* GetColorMonitor() const { return colorMonitor_.get(); }

    void DataChange(PPDataSetService* service, QVField* field) override;
    // While the service's client data set is open: SetDefaultFormat with it.
    void DataContentChange() override;
    // With data: every object, the last first, takes its colours of the current record.
    virtual void updateCellColor(QVField* field);
    // With data and the service's controls off meanwhile: every object drops its per-record
    // colours, then collects them record by record; the cursor goes back where it stood.
    virtual void updateCellColorByRetrieve();
    void AcceptText() override;
    void FreshData(bool reread) override;
    // The column of the code (when there is one) takes the focus.
    void SetActiveColName(const QString& code) override;
    // The code of the first column that has the focus; empty when none has.
    QString GetActiveColName() override;
    bool GetFocus() override;
    // The active column, else the first editable one, takes the focus; false does nothing.
    void SetFocus(bool focus) override;
    void DisableControls() override;
    void EnableControls() override;
    QString GetSelectedIDs() override;
    QString GetSelectedValues(const QString& code) override;
    QString GetSelectedRecNo() override;
    void SetSelectedRecNo(const QString& recNos) override;
    // The columns: codes as written, each with its column object.
    PCStringList* GetColumnList() override { return columnList_.get(); }

    // Keeps the text. The empty text unloads the objects and empties the document; any other is
    // loaded into the format document and LoadFormat runs (a text that is no XML raises the
    // parser's error, a bad attribute the conversion error: the objects made before stay).
    void SetFormatStr(const QString& text) override;
    QString GetFormatStr() override { return formatStr_; }
    // The FORMAT's CODE, trimmed.
    QString GetFormatCode() override;
    PCXML* GetFormatDoc() override { return formatDoc_.get(); }
    void RestoreView(const QString& text) override;
    // FormatKind: 3 for the grid-hosted formats, 0 for the panel and the base.
    int GetKindCode() override { return FormatKind; }
    bool IsGridFormat() override { return false; }
    void SetControl(QWidget* control) override { control_ = control; }
    QWidget* GetControl() override { return control_.data(); }
    QWidget* GetControl() const { return control_.data(); }
    // Spreads the host's width beyond the design width over the objects by their size ratios;
    // nothing without a host.
    void Resize() override;
    // The handler of a host's resize event: Resize.
    void OnResize(QObject* sender);
    bool getEnabled() override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    // The service's client data set read-only or writable, then the flag.
    void SetReadOnly(bool readOnly) override;
    bool GetReadOnly() const { return readOnly_; }
    // With a host: shows or hides it and keeps the flag.
    virtual void SetVisible(bool visible);
    bool GetVisible() const { return visible_; }
    void ScrollToRec(int recNo) override;
    // The column list, "~"-joined.
    QString getVisibleColumns() override;
    void DataSetSort(const QString& sortText) override;
    // The columns of the "~"-joined codes switch their prompt buttons on; others are skipped.
    void SetPromptButton(const QString& columns) override;
    void SetFilter(const QString& filter) override;
    void setRowSelection(bool on) override;
    // The codes of the editable columns, each with its column object.
    PCStringList* GetEditableColsList() override { return editableCols_.get(); }
    void SetEnableDelete(bool on) override;
    void SetEnableInert(bool on) override;
    void SetEnableEdit(bool on) override;
    // Every record of the service's data set, in record order.
    QVector<int> GetViewRecordIndexes() override;

    // ---- the objects ----
    // Frees every object, the last first, and empties the three lists.
    virtual void UnLoadFormat();
    // Reads WIDTH, HEIGHT, FONTSIZE and HEADERFONTSIZE of the document element, then makes one
    // object per OBJECT child (name trimmed, any case; other children skipped) in order.
    virtual void LoadFormat();
    // The object of one OBJECT element; never null (an error instead). The base makes a plain
    // column, which shows through the format's own view.
    virtual PPDataSetCObject* CreateObjectByType(const QString& type, const XMLNode& node);
    // The columns bind to their fields; each field of the client data set gets the display
    // format and edit mask of its column in the data-set definition, with defaults for the
    // date-time, fixed-point and float fields; the object of the field's name takes the display
    // format. The service's controls are off meanwhile.
    virtual void SetDefaultFormat(QVTable* dataSet);
    // Every object's control onto the parent, first to last.
    virtual void SetControlParent(QWidget* parent);
    // The columns of the "~"-joined codes take the required style; others are skipped.
    virtual void SetRequiredFields(const QString& columns);
    virtual int GetRowIndexByRecordIndex(int recordIndex);

    // ---- events of the columns, passed to the service ----
    virtual void EventColKeyDown(PPDataSetCObject* object, unsigned short& key, Qt::KeyboardModifiers shift);
    virtual void EventColKeyUp(PPDataSetCObject* object, unsigned short& key, Qt::KeyboardModifiers shift);
    virtual void EventColDblClicked(PPDataSetCObject* object);
    virtual void EventColClicked(PPDataSetCObject* object);
    virtual void EventColExit(PPDataSetCObject* object);
    virtual void EventColEnter(PPDataSetCObject* object);

    // The first object of the code (any case), or null; GetColByName is the same lookup.
    PPDataSetCObject* GetObjByName(const QString& code) const;
    PPDataSetColumn* GetColByName(const QString& code) const;
    // The object at a place of the object list; null outside it.
    PPDataSetCObject* getObjectByIndex(int index) const;
    int getIndexOfObject(const PPDataSetCObject* object) const;
    PCStringList* GetObjectList() const { return objectList_.get(); }
    // The service's client data set; the data set through which editors bind to it.
    QVTable* GetDataSet() const;
    PCDataSet* GetDataSource() const;
    // Enter, Escape, page up and down, end, home, up, down, insert and F2 to F4 (Windows key
    // codes): the keys the formats pass on.
    static bool IsCaredKey(int key);
    // Every object without a colour formula for its text that is no text label takes the colour.
    void setForeColor(const QColor& color);

    PPRect FormatRect;      // 0, 0, WIDTH, HEIGHT
    quint8 FormatKind = 0;  // 3 grid-hosted, 0 panel
    int FontSize = 0;       // FONTSIZE of the FORMAT; 0 none
    int HeaderFontSize = 0; // HEADERFONTSIZE of the FORMAT
    QString DeleteCondition;
    QString EditableCondition;
    QPointer<QWidget> KeyEditor; // the edit control of the column that last reported a key
    QColor ForeColor;            // from setForeColor; invalid: none

protected:
    // The label in the user's language, for the service's ERI; as it is without a marketplace.
    QString translated(const QString& label) const;

    // ---- what the grid-hosted formats' menus share ----
    // The stored views: the service's default format back or stored again; a format text the
    // service's prompt gives restored (a blank one changes nothing), or this format's text, with
    // its stored view, handed to that prompt. Nothing without a service.
    void restoreDefaultView();
    void saveDefaultView();
    void restorePromptedView();
    void savePromptedView();
    // The submenu 格式 (its items running the four above) on the popup, while the service has a
    // format path; nothing without a popup.
    void addFormatMenu(QMenu* popup);
    // A fresh edit menu of the rows, 插入行, 添加行 and 删除行 running the three actions, each
    // item handed back.
    std::unique_ptr<QMenu> createRowEditMenu(QAction*& insertItem, QAction*& appendItem, QAction*& deleteItem,
                                             std::function<void()> insertRow, std::function<void()> appendRow,
                                             std::function<void()> deleteRow);
    // The edit menu at the screen position, its items enabled by the flags; nothing while the
    // format is read-only, without the menu or without a service.
    void popupRowEditMenu(QMenu* menu, QAction* insertItem, QAction* appendItem, QAction* deleteItem,
                          bool insertEnabled, bool deleteEnabled, const QPoint& globalPos);
    // The element under the format document's root that holds the stored view (GRID, any case),
    // added when there is none yet.
    XMLNode storedViewElement();
    // The DATATYPE of the OBJECT's field in the data-set definition, empty when the definition does
    // not name the field. Before a host is bound it raises "必须首先设置控件才能创建列"; a field the
    // definition names without a DATATYPE raises "(*必须指定列的数据类型*)" with the service's ERI,
    // " : " and the code.
    QString objectDataType(const XMLNode& node);
    // One typed value into a field: the write (which moves to the record and begins the edit) is
    // posted; when it throws, the edit is cancelled, the service hears the field's data error and
    // the answer is false. The service hears the field's success otherwise.
    bool postFieldEdit(QVTable* table, QVField* field, const std::function<void()>& write);

private:
    PPDomainDataSetSvr* service_; // not owned
    std::unique_ptr<PCStringList> objectList_;
    std::unique_ptr<PCStringList> columnList_;
    std::unique_ptr<PCStringList> editableCols_;
    std::unique_ptr<PCXML> formatDoc_;
    std::unique_ptr<PPDataSetCFormatColorChangeMonitor> colorMonitor_;
    QString formatStr_;
    QPointer<QWidget> control_; // the host widget; not owned
    bool enabled_ = true;
    bool readOnly_ = true;
    bool visible_ = false;
};
