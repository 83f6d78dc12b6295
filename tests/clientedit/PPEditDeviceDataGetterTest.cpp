// The device columns of the sample's order form, in process on SQLite: the order lines' quantity
// read from a scale whose cable is a pseudo-terminal pair, the product from the card-reader
// component's test text; the device libraries registered into the test's own settings store.
#include "EditTestWorld.h"

#if defined(QV_QVDEVICE_LIBRARY) && defined(QV_QVCOM_LIBRARY)

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDeviceDataGetter.h"
#include "core/base/PCXML.h"
#include "platform/QVComponent.h"
#include "platform/QVText.h"
#include "tests/devices/DeviceTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Counts the values written into one field of a data set.
class ChangeCounter : public PPDataSetEventListener {
public:
    ChangeCounter(PPDomainDataSetSvr* service, const char* field)
        : PPDataSetEventListener(service, QString()), field_(QString::fromLatin1(field)) {}
    void dataChange(QVField* field) override {
        if (field && field->name() == field_)
            ++changes;
    }
    int changes = 0;

private:
    QString field_;
};

class Column : public PPDataSetFormatColumn {
public:
    explicit Column(const char* code) : code_(QString::fromLatin1(code)) {}
    QString GetColumnCode() const override { return code_; }

private:
    QString code_;
};

// Counts the Enter keys that reach the application.
class EnterCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Enter || key == Qt::Key_Return)
                ++enters;
        }
        return false;
    }
    int enters = 0;
};

class DeviceWorld : public EditWorld {
protected:
    // Logged in later, by open, once the test has given its device columns.
    void SetUp() override {
        DataSetWorld::SetUp();
        if (IsSkipped())
            return;
        for (const char* library : {QV_QVDEVICE_LIBRARY, QV_QVCOM_LIBRARY})
            ASSERT_EQ(qvcom::registerServer(QString::fromUtf8(library)), S_OK) << library;
    }
    void TearDown() override {
        form.reset();
        EditWorld::TearDown();
    }
    // The order form with the lines' device columns given as COL elements (%1: the scale's port,
    // %2 a second scale's; a port is held by one device at a time).
    PPDomainEditSvr* open(const QString& columns) {
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, "
                            "'<EDITABLECOLS>product~qty~price~barcode</EDITABLECOLS>', "
                            "'<EDITABLECOLS>product~qty~price~barcode</EDITABLECOLS><DEVICEDATAGETTER>%1"
                            "</DEVICEDATAGETTER>') where attributeid = 7")
                 .arg(QString(columns)
                          .replace(QStringLiteral("%1"), pty.slaveName())
                          .replace(QStringLiteral("%2"), second.slaveName())));
        enter();
        form = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        form->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        return form.get();
    }
    static PPEditDeviceDataGetter* reader(PPDomainEditSvr* s, const char* code) {
        PPDomainDataSetSvr* svr = s->getEditDataSetByIndex(1);
        for (int i = 0; i < svr->GetListenerCount(); ++i)
            if (auto* r = dynamic_cast<PPEditDeviceDataGetter*>(svr->GetListener(i)))
                if (r->GetParams().contains(QStringLiteral("CODE=") + QString::fromLatin1(code)))
                    return r;
        return nullptr;
    }
    static QVTable* lines(PPDomainEditSvr* s) { return s->getDSEditableByIndex(1)->GetDataSet(); }
    static QVField* field(PPDomainEditSvr* s, const char* name) {
        return &lines(s)->fieldByName(QString::fromLatin1(name));
    }
    // A new order whose first line shows 1 piece.
    PPDomainEditSvr* newOrder(const QString& columns) {
        PPDomainEditSvr* s = open(columns);
        EXPECT_EQ(s->NewRec(true), 1);
        lines(s)->first();
        return s;
    }

    Pty pty;
    Pty second;
    std::unique_ptr<PPDomainEditSvr> form;
};

const char kScale[] = "<COL CODE=\"qty\" TYPE=\"QV\" DEV=\"WQCZ\" PORTS=\"%1\"/>";

