#include "platform/QVTableStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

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

namespace {

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

// Texts below 256 are kept a byte per character, others in UTF-16: a value keeps its text
// whichever kind it replaces, in place or at the end of a pool, set as a view or as units.
TEST(QVTableStore, TextsOfEitherKindReplaceEachOther) {
    QVTableStore st({QVFieldDef{QStringLiteral("T"), QVFieldType::String}});
    const quint32 a = st.newSlot(), b = st.newSlot();
    st.setText(b, 0, u"ÿé µ");
    const QString texts[] = {
        QStringLiteral("abc"),   QStringLiteral("中文"), QStringLiteral("ab"),        QStringLiteral("é"), QString(),
        QStringLiteral("xyz中"), QStringLiteral("ÿÿÿ"),  QStringLiteral("\U0001F600")};
    for (int round = 0; round < 3000; ++round) {
        for (const QString& t : texts) {
            if (round % 2)
                st.setTextUnits(a, 0, reinterpret_cast<const char*>(t.utf16()), quint32(t.size()));
            else
                st.setText(a, 0, t);
            ASSERT_EQ(st.textAt(a, 0).toString(), t) << round;
            ASSERT_EQ(st.value(a, 0).toString(), t);
        }
        st.setText(a, 0, QString(300 + round % 7, QChar(round % 2 ? u'x' : u'文')));
    }
    EXPECT_EQ(st.textAt(b, 0).toString(), QStringLiteral("ÿé µ"));
    EXPECT_LT(st.memoryUsed(), size_t(8) << 20);
}

// Cells compare and match prefixes as the same texts held as QStrings do, with and without
// case, whichever kind each is kept as (µ folds outside Latin-1).
TEST(QVTableStore, TextComparisonsAreThoseOfTheTexts) {
    const QString texts[] = {QString(), "a", "abc", "ABD", "é", "É", "µ", "Ö", "ö", "Μ", "中", "ab中", "AB"};
    QVTableStore st({QVFieldDef{QStringLiteral("T"), QVFieldType::String}});
    std::vector<quint32> cells;
    for (const QString& t : texts) {
        cells.push_back(st.newSlot());
        st.setText(cells.back(), 0, t);
    }
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (size_t i = 0; i < cells.size(); ++i) {
            for (size_t j = 0; j < cells.size(); ++j) {
                const QString& x = texts[i];
                const QString& y = texts[j];
                EXPECT_EQ(sign(st.compareTexts(cells[i], cells[j], 0, cs)), sign(x.compare(y, cs))) << i << ' ' << j;
                EXPECT_EQ(sign(st.compareText(cells[i], 0, y, cs)), sign(x.compare(y, cs))) << i << ' ' << j;
                EXPECT_EQ(st.textStartsWith(cells[i], 0, y, cs), x.startsWith(y, cs)) << i << ' ' << j;
                EXPECT_EQ(st.textEquals(cells[i], 0, y, cs), x.compare(y, cs) == 0) << i << ' ' << j;
            }
        }
    }
}

// Lengths take a byte per row until a text of 128 units or more comes to the column; every text
// set before and after that keeps its value and kind, whatever its length, in place or moved.
TEST(QVTableStore, TextsKeepTheirLengthsWhenAColumnTakesALongText) {
    struct Case {
        const char* name;
        QString first;  // set in every slot first
        QString longer; // then in the last slot
    };
    const Case cases[] = {
        {"Latin-1 up to 127, then 128", QString(127, QChar(u'é')), QString(128, QChar(u'a'))},
        {"UTF-16 up to 127, then 128", QString(127, QChar(u'文')), QString(128, QChar(u'文'))},
        {"short, then a long UTF-16 text", QStringLiteral("a"), QString(70000, QChar(u'文'))},
        {"empty, then a long Latin-1 text", QStringLiteral(""), QString(100000, QChar(u'z'))},
    };
    for (const Case& c : cases) {
        QVTableStore st(
            {QVFieldDef{QStringLiteral("T"), QVFieldType::Memo}, QVFieldDef{QStringLiteral("B"), QVFieldType::Blob}});
        std::vector<QString> want;
        for (int i = 0; i < 200; ++i) {
            const quint32 s = st.newSlot();
            QString t = c.first.left(i % (c.first.size() + 1));
            if (i % 3 == 1)
                t += QChar(u'中');
            st.setText(s, 0, t);
            st.setBytes(s, 1, QByteArray(i, 'b'));
            want.push_back(t);
        }
        st.setNull(5, 0);
        want[5] = QString();
        st.setText(6, 0, u"x"); // rewritten in place
        want[6] = QStringLiteral("x");
        st.setText(199, 0, c.longer);
        want[199] = c.longer;
        st.setText(7, 0, c.first); // after the widening
        want[7] = c.first;
        st.squeeze();
        for (quint32 s = 0; s < 200; ++s) {
            EXPECT_EQ(st.isNull(s, 0), s == 5) << c.name << " " << s;
            EXPECT_EQ(st.textAt(s, 0).toString(), want[s]) << c.name << " " << s;
            EXPECT_EQ(st.bytesView(s, 1).size(), qsizetype(s)) << c.name << " " << s;
        }
    }
}

