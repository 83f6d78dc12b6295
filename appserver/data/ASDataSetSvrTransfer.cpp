// The transfer forms of a data-set service that outside programs read and write through the web
// front ends: a page of rows as XML or JSON (all numbers as texts, "rows" null for an empty
// range), record changes from XML or JSON with the key and version checks, and the REST reads.
#include "appserver/data/ASDataSetSvr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/data/PCJsonStyled.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVTableStore.h"
#include "platform/QVText.h"

#include <json/json.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// The rows a page is written from: the caller's query or the client data set.
class PageSource {
public:
    PageSource(QVTable* table, ASQuery* query) : table_(table), query_(query) {}
    int total() { return query_ ? query_->RecordCount() : table_->recordCount(); }
    void first() { query_ ? query_->First() : table_->first(); }
    bool eof() const { return query_ ? query_->Eof() : table_->eof(); }
    void next() { query_ ? query_->Next() : table_->next(); }
    int fieldCount() const { return query_ ? query_->FieldCount() : table_->fieldCount(); }
    QString name(int i) const { return query_ ? query_->Field(i).name : table_->field(i)->name(); }
    bool isNull(int i) const {
        if (query_) {
            const PCVariant v = query_->Value(i);
            return v.isNull() || v.isEmpty();
        }
        return table_->field(i)->isNull();
    }
    // The field's text; blob fields in Base64 when asked (JSON).
    QString text(int i, bool blobAsBase64) const {
        if (query_) {
            if (blobAsBase64 && query_->Field(i).dataType == kBlobDataType)
                return QString::fromLatin1(
                    (query_->IsBytes(i) ? query_->Bytes(i) : query_->Value(i).toString().toUtf8()).toBase64());
            return query_->Value(i).toString();
        }
        const QVField* f = table_->field(i);
        if (blobAsBase64 && f->type() == QVFieldType::Blob)
            return QString::fromLatin1(f->asBytes().toBase64());
        return f->asString();
    }

private:
    static constexpr int kBlobDataType = 15;
    QVTable* table_;
    ASQuery* query_;
};

// Walks the records of the page: from (1-based) and count, 0 or less meaning from the first
// record and without limit. The source is left after the last record written, or at its end.
template <typename Write> void walkPage(PageSource& source, int from, int count, Write write) {
    int no = 1, written = 0;
    for (source.first(); !source.eof(); source.next(), ++no) {
        if (from > 0 && no < from)
            continue;
        write();
        ++written;
        if (count > 0 && written >= count) {
            source.next();
            return;
        }
    }
}

// A decimal integer of a request; anything else is the platform's integer-conversion error.
// An empty text counts 0 where the request may leave the number out.
int decimal(const QString& text, bool emptyIsZero = true) {
    const QString t = qv::trimStr(text);
    if (t.isEmpty() && emptyIsZero)
        return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw VariantConversionError(QStringLiteral("'%1' 不是有效的整数").arg(text));
    return v;
}

std::string utf8(const QString& s) {
    return s.toStdString();
}

QString fromUtf8(const Json::Value& v) {
    return QString::fromStdString(v.asString());
}

bool blankJson(const Json::Value* v) {
    return !v || v->isNull() || qv::trimStr(fromUtf8(*v)).isEmpty();
}

// The fields of a table as a styled page writes them: in the order of their names' UTF-8 bytes,
// as a tree orders its members, each name quoted.
struct StyledColumns {
    struct Column {
        std::string quotedName;
        int field;
        // How a browsed row's value is written: a text column's is the stored text itself, a
        // whole-number column's the stored number in decimal; any other's its field's text.
        enum class Kind : quint8 { Other, Text, Integer } kind;
    };
    std::vector<QString> names; // the fields' names, in the table's order
    std::vector<QVFieldType> types;
    std::vector<Column> sorted;
};

StyledColumns::Column::Kind kindOf(QVFieldType type) {
    if (qvft::isText(type))
        return StyledColumns::Column::Kind::Text;
    switch (qvft::storageOf(type)) {
    case QVStorage::Int16:
    case QVStorage::Int32:
        return StyledColumns::Column::Kind::Integer;
    case QVStorage::Int64:
        // A currency keeps ten-thousandths.
        return type == QVFieldType::Currency ? StyledColumns::Column::Kind::Other
                                             : StyledColumns::Column::Kind::Integer;
    default:
        return StyledColumns::Column::Kind::Other;
    }
}

bool sameFields(const StyledColumns& columns, const QVTable& table) {
    const int fields = table.fieldCount();
    if (columns.names.size() != size_t(std::max(fields, 0)))
        return false;
    for (int i = 0; i < fields; ++i)
        if (columns.types[size_t(i)] != table.field(i)->type() || columns.names[size_t(i)] != table.field(i)->name())
            return false;
    return true;
}

