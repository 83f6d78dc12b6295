// The transfer formats of a data set: the XML data (own table and sub data sets), the stream
// text of one table, the null-field list of an edit save, the JSON page with its change
// operations, and the record-version and key helpers they use.
#include "core/data/PCDataSet.h"

#include "core/base/PCCompressor.h"
#include "core/base/PCMessageXML.h"
#include "core/base/PCSet.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVTablePacket.h"
#include "platform/QVText.h"

#include <json/json.h>

#include <functional>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

QString valueName(int position) {
    return QStringLiteral("DATASET") + QString::number(position);
}

// The XML data of a data set without sub data sets as the value list writes it: one value, the
// stream text, whose line ends are all it has to escape.
constexpr QStringView kXMLDataHead = u"<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<VALUES><DATASET0>";
constexpr QStringView kXMLDataTail = u"</DATASET0></VALUES>\r\n";
constexpr QStringView kEscapedLineEnd = u"&#13;\n";

// The table's stream text between before and after, written straight from its rows; written
// is told once the rows are no longer read (see PCCompressor::compressToText).
// With written, the table's texts go already as the rows that hold them are deflated, on every
// deflating thread.
QString streamText(QVTable& table, QStringView before, QStringView lineEnd, QStringView after,
                   const std::function<void()>& written = {}) {
    QVTablePacket::Plan plan(table);
    std::function<void(qint64)> readUpTo;
    std::function<void(qint64, qint64, qint64)> readWithin;
    if (written) {
        readUpTo = [&plan](qint64 byte) { plan.releaseBefore(byte); };
        readWithin = [&plan](qint64 from, qint64 upTo, qint64 end) { plan.releaseWithin(from, upTo, end); };
    }
    return PCCompressor::compressToText(
        plan.size(),
        [&plan](qint64 from, qint64 count, const PCCompressor::Sink& sink) { plan.write(from, count, sink); }, before,
        lineEnd, after, written, readUpTo, readWithin);
}

// The still escaped DATASET0 text of an XML data text in the form written above (blanks around
// it aside); false for any other form, which the value list then reads.
bool plainXMLData(QStringView text, QStringView& value) {
    while (!text.isEmpty() && text.front().unicode() <= ' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back().unicode() <= ' ')
        text.chop(1);
    const QStringView tail = kXMLDataTail.chopped(2);
    if (!text.startsWith(kXMLDataHead) || !text.endsWith(tail))
        return false;
    value = text.sliced(kXMLDataHead.size(), text.size() - kXMLDataHead.size() - tail.size());
    const QStringView lineEnd = kEscapedLineEnd.first(5);
    const char16_t* const units = value.utf16();
    qsizetype i = 0;
    for (;;) {
#ifdef __SSE2__
        // The Base64 text between the line ends has neither character: skipped eight at a time.
        const __m128i lt = _mm_set1_epi16(u'<'), amp = _mm_set1_epi16(u'&');
        for (; i + 8 <= value.size(); i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, amp))) != 0)
                break;
        }
#endif
        if (i >= value.size())
            break;
        const char16_t c = units[i];
        if (c == u'<' || (c == u'&' && value.sliced(i).first(qMin<qsizetype>(5, value.size() - i)) != lineEnd))
            return false;
        ++i;
    }
    return true;
}

// The packet of a stream text (escaped as element text, or not) read into the table while it
// inflates; a text that does not decode leaves the table as it was.
void loadStreamText(QStringView text, bool escaped, QVTable* table, QString* owner = nullptr) {
    if (!table)
        throw Exception(QStringLiteral("数据集没有打开"));
    class Source : public QVTablePacket::Source {
    public:
        explicit Source(PCCompressor::TextReader& reader) : reader_(reader) {}
        qint64 size() const override { return reader_.size(); }
        qsizetype read(char* to, qsizetype max) override { return reader_.read(to, max); }
        qsizetype borrow(const char*& at) override { return reader_.borrow(at); }

    private:
        PCCompressor::TextReader& reader_;
    };
    // A text given to the loader is let go before the rows come, so that it and the table are
    // not held at once.
    const std::unique_ptr<PCCompressor::TextReader> taken =
        owner ? std::make_unique<PCCompressor::TextReader>(std::move(*owner), text, escaped)
              : std::make_unique<PCCompressor::TextReader>(text, escaped);
    PCCompressor::TextReader& reader = *taken;
    // The table takes rows while the next parts are still inflating.
    reader.readAhead();
    Source source(reader);
    QVTablePacket::load(*table, source);
}