// A text column keeps each value's place in two bytes from its group's base while the values of
// a group lie close together in their pool, and in four from the first that does not: every text
// keeps its value and kind however rows came in, were rewritten, moved from one kind to the other
// or were emptied, before and after the column gives back its room.
TEST(QVTableStore, TextsKeepTheirValuesWhereverTheirPlacesLie) {
    struct Model {
        QVTableStore& st;
        std::vector<QString> want; // a null QString for a null cell
        void set(quint32 s, const QString& t, bool asUnits = false) {
            if (t.isNull())
                st.setNull(s, 0);
            else if (asUnits)
                st.setTextUnits(s, 0, reinterpret_cast<const char*>(t.utf16()), quint32(t.size()));
            else
                st.setText(s, 0, t);
            want[s] = t;
        }
    };
    auto mixed = [](quint32 r) {
        switch (r % 5) {
        case 0:
            return QStringLiteral("SO%1").arg(r, 8, 10, QLatin1Char('0'));
        case 1:
            return QStringLiteral("客户 %1 有限公司").arg(r);
        case 2:
            return QStringLiteral("");
        case 3:
            return QString();
        default:
            return QStringLiteral("é%1").arg(r);
        }
    };
    struct Case {
        const char* name;
        quint32 rows;
        std::function<void(Model&)> run;
    };
    const Case cases[] = {
        {"short texts of every kind in order", 5000,
         [&](Model& m) {
             for (quint32 r = 0; r < 5000; ++r)
                 m.set(r, mixed(r), r % 2);
         }},
        {"a group whose texts outgrow two bytes while rows come in", 2000,
         [](Model& m) {
             for (quint32 r = 0; r < 2000; ++r)
                 m.set(r, QString(300 + r % 7, QChar(r % 2 ? u'文' : u'z')));
         }},
        {"rows filled from the last to the first", 3000,
         [&](Model& m) {
             for (quint32 r = 3000; r-- > 0;)
                 m.set(r, mixed(r));
         }},
        {"early rows rewritten after many others, longer and of the other kind", 3000,
         [&](Model& m) {
             for (quint32 r = 0; r < 3000; ++r)
                 m.set(r, mixed(r));
             m.set(3, QStringLiteral("longer than it was, 中文 now"));
             m.set(4, QStringLiteral("plain now"));
             m.set(5, QStringLiteral("set after its null"));
             m.set(2999, QString());
         }},
        {"the only text of a group moved between kinds and emptied", 1000,
         [](Model& m) {
             for (int round = 0; round < 50; ++round) {
                 m.set(600, QStringLiteral("abc%1").arg(round));
                 m.set(600, QStringLiteral("中%1").arg(round));
                 m.set(601, round % 2 ? QStringLiteral("") : QString());
             }
         }},
        {"texts of one kind emptied before the group's first of the other", 1000,
         [](Model& m) {
             for (quint32 r = 0; r < 1000; ++r)
                 m.set(r, QStringLiteral("plain %1").arg(r));
             for (quint32 r = 256; r < 512; ++r)
                 m.set(r, r % 2 ? QString() : QStringLiteral(""));
             m.set(300, QStringLiteral("中文 %1").arg(300));
             m.set(301, QStringLiteral("plain again"));
         }},
        {"one row rewritten until its pool is compacted", 1000,
         [&](Model& m) {
             for (quint32 r = 0; r < 1000; ++r)
                 m.set(r, mixed(r));
             for (int i = 0; i < 3000; ++i)
                 m.set(500, QString(1000 + i % 3, QChar(u'a' + i % 26)));
         }},
    };
    for (const Case& c : cases) {
        QVTableStore st({QVFieldDef{QStringLiteral("T"), QVFieldType::Memo}});
        Model m{st, std::vector<QString>(c.rows)};
        st.newSlots(c.rows);
        c.run(m);
        for (int squeezed = 0; squeezed < 2; ++squeezed) {
            for (quint32 s = 0; s < c.rows; ++s) {
                ASSERT_EQ(st.isNull(s, 0), m.want[s].isNull()) << c.name << ' ' << s;
                ASSERT_EQ(st.textAt(s, 0).toString(), m.want[s]) << c.name << ' ' << s;
            }
            st.squeeze();
        }
        // Rows appended after the room was given back take texts of their own.
        const quint32 s = st.newSlot();
        m.want.push_back(QString());
        m.set(s, QStringLiteral("appended 中"));
        EXPECT_EQ(st.textAt(s, 0).toString(), QStringLiteral("appended 中")) << c.name;
        EXPECT_EQ(st.textAt(0, 0).toString(), m.want[0]) << c.name;
    }
}

