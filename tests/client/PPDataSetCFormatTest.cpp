// The display format base over the orders of the sample enterprise QVDEMO (SQLite, in process),
// through a format of the test's own whose objects are text labels and line-editor columns: the
// three object lists, the objects' geometry, flags and resizing, the default field formats, the
// columns' texts and entry, editability, the keys the formats pass on, the colour passes and the
// events that reach the service's listeners; and the errors of bad format texts.
#include "DataSetTestWorld.h"

#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/formats/PPDataSetCObjectText.h"
#include "client/base/formats/PPDataSetColumn.h"
#include "client/base/formats/PPDataSetPlainColumn.h"
#include "client/base/kernel/PPFrame.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>

namespace {

class TestFormat;

// A column shown in a line editor, noting what its format asks of it.
class TestColumn : public PPDataSetColumn {
public:
    using PPDataSetColumn::PPDataSetColumn;
    // The returned line editor has no parent yet. Its type matters to the event test, which
    // expects a key press in it to make the format note it as its KeyEditor.
    QWidget* CreateControl() override { return new QLineEdit; }
    // Calls are appended rather than overwritten, so a test can check both how often the format
    // aligned the column and what it gave last.
    void SetAlignment(quint8 alignment) override { alignments << alignment; }
    void SetFontSize(int size) override { fontSize = size; }
    void clearRecordColors() override;
    void updateRecordColor() override;
    void clearEditorContent() override { ++cleared; }
    QList<int> alignments;
    // The format passes on positive sizes only, so -1 cannot be mistaken for a size that was
    // given.
    int fontSize = -1; // never set
    int cleared = 0;
};

// Text labels for TYPE "TEXT", line-editor columns for any other.
class TestFormat : public PPDataSetCFormat {
public:
    using PPDataSetCFormat::PPDataSetCFormat;
    // A missing TYPE also ends up as a column, since only "TEXT" makes a label. Both branches
    // build through make, which is also the call that raises the error for an empty definition.
    PPDataSetCObject* CreateObjectByType(const QString& type, const XMLNode& node) override {
        if (qv::upTrim(type) == QLatin1String("TEXT"))
            return PPDataSetCObject::make<PPDataSetCObjectText>(this, node);
        return PPDataSetCObject::make<TestColumn>(this, node);
    }
    // The columns share this one log instead of keeping their own, so the order of calls across
    // columns can be compared as a single line.
    QStringList log;
};

// The cast to TestFormat holds because these columns are made by TestFormat::CreateObjectByType,
// which passes itself as the format. A TestColumn put under another format class would break it.
// The body stands here because it needs the complete TestFormat.
void TestColumn::clearRecordColors() {
    static_cast<TestFormat*>(Format)->log << QStringLiteral("clear:") + Code;
}

// The record number and the state of the controls are read at the moment of the call. An entry
// such as "2:memo:off" therefore proves that the data set stood on record 2 with its controls
// disabled while memo was being coloured.
void TestColumn::updateRecordColor() {
    PPDomainDataSetSvr* service = Format->GetDataSetSvr();
    static_cast<TestFormat*>(Format)->log << QStringLiteral("%1:%2:%3")
                                                 .arg(service->GetDataSet()->GetDS()->recNo())
                                                 .arg(Code)
                                                 .arg(service->GetControlsDisabled() ? "off" : "on");
}

// Notes the events of the columns as "event:argument…".
class ColumnListener : public PPDataSetEventListener {
public:
    using PPDataSetEventListener::PPDataSetEventListener;
    // The key arrives by reference and could be changed for the caller. This listener only notes
    // it and leaves both the key and the flag as they came.
    void keyDown(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool&) override {
        log << QStringLiteral("keyDown:%1:%2:%3").arg(column).arg(key).arg(int(shift));
    }
    void keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool&) override {
        log << QStringLiteral("keyUp:%1:%2:%3").arg(column).arg(key).arg(int(shift));
    }
    void ClickRecord(QVField* field) override { log << QStringLiteral("ClickRecord:") + name(field); }
    void dblClickRecord(QVField* field) override { log << QStringLiteral("dblClickRecord:") + name(field); }
    void colEnter(PPDataSetFormatColumn* column) override {
        log << QStringLiteral("colEnter:") + column->GetColumnCode();
    }
    void colExit(PPDataSetFormatColumn* column) override {
        log << QStringLiteral("colExit:") + column->GetColumnCode();
    }
    // Data changes are counted apart from the log, so that they cannot slip in between the column
    // events whose exact sequence is compared.
    void dataChange(QVField*) override { ++changes; }
    QStringList log;
    int changes = 0;

private:
    // A column whose code matches no field reports its clicks with a null field, which is noted as
    // "-".
    static QString name(QVField* field) { return field ? field->name() : QStringLiteral("-"); }
};