TEST_F(DeviceWorld, TheColumnsAttributesAreTheDevicesParametersAndTheTimerDefaultsToHalfASecond) {
    PPDomainEditSvr* s =
        open(QStringLiteral("<COL CODE=\"W\" TYPE=\"QV\" DEV=\"WQCZ\"/>"
                            "<COL CODE=\"qty\" TIMER=\" 250 \" FOO=\"1\"/><COL CODE=\"price\" TIMER=\" \"/>"
                            "<NOTACOL CODE=\"amount\"/>"));
    const struct {
        const char* code;
        const char* params;
        int interval;
    } cases[] = {
        {"W", "CODE=W,TYPE=QV,DEV=WQCZ", 500},
        {"qty", "CODE=qty,TIMER= 250 ,FOO=1", 250},
        {"price", "CODE=price,TIMER= ", 500},
    };
    for (const auto& c : cases) {
        PPEditDeviceDataGetter* r = reader(s, c.code);
        ASSERT_NE(r, nullptr) << c.code;
        EXPECT_EQ(r->GetParams(), QString::fromLatin1(c.params)) << c.code;
        EXPECT_EQ(r->GetTimer()->interval(), c.interval) << c.code;
        EXPECT_FALSE(r->GetTimer()->isActive()) << c.code;
    }
    EXPECT_EQ(reader(s, "amount"), nullptr);
    PCXML bad(QStringLiteral("<COL CODE=\"qty\" TIMER=\"x\"/>"));
    EXPECT_EQ(failure([&] { PPEditDeviceDataGetter(s, bad.DocumentElement(), 1); }),
              QStringLiteral("'x' is not a valid integer value"));
}

TEST_F(DeviceWorld, AScaleReadingIsWrittenOnlyWhenItDiffersAndOnlyWhileTheOrderIsEdited) {
    PPDomainEditSvr* s = newOrder(QString::fromLatin1(kScale));
    PPEditDeviceDataGetter* scale = reader(s, "qty");
    ASSERT_NE(scale, nullptr);
    scale->ClickRecord(field(s, "qty")); // opens the port; the scale has sent nothing yet
    ChangeCounter counter(s->getEditDataSetByIndex(1), "qty");
    const struct {
        const char* name;
        const char* sent; // what the scale sends before the read; a reading not taken waits
        std::function<void()> read;
        const char* qty; // the line's quantity afterwards
        int changes;     // writes so far
    } steps[] = {
        {"a click", "ww 12.5", [&] { scale->ClickRecord(field(s, "qty")); }, "12.5", 1},
        {"the same reading in other blanks", "ww  12.5 ", [&] { scale->ClickRecord(field(s, "qty")); }, "12.5", 1},
        {"F2 on the column", "wn 7",
         [&] {
             unsigned short key = 113;
             bool handled = false;
             scale->keyUp(QStringLiteral("qty"), key, Qt::NoModifier, handled);
         },
         "7", 2},
        {"F2 on another column", "ww 8",
         [&] {
             unsigned short key = 113;
             bool handled = false;
             scale->keyUp(QStringLiteral("price"), key, Qt::NoModifier, handled);
         },
         "7", 2},
        {"a click on another column", "", [&] { scale->ClickRecord(field(s, "price")); }, "7", 2},
        {"the prompt button", "",
         [&] {
             QString text;
             scale->PromptButtonClicked(field(s, "qty"), text);
         },
         "8", 3},
        {"another key", "ww 4",
         [&] {
             unsigned short key = 114;
             bool handled = false;
             scale->keyUp(QStringLiteral("qty"), key, Qt::NoModifier, handled);
         },
         "8", 3},
        {"a click again", "", [&] { scale->ClickRecord(field(s, "qty")); }, "4", 4},
    };
    for (const auto& step : steps) {
        if (*step.sent)
            pty.send(QByteArray(step.sent));
        step.read();
        EXPECT_EQ(field(s, "qty")->asString(), QString::fromLatin1(step.qty)) << step.name;
        EXPECT_EQ(counter.changes, step.changes) << step.name;
    }
    EXPECT_TRUE(scale->HasOpenDevice());

    // Saved, the order is in view: the scale is not read.
    lines(s)->edit();
    field(s, "product")->setAsString(QStringLiteral("垫圈 M6"));
    lines(s)->post();
    s->SaveRec(false);
    ASSERT_EQ(s->GetEditStatus(), psView);
    lines(s)->first();
    const QString saved = field(s, "qty")->asString();
    pty.send(QByteArray("ww 55"));
    scale->ClickRecord(field(s, "qty"));
    EXPECT_EQ(field(s, "qty")->asString(), saved);
}

