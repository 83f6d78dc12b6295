// The packet format is shared by every writer and reader of a data set, old and new: a packet
// written before a change of its code is read after it, and a table written now gives the same
// bytes as before. tests/fixtures/packets/every-type.qvtp was written by the earlier writer from
// the table everyTypeTable() builds.
#include "platform/QVTablePacket.h"
#include "platform/QVTable.h"
#include "tests/TestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// One field of every type the engine stores, with the definition flags a packet carries.
void defineEveryType(QVTable& t) {
    t.addFieldDef("B", QVFieldType::Boolean);
    t.addFieldDef("S", QVFieldType::SmallInt);
    t.addFieldDef("W", QVFieldType::Word);
    t.addFieldDef("I", QVFieldType::Integer).providerFlags = QVInUpdate | QVInWhere | QVInKey;
    t.addFieldDef("A", QVFieldType::AutoInc).readOnly = true;
    t.addFieldDef("L", QVFieldType::LargeInt);
    t.addFieldDef("C", QVFieldType::Currency);
    t.addFieldDef("F", QVFieldType::Float).calculated = true;
    t.addFieldDef("BCD", QVFieldType::BCD, 18, false, 4);
    t.addFieldDef("DA", QVFieldType::Date);
    t.addFieldDef("TM", QVFieldType::Time);
    t.addFieldDef("DT", QVFieldType::DateTime);
    t.addFieldDef("TS", QVFieldType::TimeStamp);
    t.addFieldDef("FB", QVFieldType::FMTBcd, 32, false, 8);
    t.addFieldDef("STR", QVFieldType::String, 20);
    t.addFieldDef("FC", QVFieldType::FixedChar, 8);
    t.addFieldDef("WS", QVFieldType::WideString, 30).providerFlags = QVHidden;
    t.addFieldDef("M", QVFieldType::Memo).required = true;
    t.addFieldDef("FM", QVFieldType::FmtMemo);
    t.addFieldDef("G", QVFieldType::Guid, 38);
    t.addFieldDef("BY", QVFieldType::Bytes, 16);
    t.addFieldDef("VB", QVFieldType::VarBytes, 16);
    t.addFieldDef("BL", QVFieldType::Blob);
    t.addFieldDef("GR", QVFieldType::Graphic);
    t.addFieldDef("名称", QVFieldType::String, 10);
}