// Strings are joined in list order and with their case kept, so both the order and the spelling of
// the codes are compared. An empty list gives an empty text.
QString codes(PCStringList* list) {
    QStringList out;
    for (int i = 0; i < list->Count(); ++i)
        out << list->Strings(i);
    return out.join(QLatin1Char('|'));
}

// The last two numbers are the right and bottom edges, not a size: X 10 with WIDTH 100 reads
// "10,…,110,…".
QString rect(const PPRect& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

// Each test has to call openOrders() first, because both pointers are null until then and the
// other helpers use them unchecked.
class FormatWorld : public DataSetWorld {
protected:
    // The orders with three more columns: the amount as a fixed-point and as a currency field
    // (the latter with a display format), and the date again with a display format and a mask
    // that ends with ";".
    void openOrders() {
        // The inner replace widens the select list and the outer one puts the three column
        // definitions in front of memo's. Each looks for an exact piece of the stored text and
        // changes nothing if that piece is not found, so an edit to the sample's definition has to
        // be followed here. The update runs before the service is fetched and retrieves, so that
        // both work with the widened definition.
        exec(QStringLiteral(
            "update s_attribute set attributedef = replace(replace(attributedef, 't_order.memo, t_order.estatus', "
            "'t_order.memo, t_order.amount as amountbcd, t_order.amount as amountcur, t_order.orderdate as shipdate, "
            "t_order.estatus'), '<COL CODE=\"memo\"', '<COL CODE=\"amountbcd\" DBNAME=\"t_order.amount\" "
            "DATATYPE=\"8\" NAME=\"B\" GENERATED=\"FALSE\"/><COL CODE=\"amountcur\" DBNAME=\"t_order.amount\" "
            "DATATYPE=\"7\" NAME=\"C\" FORMAT=\"#,##0.00\" GENERATED=\"FALSE\"/><COL CODE=\"shipdate\" "
            "DBNAME=\"t_order.orderdate\" DATATYPE=\"11\" NAME=\"S\" FORMAT=\" yyyy/mm/dd \" MASK=\"00;\" "
            "GENERATED=\"FALSE\"/><COL CODE=\"memo\"') where attributeid = 4"));
        login("admin", "admin");
        orders = service("DATA");
        orders->Retrieve();
        format = new TestFormat(orders);
        orders->SetCurFormat(format);
    }
    // A load frees the objects of the load before it, so pointers obtained from column() or
    // getObjectByIndex() must be fetched again afterwards.
    void load(const QString& text) { format->SetFormatStr(text); }
    // Gives null for an unknown code and for one that belongs to a label. Most callers use the
    // result directly, so their codes must be in the loaded text.
    TestColumn* column(const char* code) {
        return dynamic_cast<TestColumn*>(format->GetColByName(QString::fromLatin1(code)));
    }
    QVTable& table() { return *orders->GetDataSet()->GetDS(); }

    WatchedDataSetSvr* orders = nullptr;
    TestFormat* format = nullptr; // the service's
};

TEST_F(FormatWorld, LoadingFilesEveryObjectInDocumentOrderAndUnloadingFreesThem) {
    openOrders();
    // The text mixes what must be filed with what must not. The element name counts in any case,
    // while the object nested in GRID and the word in the XML comment are left out. Numbers may
    // have blanks around them, and an empty FONTSIZE reads as 0.
    load(QStringLiteral("<FORMAT WIDTH='400' HEIGHT=' 300 ' FONTSIZE='' HEADERFONTSIZE='11'>"
                        "<OBJECT TYPE='TEXT' CODE='caption' LABEL='订单'/>"
                        "<OBJECT TYPE='COL' CODE='ecode' LABEL='first'/>"
                        "<GRID><OBJECT TYPE='COL' CODE='inside'/></GRID><!-- OBJECT -->"
                        "<OBJECT TYPE='COL' CODE='amount' READONLY=' true '/>"
                        "<object TYPE='COL' CODE='ECODE' LABEL='second'/>"
                        "<Object TYPE='COL' CODE='memo'/>"
                        "</FORMAT>"));
    EXPECT_EQ(s(codes(format->GetObjectList())), "caption|ecode|amount|ECODE|memo");
    EXPECT_EQ(s(codes(format->GetColumnList())), "ecode|amount|ECODE|memo");
    // amount is missing because READONLY=' true ' counts as true despite its blanks and lower
    // case.
    EXPECT_EQ(s(codes(format->GetEditableColsList())), "ecode|ECODE|memo");
    EXPECT_EQ(s(rect(format->FormatRect)), "0,0,400,300");
    EXPECT_EQ(format->FontSize, 0);
    EXPECT_EQ(format->HeaderFontSize, 11);
    // The first of two objects with one code answers; the lists hold the objects themselves.
    EXPECT_EQ(s(format->GetObjByName(QStringLiteral("Ecode"))->Label), "first");
    EXPECT_EQ(format->GetColByName(QStringLiteral("caption")), nullptr); // a label is no column
    // ECODE is number 3 among the objects but number 2 among the columns, because the label in
    // front of it is no column. Both lists must lead to the same object.
    EXPECT_EQ(format->getObjectByIndex(3), format->GetColumnList()->ObjectAt<PPDataSetCObject>(2));
    EXPECT_EQ(format->getIndexOfObject(format->getObjectByIndex(4)), 4);
    EXPECT_EQ(format->getObjectByIndex(5), nullptr);
    EXPECT_EQ(format->getObjectByIndex(-1), nullptr);
    // Columns are aligned once loaded: the object's alignment, 0 without one.
    EXPECT_EQ(column("ecode")->alignments, QList<int>{0});

    int freed = 0;
    // The handlers refer to the local counter, so the watched objects have to be destroyed before
    // this test returns. The two loads below see to that: the first frees these five, the second
    // the one connected after it.
    for (int i = 0; i < format->GetObjectList()->Count(); ++i)
        QObject::connect(format->getObjectByIndex(i), &QObject::destroyed, [&freed] { ++freed; });
    load(QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='memo'/></FORMAT>"));
    EXPECT_EQ(freed, 5);
    EXPECT_EQ(s(codes(format->GetObjectList())), "memo");
    QObject::connect(format->getObjectByIndex(0), &QObject::destroyed, [&freed] { ++freed; });
    // A blank text raises no error. It unloads the old objects and builds nothing.
    load(QStringLiteral(" "));
    EXPECT_EQ(freed, 6);
    // Counts cannot be negative, so a sum of 0 proves that all three lists are empty.
    EXPECT_EQ(format->GetObjectList()->Count() + format->GetColumnList()->Count() +
                  format->GetEditableColsList()->Count(),
              0);
    // Without objects the focus goes nowhere.
    format->SetFocus(true);
    EXPECT_EQ(s(format->GetActiveColName()), "");
}

TEST_F(FormatWorld, ObjectsReadTheirBoundsAndRatiosAndResizeSpreadsTheExtraWidth) {
    openOrders();
    // The bottom edge is Y + HEIGHT - 8: 20 + 30 - 8 = 42, and without either attribute 0 + 0 - 8
    // = -8. The right edge is plainly X + WIDTH. SIZERATIO needs both numbers, move then grow; a
    // single "50" leaves both at 0.
    const struct {
        const char* attributes;
        const char* rect;
        int move, grow;
    } cases[] = {
        {"X='10' Y='20' WIDTH='100' HEIGHT='30'", "10,20,110,42", 0, 0},
        {"", "0,0,0,-8", 0, 0},
        {"X=' 5 ' SIZERATIO='0,100'", "5,0,5,-8", 0, 100},
        {"SIZERATIO='50'", "0,0,0,-8", 0, 0},
        {"SIZERATIO='25,75' CODE=' A '", "0,0,0,-8", 25, 75},
    };
    for (const auto& c : cases) {
        load(QStringLiteral("<FORMAT><OBJECT TYPE='COL' %1/></FORMAT>").arg(QString::fromLatin1(c.attributes)));
        const PPDataSetCObject* object = format->getObjectByIndex(0);
        ASSERT_NE(object, nullptr) << c.attributes;
        EXPECT_EQ(s(rect(object->ObjRect)), c.rect) << c.attributes;
        // OrgRect keeps the bounds as designed, and right after loading the two rectangles are
        // equal.
        EXPECT_EQ(object->OrgRect, object->ObjRect) << c.attributes;
        EXPECT_EQ(object->SizeRatio.Move, c.move) << c.attributes;
        EXPECT_EQ(object->SizeRatio.Grow, c.grow) << c.attributes;
    }
    // CODE keeps its blanks: " A " is no field "A".
    EXPECT_EQ(column(" A ")->GetField(), nullptr);

    // A design width of 400: a label that moves and grows by half the extra width, a column that
    // grows by all of it and one that moves by all of it.
    load(QStringLiteral("<FORMAT WIDTH='400' HEIGHT='120'>"
                        "<OBJECT TYPE='TEXT' CODE='caption' LABEL='订单号' X='10' Y='8' WIDTH='100' HEIGHT='30' "
                        "SIZERATIO='50,50' VISIBLE='TRUE'/>"
                        "<OBJECT TYPE='COL' CODE='ecode' X='10' Y='40' WIDTH='100' HEIGHT='30' SIZERATIO='0,100' "
                        "VISIBLE='TRUE'/>"
                        "<OBJECT TYPE='COL' CODE='memo' X='200' Y='80' WIDTH='100' HEIGHT='30' SIZERATIO='100,0' "
                        "VISIBLE='TRUE'/>"
                        "</FORMAT>"));
    QWidget host;
    host.resize(300, 120);
    // The format needs the host before Resize() can measure the extra width and place the controls
    // in it.
    format->SetControl(&host);
    format->SetControlParent(&host);
    host.show();
    // Saving a picture fails when its directory does not exist, which would fail the check on
    // save() below.
    QDir().mkpath(QStringLiteral("screenshots"));
    // At 501 the extra width is 501 - 400 = 101. Half of it, cut to 50, moves the caption from 10
    // to 60, and another 50 widens it, so its right edge is 110 + 50 + 50 = 210. ecode grows by
    // the full 101 to 211, and memo moves by 101 to 301. At 300, narrower than the design, nothing
    // shrinks. As that row comes second, it also shows that sizes start from the designed bounds
    // and not from the previous result.
    const struct {
        int width;
        const char* caption;
        const char* ecode;
        const char* memo;
        const char* picture;
    } hosts[] = {
        {501, "60,8,210,30", "10,40,211,62", "301,80,401,102", "screenshots/FormatResize-501.png"},
        {300, "10,8,110,30", "10,40,110,62", "200,80,300,102", "screenshots/FormatResize-300.png"},
    };
    for (const auto& h : hosts) {
        host.resize(h.width, 120);
        format->Resize();
        EXPECT_EQ(s(rect(format->getObjectByIndex(0)->ObjRect)), h.caption) << h.width;
        EXPECT_EQ(s(rect(format->getObjectByIndex(1)->ObjRect)), h.ecode) << h.width;
        EXPECT_EQ(s(rect(format->getObjectByIndex(2)->ObjRect)), h.memo) << h.width;
        // The control takes the rectangle's edges as differences: for 10,40,211,62 the width is
        // 211 - 10 = 201 and the height 62 - 40 = 22.
        const QRect placed = format->getObjectByIndex(1)->GetControl()->geometry();
        EXPECT_EQ(s(QStringLiteral("%1,%2,%3,%4")
                        .arg(placed.left())
                        .arg(placed.top())
                        .arg(placed.width())
                        .arg(placed.height())),
                  s(h.width == 501 ? QStringLiteral("10,40,201,22") : QStringLiteral("10,40,100,22")));
        EXPECT_TRUE(host.grab().save(QString::fromLatin1(h.picture)));
    }
    // A widget counts as visible only while its window is shown too, so this depends on
    // host.show() above as well as on VISIBLE='TRUE'.
    EXPECT_TRUE(format->getObjectByIndex(0)->GetControl()->isVisible());
    // The host is a local and goes at the end of this test, while the format belongs to the
    // service and lives on. It therefore has to let go of the host first.
    format->SetControl(nullptr);
}

TEST_F(FormatWorld, FlagsAndFontSizesAreReadAsWritten) {
    openOrders();
    // Only the word "true" switches a flag on, with blanks and case ignored; "yes" and "1" do not.
    // Without the attribute an object is hidden, editable and wrapped. An object's FONTSIZE of 0
    // falls back to the format's, and when that is 0 too, SetFontSize is not called at all.
    const struct {
        const char* format; // the FORMAT's attributes
        const char* object; // the OBJECT's
        bool visible, editable, wordWrap;
        int fontSize; // given to the object; -1: never
    } cases[] = {
        {"", "VISIBLE=' true '", true, true, true, -1},
        {"", "", false, true, true, -1},
        {"", "VISIBLE='yes'", false, true, true, -1},
        {"", "READONLY=' True '", false, false, true, -1},
        {"", "READONLY='1'", false, true, true, -1},
        {"", "WRAPWORD='false'", false, true, false, -1},
        {"FONTSIZE='12'", "FONTSIZE='0'", false, true, true, 12},
        {"FONTSIZE='12'", "FONTSIZE='9'", false, true, true, 9},
        {"FONTSIZE='0'", "FONTSIZE='0'", false, true, true, -1},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.format) + QLatin1Char('/') + QString::fromLatin1(c.object);
        // The same attributes go to a column and to a label, because the flags are checked on the
        // column and the word wrap on the label's real control.
        load(QStringLiteral("<FORMAT %1><OBJECT TYPE='COL' CODE='ecode' %2/><OBJECT TYPE='TEXT' CODE='t' %2/></FORMAT>")
                 .arg(QString::fromLatin1(c.format), QString::fromLatin1(c.object)));
        auto* col = column("ecode");
        auto* label = qobject_cast<PPDataSetCObjectText*>(format->GetObjByName(QStringLiteral("t")));
        ASSERT_NE(col, nullptr) << s(name);
        ASSERT_NE(label, nullptr) << s(name);
        EXPECT_EQ(col->Visible, c.visible) << s(name);
        EXPECT_EQ(col->Editable, c.editable) << s(name);
        EXPECT_EQ(label->WordWrap, c.wordWrap) << s(name);
        EXPECT_EQ(label->GetLabelControl()->wordWrap(), c.wordWrap) << s(name);
        EXPECT_EQ(col->fontSize, c.fontSize) << s(name);
        // With no size given, the label keeps whatever font it was created with, so there is no
        // number to compare.
        if (c.fontSize > 0) {
            EXPECT_EQ(label->GetLabelControl()->font().pointSize(), c.fontSize) << s(name);
        }
        // The control is named after the object's number and hidden until placed.
        EXPECT_EQ(s(col->GetControl()->objectName()), "Obj_" + std::to_string(col->ObjectID)) << s(name);
        EXPECT_FALSE(col->GetControl()->isVisible()) << s(name);
    }
}

TEST_F(FormatWorld, DefaultFieldFormatsGoToTheExactKindsAndColumnsTakeOverTheirFields) {
    openOrders();
    load(QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='orderdate'/><OBJECT TYPE='COL' CODE='amount'/>"
                        "<OBJECT TYPE='COL' CODE='amountbcd'/><OBJECT TYPE='COL' CODE='amountcur'/>"
                        "<OBJECT TYPE='COL' CODE='customerid'/><OBJECT TYPE='COL' CODE='shipdate'/>"
                        "<OBJECT TYPE='COL' CODE='memo' ALIGNMENT='2'/></FORMAT>"));
    // The data set's own fields as the database gives them (SQLite: texts and doubles), then
    // one field of each kind, read against the same definition.
    format->DataContentChange();
    EXPECT_EQ(column("amount")->GetField(), table().findField(QStringLiteral("amount")));
    EXPECT_TRUE(bool(table().fieldByName(QStringLiteral("amount")).onGetText));
    QVTable kinds;
    // Only DateTime, Float and BCD fields receive default formats. Currency gets none on the
    // field, although the column still keeps the definition's "#,##0.00". For shipdate the
    // definition wins over the default: its FORMAT is trimmed, and its mask "00;" gets a blank
    // after the closing semicolon. The number kinds other than Integer are aligned 1, unless an
    // ALIGNMENT is written, as the 2 for memo.
    const struct {
        const char* field;
        QVFieldType type;
        const char* display;
        const char* mask;
        const char* edit;
        const char* columnFormat; // what the column keeps: the definition's FORMAT
        int alignment;
    } cases[] = {
        {"orderdate", QVFieldType::DateTime, "yyyy-mm-dd", "0000/00/00;1; ", "", "", 0},
        {"shipdate", QVFieldType::DateTime, "yyyy/mm/dd", "00; ", "", "yyyy/mm/dd", 0},
        {"amount", QVFieldType::Float, "#,##0.00", "", "###0.00;0; ", "", 1},
        {"amountbcd", QVFieldType::BCD, "#,##0.00", "", "###0.00;0; ", "", 1},
        {"amountcur", QVFieldType::Currency, "", "", "", "#,##0.00", 1},
        {"customerid", QVFieldType::Integer, "", "", "", "", 0},
        {"memo", QVFieldType::String, "", "", "", "", 2},
    };
    for (const auto& c : cases)
        kinds.addFieldDef(QString::fromLatin1(c.field), c.type, c.type == QVFieldType::String ? 20 : 0);
    kinds.createTable();
    // This turns the columns from the data set's own fields to those of the local table, which is
    // why the text handlers are then looked for on these fields.
    format->SetDefaultFormat(&kinds);
    for (const auto& c : cases) {
        QVField* field = kinds.findField(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr) << c.field;
        EXPECT_EQ(s(field->displayFormat), c.display) << c.field;
        EXPECT_EQ(s(field->editMask), c.mask) << c.field;
        EXPECT_EQ(s(field->editFormat), c.edit) << c.field;
        TestColumn* col = column(c.field);
        EXPECT_EQ(s(col->FieldFormat), c.columnFormat) << c.field;
        EXPECT_EQ(col->Alignment, c.alignment) << c.field;
        EXPECT_EQ(col->alignments.last(), c.alignment) << c.field;
        EXPECT_TRUE(bool(field->onGetText)) << c.field;
    }
    // The column's text handler outlives neither the column nor its format text.
    QVField* amount = kinds.findField(QStringLiteral("amount"));
    kinds.append();
    amount->setValue(2.5);
    // The field's displayFormat is "#,##0.00", yet the text is not "2.50": the column's handler
    // goes by the column's own FieldFormat, which is empty for amount.
    EXPECT_EQ(s(amount->text()), "2.5");
    // Unloading removes the columns before the local table goes, and the field must then give its
    // text without the handler of a freed column.
    load(QStringLiteral(" "));
    EXPECT_EQ(s(amount->text()), "2.5");
}