// The row as the error texts show it: styled, one member per line.
QString styled(const Json::Value& row) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    return QString::fromStdString(writer.write(row));
#pragma GCC diagnostic pop
}

[[noreturn]] void raiseWithRow(const char* message, const Json::Value& row) {
    throw Exception(QString::fromUtf8(message) + styled(row));
}

// A member value as the text that is stored into a field. Strings, null, true/false and
// numbers convert; an array or object fails with the JSON library's conversion error.
QString memberText(const Json::Value& v) {
    if (v.isString())
        return QString::fromStdString(v.asString());
    if (v.isNull())
        return QString();
    if (v.isDouble() && !v.isIntegral())
        return qv::floatToStr(v.asDouble());
    return QString::fromStdString(v.asString());
}

// The row's member of that name: the exact name first, then one that differs only in case.
const Json::Value* findMember(const Json::Value& row, const QString& name) {
    const std::string key = name.toStdString();
    if (const Json::Value* v = row.find(key.data(), key.data() + key.size()))
        return v;
    for (const std::string& m : row.getMemberNames())
        if (QString::fromStdString(m).compare(name, Qt::CaseInsensitive) == 0)
            return row.find(m.data(), m.data() + m.size());
    return nullptr;
}

const char* operationOf(QVRecordStatus s) {
    switch (s) {
    case QVRecordStatus::Modified:
        return "set";
    case QVRecordStatus::Inserted:
        return "add";
    case QVRecordStatus::Deleted:
        return "del";
    case QVRecordStatus::Unmodified:
        break;
    }
    return "none";
}

// The version a row carries equals the record's: a JSON integer, or the same number written
// as decimal text (the form toJSON itself writes).
bool sameVersion(const Json::Value* member, qint64 version) {
    if (!member)
        return false;
    if (member->isIntegral())
        return member->isInt64() && member->asInt64() == version;
    if (member->isString()) {
        bool ok = false;
        const qint64 v = qv::trimStr(QString::fromStdString(member->asString())).toLongLong(&ok);
        return ok && v == version;
    }
    return false;
}

} // namespace

// ---- XML data ----

QString PCDataSet::GetXMLData() {
    if (!DS->active())
        return QString();
    endEdit();
    if (SubDSs->Count() == 0)
        return streamText(*DS, kXMLDataHead, kEscapedLineEnd, kXMLDataTail);
    PCValueList values;
    values.SetValue(QStringLiteral("DATASET0"), toStreamString());
    for (int i = 0; i < SubDSs->Count(); ++i)
        values.SetValue(valueName(i + 1), SubDSs->Items(i)->GetXMLData());
    return values.GetValuesStr();
}

QString PCDataSet::ReleaseXMLData() {
    if (!DS->active() || SubDSs->Count() != 0) {
        QString text = GetXMLData();
        CloseAll();
        return text;
    }
    endEdit();
    // The rows go as soon as they are deflated, before the text is made. Their texts may be
    // partly gone when deflating fails: the table is closed then too.
    try {
        return streamText(*DS, kXMLDataHead, kEscapedLineEnd, kXMLDataTail, [this] { CloseAll(); });
    } catch (...) {
        CloseAll();
        throw;
    }
}

void PCDataSet::SetXMLData(const QString& text) {
    loadXMLData(text, nullptr);
}

void PCDataSet::SetXMLData(QString&& text) {
    loadXMLData(text, &text);
}

void PCDataSet::loadXMLData(const QString& text, QString* owner) {
    CloseAll();
    if (PCMessageXML::isBlank(text))
        return;
    QStringView stream;
    if (SubDSs->Count() == 0 && plainXMLData(text, stream)) {
        loadStreamText(stream, true, DS, owner);
        return;
    }
    const PCValueList values(text);
    fromStreamString(values.GetPropValue(QStringLiteral("DATASET0")), DS);
    if (!GetHasData())
        return;
    for (int i = 0; i < SubDSs->Count(); ++i)
        SubDSs->Items(i)->SetXMLData(values.GetPropValue(valueName(i + 1)));
}