TEST_F(DeviceWorld, LeavingTheColumnClosesTheScaleAndTheNextReadingOpensItAgain) {
    PPDomainEditSvr* s = newOrder(QString::fromLatin1(kScale));
    PPEditDeviceDataGetter* scale = reader(s, "qty");
    Column qty("qty");
    scale->colEnter(&qty);
    EXPECT_FALSE(scale->HasOpenDevice()) << "entering reads only with FOCUSE";
    scale->ClickRecord(field(s, "qty"));
    pty.send(QByteArray("ww 2"));
    scale->ClickRecord(field(s, "qty"));
    EXPECT_TRUE(scale->HasOpenDevice());
    scale->colExit(&qty);
    EXPECT_FALSE(scale->HasOpenDevice());
    scale->ClickRecord(field(s, "qty"));
    EXPECT_TRUE(scale->HasOpenDevice());
    pty.send(QByteArray("ww 6"));
    scale->ClickRecord(field(s, "qty"));
    EXPECT_EQ(field(s, "qty")->asString(), QStringLiteral("6"));
    EXPECT_TRUE(scale->HasOpenDevice());
}

TEST_F(DeviceWorld, EnteringAColumnReadsWithFocuseAndATimerReadsWithAutoActive) {
    PPDomainEditSvr* s = open(QStringLiteral("<COL CODE=\"qty\" TYPE=\"QV\" DEV=\"WQCZ\" PORTS=\"%1\" FOCUSE=\"TRUE\"/>"
                                             "<COL CODE=\"headid\" TYPE=\"QV\" DEV=\"WQCZ\" PORTS=\"%2\" "
                                             "AUTOACTIVE=\"TRUE\" TIMER=\"20\"/>"));
    PPEditDeviceDataGetter* onEnter = reader(s, "qty");
    PPEditDeviceDataGetter* timed = reader(s, "headid");
    ASSERT_TRUE(onEnter && timed);
    // A new line is read at once (the port opens) and the timer starts.
    ASSERT_EQ(s->NewRec(true), 1);
    lines(s)->first();
    EXPECT_TRUE(timed->HasOpenDevice());
    EXPECT_TRUE(timed->GetTimer()->isActive());
    second.send(QByteArray("ww 15"));
    EXPECT_TRUE(waitFor([&] { return field(s, "headid")->asString() == QStringLiteral("15"); }));
    // The timer's readings follow the scale; leaving the column does not stop them.
    Column headid("headid");
    timed->colExit(&headid);
    second.send(QByteArray("ww 25"));
    EXPECT_TRUE(waitFor([&] { return field(s, "headid")->asString() == QStringLiteral("25"); }));
    EXPECT_TRUE(timed->HasOpenDevice());
    timed->GetTimer()->stop();

    Column qty("qty");
    onEnter->colEnter(&qty);
    EXPECT_TRUE(onEnter->HasOpenDevice());
    pty.send(QByteArray("ww 4"));
    onEnter->colEnter(&qty);
    EXPECT_EQ(field(s, "qty")->asString(), QStringLiteral("4"));
    EXPECT_FALSE(onEnter->GetTimer()->isActive());
}

