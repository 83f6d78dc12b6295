#include "appserver/invoker/QVSoapEnvelope.h"

#include "platform/Exception.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The name without its prefix, in the parsed bytes.
const char* localOf(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

QString localName(const pugi::xml_node& n) {
    return QString::fromUtf8(localOf(n));
}

bool isNamed(const pugi::xml_node& n, const char* local) {
    return std::strcmp(localOf(n), local) == 0;
}

// The namespace an element's prefix stands for, looked up through its ancestors.
QString namespaceOf(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    std::string attr = "xmlns";
    if (colon)
        attr.append(":").append(name, std::size_t(colon - name));
    for (pugi::xml_node p = n; p; p = p.parent())
        if (const pugi::xml_attribute a = p.attribute(attr.c_str()))
            return QString::fromUtf8(a.value());
    return QString();
}

pugi::xml_node firstElement(const pugi::xml_node& n) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            return c;
    return pugi::xml_node();
}

pugi::xml_node childNamed(const pugi::xml_node& n, const char* local) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && isNamed(c, local))
            return c;
    return pugi::xml_node();
}

QString textOf(const pugi::xml_node& n) {
    QString out;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += QString::fromUtf8(c.value());
    return out;
}

// The bytes written as they are in a text and in an attribute value.
struct PlainBytes {
    bool bytes[256];
    constexpr explicit PlainBytes(bool attribute) : bytes() {
        for (int c = 0; c < 256; ++c)
            bytes[c] = c >= 32 ? c != '&' && c != '<' && (attribute ? c != '"' : c != '>')
                               : !attribute && (c == '\t' || c == '\n');
    }
};
constexpr PlainBytes kPlainInText(false);
constexpr PlainBytes kPlainInAttribute(true);

// The character (no surrogate) as UTF-8 at d; the byte after it.
char* putUtf8(char* d, char32_t c) {
    if (c < 0x80) {
        *d++ = char(c);
    } else if (c < 0x800) {
        *d++ = char(0xC0 | (c >> 6));
        *d++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *d++ = char(0xE0 | (c >> 12));
        *d++ = char(0x80 | ((c >> 6) & 0x3F));
        *d++ = char(0x80 | (c & 0x3F));
    } else {
        *d++ = char(0xF0 | (c >> 18));
        *d++ = char(0x80 | ((c >> 12) & 0x3F));
        *d++ = char(0x80 | ((c >> 6) & 0x3F));
        *d++ = char(0x80 | (c & 0x3F));
    }
    return d;
}

// The envelope is written straight into its bytes, as a general XML writer writes such a
// document without indentation: names as they are, an attribute value with &, <, " and control
// characters escaped, a text with &, <, > and control characters but tab and line feed escaped
// (control characters as two-digit character references; an element without a name as
// ":anonymous"). A carriage return anywhere is written
// as "&#13;", since a raw one would be read back as a line feed. A text ends at its first NUL.
// Names and texts are encoded from their UTF-16 units as they are escaped, as QString::toUtf8
// encodes them (a lone surrogate as '?').
class EnvelopeWriter {
public:
    // Room for the envelope with the given number of elements and UTF-16 units of names and
    // texts: at most 6 bytes a unit, and each element's tags with a nameless element's name.
    EnvelopeWriter(qsizetype elements, qsizetype units) {
        out_.resize(qsizetype(sizeof kHead + sizeof kTail) + 64 * (elements + 1) + 6 * units);
        d_ = out_.data();
        put(kHead, sizeof kHead - 1);
    }