// Rows placed in slot order keep no sequence numbers of their own; any placing out of that order
// (an insert before a row, a freed slot taken again, numbers adopted from a packet) must still
// give the natural order it asked for, with numbers rising along it.
TEST(QVTableStore, NaturalOrderHoldsWhetherOrNotSlotsAreInOrder) {
    struct Case {
        const char* name;
        std::function<void(QVTableStore&)> run;
        std::vector<quint32> natural;
    };
    auto append = [](QVTableStore& st, int n) {
        for (int i = 0; i < n; ++i)
            st.placeLast(st.newSlot());
    };
    const Case cases[] = {
        {"placed in order", [&](QVTableStore& st) { append(st, 4); }, {0, 1, 2, 3}},
        {"an insert before the third",
         [&](QVTableStore& st) {
             append(st, 4);
             st.placeBefore(st.newSlot(), 2);
         },
         {0, 1, 4, 2, 3}},
        {"a freed slot taken again",
         [&](QVTableStore& st) {
             append(st, 4);
             st.kill(1);
             st.placeLast(st.newSlot());
             st.placeLast(st.newSlot());
         },
         {0, 2, 3, 1, 4}},
        {"one taken out and placed last",
         [&](QVTableStore& st) {
             append(st, 4);
             st.unplace(0);
             st.placeLast(0);
         },
         {1, 2, 3, 0}},
        {"numbers adopted in order, then more placed",
         [&](QVTableStore& st) {
             const quint32 first = st.newSlots(3);
             for (quint32 i = 0; i < 3; ++i)
                 st.adopt(first + i, double(i + 1), QVRecordStatus::Unmodified);
             append(st, 1);
         },
         {0, 1, 2, 3}},
        {"numbers adopted with gaps, then one inserted",
         [&](QVTableStore& st) {
             const quint32 first = st.newSlots(3);
             for (quint32 i = 0; i < 3; ++i)
                 st.adopt(first + i, double(i * 10 + 5), QVRecordStatus::Unmodified);
             st.placeBefore(st.newSlot(), 1);
         },
         {0, 3, 1, 2}},
    };
    for (const Case& c : cases) {
        QVTableStore st({QVFieldDef{QStringLiteral("T"), QVFieldType::String}});
        c.run(st);
        EXPECT_EQ(st.natural(), c.natural) << c.name;
        for (size_t i = 1; i < st.natural().size(); ++i)
            EXPECT_LT(st.seq(st.natural()[i - 1]), st.seq(st.natural()[i])) << c.name << " " << i;
    }
}