QByteArray everyByte() {
    QByteArray b(256, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(i);
    return b;
}

// Retrieved rows (full, all null, empty and zero, extremes), then an edit, a delete and an
// insert, so the packet holds every update status and original values.
void everyTypeTable(QVTable& t) {
    defineEveryType(t);
    t.createTable();
    const PCVariant n = PCVariant::null();
    const QString chinese = QStringLiteral("中文 文本 \U0001F600 尾");
    t.appendLoaded({true,
                    -7,
                    65535,
                    42,
                    1,
                    qint64(-1) << 50,
                    PCVariant::currencyRaw(123456),
                    2.5,
                    1234.5678,
                    PCVariant::dateTime(45000),
                    PCVariant::dateTime(0.75),
                    PCVariant::dateTime(45000.5),
                    PCVariant::dateTime(45001.25),
                    0.1,
                    chinese,
                    QStringLiteral("FIX"),
                    QStringLiteral("宽字符"),
                    QString(300, QChar(u'备')),
                    QStringLiteral("{\\rtf1 x}"),
                    QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"),
                    QString::fromLatin1(everyByte().left(16)),
                    QString::fromLatin1(everyByte().mid(100, 5)),
                    QString::fromLatin1(everyByte()),
                    QString::fromLatin1(QByteArray(300, '\xAB')),
                    QStringLiteral("名")});
    QList<PCVariant> nulls;
    for (int i = 0; i < t.fieldCount(); ++i)
        nulls << n;
    t.appendLoaded(nulls);
    t.appendLoaded({false,
                    0,
                    0,
                    0,
                    0,
                    qint64(0),
                    PCVariant::currencyRaw(0),
                    -0.0,
                    0.0,
                    PCVariant::dateTime(0),
                    PCVariant::dateTime(0),
                    PCVariant::dateTime(0),
                    PCVariant::dateTime(0),
                    0.0,
                    QString(""),
                    QString(""),
                    QString(""),
                    QString(""),
                    QString(""),
                    QString(""),
                    QString(""),
                    QString(""),
                    QString(""),
                    QString(""),
                    QString("")});
    t.appendLoaded({n,
                    std::numeric_limits<qint16>::min(),
                    n,
                    std::numeric_limits<qint32>::min(),
                    std::numeric_limits<qint32>::max(),
                    std::numeric_limits<qint64>::max(),
                    PCVariant::currencyRaw(std::numeric_limits<qint64>::min()),
                    1e308,
                    -1e-310,
                    n,
                    n,
                    n,
                    n,
                    std::numeric_limits<double>::infinity(),
                    QString(QChar(u'\0')) + QStringLiteral("a\r\nb"),
                    n,
                    n,
                    n,
                    n,
                    n,
                    n,
                    n,
                    n,
                    n,
                    n});
    t.first();
    t.edit();
    t.fieldByName(u"STR").setValue(QStringLiteral("改过"));
    t.fieldByName(u"BL").setAsBytes(QByteArray("\x00\x01", 2));
    t.fieldByName(u"I").clear();
    t.post();
    t.next();
    t.deleteRecord();
    t.append();
    t.fieldByName(u"I").setValue(99);
    t.fieldByName(u"M").setValue(QStringLiteral("新增"));
    t.post();
}

// A cell as exact text: doubles to the last bit, bytes as hex.
QString cellText(const QVField& f) {
    if (f.isNull())
        return QStringLiteral("<null>");
    switch (qvft::storageOf(f.type())) {
    case QVStorage::Double:
        return QString::number(f.asFloat(), 'g', 17) + (std::signbit(f.asFloat()) ? "-" : "");
    case QVStorage::Bytes:
        return f.asBytes().toHex();
    case QVStorage::Text:
        return f.asString();
    default:
        return QString::number(f.asInteger());
    }
}

QString rowsOf(QVTable& t) {
    QStringList rows;
    for (t.first(); !t.eof(); t.next()) {
        QStringList cells{QString::number(int(t.updateStatus()))};
        for (int i = 0; i < t.fieldCount(); ++i)
            cells << cellText(*t.field(i));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

// Definitions, rows with their status, and the rows again after the change log is undone.
QString fullDump(QVTable& t) {
    QStringList defs;
    for (const QVFieldDef& d : t.fieldDefs())
        defs << QStringLiteral("%1:%2:%3:%4:%5%6%7:%8")
                    .arg(d.name)
                    .arg(int(d.type))
                    .arg(d.size)
                    .arg(d.precision)
                    .arg(d.required)
                    .arg(d.readOnly)
                    .arg(d.calculated)
                    .arg(d.providerFlags);
    QString out = defs.join(QLatin1Char(' ')) + QStringLiteral("\nlog:") + QString::number(t.logChanges()) +
                  QStringLiteral(" changes:") + QString::number(t.changeCount()) + QLatin1Char('\n') + rowsOf(t);
    t.cancelUpdates();
    return out + QStringLiteral("\n--\n") + rowsOf(t);
}

} // namespace

TEST(QVTablePacket, PacketsOfTheEarlierWriterReadAndWriteBackTheSameBytes) {
    const QByteArray old = fixtureBytes("packets/every-type.qvtp");
    QVTable built;
    everyTypeTable(built);
    EXPECT_EQ(built.saveToBytes(), old);

    QVTable loaded;
    loaded.loadFromBytes(old);
    EXPECT_EQ(loaded.saveToBytes(), old);
    EXPECT_EQ(fullDump(loaded), fullDump(built));
}

TEST(QVTablePacket, TablesWithoutRowsOrChangeLogRoundTrip) {
    struct Case {
        int rows;
        bool log;
    } cases[] = {{0, true}, {0, false}, {3, false}, {200, true}};
    for (const Case& c : cases) {
        QVTable t;
        defineEveryType(t);
        t.createTable();
        t.setLogChanges(c.log);
        for (int r = 0; r < c.rows; ++r) {
            t.append();
            t.fieldByName(u"I").setValue(r);
            t.fieldByName(u"STR").setValue(QStringLiteral("行%1").arg(r));
            t.fieldByName(u"M").setValue(QStringLiteral("备注"));
            if (r % 2)
                t.fieldByName(u"BL").setAsBytes(QByteArray(r, char(r)));
            t.post();
        }
        const QByteArray p = t.saveToBytes();
        QVTable u;
        u.loadFromBytes(p);
        EXPECT_EQ(u.recordCount(), c.rows);
        EXPECT_EQ(u.saveToBytes(), p) << c.rows << c.log;
        EXPECT_EQ(fullDump(u), fullDump(t)) << c.rows << c.log;
    }
}

TEST(QVTablePacket, EveryCutOrDamagedPacketIsRefusedAndLeavesTheTableClosed) {
    const QByteArray old = fixtureBytes("packets/every-type.qvtp");
    ASSERT_GT(old.size(), 100);
    QVTable t;
    for (qsizetype n = 0; n < old.size(); ++n) {
        t.addFieldDef("X", QVFieldType::Integer);
        t.createTable();
        EXPECT_THROW(t.loadFromBytes(old.left(n)), QVTableError) << n;
        ASSERT_FALSE(t.active()) << n;
        ASSERT_TRUE(t.fieldDefs().empty()) << n;
    }
    // A text length beyond the packet, a bad status and a bad type code.
    struct Damage {
        qsizetype at;
        QByteArray bytes;
    };
    // Header: magic, version, log switch, field count; each field: name (byte length, UTF-16),
    // type, size, precision, flags, provider flags; then the row count.
    const qsizetype firstType = 11 + 4 + 2;
    qsizetype rowsAt = 11;
    t.loadFromBytes(old);
    for (const QVFieldDef& d : t.fieldDefs())
        rowsAt += 4 + 2 * d.name.size() + 11;
    ASSERT_EQ(old.mid(rowsAt, 4), QByteArray::fromHex("05000000")); // 4 retrieved rows and the inserted one
    const Damage damages[] = {{rowsAt + 4, "\x07"}, {rowsAt, QByteArray::fromHex("ffffffff")}, {firstType, "\xff"}};
    for (const Damage& d : damages) {
        QByteArray bad = old;
        bad.replace(d.at, d.bytes.size(), d.bytes);
        EXPECT_THROW(t.loadFromBytes(bad), QVTableError) << d.at;
        EXPECT_FALSE(t.active());
    }
}

namespace {

// A packet given a few bytes at a time; it fails with its own error after failAt bytes, or ends
// early after endAt bytes although its size says more.
class PartSource : public QVTablePacket::Source {
public:
    explicit PartSource(const QByteArray& bytes, qsizetype part) : bytes_(bytes), part_(part) {}
    qint64 size() const override { return bytes_.size(); }
    qsizetype read(char* to, qsizetype max) override {
        if (at_ >= failAt)
            throw Exception(QStringLiteral("source failed"));
        const qsizetype n =
            std::min({max, part_, qsizetype(std::min<qint64>(bytes_.size(), endAt)) - at_, failAt - at_});
        std::memcpy(to, bytes_.constData() + at_, size_t(std::max<qsizetype>(n, 0)));
        at_ += std::max<qsizetype>(n, 0);
        return std::max<qsizetype>(n, 0);
    }
    qsizetype failAt = std::numeric_limits<qsizetype>::max();
    qint64 endAt = std::numeric_limits<qint64>::max();

private:
    QByteArray bytes_;
    qsizetype part_;
    qsizetype at_ = 0;
};

} // namespace

TEST(QVTablePacket, PlansWriteAnyRangeAndSourcesReadInAnyParts) {
    QVTable every;
    everyTypeTable(every);
    QVTable many;
    defineEveryType(many);
    many.createTable();
    const PCVariant n = PCVariant::null();
    for (int r = 0; r < 300; ++r)
        many.appendLoaded({r % 2 == 0, r, n, r, n, qint64(r), n, r * 0.5, n, n, n, n, n, n,
                           QStringLiteral("行%1").arg(r), n, n, QString(r * 7, QChar(u'备'))});
    for (QVTable* t : {&every, &many}) {
        const QByteArray whole = t->saveToBytes();
        const QVTablePacket::Plan plan(*t);
        ASSERT_EQ(plan.size(), whole.size());
        for (qint64 step : {1, 7, 100, 4096, 100000}) {
            QByteArray parts;
            for (qint64 from = 0; from < plan.size(); from += step)
                plan.write(from, step, [&parts](QByteArrayView b) { parts.append(b); });
            EXPECT_TRUE(parts == whole) << step;
        }
        for (qsizetype part : {1, 3, 1000}) {
            PartSource source(whole, part);
            QVTable u, ref;
            QVTablePacket::load(u, source);
            EXPECT_TRUE(u.saveToBytes() == whole) << part;
            ref.loadFromBytes(whole);
            EXPECT_EQ(fullDump(u), fullDump(ref)) << part;
        }
    }
}

TEST(QVTablePacket, ASourceErrorWinsAndLeavesTheTableAsItWas) {
    const QByteArray old = fixtureBytes("packets/every-type.qvtp");
    QVTable t;
    t.addFieldDef("X", QVFieldType::Integer);
    t.createTable();
    t.appendLoaded({7});
    // The source fails: at the start, inside the rows, and after a packet that is already bad.
    QByteArray bad = old;
    bad[11 + 4 + 2] = char(0xff); // the first field's type
    struct Case {
        QByteArray bytes;
        qsizetype failAt;
    } cases[] = {{old, 0}, {old, old.size() / 2}, {old, old.size() - 1}, {bad, bad.size() - 1}};
    for (const Case& c : cases) {
        PartSource source(c.bytes, 5);
        source.failAt = c.failAt;
        try {
            QVTablePacket::load(t, source);
            ADD_FAILURE() << "no error " << c.failAt;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("source failed")) << c.failAt;
        }
        ASSERT_TRUE(t.active());
        EXPECT_EQ(t.fieldByName(u"X").asInteger(), 7);
    }
    // A bad packet or one that ends early is refused as such and leaves the table closed.
    PartSource early(old, 5);
    early.endAt = old.size() - 3;
    EXPECT_THROW(QVTablePacket::load(t, early), QVTableError);
    EXPECT_FALSE(t.active());
    PartSource damaged(bad, 64);
    EXPECT_THROW(QVTablePacket::load(t, damaged), QVTableError);
    EXPECT_FALSE(t.active());
}

// Rows loaded in bulk are written without a list of their slots; any table whose slots are not
// its rows in natural order (an insert before a row, a slot freed and taken again, an edit with
// its original) must still travel in natural order with every status.
TEST(QVTablePacket, RowsTravelInNaturalOrderWhateverTheirSlots) {
    struct Case {
        const char* name;
        std::function<void(QVTable&)> change;
    };
    const Case cases[] = {
        {"loaded only", [](QVTable&) {}},
        {"an insert before the third row",
         [](QVTable& t) {
             t.setRecNo(3);
             t.insert();
             t.fieldByName(u"I").setValue(99);
             t.post();
         }},
        {"the insert merged",
         [](QVTable& t) {
             t.setRecNo(2);
             t.insert();
             t.fieldByName(u"S").setValue(QStringLiteral("前"));
             t.post();
             t.mergeChangeLog();
         }},
        {"a slot freed without the log and taken again",
         [](QVTable& t) {
             t.setLogChanges(false);
             t.setRecNo(2);
             t.deleteRecord();
             t.append();
             t.fieldByName(u"I").setValue(7);
             t.post();
         }},
        {"an edit and a delete",
         [](QVTable& t) {
             t.setRecNo(4);
             t.edit();
             t.fieldByName(u"S").setValue(QStringLiteral("改"));
             t.post();
             t.first();
             t.deleteRecord();
         }},
    };
    for (const Case& c : cases) {
        QVTable t;
        t.addFieldDef(QStringLiteral("I"), QVFieldType::Integer);
        t.addFieldDef(QStringLiteral("S"), QVFieldType::String, 10);
        t.createTable();
        for (int r = 1; r <= 5; ++r)
            t.appendLoaded({r, QStringLiteral("行%1").arg(r)});
        c.change(t);
        const QByteArray bytes = t.saveToBytes();
        QVTable u;
        u.loadFromBytes(bytes);
        EXPECT_TRUE(u.saveToBytes() == bytes) << c.name;
        EXPECT_EQ(fullDump(u), fullDump(t)) << c.name;
    }
}

// Texts kept a byte per character travel as their UTF-16 units, whatever their length around
// the width the writer widens at once.
TEST(QVTablePacket, TextsKeptAByteEachTravelAsTheirUnits) {
    QVTable t;
    t.addFieldDef("M", QVFieldType::Memo);
    t.createTable();
    std::vector<QString> texts;
    for (int length = 0; length <= 40; ++length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += QChar(char16_t(i % 2 ? u'ÿ' : u'a' + i % 26));
        texts.push_back(s);
        t.append();
        t.fieldByName(u"M").setValue(s);
        t.post();
    }
    const QByteArray p = t.saveToBytes();
    QVTable u;
    u.loadFromBytes(p);
    ASSERT_EQ(u.recordCount(), int(texts.size()));
    u.first();
    for (const QString& s : texts) {
        EXPECT_TRUE(p.contains(QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2))) << s.size();
        EXPECT_EQ(u.fieldByName(u"M").asString(), s) << s.size();
        u.next();
    }
}