// The columns of the table, null when a name cannot be laid out (it holds a NUL). Pages of one
// statement are written again and again: the columns last worked out on this thread are kept for
// tables of the same fields.
std::shared_ptr<const StyledColumns> styledColumnsOf(const QVTable& table) {
    constexpr std::size_t kKept = 8;
    thread_local std::shared_ptr<const StyledColumns> kept[kKept];
    thread_local std::size_t nextKept = 0;
    for (const std::shared_ptr<const StyledColumns>& columns : kept)
        if (columns && sameFields(*columns, table))
            return columns;
    auto made = std::make_shared<StyledColumns>();
    const int fields = table.fieldCount();
    std::vector<std::string> names;
    for (int i = 0; i < fields; ++i) {
        const QVField* field = table.field(i);
        StyledColumns::Column c{std::string(), i, kindOf(field->type())};
        if (!PCJsonStyled::appendQuoted(c.quotedName, QStringView(field->name())))
            return nullptr;
        // A name quoted without escapes is its own UTF-8 text between the quotes.
        if (c.quotedName.find('\\') == std::string::npos)
            names.emplace_back(c.quotedName, 1, c.quotedName.size() - 2);
        else
            names.push_back(utf8(field->name()));
        made->names.push_back(field->name());
        made->types.push_back(field->type());
        made->sorted.push_back(std::move(c));
    }
    std::sort(made->sorted.begin(), made->sorted.end(),
              [&names](const StyledColumns::Column& a, const StyledColumns::Column& b) {
                  return names[size_t(a.field)] < names[size_t(b.field)];
              });
    kept[nextKept] = made;
    nextKept = (nextKept + 1) % kKept;
    return made;
}

} // namespace

// ---- pages ----

void ASDataSetSvr::toXML(const XMLNode& element, int from, int count, ASQuery* query) {
    PageSource source(getClientDS(), query);
    source.first();
    element.SetAttribute(QStringLiteral("FROM"), QString::number(from));
    element.SetAttribute(QStringLiteral("COUNT"), QString::number(count));
    element.SetAttribute(QStringLiteral("TOTAL"), QString::number(source.total()));
    const int fields = source.fieldCount();
    walkPage(source, from, count, [&] {
        const XMLNode rec = element.AddChild(QStringLiteral("REC"));
        for (int i = 0; i < fields; ++i)
            if (!source.isNull(i))
                rec.SetAttribute(source.name(i), source.text(i, false));
    });
}

void ASDataSetSvr::toJSON(Json::Value& value, int from, int count, ASQuery* query, bool paged) {
    Q_UNUSED(paged); // the page reads the same either way
    PageSource source(getClientDS(), query);
    source.first();
    const std::string fromText = utf8(QString::number(from));
    const std::string countText = utf8(QString::number(count));
    const std::string totalText = utf8(QString::number(source.total()));
    value[Json::StaticString("from")] = fromText;
    value[Json::StaticString("count")] = countText;
    value[Json::StaticString("total")] = totalText;
    value[Json::StaticString("to")] = utf8(QString::number(qint64(from) + count - 1));
    value[Json::StaticString("FROM")] = fromText;
    value[Json::StaticString("COUNT")] = countText;
    value[Json::StaticString("TOTAL")] = totalText;
    Json::Value rows; // null when nothing is written
    const int fields = source.fieldCount();
    // Every record names its members alike.
    std::vector<std::string> names;
    names.reserve(size_t(std::max(fields, 0)));
    for (int i = 0; i < fields; ++i)
        names.push_back(utf8(source.name(i)));
    walkPage(source, from, count, [&] {
        Json::Value rec;
        for (int i = 0; i < fields; ++i)
            if (!source.isNull(i))
                rec[names[size_t(i)]] = utf8(source.text(i, true));
        rows.append(std::move(rec));
    });
    value[Json::StaticString("rows")] = std::move(rows);
}