    void open(const char* prefix, QStringView name) {
        *d_++ = '<';
        this->name(prefix, name);
    }
    void attribute(const char* name, QStringView value) {
        *d_++ = ' ';
        put(name, std::strlen(name));
        *d_++ = '=';
        *d_++ = '"';
        escaped(value, true);
        *d_++ = '"';
    }
    // Closes the start tag of an element that has content.
    void content() { *d_++ = '>'; }
    void close(const char* prefix, QStringView name) {
        *d_++ = '<';
        *d_++ = '/';
        this->name(prefix, name);
        *d_++ = '>';
    }
    void closeEmpty() {
        *d_++ = '/';
        *d_++ = '>';
    }
    // An element with a text.
    void element(QStringView name, QStringView text) {
        open("", name);
        content();
        escaped(text, false);
        close("", name);
    }

    QByteArray finish() {
        put(kTail, sizeof kTail - 1);
        out_.truncate(qsizetype(d_ - out_.data()));
        return std::move(out_);
    }

private:
    static constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope "
                                    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>";
    static constexpr char kTail[] = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

    void put(const char* bytes, std::size_t n) {
        std::memcpy(d_, bytes, n);
        d_ += n;
    }
    // The unit at i and perhaps the next one as UTF-8; the index of the unit after them.
    qsizetype encode(const char16_t* p, qsizetype i, qsizetype n) {
        const char16_t u = p[i];
        if (u < 0xD800 || u > 0xDFFF) {
            d_ = putUtf8(d_, u);
            return i + 1;
        }
        if (u < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            d_ = putUtf8(d_, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00));
            return i + 2;
        }
        *d_++ = '?';
        return i + 1;
    }
    // A name, with its prefix, up to its first NUL.
    void name(const char* prefix, QStringView name) {
        const char16_t* p = name.utf16();
        const qsizetype n = name.size();
        char* const start = d_;
        put(prefix, std::strlen(prefix));
        for (qsizetype i = 0; i < n && p[i] != 0;) {
            const char16_t u = p[i];
            if (u >= 0x80) {
                i = encode(p, i, n);
                continue;
            }
            if (u == '\r')
                put("&#13;", 5);
            else
                *d_++ = char(u);
            ++i;
        }
        // A nameless element as that writer names it.
        if (d_ == start)
            put(":anonymous", 10);
    }
    // A text up to its first NUL.
    void escaped(QStringView text, bool attribute) {
        const bool* plain = attribute ? kPlainInAttribute.bytes : kPlainInText.bytes;
        const char16_t* p = text.utf16();
        const qsizetype n = text.size();
        qsizetype i = 0;
#ifdef __SSE2__
        const __m128i space = _mm_set1_epi16(0x20);
        const __m128i limit = _mm_set1_epi16(0x60);
        const __m128i minusOne = _mm_set1_epi16(-1);
        const __m128i amp = _mm_set1_epi16('&'), lt = _mm_set1_epi16('<');
        const __m128i third = _mm_set1_epi16(attribute ? '"' : '>');
#endif
        while (i < n) {
#ifdef __SSE2__
            // Eight units at a time, as long as they are ASCII that needs no escape. The eight
            // bytes are stored at once; those past the first unit of another kind are written
            // over afterwards (there is room for six bytes a unit).
            while (i + 8 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                const __m128i t = _mm_sub_epi16(v, space);
                const __m128i ascii = _mm_and_si128(_mm_cmpgt_epi16(t, minusOne), _mm_cmplt_epi16(t, limit));
                const __m128i markup = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, amp), _mm_cmpeq_epi16(v, lt)),
                                                    _mm_cmpeq_epi16(v, third));
                const unsigned mask = unsigned(_mm_movemask_epi8(_mm_andnot_si128(markup, ascii)));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(d_), _mm_packus_epi16(v, v));
                if (mask == 0xFFFF) {
                    d_ += 8;
                    i += 8;
                    continue;
                }
                const int k = __builtin_ctz(~mask) / 2;
                d_ += k;
                i += k;
                break;
            }
            if (i == n)
                break;
