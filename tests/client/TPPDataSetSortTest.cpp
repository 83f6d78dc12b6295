// The sort-order window of a data-set service and the service's sorting: the columns it offers,
// its rows added, inserted and deleted, and OK sorting the orders of the sample enterprise
// QVDEMO (SQLite, in process), read back per column.
#include "DataSetTestWorld.h"

#include "client/base/conditions/TPPDataSetSort.h"
#include "client/base/formats/PPDataSetCFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QPushButton>
#include <QTest>

namespace {

// A format that notes how its service refreshes it and tells it of sorts.
class SortWatchingFormat : public PPDataSetCFormat {
public:
    using PPDataSetCFormat::PPDataSetCFormat;
    void FreshData(bool reread) override {
        log << (reread ? QStringLiteral("FreshData:true") : QStringLiteral("FreshData:false"));
    }
    void DataSetSort(const QString& sortText) override { log << QStringLiteral("DataSetSort:") + sortText; }
    QStringList log;
};

const QString kOrderFormat = QStringLiteral("<FORMAT STYLE='STRINGGRID'>"
                                            "<OBJECT TYPE='COL' CODE='orderid' LABEL='ID'/>"
                                            "<OBJECT TYPE='COL' CODE='ecode'/>"
                                            "<OBJECT TYPE='COL' CODE='amount' LABEL='金额'/>"
                                            "<OBJECT TYPE='COL' CODE='estatus' LABEL='状态'/>"
                                            "</FORMAT>");

// The names of the rows in display order, each with its place when it is not where it belongs
// (left 10, top index × 23 + 8).
QString rowsOf(const TPPDataSetSort& window) {
    QStringList out;
    for (int i = 0; i < window.GetRowCount(); ++i) {
        const TPPDataSetSort_Col* row = window.GetRow(i);
        out << row->objectName();
        if (row->pos() != QPoint(10, i * 23 + 8))
            out.last() += QStringLiteral("@%1,%2").arg(row->x()).arg(row->y());
    }
    return out.join(QLatin1Char(' '));
}

// Chooses the column of the caption in the row and ticks or unticks its box.
void choose(TPPDataSetSort* window, int row, const QString& caption, bool ascending) {
    QComboBox* columns = window->GetRow(row)->ComboBox1;
    const int index = columns->findText(caption);
    ASSERT_GE(index, 0) << caption.toStdString();
    columns->setCurrentIndex(index);
    window->GetRow(row)->CheckBox1->setChecked(ascending);
}

// Alt and the key; the button of that accelerator clicks a moment later, when the window has
// the number of rows.
void press(TPPDataSetSort* window, Qt::Key key, int rows) {
    QTest::keyClick(window, key, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->GetRowCount() == rows; })) << char(key);
}

void enter(QWidget* control) {
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(control, &in);
}

} // namespace

class SortWorld : public DataSetWorld {
protected:
    // An order service with its rows, shown through a watching format of the text.
    WatchedDataSetSvr* orders(const QString& formatText, SortWatchingFormat** shown = nullptr) {
        WatchedDataSetSvr* orders = service("DATA");
        orders->Retrieve();
        auto* format = new SortWatchingFormat(orders);
        format->SetFormatStr(formatText);
        orders->SetCurFormat(format);
        if (shown)
            *shown = format;
        return orders;
    }
};

TEST_F(SortWorld, TheWindowOffersTheFormatsColumnsThatHaveACaption) {
    login("admin", "admin");
    const struct {
        const char* object; // the one object of the format; none: the service has no format
        const char* offered;
        const char* sorted; // given to the format after choosing the first column ascending
    } cases[] = {
        {"<OBJECT TYPE='COL' CODE=' ecode ' LABEL=' 单号 '/>", "单号", "ecode=A"},
        {"<OBJECT TYPE='COL' CODE='amount'/>", "金额", "amount=A"},           // the data set's NAME
        {"<OBJECT TYPE='COL' CODE='amount' LABEL=' '/>", "金额", "amount=A"}, // an empty label too
        {"<object TYPE='COL' CODE='estatus' LABEL='状态'/>", "状态", "estatus=A"},
        {"<OBJECT TYPE='COL' CODE='nothere'/>", "", ""}, // no label and no name
        {"<OBJECT TYPE='col' CODE='memo' LABEL='备注'/>", "", ""},
        {"<OBJECT TYPE='LABEL' CODE='memo' LABEL='备注'/>", "", ""},
        {"<OBJECT TYPE='COL' CODE=' ' LABEL='空'/>", "", ""},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        const QString object = QString::fromUtf8(c.object ? c.object : "none");
        SortWatchingFormat* format = nullptr;
        WatchedDataSetSvr* service = orders(QStringLiteral("<FORMAT STYLE='STRINGGRID'>") +
                                                QString::fromUtf8(c.object) + QStringLiteral("</FORMAT>"),
                                            &format);
        if (!c.object)
            service->SetCurFormat(nullptr);
        TPPDataSetSort window(service);
        ASSERT_EQ(window.GetRowCount(), 1) << object.toStdString();
        QComboBox* columns = window.GetRow(0)->ComboBox1;
        QStringList offered;
        for (int i = 0; i < columns->count(); ++i)
            offered << columns->itemText(i);
        EXPECT_EQ(offered.join(QLatin1Char(',')), QString::fromUtf8(c.offered)) << object.toStdString();
        // Nothing is chosen at start.
        EXPECT_EQ(columns->currentIndex(), -1) << object.toStdString();
        columns->setCurrentIndex(0);
        window.Button4Click();
        EXPECT_EQ(format->log.filter(QStringLiteral("DataSetSort")).join(QLatin1Char(' ')),
                  c.sorted[0] ? QStringLiteral("DataSetSort:") + QString::fromUtf8(c.sorted) : QString())
            << object.toStdString();
    }
}

