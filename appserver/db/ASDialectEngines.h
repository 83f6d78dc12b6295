#pragma once
// The engines' halves of the dialect, for the members of ASDialect that take a way of their own on
// each engine: the file engine's in ASDialectSQLite.cpp, the server's in ASDialectPostgreSQL.cpp,
// each the one file that includes its engine's own library; and what both read the engine's values
// with. Only the dialect's own files include this.
#include "appserver/db/ASDialect.h"

#include <QList>
#include <QSqlQuery>
#include <QSqlResult>
#include <QString>
#include <QVariant>

#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

class QSqlDatabase;

namespace ASDialectEngines {

using Catalogue = ASDialect::Catalogue;
using ColumnOrigin = ASDialect::ColumnOrigin;

// The first line of an engine's message (a server adds position and state on further lines);
// the engine's interruption at a deadline reads "执行超时".
QString messageOf(QString t);

// The UTF-16 of n bytes of UTF-8 into out (room for n units, at most what it takes); -1 when
// they are not valid UTF-8 (overlong forms, surrogates, beyond U+10FFFF, cut sequences).
inline qsizetype utf16Of(const unsigned char* s, qsizetype n, char16_t* out) {
    const unsigned char* const end = s + n;
    char16_t* o = out;
    while (s < end) {
#ifdef __SSE2__
        // Runs of ASCII (codes, dates, numbers, most names) eight bytes at a time.
        while (end - s >= 8) {
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
            if (_mm_movemask_epi8(b) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(b, _mm_setzero_si128()));
            s += 8;
            o += 8;
        }
        if (s == end)
            break;
#endif
        const unsigned c = *s;
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++s;
        } else if (c < 0xC2) {
            return -1;
        } else if (c < 0xE0) {
            if (end - s < 2 || (s[1] & 0xC0) != 0x80)
                return -1;
            *o++ = char16_t(((c & 0x1F) << 6) | (s[1] & 0x3F));
            s += 2;
        } else if (c < 0xF0) {
            if (end - s < 3 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80)
                return -1;
            const unsigned u = ((c & 0x0F) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                return -1;
            *o++ = char16_t(u);
            s += 3;
        } else if (c < 0xF5) {
            if (end - s < 4 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80 || (s[3] & 0xC0) != 0x80)
                return -1;
            const unsigned u = ((c & 0x07) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
            if (u < 0x10000 || u > 0x10FFFF)
                return -1;
            *o++ = char16_t(0xD800 + ((u - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
            s += 4;
        } else {
            return -1;
        }
    }
    return o - out;
}

// The engine's own handle of a statement (prepared or run), when its type name is the expected one.
template <typename T> T* resultHandle(const QSqlQuery& query, const char* typeName) {
    const QSqlResult* result = query.result();
    const QVariant h = result ? result->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<T* const*>(h.data());
}

// The file engine's connections, through its driver.
namespace sqlite {

// The database file of the connection text; raises when it names none.
void configure(QSqlDatabase& db, const QString& connectionText);
// Whether the connection still has the database file it opened.
bool probe(const QSqlDatabase& db, QString& error);
std::unique_ptr<ASEngineRows> engineRows(QSqlQuery& query);
QString catalogueStatement(Catalogue which);
QString tableListStatement();
QList<ColumnOrigin> columnOrigins(const QSqlQuery& query);

} // namespace sqlite

// The server's connections, through its driver.
namespace postgresql {

// The host, port, database, user and password of the connection text.
void configure(QSqlDatabase& db, const QString& connectionText);
// Whether the server still answers on the connection.
bool probe(const QSqlDatabase& db, QString& error);
std::unique_ptr<ASEngineRows> engineRows(QSqlQuery& query);
QString catalogueStatement(Catalogue which);
QString tableListStatement();
// Looked up in the server's catalogue on the connection.
QList<ColumnOrigin> columnOrigins(const QSqlDatabase& db, const QSqlQuery& query);

} // namespace postgresql

} // namespace ASDialectEngines