TEST_F(FormatWorld, ColumnsShowAndTakeTheTextsOfTheirFields) {
    openOrders();
    load(QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='amount'/><OBJECT TYPE='COL' CODE='amountcur'/>"
                        "<OBJECT TYPE='COL' CODE='customerid'/><OBJECT TYPE='COL' CODE='memo'/></FORMAT>"));
    // The columns take over their fields here. Without it the texts below would be the fields' own
    // and not what the columns make of them.
    format->DataContentChange();
    orders->SetReadOnly(false);
    table().first();
    table().edit();
    table().fieldByName(QStringLiteral("amountcur")).setValue(1234.5);
    // A number field with a display format shows it; one without its own text.
    EXPECT_EQ(s(table().fieldByName(QStringLiteral("amountcur")).text()), "1,234.50");
    EXPECT_EQ(s(table().fieldByName(QStringLiteral("amount")).text()),
              s(table().fieldByName(QStringLiteral("amount")).asString()));

    // Commas are dropped as thousands separators and never read as a decimal point, so "12,5"
    // becomes 125. The order of the rows matters: "abc" must leave the 1234567.5 that the first
    // row stored.
    const struct {
        const char* field;
        const char* typed;
        const char* stored; // the field's text afterwards; "<null>" for a cleared field
        const char* error;  // how the error begins; empty for none
    } cases[] = {
        {"amount", "1,234,567.5", "1234567.5", ""},
        {"customerid", "12,5", "125", ""},
        {"amount", "abc", "1234567.5", "输入错误:"},
        {"memo", "  ", "<null>", ""},
    };
    for (const auto& c : cases) {
        QVField& field = table().fieldByName(QString::fromLatin1(c.field));
        // Entering blanks posts the edit, so a row that follows such an entry has to open the
        // record again.
        if (!table().editing())
            table().edit();
        const QString error = errorText([&] { field.setText(QString::fromUtf8(c.typed)); });
        // An empty error text marks a row that must succeed. For the others only the beginning of
        // the message is compared.
        if (*c.error) {
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << s(error);
        } else {
            EXPECT_EQ(s(error), "<no error>") << c.typed;
        }
        // A cleared field must be null, which asString() alone could not tell from an empty text.
        EXPECT_EQ(field.isNull() ? std::string("<null>") : s(field.asString()), c.stored) << c.typed;
    }
    // Blanks cleared the editor's extra content and posted the edit.
    EXPECT_EQ(column("memo")->cleared, 1);
    EXPECT_FALSE(table().editing());

    // Hidden content: nothing to read, nothing to type, the text in the background colour.
    TestColumn* amount = column("amount");
    amount->SetShowContent(false);
    EXPECT_EQ(s(table().fieldByName(QStringLiteral("amount")).text()), "");
    EXPECT_FALSE(amount->GetIsEditable());
    EXPECT_TRUE(amount->GetReadOnly());
    EXPECT_EQ(amount->FontColor, amount->BackColor);
    amount->SetShowContent(true);
    EXPECT_FALSE(amount->Editable); // showing again restores neither editability nor colour
}