// A writer that lets the texts of the rows it has written go (rows filled in bulk) writes every
// later byte as a plan that lets nothing go: texts in either pool, empty and null ones, a text
// longer than a pool block, binary values, whatever the ranges; a table whose rows have moved
// lets nothing go and is written alike. The same when several ranges are written by turns, each
// letting its own rows go as it goes on and the rows before every range in writing let go as the
// ranges finish in order, as the deflating threads of a compression do.
TEST(QVTablePacket, PlansThatLetWrittenRowsGoWriteTheSameBytes) {
    auto filled = [](QVTable& t) {
        t.addFieldDef("ID", QVFieldType::Integer);
        t.addFieldDef("CODE", QVFieldType::String, 20);
        t.addFieldDef("NAME", QVFieldType::WideString, 40);
        t.addFieldDef("MEMO", QVFieldType::Memo);
        t.addFieldDef("BIN", QVFieldType::VarBytes, 16);
        t.createTable();
        const PCVariant n = PCVariant::null();
        for (int r = 0; r < 6000; ++r) {
            const QString code = r % 7 == 0 ? QStringLiteral("码%1").arg(r) : QStringLiteral("C%1").arg(r);
            const PCVariant name =
                r % 5 == 0 ? n : PCVariant(r % 11 == 0 ? QString() : QStringLiteral("名称 name %1").arg(r));
            const QString memo = r == 3000 ? QString(40000, QChar(u'长')) : QStringLiteral("memo %1").arg(r % 13);
            const PCVariant bin = r % 3 == 0 ? n : PCVariant(QString::fromLatin1(QByteArray::number(r).repeated(3)));
            t.appendLoaded({r, code, name, memo, bin});
        }
    };
    auto moved = [&filled](QVTable& t) {
        filled(t);
        t.first();
        t.edit();
        t.fieldByName(u"CODE").setAsString(QStringLiteral("edited"));
        t.post();
    };
    const std::function<void(QVTable&)> tables[] = {filled, moved};
    for (const auto& make : tables)
        for (qint64 step : {1000, 4096, 50000, 300000}) {
            QVTable t;
            make(t);
            const QByteArray whole = t.saveToBytes();
            QVTablePacket::Plan plan(t);
            ASSERT_EQ(plan.size(), whole.size());
            QByteArray parts;
            for (qint64 from = 0; from < plan.size(); from += step) {
                plan.write(from, step, [&parts](QByteArrayView b) { parts.append(b); });
                plan.releaseBefore(from + step);
            }
            EXPECT_TRUE(parts == whole) << step;
        }
    for (const auto& make : tables)
        for (int ranges : {2, 3, 7})
            for (qint64 step : {1000, 4096, 50000}) {
                SCOPED_TRACE(testing::Message() << ranges << " ranges by " << step);
                QVTable t;
                make(t);
                const QByteArray whole = t.saveToBytes();
                const size_t held = t.store().memoryUsed();
                QVTablePacket::Plan plan(t);
                const qint64 size = plan.size();
                std::vector<QByteArray> parts(static_cast<size_t>(ranges));
                std::vector<qint64> done(static_cast<size_t>(ranges), 0);
                auto start = [&](int r) { return size * r / ranges; };
                int finished = 0;
                size_t heldBeforeFirstEnd = held;
                for (bool more = true; more;) {
                    more = false;
                    for (int r = 0; r < ranges; ++r) {
                        const qint64 from = start(r), end = start(r + 1), at = from + done[size_t(r)];
                        if (at >= end)
                            continue;
                        const qint64 count = std::min(step, end - at);
                        plan.write(at, count, [&parts, r](QByteArrayView b) { parts[size_t(r)].append(b); });
                        done[size_t(r)] += count;
                        plan.releaseWithin(from, at + count, end);
                        more = true;
                    }
                    for (; finished < ranges && start(finished) + done[size_t(finished)] >= start(finished + 1);
                         ++finished) {
                        if (finished == 0)
                            heldBeforeFirstEnd = t.store().memoryUsed();
                        plan.releaseBefore(start(finished + 1));
                    }
                }
                QByteArray joined;
                for (const QByteArray& p : parts)
                    joined.append(p);
                EXPECT_TRUE(joined == whole);
                // Ranges long enough to hold whole pool blocks let some go before any range was done.
                if (&make == &tables[0]) {
                    if (ranges <= 3) {
                        EXPECT_LT(heldBeforeFirstEnd, held);
                    }
                } else
                    EXPECT_EQ(t.store().memoryUsed(), held);
            }
}