void PCDataSet::SetDSXMLData(QVTable* table, const QString& text) {
    if (!table)
        throw Exception(QStringLiteral("数据集没有打开"));
    if (table->active()) {
        table->emptyTable();
        table->setIndexName(QString());
        table->setAggregatesActive(false);
        table->clearAggregates();
        table->clearIndexDefs();
        table->close();
    }
    // A closed data set travels as the empty text: the table then stays closed.
    if (PCMessageXML::isBlank(text))
        return;
    QStringView stream;
    if (plainXMLData(text, stream)) {
        loadStreamText(stream, true, table);
        return;
    }
    const PCValueList values(text);
    fromStreamString(values.GetPropValue(QStringLiteral("DATASET0")), table);
}

// ---- stream text ----

QString PCDataSet::toStreamString() {
    return streamText(*DS, QStringView(), QStringView(u"\r\n"), QStringView());
}

void PCDataSet::fromStreamString(const QString& text, QVTable* table) {
    loadStreamText(text, false, table);
}

// ---- null-field list ----

QString PCDataSet::getUpdatedNullField() {
    if (!DS->active())
        return QString();
    PCXML doc(QStringLiteral("<values/>"));
    const XMLNode root = doc.DocumentElement();
    QList<QVField*> blobs;
    for (int i = 0; i < DS->fieldCount(); ++i)
        if (DS->field(i)->isBlob())
            blobs.append(DS->field(i));
    for (DS->first(); !DS->eof(); DS->next()) {
        if (blobs.isEmpty() || DS->updateStatus() != QVRecordStatus::Modified)
            continue;
        PCStringList names;
        for (QVField* f : blobs)
            if (f->isNull())
                names.Add(f->name());
        if (names.Count() == 0)
            continue;
        const XMLNode rec = root.AddChild(QStringLiteral("rec"));
        rec.SetAttribute(QStringLiteral("no"), QString::number(DS->recNo()));
        rec.SetText(names.GetSeparatorString());
    }
    return doc.documentText();
}

void PCDataSet::setUpdatedNullField(const QString& text) {
    if (!DS->active() || qv::trimStr(text).isEmpty())
        return;
    const PCXML doc(text);
    for (XMLNode rec = doc.DocumentElement().FirstChild(); rec; rec = rec.NextSibling()) {
        if (!rec.IsElement() || qv::trimStr(rec.NodeName()).compare(QLatin1String("rec"), Qt::CaseInsensitive) != 0)
            continue;
        const PCStringList names(rec.Text(), QStringLiteral("~"));
        const QString noText = qv::trimStr(rec.Attributes(QStringLiteral("no")));
        int no = 0;
        if (!noText.isEmpty()) {
            bool ok = false;
            no = noText.toInt(&ok);
            if (!ok)
                throw VariantConversionError(QStringLiteral("'%1' is not a valid integer value").arg(noText));
        }
        if (no > 0) {
            // A number beyond the rows would otherwise leave the cursor where it is and clear
            // the fields of another record.
            if (no > DS->recordCount())
                throw Exception(QStringLiteral("记录号错误,无法清空字段:") + noText);
            DS->setRecNo(no);
            for (int i = 0; i < names.Count(); ++i) {
                const QString name = qv::trimStr(names.Strings(i));
                if (name.isEmpty())
                    continue;
                QVField& f = DS->fieldByName(name);
                beginEdit();
                f.clear();
            }
        }
        endEdit();
    }
}

// ---- record versions and keys ----

QVField* PCDataSet::version() {
    if (!DS->active())
        throw Exception(QStringLiteral("数据集没有打开不能获得记录版本信息"));
    const QString name = qv::trimStr(VersionCol);
    return DS->findField(name.isEmpty() ? QStringLiteral("version") : name);
}

qint64 PCDataSet::getVersion() {
    const QVField* f = version();
    if (!f)
        return -1;
    return f->isNull() ? 0 : f->asInteger();
}

qint64 PCDataSet::InCreaseVersion() {
    QVField* f = version();
    if (!f)
        throw Exception(QStringLiteral("记录不存在版本列"));
    const qint64 next = (f->isNull() ? 0 : f->asInteger()) + 1;
    beginEdit();
    f->setValue(PCVariant(next));
    endEdit();
    return next;
}

bool PCDataSet::findRecByID(const QString& id) {
    // The key field is looked up once; each row then compares as GetCurRecID would give it.
    const QVField& key = DS->fieldByName(GetIDCols());
    const QString want = qv::upTrim(id);
    for (DS->first(); !DS->eof(); DS->next())
        if (qv::upTrim(key.asString()) == want)
            return true;
    return false;
}

// ---- JSON page ----