TEST_F(SortWorld, RowsAreAddedInsertedAndDeletedAroundTheCurrentOne) {
    login("admin", "admin");
    WatchedDataSetSvr* service = orders(kOrderFormat);
    // Steps: A add, I insert, D delete, E<n> enter the column list of row n, C<n> its box.
    const struct {
        const char* steps;
        const char* rows;
        int current;
    } cases[] = {
        {"", "Col_1", 0},
        {"I", "Col_2 Col_1", 0}, // inserted on top while the first is current
        {"A A", "Col_1 Col_2 Col_3", 2},
        {"A A D", "Col_1 Col_2", 1}, // the last goes: the one above
        {"A A E1 D", "Col_1 Col_3", 1},
        {"A A E0 D", "Col_2 Col_3", 0},
        {"A A C1 I", "Col_1 Col_4 Col_2 Col_3", 1},
        {"D", "", -1}, // the only row goes: none is current
        {"D I", "Col_2", 0},
        {"D A", "Col_2", 0},
        {"D D", "", -1},
        {"A D D A I", "Col_4 Col_3", 0}, // names keep counting
    };
    for (const auto& c : cases) {
        TPPDataSetSort window(service);
        for (const QString& step : QString::fromLatin1(c.steps).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("A"))
                window.cxButton3->click();
            else if (step == QLatin1String("I"))
                window.cxButton4->click();
            else if (step == QLatin1String("D"))
                window.cxButton5->click();
            else if (step[0] == QLatin1Char('E'))
                enter(window.GetRow(step.mid(1).toInt())->ComboBox1);
            else
                enter(window.GetRow(step.mid(1).toInt())->CheckBox1);
        }
        EXPECT_EQ(rowsOf(window), QString::fromLatin1(c.rows)) << c.steps;
        EXPECT_EQ(window.GetCurRow(), c.current) << c.steps;
        // A new row offers every column, with none chosen, ascending.
        for (int i = 0; i < window.GetRowCount(); ++i) {
            EXPECT_EQ(window.GetRow(i)->ComboBox1->count(), 4) << c.steps;
            EXPECT_EQ(window.GetRow(i)->ComboBox1->currentIndex(), -1) << c.steps;
            EXPECT_TRUE(window.GetRow(i)->CheckBox1->isChecked()) << c.steps;
        }
    }
}

TEST_F(SortWorld, OKSortsTheServiceAndEachColumnAnswersItsDirection) {
    login("admin", "admin");
    SortWatchingFormat* format = nullptr;
    WatchedDataSetSvr* service = orders(kOrderFormat, &format);
    const QStringList notSorted{"1", "2", "3"};
    EXPECT_EQ(column(service->GetDataSet(), "orderid"), notSorted);
    EXPECT_EQ(service->GetColSortType(QStringLiteral("amount")), QString());

    // Sample orders (id: status, amount): 1: 7, 80; 2: 1, 850; 3: 1, 180.
    const struct {
        const char* run;
        std::function<void(TPPDataSetSort*)> work; // the user in the window, which then closes
        const char* heard;                         // by the format
        const char* order;                         // orderid afterwards; none: not looked at
        const char* directions;                    // of orderid, ecode, amount, estatus, " Amount "
    } cases[] = {
        {"two rows",
         [](TPPDataSetSort* w) {
             choose(w, 0, QStringLiteral("状态"), true);
             w->cxButton3->click();
             choose(w, 1, QStringLiteral("金额"), false);
             w->cxButton1->click();
         },
         "FreshData:true DataSetSort:estatus=A~amount=D", "2 3 1", ",,D,A,D"},
        // The one empty row sorts by nothing: the data set keeps its order and its last sort.
        {"empty row", [](TPPDataSetSort* w) { w->cxButton1->click(); }, "", "2 3 1", ",,D,A,D"},
        {"closed",
         [](TPPDataSetSort* w) {
             choose(w, 0, QStringLiteral("ID"), false);
             w->cxButton2->click();
         },
         "", "2 3 1", ",,D,A,D"},
        // A column listed twice answers its first direction; rows without a column are passed over.
        {"twice",
         [](TPPDataSetSort* w) {
             w->cxButton3->click();
             w->cxButton3->click();
             w->cxButton3->click();
             choose(w, 0, QStringLiteral("金额"), true);
             choose(w, 2, QStringLiteral("订单号"), false);
             choose(w, 3, QStringLiteral("金额"), false);
             w->cxButton1->click();
         },
         "FreshData:true DataSetSort:amount=A~ecode=D~amount=D", nullptr, ",D,A,,A"},
    };
    for (const auto& c : cases) {
        format->log.clear();
        onModal<TPPDataSetSort>(c.work);
        service->PromptSort();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.run;
        EXPECT_EQ(format->log.join(QLatin1Char(' ')), QString::fromLatin1(c.heard)) << c.run;
        if (c.order) {
            EXPECT_EQ(column(service->GetDataSet(), "orderid").join(QLatin1Char(' ')), QString::fromLatin1(c.order))
                << c.run;
        }
        QStringList directions;
        for (const char* code : {"orderid", "ecode", "amount", "estatus", " Amount "})
            directions << service->GetColSortType(QString::fromLatin1(code));
        EXPECT_EQ(directions.join(QLatin1Char(',')), QString::fromLatin1(c.directions)) << c.run;
    }
}