TEST_F(FormatWorld, EditabilityFollowsTheFlagsAndTheConditionsByTheOneTruthTest) {
    openOrders();
    load(QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='ecode'/><OBJECT TYPE='COL' CODE='memo' "
                        "READONLY='TRUE'/></FORMAT>"));
    // The conditions can only be seen at work on a format that is not read-only, since that state
    // alone makes a column uneditable, as the end of this test shows.
    format->SetReadOnly(false);
    // A condition holds when it gives true, a non-zero number or "TRUE": 1 and -1 alike.
    const struct {
        const char* formatCondition;
        const char* columnCondition;
        bool editable;
    } cases[] = {
        {"", "", true},       {"1 == 1", "", true},  {"1 == 2", "", false}, {"1", "", true},
        {"-1", "", true},     {"0", "", false},      {"''", "", false},     {"'TRUE'", "", true},
        {"", "1 == 1", true}, {"", "1 == 2", false}, {"", "1", true},       {"", "0", false},
        {"", "''", false},    {"", "  ", true},      {"1", "0", false},     {"0", "1", false},
    };
    TestColumn* ecode = column("ecode");
    for (const auto& c : cases) {
        format->EditableCondition = QString::fromLatin1(c.formatCondition);
        ecode->EditableCondition = QString::fromLatin1(c.columnCondition);
        EXPECT_EQ(ecode->GetIsEditable(), c.editable) << c.formatCondition << " / " << c.columnCondition;
    }
    // The conditions are emptied so that the checks below depend on the flags alone.
    format->EditableCondition.clear();
    ecode->EditableCondition.clear();
    EXPECT_FALSE(column("memo")->GetIsEditable()); // READONLY whatever the conditions
    format->SetReadOnly(true);
    EXPECT_FALSE(ecode->GetIsEditable());
    EXPECT_TRUE(table().readOnly()); // the format's read-only state is the data set's too

    // The required style paints editable columns only, in the main window's colour.
    format->SetRequiredFields(QStringLiteral("ecode~memo~nosuch"));
    EXPECT_EQ(ecode->GetControl()->palette().color(QPalette::Base), PPFrame::styleRequiredCol().Color);
    EXPECT_NE(column("memo")->GetControl()->palette().color(QPalette::Base), PPFrame::styleRequiredCol().Color);
}

