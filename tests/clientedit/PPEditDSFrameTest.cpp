// The order's data sets bound to a plain frame and worked with the keyboard: a quantity typed
// into the lines grid is taken while the record is modified and refused while it is viewed, and
// the navigator's keys move the focus from one data set to the next.
#include "EditTestWorld.h"

#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/edit/form/PPEditDSEditable.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

namespace {

// The view's column of the title.
int columnOf(QTableView* view, const QString& title) {
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->model()->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    return -1;
}

} // namespace

TEST_F(EditWorld, TheOrderInAPlainFrameTakesInputWhenModifiedAndMovesWithTheNavigatorsKeys) {
    NotingMngr* m = orderMngr();
    bindToFrame(m);
    m->RetrieveFormat();
    m->RetrieveRec(QStringLiteral("1"));
    auto* grid = dynamic_cast<PPDataSetCFormatEQGrid*>(
        m->getDSSet()->Find(QStringLiteral("LINES"))->GetDataSetSvr()->GetFormat());
    ASSERT_NE(grid, nullptr);
    QTableView* view = grid->GetGridView();
    ASSERT_NE(view, nullptr);
    const int qty = columnOf(view, QStringLiteral("数量"));
    ASSERT_GE(qty, 0);
    QVTable* lines = m->getDSSet()->Find(QStringLiteral("LINES"))->GetDataSet();

    const struct {
        PPEditStatus status;
        const char* typed;
        const char* stored; // the first line's quantity afterwards
    } cases[] = {
        {psView, "7", "100"},
        {psModify, "7", "7"},
        {psView, "9", "7"},
    };
    for (const auto& c : cases) {
        m->SetEditStatus(c.status);
        QCoreApplication::processEvents();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, qty));
        QTest::keyClicks(view, QString::fromLatin1(c.typed));
        if (QWidget* editor = QApplication::focusWidget(); editor && editor != view)
            QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        lines->first();
        EXPECT_EQ(lines->fieldByName(u"qty").asString(), QString::fromLatin1(c.stored)) << int(c.status);
    }

    // F4 from the lines goes to the customer's orders, Ctrl+Home back to the header.
    m->SetEditStatus(psModify);
    m->focused.clear();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F4);
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(m->focused.size(), 2);
    if (m->focused.size() == 2) {
        EXPECT_TRUE(m->focused[0].startsWith(QLatin1String("CUSTORDERS:"))) << m->focused[0].toStdString();
        EXPECT_EQ(m->focused[1], QStringLiteral("DATA:orderdate"));
    }

    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(frame->grab().save(QStringLiteral("screenshots/OrderEditDataSets.png")));
}
