#include "platform/QVTableStore.h"

#include <gtest/gtest.h>

// Texts rewritten in place or moved to the end of the pool, given as views or as units at an odd
// place in a buffer, keep their values when the pool drops the dead text.
TEST(QVTableStore, TextsKeepTheirValuesAcrossPoolCompaction) {
    QVTableStore st({QVFieldDef{QStringLiteral("T"), QVFieldType::Memo}});
    const quint32 a = st.newSlot(), b = st.newSlot(), c = st.newSlot();
    st.setText(b, 0, u"保留");
    QByteArray odd(1, 'x');
    const QString units = QStringLiteral("单元");
    odd.append(reinterpret_cast<const char*>(units.utf16()), units.size() * 2);
    QString last;
    for (int i = 0; i < 20000; ++i) {
        last = QString(1000 + i % 2, QChar(u'a' + i % 26));
        st.setText(a, 0, last);
        if (i % 1000 == 0) {
            st.setNull(c, 0);
            st.setTextUnits(c, 0, odd.constData() + 1, quint32(units.size()));
        }
    }
    EXPECT_EQ(st.textAt(a, 0).toString(), last);
    EXPECT_EQ(st.textAt(b, 0).toString(), QStringLiteral("保留"));
    EXPECT_EQ(st.textAt(c, 0).toString(), units);
    // Ten million units were written; the pool holds a fraction of that.
    EXPECT_LT(st.memoryUsed(), size_t(12) << 20);
}