void PCDataSet::toJSON(Json::Value& page, long first, long count, QVTable* query) {
    QVTable* t = query ? query : DS;
    t->first();
    page["FROM"] = QString::number(first).toStdString();
    page["COUNT"] = QString::number(count).toStdString();
    page["TOTAL"] = QString::number(t->recordCount()).toStdString();
    Json::Value data; // stays null when no record is written
    long no = 1, written = 0;
    const int fieldCount = t->fieldCount();
    while (!t->eof()) {
        if (first > 0 && no < first) {
            t->next();
            ++no;
            continue;
        }
        Json::Value rec(Json::objectValue);
        for (int i = 0; i < fieldCount; ++i) {
            const QVField* f = t->field(i);
            if (!f->isNull())
                rec[f->name().toStdString()] = f->asString().toStdString();
        }
        rec["__OPERATION"] = operationOf(t->updateStatus());
        data.append(std::move(rec));
        t->next();
        ++no;
        ++written;
        if (count > 0 && written >= count)
            break;
    }
    page["DATA"] = std::move(data);
}

void PCDataSet::fromJSON(Json::Value rows, bool append, bool checkVersion) {
    if (!DS->active())
        throw Exception(QStringLiteral("没有打开更新数据集"));
    // The version column is never written from a row; it is checked only when asked.
    QVField* versionField = version();
    const QString idCol = GetIDCols();
    QVField* keyField = idCol.isEmpty() ? nullptr : &DS->fieldByName(idCol);
    // Rows come from outside: only the columns the definition writes back may be set from them.
    const PCStringList updateCols(UpdateCols, QStringLiteral("~"));

    static const Json::Value noRows(Json::arrayValue);
    const Json::Value* data = rows.isObject() ? rows.find("DATA", "DATA" + 4) : nullptr;
    if (!data || data->isNull())
        data = &noRows;
    if (!data->isArray())
        raiseWithRow("错误的更新数据", rows);

    auto locate = [&](const Json::Value& row) {
        const Json::Value* member = keyField ? findMember(row, idCol) : nullptr;
        if (member && !member->isString() && !member->isIntegral())
            raiseWithRow("错误更新记录的ID", row);
        const QString key = member ? qv::trimStr(memberText(*member)) : QString();
        if (key.isEmpty() || !findRecByID(key))
            raiseWithRow("错误更新记录的ID", row);
    };

    for (const Json::Value& row : *data) {
        if (!row.isObject())
            raiseWithRow("错误的更新记录", row);
        const Json::Value* opMember = row.find("__OPERATION", "__OPERATION" + 11);
        if (!opMember || !opMember->isString())
            raiseWithRow("错误的更新记录", row);
        const QString op = qv::trimStr(QString::fromStdString(opMember->asString())).toLower();

        // Every member names a field: checked before anything of the row is changed.
        struct Member {
            QVField* field;
            const Json::Value* value;
        };
        std::vector<Member> members;
        const bool writes = append || op == QLatin1String("add") || op == QLatin1String("set");
        for (auto it = row.begin(); writes && it != row.end(); ++it) {
            const std::string name = it.name();
            if (name != "__OPERATION")
                members.push_back({&DS->fieldByName(QString::fromStdString(name)), &*it});
        }
        auto settable = [&](const QVField* f) { return updateCols.IndexOf(f->name()) >= 0; };

        try {
            if (op == QLatin1String("add") || append) {
                DS->append();
                for (const Member& m : members)
                    if (!m.value->isNull() && settable(m.field))
                        m.field->setAsString(memberText(*m.value));
                // Posted here, so that no row is left half-entered after the last one.
                endEdit();
            } else if (op == QLatin1String("set")) {
                locate(row);
                if (checkVersion && versionField) {
                    const qint64 current = getVersion();
                    if (current > 0 && !sameVersion(findMember(row, versionField->name()), current))
                        raiseWithRow("数据记录版本错误,已经被其他人更新", row);
                    InCreaseVersion();
                }
                for (const Member& m : members) {
                    if (m.field == versionField || m.field == keyField || !settable(m.field))
                        continue;
                    beginEdit();
                    if (m.value->isNull())
                        m.field->clear();
                    else
                        m.field->setAsString(memberText(*m.value));
                }
                endEdit();
            }
            if (op == QLatin1String("del")) {
                locate(row);
                DS->deleteRecord();
            }
        } catch (...) {
            // The failing row is not applied: what it began is dropped, not posted later.
            if (DS->editing())
                DS->cancel();
            throw;
        }
    }
}