bool ASDataSetSvr::toStyledJSON(std::vector<std::pair<std::string, std::string>>& members, std::size_t indent, int from,
                                int count) {
    QVTable* table = getClientDS();
    PageSource source(table, nullptr);
    source.first();
    const auto quoted = [](const QString& text) {
        std::string out;
        PCJsonStyled::appendQuoted(out, QStringView(text));
        return out;
    };
    std::string fromText = quoted(QString::number(from));
    std::string countText = quoted(QString::number(count));
    std::string totalText = quoted(QString::number(source.total()));
    std::string toText = quoted(QString::number(qint64(from) + count - 1));

    // The fields in the order of their names' UTF-8 bytes, as a tree orders its members.
    const std::shared_ptr<const StyledColumns> columns = styledColumnsOf(*table);
    if (!columns)
        return false;
    const std::vector<StyledColumns::Column>& sorted = columns->sorted;

    std::vector<std::string> rows;
    bool refused = false;
    const std::size_t rowIndent = indent + 3;
    walkPage(source, from, count, [&] {
        std::string row;
        row.reserve(64 * sorted.size());
        // A browsed row's texts are quoted where the table keeps them, without a copy of each.
        const qint64 slot = table->editing() ? -1 : table->currentSlot();
        const QVTableStore* store = slot >= 0 ? &table->store() : nullptr;
        for (const StyledColumns::Column& c : sorted) {
            if (refused)
                continue;
            const bool inPlace = store && c.kind != StyledColumns::Column::Kind::Other;
            if (inPlace ? store->isNull(quint32(slot), c.field) : source.isNull(c.field))
                continue;
            row += row.empty() ? '{' : ',';
            PCJsonStyled::newLine(row, rowIndent + 3);
            row += c.quotedName;
            row += " : ";
            if (!inPlace) {
                refused = !PCJsonStyled::appendQuoted(row, QStringView(source.text(c.field, true)));
            } else if (c.kind == StyledColumns::Column::Kind::Text) {
                refused = !PCJsonStyled::appendQuotedAny(row, store->textAt(quint32(slot), c.field));
            } else {
                char digits[24];
                const auto end = std::to_chars(digits, digits + sizeof digits, store->intAt(quint32(slot), c.field));
                row += '"';
                row.append(digits, end.ptr);
                row += '"';
            }
        }
        if (row.empty()) {
            row = "null";
        } else {
            PCJsonStyled::newLine(row, rowIndent);
            row += '}';
        }
        rows.push_back(std::move(row));
    });
    if (refused)
        return false;
    std::string rowsText;
    if (rows.empty())
        rowsText = "null";
    else
        PCJsonStyled::appendArray(rowsText, indent, rows);

    members.emplace_back("from", fromText);
    members.emplace_back("count", countText);
    members.emplace_back("total", totalText);
    members.emplace_back("to", std::move(toText));
    members.emplace_back("FROM", std::move(fromText));
    members.emplace_back("COUNT", std::move(countText));
    members.emplace_back("TOTAL", std::move(totalText));
    members.emplace_back("rows", std::move(rowsText));
    return true;
}

// ---- changes ----

bool ASDataSetSvr::findRecByID(const QString& id) {
    return dataSet_->findRecByID(id);
}

void ASDataSetSvr::fromJSON(Json::Value value, bool allNew, bool checkVersion) {
    dataSet_->fromJSON(std::move(value), allNew, checkVersion);
}

void ASDataSetSvr::fromXML(const XMLNode& element, bool allNew, bool checkVersion) {
    QVTable& rows = *getClientDS();
    if (!rows.active())
        throw Exception(QStringLiteral("没有打开更新数据集"));
    QVField* versionField = checkVersion ? dataSet_->version() : nullptr;
    const QString idCol = dataSet_->GetIDCols();
    QVField* keyField = idCol.isEmpty() ? nullptr : &rows.fieldByName(idCol);
    // Records come from outside: as with JSON changes, only the columns the definition writes
    // back are set from them.
    const PCStringList updateCols(dataSet_->UpdateCols, QStringLiteral("~"));
    auto settable = [&](const QVField& f) { return updateCols.IndexOf(f.name()) >= 0; };
    auto setText = [](QVField& f, const QString& text) {
        if (qv::upTrim(text) == QLatin1String("NULL"))
            f.clear();
        else
            f.setAsString(text);
    };

    for (XMLNode rec = element.FirstChild(); rec; rec = rec.NextSibling()) {
        if (!rec.IsElement() || qv::upTrim(rec.NodeName()) != QLatin1String("REC"))
            continue;
        const QString op = qv::upTrim(rec.Text());
        auto locate = [&] {
            const QString id = keyField ? qv::trimStr(rec.Attributes(idCol)) : QString();
            if (id.isEmpty() || !findRecByID(id))
                throw Exception(QStringLiteral("错误更新记录的ID") + rec.XML());
        };
        // Every attribute names a field: checked before anything of the record is changed.
        std::vector<std::pair<QVField*, QString>> values;
        for (int i = 0; i < rec.AttributeCount(); ++i)
            values.emplace_back(&rows.fieldByName(rec.AttributeName(i)), rec.AttributeValue(i));
        try {
            if (allNew || op == QLatin1String("ADD")) {
                rows.append();
                for (auto& [field, text] : values)
                    if (settable(*field))
                        setText(*field, text);
                dataSet_->endEdit();
            } else if (op == QLatin1String("SET")) {
                locate();
                if (versionField) {
                    const qint64 current = dataSet_->getVersion();
                    if (current > 0 && decimal(rec.Attributes(versionField->name())) != current)
                        throw Exception(QStringLiteral("数据记录版本错误,已经被其他人更新") + rec.XML());
                    dataSet_->InCreaseVersion();
                }
                for (auto& [field, text] : values) {
                    if (field == versionField || field == keyField || !settable(*field))
                        continue;
                    dataSet_->beginEdit();
                    setText(*field, text);
                }
                dataSet_->endEdit();
            }
            if (op == QLatin1String("DEL")) {
                locate();
                rows.deleteRecord();
            }
        } catch (...) {
            // The failing record is not applied: what it began is dropped, not posted later.
            if (rows.editing())
                rows.cancel();
            throw;
        }
    }
}