TEST(PPDataSetCFormat, IsCaredKeyTakesTheMovingAndEditingKeys) {
    for (int key = 0; key < 256; ++key) {
        const bool cared = key == 13 || key == 27 || (key >= 33 && key <= 36) || key == 38 || key == 40 || key == 45 ||
                           (key >= 113 && key <= 115);
        EXPECT_EQ(PPDataSetCFormat::IsCaredKey(key), cared) << key;
    }
    // The loop has already covered these three, but there the expectation comes from a formula.
    // Stating them outright guards against a range in that formula being widened by mistake.
    for (int key : {37, 39, 112})
        EXPECT_FALSE(PPDataSetCFormat::IsCaredKey(key)) << key;
}

TEST_F(FormatWorld, ColourPassesWalkTheRecordsWithTheControlsOffAndSkipLabelsAndFormulas) {
    openOrders();
    load(QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='ecode' FCOLOREXP=\"'#FF0000'\" BCOLOREXP=\"'clBlue'\"/>"
                        "<OBJECT TYPE='COL' CODE='memo' FCOLOR='clGreen'/>"
                        "<OBJECT TYPE='TEXT' CODE='caption' FCOLOR='clGreen'/></FORMAT>"));
    ColumnListener listener(orders, QString());
    // Of the three records the middle one is chosen, so that returning to it cannot be confused
    // with simply stopping at either end of the walk.
    table().setRecNo(2);
    // Loading and moving may already have coloured columns or reported changes, and only what the
    // pass itself does is to be counted.
    format->log.clear();
    listener.changes = 0;
    format->updateCellColorByRetrieve();
    // All columns are cleared before the first record is coloured, and within a record the columns
    // run from last to first. The label does not appear at all.
    EXPECT_EQ(s(format->log.join(QLatin1Char(' '))),
              "clear:memo clear:ecode 1:memo:off 1:ecode:off 2:memo:off 2:ecode:off 3:memo:off 3:ecode:off");
    EXPECT_EQ(table().recNo(), 2);
    EXPECT_LE(listener.changes, 1); // at most the one change the controls report when on again
    EXPECT_FALSE(orders->GetControlsDisabled());

    // The current record's colours from the formulas: an HTML-style red and a colour name.
    format->updateCellColor(nullptr);
    EXPECT_EQ(column("ecode")->FontColor, QColor(Qt::red));
    EXPECT_EQ(column("ecode")->BackColor, QColor(Qt::blue));
    // A formula that gives no colour raises the conversion error.
    column("ecode")->FColorExp = QStringLiteral("'nocolour'");
    EXPECT_EQ(s(errorText([&] { format->updateCellColor(nullptr); })), "'nocolour' is not a valid integer value");

    // setForeColor: neither the label nor the object with a text-colour formula.
    format->setForeColor(QColor(Qt::yellow));
    EXPECT_EQ(format->ForeColor, QColor(Qt::yellow));
    EXPECT_EQ(column("memo")->FontColor, QColor(Qt::yellow));
    // The red stems from the first pass: the failing formula did not change it, and setForeColor
    // passes the column over because FColorExp is still set.
    EXPECT_EQ(column("ecode")->FontColor, QColor(Qt::red));
    // clGreen is the half-bright green 008000. Comparing with Qt::green, which is 00FF00, would
    // fail.
    EXPECT_EQ(format->GetObjByName(QStringLiteral("caption"))->FontColor, QColor(0x00, 0x80, 0x00));
}