// Texts of every length around the width the processor checks and narrows at once, with a
// character at each place that decides their kind (one above 255, one whose low byte is zero, the
// highest of Latin-1), set as views or as units at an odd place, keep their values.
TEST(QVTableStore, TextsOfEveryLengthAndKindKeepTheirValues) {
    QVTableStore st({QVFieldDef{QStringLiteral("T"), QVFieldType::Memo}});
    QByteArray odd;
    for (const char16_t odd1 : {u'中', u'\u0100', u'\uFF00', u'ÿ'}) {
        for (int length = 1; length <= 34; ++length) {
            for (int at = -1; at < length; ++at) {
                QString t;
                for (int i = 0; i < length; ++i)
                    t += QChar(i == at ? odd1 : char16_t(u'a' + i % 26));
                const quint32 s = st.newSlot();
                st.setText(s, 0, t);
                ASSERT_EQ(st.textAt(s, 0).toString(), t) << length << ' ' << at;
                odd = QByteArray(1, 'x');
                odd.append(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
                const quint32 u = st.newSlot();
                st.setTextUnits(u, 0, odd.constData() + 1, quint32(t.size()));
                ASSERT_EQ(st.textAt(u, 0).toString(), t) << length << ' ' << at;
            }
        }
    }
}

// Rows appended one at a time, some arrays grown ahead of them, keep their values and nulls when
// the table gives back what it holds beyond its rows, and rows appended after that start null.
TEST(QVTableStore, RowsAppendedOneByOneKeepTheirValuesAcrossSqueeze) {
    QVTableStore st({QVFieldDef{QStringLiteral("I"), QVFieldType::Integer},
                     QVFieldDef{QStringLiteral("T"), QVFieldType::String},
                     QVFieldDef{QStringLiteral("F"), QVFieldType::Float}});
    auto fill = [&st](quint32 from, quint32 to) {
        for (quint32 r = from; r < to; ++r) {
            const quint32 s = st.newSlot();
            ASSERT_EQ(s, r);
            for (int c = 0; c < 3; ++c)
                ASSERT_TRUE(st.isNull(s, c)) << r << ' ' << c;
            if (r % 3)
                st.setInt(s, 0, r);
            if (r % 5)
                st.setText(s, 1, QString::number(r));
            st.setDouble(s, 2, r * 0.5);
            st.placeLast(s);
        }
    };
    fill(0, 700);
    st.squeeze();
    fill(700, 1000);
    st.squeeze();
    ASSERT_EQ(st.slotCount(), 1000u);
    for (quint32 r = 0; r < 1000; ++r) {
        EXPECT_EQ(st.isNull(r, 0), r % 3 == 0) << r;
        if (r % 3) {
            EXPECT_EQ(st.intAt(r, 0), qint64(r)) << r;
        }
        EXPECT_EQ(st.isNull(r, 1), r % 5 == 0) << r;
        if (r % 5) {
            EXPECT_EQ(st.textAt(r, 1).toString(), QString::number(r)) << r;
        }
        EXPECT_EQ(st.doubleAt(r, 2), r * 0.5) << r;
    }
}

// Emptied, a store keeps its columns: found by name in any case, each of its own kind, and a
// text column whose lengths had widened takes short and long texts again from the start.
TEST(QVTableStore, EmptiedKeepsItsColumnsAndTakesRowsAgain) {
    QVTableStore st({QVFieldDef{QStringLiteral("Code"), QVFieldType::String},
                     QVFieldDef{QStringLiteral("Amount"), QVFieldType::Float},
                     QVFieldDef{QStringLiteral("Blob"), QVFieldType::Blob}});
    for (int i = 0; i < 100; ++i) {
        const quint32 slot = st.newSlot();
        st.placeLast(slot);
        st.setText(slot, 0, QString(i % 2 ? 300 : 3, QChar(u'a' + i % 26)));
        st.setDouble(slot, 1, i + 0.5);
        st.setBytes(slot, 2, QByteArray(i, 'b'));
    }
    const quint64 layout = st.layoutVersion();
    st.clearRows();
    EXPECT_EQ(st.slotCount(), 0u);
    EXPECT_TRUE(st.natural().empty());
    EXPECT_GE(st.layoutVersion(), layout);
    EXPECT_EQ(st.columnOf(u"CODE"), 0);
    EXPECT_EQ(st.columnOf(u"amount"), 1);
    EXPECT_EQ(st.columnOf(u" Blob "), st.columnOf(u"BLOB"));
    EXPECT_EQ(st.columnOf(u"missing"), -1);
    const QString texts[] = {QStringLiteral("x"), QString(200, QChar(u'y')), QStringLiteral("中文"), QString()};
    for (const QString& text : texts) {
        const quint32 slot = st.newSlot();
        st.placeLast(slot);
        if (text.isNull())
            st.setNull(slot, 0);
        else
            st.setText(slot, 0, text);
        st.setDouble(slot, 1, 2.25);
        st.setBytes(slot, 2, QByteArray("\x00\x01", 2));
    }
    for (quint32 slot = 0; slot < st.slotCount(); ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(st.isNull(slot, 0), texts[slot].isNull());
        if (!texts[slot].isNull()) {
            EXPECT_EQ(st.textAt(slot, 0).toString(), texts[slot]);
        }
        EXPECT_EQ(st.doubleAt(slot, 1), 2.25);
        EXPECT_EQ(st.bytesAt(slot, 2), QByteArray("\x00\x01", 2));
    }
}

// Stores made one after the other with field lists alike in length, or alike but for case or order,
// each find their own fields by name, however often a list comes again and however many other
// lists came in between; a name given twice is refused every time.
TEST(QVTableStore, EachStoreFindsItsOwnFieldsByName) {
    std::vector<std::vector<QString>> lists = {
        {QStringLiteral("A"), QStringLiteral("B")},  {QStringLiteral("B"), QStringLiteral("A")},
        {QStringLiteral("a"), QStringLiteral("c")},  {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
        {QStringLiteral("名"), QStringLiteral("b")}, {},
    };
    for (int i = 0; i < 10; ++i)
        lists.push_back({QStringLiteral("F%1").arg(i), QStringLiteral("B")});
    const auto defsOf = [](const std::vector<QString>& names) {
        std::vector<QVFieldDef> defs;
        for (const QString& name : names)
            defs.push_back(QVFieldDef{name, QVFieldType::String});
        return defs;
    };
    const QString probes[] = {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c"), QStringLiteral("名"),
                              QStringLiteral("f3")};
    for (int round = 0; round < 2; ++round) {
        for (const std::vector<QString>& names : lists) {
            SCOPED_TRACE(names.empty() ? QStringLiteral("(none)").toStdString() : names.front().toStdString());
            const QVTableStore st(defsOf(names));
            for (const QString& probe : probes) {
                int want = -1;
                for (size_t i = 0; i < names.size(); ++i)
                    if (names[i].compare(probe, Qt::CaseInsensitive) == 0)
                        want = int(i);
                EXPECT_EQ(st.columnOf(probe), want) << probe.toStdString();
            }
        }
        EXPECT_THROW(QVTableStore(defsOf({QStringLiteral("A"), QStringLiteral(" a")})), QVTableError);
    }
}

// The pools keep their values in blocks of 16 K units: values that end a block exactly, do not
// fit its rest, are longer than a block, or are copied from a text of the same column (from a
// block still growing or a full one), and empty values between them, keep what they hold, in
// a text and in a binary column.
TEST(QVTableStore, ValuesKeepTheirContentAcrossPoolBlocks) {
    constexpr int kBlock = 1 << 14;
    struct Case {
        const char* what;
        std::vector<int> lengths; // -1: a copy of the value before, taken from this column
        bool wide;                // UTF-16 rather than Latin-1
    };
    const std::vector<Case> cases = {
        {"exactly one block, then more", {kBlock, 3, 0, 5}, true},
        {"the rest of a block too small", {kBlock - 2, 5, 0, kBlock - 1, 2}, true},
        {"longer than a block", {7, 3 * kBlock + 11, 0, 9, 2 * kBlock, 4}, true},
        {"Latin-1 across blocks", {kBlock - 1, 2, 3 * kBlock, 0, 1}, false},
        {"copied within a growing block", {10, -1, -1, 300, -1}, true},
        {"copied from a full block", {kBlock - 20, 100, -1, kBlock, -1, -1}, true},
    };
    for (const Case& k : cases) {
        for (const QVFieldType type : {QVFieldType::Memo, QVFieldType::Blob}) {
            SCOPED_TRACE(std::string(k.what) + (type == QVFieldType::Blob ? " (binary)" : ""));
            QVTableStore st({QVFieldDef{QStringLiteral("V"), type}});
            std::vector<QString> texts;
            for (size_t i = 0; i < k.lengths.size(); ++i) {
                const quint32 s = st.newSlot();
                if (k.lengths[i] < 0) {
                    if (type == QVFieldType::Blob) {
                        st.setBytes(s, 0, st.bytesView(s - 1, 0));
                        texts.push_back(texts.back());
                    } else {
                        texts.push_back(st.textAt(s - 1, 0).toString());
                        // The view given lies in the pool the copy goes to.
                        st.textAt(s - 1, 0).visit([&](auto v) {
                            if constexpr (std::is_same_v<decltype(v), QStringView>)
                                st.setText(s, 0, v);
                            else
                                ADD_FAILURE() << "not kept in UTF-16";
                        });
                    }
                    continue;
                }
                QString t(k.lengths[i], Qt::Uninitialized);
                for (int j = 0; j < t.size(); ++j)
                    t[j] = QChar(char16_t((k.wide && type == QVFieldType::Memo ? 0x4E00 : 'a') + (i * 7 + j) % 26));
                texts.push_back(t);
                if (type == QVFieldType::Blob)
                    st.setBytes(s, 0, t.toLatin1());
                else
                    st.setText(s, 0, t);
            }
            for (size_t i = 0; i < texts.size(); ++i) {
                if (type == QVFieldType::Blob)
                    EXPECT_EQ(st.bytesAt(quint32(i), 0), texts[i].toLatin1()) << i;
                else
                    EXPECT_EQ(st.textAt(quint32(i), 0).toString(), texts[i]) << i;
            }
        }
    }
}

// Rows filled in order, their texts let go between two slots: every value outside the range reads
// as it did, whatever pool it lies in, for ranges inside one block, across many, at the first and
// last rows, around a text longer than a block, and empty ones; a range of many blocks gives some
// of them back.
TEST(QVTableStore, TextsLetGoWithinARangeLeaveTheOthersAsTheyWere) {
    constexpr quint32 kRows = 20000;
    constexpr quint32 kLong = 9001; // the row with a text longer than a block
    auto textOf = [](quint32 r) -> QString {
        if (r == kLong)
            return QString(40000, QChar(u'长'));
        if (r % 11 == 0)
            return QString();
        return r % 7 == 0 ? QStringLiteral("名称 %1").arg(r) : QStringLiteral("name %1").arg(r);
    };
    auto filled = [&textOf] {
        auto st = std::make_unique<QVTableStore>(std::vector<QVFieldDef>{
            QVFieldDef{QStringLiteral("I"), QVFieldType::Integer}, QVFieldDef{QStringLiteral("T"), QVFieldType::Memo},
            QVFieldDef{QStringLiteral("L"), QVFieldType::String, 20},
            QVFieldDef{QStringLiteral("B"), QVFieldType::VarBytes, 16}});
        for (quint32 r = 0; r < kRows; ++r) {
            const quint32 s = st->newSlot();
            st->setInt(s, 0, r);
            if (r % 5 != 0)
                st->setText(s, 1, textOf(r));
            st->setText(s, 2, QStringLiteral("C%1").arg(r));
            if (r % 3 != 0)
                st->setBytes(s, 3, QByteArray::number(r).repeated(3));
            st->placeLast(s);
        }
        return st;
    };
    const struct Range {
        quint32 first, last;
        bool givesBack;
    } ranges[] = {
        {0, 1, false},
        {10, 20, false},
        {1, 5000, true},
        {4000, 12000, true},
        {kLong, kLong + 1, false},
        {kLong - 100, kLong + 100, true},
        {15000, kRows, true},
        {0, kRows, true},
        {7000, 7000, false},
        {19999, kRows + 5, false},
    };
    for (const Range& range : ranges) {
        SCOPED_TRACE(testing::Message() << range.first << ".." << range.last);
        const std::unique_ptr<QVTableStore> st = filled();
        ASSERT_TRUE(st->poolsInSlotOrder());
        const size_t before = st->memoryUsed();
        st->releasePooledWithin(range.first, range.last);
        if (range.givesBack)
            EXPECT_LT(st->memoryUsed(), before);
        else
            EXPECT_LE(st->memoryUsed(), before);
        for (quint32 r = 0; r < kRows; ++r) {
            if (r >= range.first && r < range.last)
                continue;
            ASSERT_EQ(st->intAt(r, 0), qint64(r));
            if (r % 5 == 0)
                ASSERT_TRUE(st->isNull(r, 1)) << r;
            else
                ASSERT_EQ(st->textAt(r, 1).toString(), textOf(r)) << r;
            ASSERT_EQ(st->textAt(r, 2).toString(), QStringLiteral("C%1").arg(r)) << r;
            if (r % 3 != 0) {
                ASSERT_EQ(st->bytesAt(r, 3), QByteArray::number(r).repeated(3)) << r;
            }
        }
    }
}
