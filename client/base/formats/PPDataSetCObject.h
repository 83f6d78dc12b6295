#pragma once
// One object of a display format: a shown item made from one OBJECT element of the format text.
// It reads the attributes every object has (place and size, resize ratios, colours and their
// formulas, display format, alignment, font size, code, label, summary, read-only and visible
// flags, hint formula), asks its final class for a control, and offers the operations through
// which the format moves, places, shows, colours and recolours it. Data-bound columns
// (PPDataSetColumn) and text labels (PPDataSetCObjectText) derive from it.
//
// Construction has two phases: the constructor reads the attributes (a bad one raises from it);
// init() then runs the final class's CreateControl and SetFontSize, so make objects through
// make<T>(), which runs both and frees a half-made object on error.
#include "client/base/kernel/PPOwned.h"
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>

class PPDataSetCFormat;
class QVField;
class QVTable;

// Bounds as left, top, right and bottom.
struct PPRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const PPRect&, const PPRect&) = default;
};

// How an object follows the host's extra width, in percent of it.
struct PPSizeRatio {
    int Move = 0;
    int Grow = 0;
};

class PPDataSetCObject : public PCObject {
    Q_OBJECT

public:
    // "必须提供格式对象的定义" without a node; the run time's conversion error for an X, Y,
    // WIDTH, HEIGHT, ALIGNMENT, FONTSIZE or SIZERATIO half that is no integer and a BCOLOR or
    // FCOLOR that is no colour.
    PPDataSetCObject(PPDataSetCFormat* format, const XMLNode& node);
    // The control goes first.
    ~PPDataSetCObject() override;

    // The second phase: the control of the final class (named "Obj_" and the object's number,
    // hidden until placed), VISIBLE, and the font size (the object's, else the format's).
    virtual void init();
    // A complete object of the class T.
    template <typename T> static T* make(PPDataSetCFormat* format, const XMLNode& node) {
        std::unique_ptr<T> object(new T(format, node));
        object->init();
        return object.release();
    }

    // With a host on the format and a control: the control's bounds; ObjRect in any case.
    virtual void SetObjRect(const PPRect& rect);
    virtual void SetObjVisible(bool visible);
    // The object's control; none for objects that show through their format's view.
    virtual QWidget* CreateControl() = 0;
    virtual bool GetIsColumn() const { return false; }
    virtual bool GetObjVisible() const { return Visible; }
    virtual QString GetLabel() const { return Label; }
    virtual void SetBackColor(const QColor& color);
    virtual void SetEditable(bool editable);
    // 0 left, 1 right, 2 centre.
    virtual void SetAlignment(quint8 alignment);
    virtual int GetFontSize() const { return FontSize; }
    virtual void SetFontSize(int size);
    virtual void SetFontColor(const QColor& color);
    // Keeps the display format (columns also install themselves on the field).
    virtual void SetFieldFormat(QVTable* dataSet, QVField* field, const QString& displayFormat);
    // The control goes onto the parent, shown when the object is visible.
    virtual void SetObjParent(QWidget* parent);
    // The colour formulas over the current record: FCOLOREXP to SetFontColor, BCOLOREXP to
    // SetBackColor. A value that is no colour raises the conversion error.
    virtual void updateColor();
    // Per-record colours, collected by grid columns and card rows; nothing here.
    virtual void updateRecordColor();
    virtual void clearRecordColors();

    QWidget* GetControl() const { return Control.get(); }
    // A colour text as formats and formulas write it ("clRed", a number, "#RRGGBB"); the
    // conversion error for anything else.
    static QColor ColorOf(const QString& text);

    PPOwned<QWidget> Control;       // owned; goes with the object
    PPDataSetCFormat* const Format; // not owned
    PPRect ObjRect;                 // X, Y, X + WIDTH, Y + HEIGHT - 8
    PPRect OrgRect;                 // ObjRect as read; what the format's resizing starts from
    PPSizeRatio SizeRatio;
    quint8 Alignment = 0;
    QColor FontColor; // clWindowText
    QColor BackColor; // clWindow
    QString FColorExp;
    QString BColorExp;
    QString ObjType;
    QString Label;
    QString FieldFormat;
    XMLNode DefNode; // the OBJECT node; the format's document holds it while the object lives
    int FontSize = 0;
    bool Visible = false;
    bool Editable = true;
    QString Summary;
    QString Code; // as written: blanks count
    QString HintExp;
};