// ---- REST reads ----

void ASDataSetSvr::readRestParams(const XMLNode& root) {
    PCDataSetParams* params = dataSet_->GetParams();
    const XMLNode alias = root.FindNode(QStringLiteral("ALIAS"));
    const QString aliasCode = alias ? qv::trimStr(alias.Text()) : QString();
    params->SetAliasCode(aliasCode.isEmpty() ? QStringLiteral("DEFAULT") : aliasCode);
    for (XMLNode p = root.FirstChild(); p; p = p.NextSibling()) {
        if (!p.IsElement() || qv::upTrim(p.NodeName()) != QLatin1String("PARAM"))
            continue;
        const QString name = qv::trimStr(p.Attributes(QStringLiteral("NAME")));
        const QString value = qv::trimStr(p.Text());
        if (!name.isEmpty() && !value.isEmpty())
            params->SetParams(name, value);
    }
    if (const XMLNode filter = root.FindNode(QStringLiteral("COLSFILTER")))
        params->SetColsFilter(filter.XML());
}

void ASDataSetSvr::readRestParams(const Json::Value& request) {
    PCDataSetParams* params = dataSet_->GetParams();
    const Json::Value* alias = request.find("ALIAS", "ALIAS" + 5);
    params->SetAliasCode(blankJson(alias) ? QStringLiteral("DEFAULT") : fromUtf8(*alias));
    if (const Json::Value* list = request.find("PARAM", "PARAM" + 5); list && !list->isNull()) {
        for (const Json::Value& entry : *list) {
            const QString name = qv::trimStr(fromUtf8(entry.get("NAME", Json::Value())));
            const QString value = fromUtf8(entry.get("VALUE", Json::Value()));
            if (!name.isEmpty() && !value.isEmpty())
                params->SetParams(name, value);
        }
    }
    if (const Json::Value* filter = request.find("COLSFILTER", "COLSFILTER" + 10); !blankJson(filter))
        params->SetColsFilter(fromUtf8(*filter));
}

int ASDataSetSvr::exeRestfulCommand(const QString& operation, const QString& params, QString& answer) {
    if (qv::upTrim(operation) != QLatin1String("GET"))
        throw Exception(QStringLiteral("错误操作") + operation);
    PCXML request(params);
    const XMLNode root = request.DocumentElement();
    int from = 0, count = 0;
    if (const XMLNode include = root.FindNode(QStringLiteral("INCLUDE"))) {
        from = decimal(include.Attributes(QStringLiteral("FROM")));
        count = decimal(include.Attributes(QStringLiteral("COUNT")));
    }
    readRestParams(root);
    ASQuery query;
    RetrieveToADOQuery(&query);
    PCXML page(QStringLiteral("<DATASET/>"));
    const XMLNode dataSet = page.DocumentElement();
    dataSet.SetAttribute(QStringLiteral("ERI"), FERI);
    toXML(dataSet, from, count, &query);
    answer = page.documentText();
    return 1;
}

int ASDataSetSvr::exeRestfulCommandJson(const QString& operation, const QString& params, Json::Value& answer,
                                        const QString& page, const QString& rows) {
    Json::Value request;
    {
        Json::CharReaderBuilder builder;
        builder["allowComments"] = true;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        const std::string text = utf8(params);
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &request, &errors))
            throw Exception(QStringLiteral("错误参数格式") + params);
    }
    if (qv::upTrim(operation) != QLatin1String("GET"))
        throw Exception(QStringLiteral("错误操作") + operation);
    int from = 0, count = 0;
    bool paged = false;
    if (qv::trimStr(page).isEmpty()) {
        if (const Json::Value* include = request.find("INCLUDE", "INCLUDE" + 7); include && !include->isNull()) {
            from = int(include->get("FROM", 0).asUInt());
            count = int(include->get("COUNT", 0).asUInt());
        }
    } else {
        const int perPage = decimal(rows, false);
        from = (decimal(page, false) - 1) * perPage + 1;
        count = perPage;
        paged = true;
    }
    readRestParams(request);
    ASQuery query;
    query.KeepBytes = true; // blob columns go out in Base64 of their bytes
    RetrieveToADOQuery(&query);
    answer["ERI"] = utf8(FERI);
    toJSON(answer, from, count, &query, paged);
    return 1;
}