#endif
            const char16_t u = p[i];
            if (u == 0)
                break;
            if (u >= 0x80) {
                i = encode(p, i, n);
                continue;
            }
            ++i;
            if (plain[u]) {
                *d_++ = char(u);
                continue;
            }
            switch (u) {
            case '&':
                put("&amp;", 5);
                break;
            case '<':
                put("&lt;", 4);
                break;
            case '>':
                put("&gt;", 4);
                break;
            case '"':
                put("&quot;", 6);
                break;
            default:
                *d_++ = '&';
                *d_++ = '#';
                *d_++ = char('0' + u / 10);
                *d_++ = char('0' + u % 10);
                *d_++ = ';';
                break;
            }
        }
    }

    QByteArray out_;
    char* d_;
};

// The names and the namespace of the web service's messages, shared by every message read
// instead of a text made for each.
QString sharedOrLatin1(std::string_view bytes) {
    static const QString known[] = {QStringLiteral("return"),
                                    QStringLiteral("asEnterpriseCode"),
                                    QStringLiteral("asPath"),
                                    QStringLiteral("asParams"),
                                    QStringLiteral("asResults"),
                                    QStringLiteral("asMessage"),
                                    QStringLiteral("asUserCode"),
                                    QStringLiteral("asUserPass"),
                                    QStringLiteral("asUserPropertys"),
                                    QStringLiteral("asResult"),
                                    QStringLiteral("asSessionID"),
                                    QStringLiteral("asERI"),
                                    QStringLiteral("asOperation"),
                                    QStringLiteral("ExeCommands"),
                                    QStringLiteral("ExeCommandsResponse"),
                                    QStringLiteral("urn:QVWebInvokerModual-IQVWebInvokerModual")};
    const QLatin1StringView text(bytes.data(), qsizetype(bytes.size()));
    for (const QString& name : known)
        if (name.size() == text.size() && name == text)
            return name;
    return QString(text);
}

// The usual form of an envelope, read with a direct scan: the form our writers give, and the
// only one the general parser need not see. The operation element is "NS1:" and a plain name
// with its "xmlns:NS1" attribute first in the body, its children plain names each holding a
// text (or empty), no other markup, no whitespace between the elements, and nothing after the
// envelope. In the texts: no raw carriage return or NUL, not whitespace alone, and only the
// five predefined entities and decimal character references of characters from 1 up. Whatever
// is otherwise goes to the general parser, which reads the same message from this form.
class UsualForm {
public:
    // False when the text is not of the usual form; the text is left as it is.
    static bool read(const QByteArray& text, QVSoapMessage& message) {
        UsualForm scan(text);
        return scan.check(message);
    }

private:
    explicit UsualForm(const QByteArray& text)
        : p_(text.constData()), end_(text.constData() + text.size()),
          scratch_(std::make_unique_for_overwrite<char[]>(std::size_t(text.size()))) {}