TEST_F(FormatWorld, ColumnEventsReachTheServicesListeners) {
    openOrders();
    load(QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='ecode'/><OBJECT TYPE='COL' CODE='nosuch'/></FORMAT>"));
    ColumnListener listener(orders, QString());
    TestColumn* ecode = column("ecode");
    // The handlers take the key by reference, so it has to be a variable and not a constant.
    unsigned short key = 13;
    ecode->OnColKeyDown(nullptr, key, Qt::ShiftModifier);
    EXPECT_EQ(format->KeyEditor, ecode->GetControl()); // a line editor is an edit control
    key = 40;
    ecode->OnColKeyUp(nullptr, key, Qt::ControlModifier);
    ecode->OnColClicked(nullptr);
    ecode->OnColDblClicked(nullptr);
    column("nosuch")->OnColClicked(nullptr);
    ecode->OnColEnter(nullptr);
    ecode->OnColExit(nullptr);
    EXPECT_EQ(s(listener.log.join(QLatin1Char(' '))),
              s(QStringLiteral("keyDown:ecode:13:%1 keyUp:ecode:40:%2 ClickRecord:ecode dblClickRecord:ecode "
                               "ClickRecord:- colEnter:ecode colExit:ecode")
                    .arg(int(Qt::ShiftModifier))
                    .arg(int(Qt::ControlModifier))));
    // The column has already been left by now, so leaving it does not reset CurColumn.
    EXPECT_EQ(orders->CurColumn, static_cast<PPDataSetFormatColumn*>(ecode));
}

TEST_F(FormatWorld, BadFormatTextsRaiseTheirErrorsAndKeepWhatWasMade) {
    openOrders();
    // An empty node must raise the error inside make, so nothing is left to delete. The delete
    // only frees the object if no error comes.
    EXPECT_EQ(s(errorText([&] { delete PPDataSetCObject::make<PPDataSetPlainColumn>(format, XMLNode()); })),
              "必须提供格式对象的定义");
    // The width is written with the letter O instead of a zero. The objects before it stay filed,
    // the bad one is not, and loading stops there, so amount is never made.
    EXPECT_EQ(s(errorText([&] {
                  load(QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='ecode'/><OBJECT TYPE='TEXT' CODE='t'/>"
                                      "<OBJECT TYPE='COL' CODE='memo' WIDTH='1O'/><OBJECT TYPE='COL' CODE='amount'/>"
                                      "</FORMAT>"));
              })),
              "'1O' is not a valid integer value");
    EXPECT_EQ(s(codes(format->GetObjectList())), "ecode|t");
    EXPECT_EQ(s(codes(format->GetColumnList())), "ecode");
    EXPECT_EQ(
        s(errorText([&] { load(QStringLiteral("<FORMAT WIDTH='1O'><OBJECT TYPE='COL' CODE='ecode'/></FORMAT>")); })),
        "'1O' is not a valid integer value");
    // The old ecode and t are gone and no new object was made: unloading comes first, then the
    // FORMAT's own attributes are read, and only after them the objects.
    EXPECT_EQ(format->GetObjectList()->Count(), 0);
    // A colour that is neither a known name nor a number fails with the same message as a bad
    // width, which is why the text speaks of an integer.
    EXPECT_EQ(
        s(errorText([&] { load(QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='x' BCOLOR='nocolour'/></FORMAT>")); })),
        "'nocolour' is not a valid integer value");
}

} // namespace