TEST_F(DeviceWorld, EnterIsPressedAfterAWriteOnlyWithTheFocusColumnAndWithoutAutoActive) {
    const struct {
        const char* code;
        const char* attributes;
        int enters;
    } cases[] = {
        {"qty", "PORTS=\"%1\" FOCUSECOL=\"TRUE\" ENTERKEY=\"TRUE\"", 1},
        {"headid", "PORTS=\"%1\" ENTERKEY=\"TRUE\"", 0},
        {"amount", "PORTS=\"%1\" FOCUSECOL=\"TRUE\"", 0},
        {"lineno", "PORTS=\"%2\" FOCUSECOL=\"TRUE\" ENTERKEY=\"TRUE\" AUTOACTIVE=\"TRUE\"", 0},
    };
    QString columns;
    for (const auto& c : cases)
        columns += QStringLiteral("<COL CODE=\"") + QString::fromLatin1(c.code) +
                   QStringLiteral("\" TYPE=\"QV\" DEV=\"WQCZ\" ") + QString::fromLatin1(c.attributes) +
                   QStringLiteral("/>");
    PPDomainEditSvr* s = newOrder(columns);
    QLineEdit focused;
    focused.show();
    focused.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&focused));
    focused.setFocus();
    ASSERT_EQ(QGuiApplication::focusObject(), &focused);
    EnterCounter counter;
    qApp->installEventFilter(&counter);
    int reading = 10;
    for (const auto& c : cases) {
        PPEditDeviceDataGetter* device = reader(s, c.code);
        ASSERT_NE(device, nullptr) << c.code;
        device->GetTimer()->stop();
        device->ClickRecord(field(s, c.code));
        (QString::fromLatin1(c.attributes).contains(QStringLiteral("%2")) ? second : pty)
            .send(QByteArray("ww ") + QByteArray::number(++reading));
        counter.enters = 0;
        device->ClickRecord(field(s, c.code));
        QCoreApplication::processEvents();
        device->colExit(nullptr);
        EXPECT_EQ(field(s, c.code)->asString().toInt(), reading) << c.code;
        EXPECT_EQ(counter.enters, c.enters) << c.code;
    }
    qApp->removeEventFilter(&counter);
}

TEST_F(DeviceWorld, AfterARetrievalTheScaleIsReadAndResetFourTimes) {
    PPDomainEditSvr* s = newOrder(QStringLiteral("<COL CODE=\"qty\" TYPE=\"QV\" PORTS=\"%1\" RESET=\"TRUE\"/>"
                                                 "<COL CODE=\"headid\" TYPE=\"QV\" PORTS=\"%1\"/>"));
    PPEditDeviceDataGetter* withReset = reader(s, "qty");
    withReset->ClickRecord(field(s, "qty"));
    pty.received(200); // what the new order's own retrieval sent
    pty.send(QByteArray("5"));
    withReset->afterRetrieve();
    EXPECT_EQ(field(s, "qty")->asString(), QStringLiteral("5"));
    EXPECT_EQ(pty.received(), QByteArray("TTTT"));
    // Without RESET a retrieval neither reads nor resets.
    PPEditDeviceDataGetter* without = reader(s, "headid");
    pty.send(QByteArray("9"));
    without->afterRetrieve();
    EXPECT_FALSE(without->HasOpenDevice());
    EXPECT_EQ(pty.received(200), QByteArray());
}

TEST_F(DeviceWorld, TheCardReaderComponentAnswersItsTestTextForEachReading) {
    PPDomainEditSvr* s = newOrder(QStringLiteral("<COL CODE=\"product\" TYPE=\"0\"/>"));
    PPEditDeviceDataGetter* card = reader(s, "product");
    card->ClickRecord(field(s, "product"));
    EXPECT_EQ(field(s, "product")->asString(), QStringLiteral("这是测试的数据！"));
    EXPECT_FALSE(card->HasOpenDevice());
}

TEST_F(DeviceWorld, AScaleThatCannotOpenShowsItsErrorAndWritesNothing) {
    PPDomainEditSvr* s =
        newOrder(QStringLiteral("<COL CODE=\"qty\" TYPE=\"QV\" DEV=\"WQCZ\" PORTS=\"/nonexistent/tty\"/>"));
    PPEditDeviceDataGetter* scale = reader(s, "qty");
    const QString before = field(s, "qty")->asString();
    EXPECT_NE(failure([&] { scale->ClickRecord(field(s, "qty")); }), QStringLiteral("<no error>"));
    EXPECT_EQ(field(s, "qty")->asString(), before);
    EXPECT_FALSE(scale->HasOpenDevice());
}

} // namespace

#endif