    bool take(const char* literal, std::size_t n) {
        if (std::size_t(end_ - p_) < n || std::memcmp(p_, literal, n) != 0)
            return false;
        p_ += n;
        return true;
    }
    // A short literal, compared byte by byte.
    template <std::size_t N> bool take(const char (&literal)[N]) {
        if (std::size_t(end_ - p_) < N - 1)
            return false;
        for (std::size_t i = 0; i + 1 < N; ++i)
            if (p_[i] != literal[i])
                return false;
        p_ += N - 1;
        return true;
    }
    static bool nameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool nameChar(char c) { return nameStart(c) || (c >= '0' && c <= '9'); }
    // A plain name: a letter or underscore, then letters, digits and underscores.
    std::string_view name() {
        const char* from = p_;
        if (p_ < end_ && nameStart(*p_))
            while (++p_ < end_ && nameChar(*p_)) {
            }
        return std::string_view(from, std::size_t(p_ - from));
    }
    bool follows(const char* at, const char* rest, std::size_t n) const {
        return std::size_t(end_ - at) >= n && std::memcmp(at, rest, n) == 0;
    }
    // The entity or decimal character reference at the '&' as UTF-8 at d; the byte after it,
    // or null for any other.
    const char* entity(const char* at, char*& d) const {
        switch (at + 1 < end_ ? at[1] : '\0') {
        case 'l':
            if (!follows(at + 2, "t;", 2))
                return nullptr;
            *d++ = '<';
            return at + 4;
        case 'g':
            if (!follows(at + 2, "t;", 2))
                return nullptr;
            *d++ = '>';
            return at + 4;
        case 'q':
            if (!follows(at + 2, "uot;", 4))
                return nullptr;
            *d++ = '"';
            return at + 6;
        case 'a':
            if (follows(at + 2, "mp;", 3)) {
                *d++ = '&';
                return at + 5;
            }
            if (!follows(at + 2, "pos;", 4))
                return nullptr;
            *d++ = '\'';
            return at + 6;
        case '#':
            break;
        default:
            return nullptr;
        }
        char32_t c = 0;
        const char* q = at + 2;
        for (; q < end_ && q < at + 10 && *q >= '0' && *q <= '9'; ++q)
            c = c * 10 + char32_t(*q - '0');
        if (q == at + 2 || q == end_ || *q != ';' || c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return nullptr;
        d = putUtf8(d, c);
        return q + 1;
    }
    // A part's text up to its '<', its entities and references replaced, read into out (a null
    // text when there is none).
    bool text(QString& out) {
        const char* const from = p_;
        const char* p = p_;
        char* const begin = scratch_.get();
        char* d = begin;
        bool escapes = false;
        for (;;) {
#ifdef __SSE2__
            // Sixteen bytes at a time up to the next '<', '&', CR or NUL. The sixteen are
            // copied at once; those from that byte on are written over afterwards (the scratch
            // is as long as the whole envelope, and the text never grows as it is read).
            const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), cr = _mm_set1_epi8('\r'),
                          nul = _mm_setzero_si128();
            while (end_ - p >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const unsigned stops = unsigned(
                    _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)),
                                                   _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, nul)))));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
                if (stops == 0) {
                    p += 16;
                    d += 16;
                    continue;
                }
                const int k = __builtin_ctz(stops);
                p += k;
                d += k;
                break;
            }
#endif
            while (p < end_ && *p != '<' && *p != '&' && *p != '\r' && *p != '\0')
                *d++ = *p++;
            if (p == end_ || *p == '\r' || *p == '\0')
                return false;
            if (*p == '<')
                break;
            p = entity(p, d);
            if (!p)
                return false;
            escapes = true;
        }
        // Whitespace alone is no text to the general parser.
        if (!escapes && p > from && std::all_of(from, p, [](char c) { return c == ' ' || c == '\t' || c == '\n'; }))
            return false;
        out = d > begin ? QString::fromUtf8(begin, qsizetype(d - begin)) : QString();
        p_ = p;
        return true;
    }

    bool check(QVSoapMessage& message) {
        static constexpr char kHead[] =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><NS1:";
        if (!take(kHead, sizeof kHead - 1))
            return false;
        const std::string_view operation = name();
        if (operation.empty() || !take(" xmlns:NS1=\""))
            return false;
        const char* const nameSpace = p_;
        while (p_ < end_ && *p_ != '"') {
            const char c = *p_++;
            if (c == '&' || c == '<' || c == '\t' || c == '\n' || c == '\r' || c == '\0')
                return false;
        }
        const qsizetype nameSpaceLength = qsizetype(p_ - nameSpace);
        if (!take("\""))
            return false;
        if (!take("/>")) {
            if (!take(">"))
                return false;
            message.parts.reserve(8);
            while (!take("</NS1:")) {
                if (!take("<"))
                    return false;
                const std::string_view partName = name();
                if (partName.empty())
                    return false;
                QString value;
                if (!take("/>")) {
                    if (!take(">") || !text(value) || !take("</") || !take(partName.data(), partName.size()) ||
                        !take(">"))
                        return false;
                }
                message.parts.append(QVSoapPart{sharedOrLatin1(partName), std::move(value)});
            }
            if (name() != operation || !take(">"))
                return false;
        }
        if (!take("</SOAP-ENV:Body></SOAP-ENV:Envelope>") || p_ != end_)
            return false;
        message.operation = sharedOrLatin1(operation);
        // Only ASCII namespaces are shared; the rest are read as UTF-8.
        const std::string_view space(nameSpace, std::size_t(nameSpaceLength));
        message.nameSpace =
            std::all_of(space.begin(), space.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })
                ? sharedOrLatin1(space)
                : QString::fromUtf8(nameSpace, nameSpaceLength);
        return true;
    }

    const char* p_;
    const char* const end_;
    std::unique_ptr<char[]> scratch_;
};
} // namespace