TEST_F(SortWorld, TheWindowIsWorkedByKeyboardAndShowsItsRows) {
    login("admin", "admin");
    SortWatchingFormat* format = nullptr;
    WatchedDataSetSvr* service = orders(kOrderFormat, &format);

    // Tab walks the rows in display order (not the order they were made in), then the buttons;
    // Enter is OK.
    QStringList walked;
    onModal<TPPDataSetSort>(
        [&](TPPDataSetSort* w) {
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            // The accelerators: two rows added, the last deleted, one inserted on top.
            press(w, Qt::Key_A, 2);
            press(w, Qt::Key_A, 3);
            press(w, Qt::Key_D, 2);
            enter(w->GetRow(0)->ComboBox1);
            press(w, Qt::Key_I, 3);
            enter(w->GetRow(2)->CheckBox1);
            press(w, Qt::Key_D, 2);
            ASSERT_EQ(rowsOf(*w), QStringLiteral("Col_4 Col_1"));
            choose(w, 0, QStringLiteral("状态"), true);
            choose(w, 1, QStringLiteral("金额"), false);
            w->GetRow(0)->ComboBox1->setFocus();
            for (int i = 0; i < 10; ++i) {
                QWidget* focused = QApplication::focusWidget();
                ASSERT_NE(focused, nullptr);
                if (auto* button = qobject_cast<QPushButton*>(focused))
                    walked << button->text();
                else
                    walked << focused->parentWidget()->objectName() + QLatin1Char('.') +
                                  QString::fromLatin1(focused->metaObject()->className());
                QTest::keyClick(focused, Qt::Key_Tab);
            }
            // Enter once the picture is taken.
            QTimer::singleShot(0, w, [w] { QTest::keyClick(w->focusWidget(), Qt::Key_Return); });
        },
        QStringLiteral("SortWindow.png"));
    service->PromptSort();
    EXPECT_EQ(walked, (QStringList{"Col_4.QComboBox", "Col_4.QCheckBox", "Col_1.QComboBox", "Col_1.QCheckBox",
                                   QStringLiteral("添加(&A)"), QStringLiteral("插入(&I)"), QStringLiteral("删除(&D)"),
                                   QStringLiteral("确定(&O)"), QStringLiteral("关闭(&C)"), "Col_4.QComboBox"}));
    EXPECT_EQ(format->log.join(QLatin1Char(' ')), QStringLiteral("FreshData:true DataSetSort:estatus=A~amount=D"));

    // Esc closes without sorting.
    format->log.clear();
    onModal<TPPDataSetSort>([](TPPDataSetSort* w) {
        choose(w, 0, QStringLiteral("ID"), false);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    service->PromptSort();
    EXPECT_TRUE(format->log.isEmpty());
    EXPECT_EQ(column(service->GetDataSet(), "orderid"), (QStringList{"2", "3", "1"}));
}

TEST_F(SortWorld, AnErrorOfTheSortReachesTheCallerOfTheWindow) {
    login("admin", "admin");
    WatchedDataSetSvr* service =
        orders(QStringLiteral("<FORMAT><OBJECT TYPE='COL' CODE='nothere' LABEL='无'/></FORMAT>"));
    onModal<TPPDataSetSort>([](TPPDataSetSort* w) {
        choose(w, 0, QStringLiteral("无"), true);
        w->cxButton1->click();
    });
    EXPECT_NE(errorText([&] { service->PromptSort(); }), QStringLiteral("<no error>"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