QString QVSoapMessage::value(const QString& name) const {
    for (const QVSoapPart& p : parts)
        if (p.name == name)
            return p.value;
    return QString();
}

bool QVSoapMessage::has(const QString& name) const {
    for (const QVSoapPart& p : parts)
        if (p.name == name)
            return true;
    return false;
}

QByteArray QVSoapEnvelope::write(const QVSoapMessage& message) {
    qsizetype units = 2 * message.operation.size() + message.nameSpace.size();
    for (const QVSoapPart& p : message.parts)
        units += 2 * p.name.size() + p.value.size();
    EnvelopeWriter out(1 + message.parts.size(), units);
    out.open("NS1:", message.operation);
    out.attribute("xmlns:NS1", message.nameSpace);
    if (message.parts.isEmpty()) {
        out.closeEmpty();
        return out.finish();
    }
    out.content();
    for (const QVSoapPart& p : message.parts)
        out.element(p.name, p.value);
    out.close("NS1:", message.operation);
    return out.finish();
}

QByteArray QVSoapEnvelope::writeFault(const QString& faultCode, const QString& faultString) {
    EnvelopeWriter out(3, faultCode.size() + faultString.size());
    out.open("SOAP-ENV:", u"Fault");
    out.content();
    out.element(u"faultcode", faultCode);
    out.element(u"faultstring", faultString);
    out.close("SOAP-ENV:", u"Fault");
    return out.finish();
}

QVSoapMessage QVSoapEnvelope::read(const QByteArray& text) {
    QVSoapMessage message;
    if (UsualForm::read(text, message))
        return message;
    return readGeneral(QByteArray(text.constData(), text.size()));
}

QVSoapMessage QVSoapEnvelope::read(QByteArray&& text) {
    QVSoapMessage message;
    if (UsualForm::read(text, message))
        return message;
    return readGeneral(std::move(text));
}

QVSoapMessage QVSoapEnvelope::readGeneral(QByteArray&& text) {
    pugi::xml_document doc;
    // Without parse_doctype a DOCTYPE is skipped, and no entity but the predefined ones and
    // character references is ever expanded. The text is parsed where it lies.
    const pugi::xml_parse_result parsed =
        text.isEmpty()
            ? pugi::xml_parse_result()
            : doc.load_buffer_inplace(text.data(), size_t(text.size()), pugi::parse_default, pugi::encoding_auto);
    const pugi::xml_node env = firstElement(doc);
    const pugi::xml_node body = parsed && env && isNamed(env, "Envelope") ? childNamed(env, "Body") : pugi::xml_node();
    const pugi::xml_node op = firstElement(body);
    if (!op)
        throw Exception(QStringLiteral("错误的SOAP消息"));
    if (isNamed(op, "Fault"))
        throw Exception(textOf(childNamed(op, "faultstring")));
    QVSoapMessage message;
    message.operation = localName(op);
    message.nameSpace = namespaceOf(op);
    message.parts.reserve(8);
    for (pugi::xml_node c = op.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            message.parts.append(QVSoapPart{localName(c), textOf(c)});
    return message;
}
