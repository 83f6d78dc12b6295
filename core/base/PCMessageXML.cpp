#include "core/base/PCMessageXML.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// ---- escaping ------------------------------------------------------------------------------------

namespace {

enum class Layer { Text, Attribute, Value };

constexpr int copyLiteral(char16_t* out, const char* lit) {
    int n = 0;
    while (lit[n]) {
        out[n] = char16_t(lit[n]);
        ++n;
    }
    out[n] = 0;
    return n;
}

// Writes how one character is escaped in a layer; 0 when it is written as it is.
constexpr int escapeOne(char16_t* out, int c, Layer layer) {
    switch (c) {
    case '&':
        return copyLiteral(out, "&amp;");
    case '<':
        return copyLiteral(out, "&lt;");
    case '>':
        return copyLiteral(out, "&gt;");
    case '"':
        return layer == Layer::Attribute ? copyLiteral(out, "&quot;") : 0;
    default:
        break;
    }
    if (c >= 0x20 || (layer != Layer::Attribute && (c == '\t' || c == '\n')))
        return 0;
    int n = 0;
    out[n++] = u'&';
    out[n++] = u'#';
    if (c >= 10 || layer == Layer::Value) // the XML library always writes two digits
        out[n++] = char16_t(u'0' + c / 10);
    out[n++] = char16_t(u'0' + c % 10);
    out[n++] = u';';
    out[n] = 0;
    return n;
}

constexpr PCMessageXML::Escaping makeEscaping(Layer layer) {
    PCMessageXML::Escaping e{};
    for (int c = 0; c < 0x40; ++c) {
        const int n = escapeOne(e.with[c], c, layer);
        e.extra[c] = quint8(n ? n - 1 : 0);
    }
    return e;
}

// The value layer's escaping, escaped again as message text.
constexpr PCMessageXML::Escaping makeValueInText() {
    PCMessageXML::Escaping e{};
    for (int c = 0; c < 0x40; ++c) {
        char16_t inner[PCMessageXML::kLongestEscape] = {char16_t(c), 0};
        const bool escaped = escapeOne(inner, c, Layer::Value) != 0;
        int n = 0;
        for (const char16_t* i = inner; *i; ++i) {
            char16_t outer[PCMessageXML::kLongestEscape] = {*i, 0};
            escapeOne(outer, *i, Layer::Text);
            for (const char16_t* o = outer; *o; ++o)
                e.with[c][n++] = *o;
        }
        if (!escaped && n == 1) // written as it is in both layers
            n = 0;
        e.with[c][n] = 0;
        e.extra[c] = quint8(n ? n - 1 : 0);
    }
    return e;
}

} // namespace

constinit const PCMessageXML::Escaping PCMessageXML::kText = makeEscaping(Layer::Text);
constinit const PCMessageXML::Escaping PCMessageXML::kAttribute = makeEscaping(Layer::Attribute);
constinit const PCMessageXML::Escaping PCMessageXML::kValue = makeEscaping(Layer::Value);
constinit const PCMessageXML::Escaping PCMessageXML::kValueInText = makeValueInText();

namespace {

// From 0x20 up, the escapings write only these characters otherwise: the counting and copying
// below find them eight at a time, with the control characters.
constexpr bool onlyMarkupEscaped(const PCMessageXML::Escaping& e) {
    for (int c = 0x20; c < 0x40; ++c)
        if (e.extra[c] && c != '&' && c != '<' && c != '>' && c != '"')
            return false;
    return true;
}
static_assert(onlyMarkupEscaped(makeEscaping(Layer::Text)) && onlyMarkupEscaped(makeEscaping(Layer::Attribute)) &&
              onlyMarkupEscaped(makeEscaping(Layer::Value)) && onlyMarkupEscaped(makeValueInText()));

#ifdef __SSE2__
// Which of eight characters an escaping may change: markup, control characters, and the double
// quote only where the escaping writes it otherwise (it is frequent in markup). Gives the mask of
// their bytes, two bits a character; 0 when none.
class EscapeStops {
public:
    explicit EscapeStops(const PCMessageXML::Escaping& e) : quote_(e.extra['"'] ? _mm_set1_epi16('"') : lt_) {}
    int operator()(__m128i v) const {
        return _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, amp_), _mm_cmpeq_epi16(v, lt_)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, gt_), _mm_cmpeq_epi16(v, quote_)),
                                      _mm_cmpeq_epi16(_mm_subs_epu16(v, control_), _mm_setzero_si128()))));
    }

private:
    const __m128i amp_ = _mm_set1_epi16('&'), lt_ = _mm_set1_epi16('<'), gt_ = _mm_set1_epi16('>'),
                  control_ = _mm_set1_epi16(0x1F);
    const __m128i quote_;
};
#endif

} // namespace

PCMessageXML::Writer::Writer(QString& out) : out_(out) {
    // A null string stays null when nothing is written.
    if (out.isNull())
        return;
    const qsizetype used = out.size();
    out.resize(std::max(out.capacity(), used)); // what is reserved already is written into
    base_ = reinterpret_cast<char16_t*>(out.data());
    p_ = base_ + used;
    end_ = base_ + out.size();
}

void PCMessageXML::Writer::grow(qsizetype n) {
    const qsizetype used = p_ - base_;
    // Grown as the string grows itself, to the next power of two (a text reserved to size first,
    // as the results text is, grows by no more than that when it falls short), and then written
    // into up to its capacity.
    out_.resize(std::max<qsizetype>(used + n, 64));
    out_.resize(out_.capacity());
    base_ = reinterpret_cast<char16_t*>(out_.data());
    p_ = base_ + used;
    end_ = base_ + out_.size();
}

void PCMessageXML::appendEscaped(QString& out, QStringView text, const Escaping& escaping) {
    Writer writer(out);
    appendEscaped(writer, text, escaping);
}

qsizetype PCMessageXML::escapedExtra(QStringView text, const Escaping& escaping) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qsizetype extra = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i amp = _mm_set1_epi16('&'), lt = _mm_set1_epi16('<'), gt = _mm_set1_epi16('>'),
                  dq = _mm_set1_epi16('"'), control = _mm_set1_epi16(0x1F), zero = _mm_setzero_si128();
    {
        const __m128i xAmp = _mm_set1_epi16(escaping.extra['&']), xLt = _mm_set1_epi16(escaping.extra['<']),
                      xGt = _mm_set1_epi16(escaping.extra['>']), xDq = _mm_set1_epi16(escaping.extra['"']);
        // Per lane at most kLongestEscape a block: summed up before 2048 blocks can overflow.
        auto total = [&](__m128i sum) {
            __m128i t = _mm_madd_epi16(sum, _mm_set1_epi16(1));
            t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0x4E));
            t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xB1));
            return qsizetype(_mm_cvtsi128_si32(t));
        };
        __m128i sum = zero;
        int blocks = 0;
        for (; n - i >= 8; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, control), zero))) {
                for (int k = 0; k < 8; ++k) // control characters: rare, each looked up
                    if (s[i + k] < 0x40)
                        extra += escaping.extra[s[i + k]];
                continue;
            }
            sum = _mm_add_epi16(sum, _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(v, amp), xAmp),
                                                               _mm_and_si128(_mm_cmpeq_epi16(v, lt), xLt)),
                                                  _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(v, gt), xGt),
                                                               _mm_and_si128(_mm_cmpeq_epi16(v, dq), xDq))));
            if (++blocks == 2048) {
                extra += total(sum);
                sum = zero;
                blocks = 0;
            }
        }
        extra += total(sum);
    }
#endif
    for (; i < n; ++i)
        if (s[i] < 0x40)
            extra += escaping.extra[s[i]];
    return extra;
}

void PCMessageXML::escapeInPlace(QString& text, const Escaping& escaping, QStringView head, QStringView tail) {
    const qsizetype n = text.size();
    const qsizetype escaped = n + escapedExtra(text, escaping);
    const qsizetype total = head.size() + escaped + tail.size();
    // Exactly the room needed: reserving does not round up as growing does.
    text.reserve(total);
    text.resize(total);
    char16_t* const base = reinterpret_cast<char16_t*>(text.data());
    // From the end backwards: a character's escaped place is never before its own, so every
    // character is read before anything is written over it. The distance between the two places
    // is the head's length and the escapes still to come: once it is the head's length alone,
    // what is left moves by that much in one go.
    const qsizetype shift = head.size();
    const char16_t* s = base + n;
    char16_t* d = base + shift + escaped;
    auto one = [&] {
        const char16_t c = *--s;
        if (c < 0x40 && escaping.extra[c]) {
            const int width = escaping.extra[c] + 1;
            d -= width;
            std::memcpy(d, escaping.with[c], size_t(width) * sizeof(char16_t));
        } else {
            *--d = c;
        }
    };
#ifdef __SSE2__
    // Eight at a time between the characters that may need escaping (a large answer's Base64 has
    // a line end to escape every 82 characters). The eight are read before they are written, and
    // their new place lies past every character still to be read.
    {
        const EscapeStops stops(escaping);
        while (s - base >= 8 && d - s > shift) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s - 8));
            if (stops(v)) {
                for (int k = 0; k < 8; ++k)
                    one();
                continue;
            }
            s -= 8;
            d -= 8;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
        }
    }
#endif
    while (s != base && d - s > shift)
        one();
    // Nothing before escapes.
    if (s != base && shift > 0)
        std::memmove(base + shift, base, size_t(s - base) * sizeof(char16_t));
    if (!head.isEmpty())
        std::memcpy(base, head.utf16(), size_t(head.size()) * sizeof(char16_t));
    if (!tail.isEmpty())
        std::memcpy(base + head.size() + escaped, tail.utf16(), size_t(tail.size()) * sizeof(char16_t));
}

void PCMessageXML::appendEscaped(Writer& out, QStringView text, const Escaping& escaping) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    if (n == 0)
        return;
    char16_t* o;
    qsizetype i = 0;
    // A short text (names, codes, numbers: most of a batch) is given room for every character
    // escaped at its widest and written in one pass; a longer one is counted first, so that a
    // large value takes no more room than it needs.
    constexpr qsizetype kShort = 64;
    if (n <= kShort) {
        o = out.room(n * kLongestEscape + kLongestEscape);
    } else {
        const qsizetype extra = escapedExtra(text, escaping);
        if (extra == 0) {
            out.put(text);
            return;
        }
        // Room for a whole escape past the end, so that each is copied at its full width.
        o = out.room(n + extra + kLongestEscape);
    }
    auto put = [&](char16_t c) {
        if (c >= 0x40 || !escaping.extra[c]) {
            *o++ = c;
            return;
        }
        std::memcpy(o, escaping.with[c], sizeof escaping.with[c]);
        o += escaping.extra[c] + 1;
    };
    i = 0;
#ifdef __SSE2__
    // Runs between the characters that may need escaping copied eight at a time: the write
    // position runs ahead of the read position by at most the room given, so they fit.
    const EscapeStops stops(escaping);
    while (n - i >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
        const int bits = stops(v);
        if (bits == 0) {
            i += 8;
            o += 8;
            continue;
        }
        const int k = __builtin_ctz(unsigned(bits)) / 2;
        i += k;
        o += k;
        put(s[i++]);
    }
#endif
    for (; i < n; ++i)
        put(s[i]);
    out.advance(o);
}

void PCMessageXML::appendAttr(QString& out, QStringView name, const QString& value) {
    Writer writer(out);
    appendAttr(writer, name, value);
}

void PCMessageXML::appendElement(QString& out, QStringView name, const QString& text) {
    Writer writer(out);
    appendElement(writer, name, text);
}

bool PCMessageXML::isBlank(QStringView text) {
    for (QChar c : text)
        if (c.unicode() > ' ')
            return false;
    return true;
}

// ---- the in-place reader -------------------------------------------------------------------------

namespace {

// Classes of the characters below 0x80 as the XML library sees them; every character from 0x80
// up is a name character (a well-formed surrogate pair counting as one).
enum : quint8 { kSpace = 1, kNameStart = 2, kNameChar = 4, kTextStop = 8, kAttrStop = 16 };

constexpr std::array<quint8, 0x80> makeClasses() {
    std::array<quint8, 0x80> t{};
    for (int c : {' ', '\t', '\n', '\r'})
        t[size_t(c)] |= kSpace;
    for (int c = 0; c < 0x80; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (letter || c == '_' || c == ':')
            t[size_t(c)] |= kNameStart | kNameChar;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            t[size_t(c)] |= kNameChar;
    }
    for (int c : {'<', '&', '\r', '\0'})
        t[size_t(c)] |= kTextStop;
    for (int c : {'<', '&', '\r', '\n', '\t', '"', '\'', '\0'})
        t[size_t(c)] |= kAttrStop;
    return t;
}
constexpr std::array<quint8, 0x80> kClasses = makeClasses();

inline bool isSurrogate(char16_t c) {
    return (c & 0xF800) == 0xD800;
}

// A document read again and again (the value lists' reader) keeps a decoding buffer of up to this
// many characters between reads.
constexpr qsizetype kKeptBuffer = 64 * 1024;

} // namespace

class PCMessageXML::Document::Reader {
public:
    Reader(Document& doc, QStringView text, std::span<const QLatin1StringView> valuesElements = {},
           qsizetype valuesLimit = 0, ChildReader* children = nullptr)
        : Reader(doc, text, reinterpret_cast<char16_t*>(doc.decoded_.data())) {
        valuesElements_ = valuesElements;
        valuesLimit_ = valuesLimit;
        children_ = children;
    }
    // Decodes into the given buffer, which holds as many characters as the text and eight more.
    Reader(Document& doc, QStringView text, char16_t* out)
        : doc_(doc), p_(text.utf16()), end_(text.utf16() + text.size()), out_(out) {}

    // The whole text: at most processing instructions before the root in a message, one root
    // element, blanks around. False for anything else.
    bool document(bool message) {
        skipSpace();
        while (message && p_ + 1 < end_ && p_[0] == u'<' && p_[1] == u'?') {
            p_ += 2;
            if (!name())
                return false;
            const char16_t* q = p_;
            while (q + 1 < end_ && *q && !(q[0] == u'?' && q[1] == u'>'))
                ++q;
            if (q + 1 >= end_ || !*q) // the parser stops at NUL
                return false;
            p_ = q + 2;
            skipSpace();
        }
        if (p_ >= end_ || *p_ != u'<' || !startTag())
            return false;
        while (!open_.empty()) {
            const Open top = open_.back();
            const char16_t* mark = p_;
            skipSpace();
            if (p_ + 1 >= end_)
                return false;
            Element& e = doc_.elements_[size_t(top.element)];
            // Blank text is dropped; in a message it is kept when it is all an element holds.
            const bool keep =
                *p_ != u'<' || (message && p_ != mark && p_[1] == u'/' && top.lastChild < 0 && !e.hasText);
            if (keep) {
                p_ = mark;
                if (!e.hasText && top.lastChild < 0 && !valuesElements_.empty() && *p_ == u'&' &&
                    isValuesElement(e.name) && escapedValues(e)) {
                    e.hasText = true;
                    continue;
                }
                QStringView t;
                if (!text(t))
                    return false;
                if (!e.hasText) {
                    e.text = t;
                    if (escaped_)
                        doc_.deferredTexts_.push_back(top.element);
                }
                e.hasText = true;
                continue;
            }
            if (p_[1] == u'/') {
                if (!endTag(e.name))
                    return false;
                open_.pop_back();
                if (open_.size() == 1)
                    tell(top.element);
            } else if (!startTag()) {
                return false; // comments, CDATA, instructions and declarations go to the parser
            }
        }
        skipSpace();
        doc_.decodedUsed_ = out_ - reinterpret_cast<const char16_t*>(doc_.decoded_.constData());
        return p_ == end_;
    }

    // Where the next decoded text would go.
    const char16_t* decoded() const { return out_; }

    // Element text up to the '<' that ends the text, decoded.
    bool elementText(QStringView& out) { return text(out); }
    // An attribute value from its opening quote, decoded over itself.
    bool attributeOverItself(QStringView& out) { return attributeValue(out, true); }

    // A values text of the simplest form, as the generic reading above would read it, into the
    // root's name and its children's names and texts. False for anything else.
    bool namedTexts(QStringView& rootName, QVarLengthArray<NamedText, 8>& texts) {
        const char16_t* n = ++p_; // '<', checked by the caller
        if (!name())
            return false;
        rootName = QStringView(n, p_);
        skipSpace();
        if (end_ - p_ >= 2 && p_[0] == u'/' && p_[1] == u'>') {
            p_ += 2;
            skipSpace();
            return p_ == end_;
        }
        if (p_ >= end_ || *p_ != u'>')
            return false;
        ++p_;
        for (;;) {
            skipSpace(); // blank text among elements is dropped
            if (end_ - p_ < 2 || *p_ != u'<')
                return false;
            if (p_[1] == u'/') {
                if (!endTag(rootName))
                    return false;
                skipSpace();
                return p_ == end_;
            }
            n = ++p_;
            if (!name())
                return false;
            const QStringView childName(n, p_);
            skipSpace();
            if (end_ - p_ >= 2 && p_[0] == u'/' && p_[1] == u'>') {
                p_ += 2;
                texts.append({childName, QStringView()});
                continue;
            }
            if (p_ >= end_ || *p_ != u'>')
                return false;
            ++p_;
            // A text of blanks alone is dropped, any other is kept whole.
            const char16_t* mark = p_;
            skipSpace();
            QStringView t;
            if (p_ < end_ && *p_ != u'<') {
                p_ = mark;
                if (!text(t))
                    return false;
            }
            if (end_ - p_ < 2 || p_[1] != u'/' || !endTag(childName))
                return false;
            texts.append({childName, t});
        }
    }

private:
    struct Open {
        qint32 element;
        qint32 lastChild;
    };

    // ---- a values text escaped as the element's text, read in one pass ----------------------------
    // The writers escape a values text as element text: its markup stands as "&lt;" and "&gt;",
    // its line ends as "&#13;" and line feed, and its own references behind "&amp;". Such a text
    // is read here from the message text at once, as it would read once decoded (readNamedTexts
    // on the decoded text), checking the message's references on the way. Anything else leaves
    // the text to be decoded and read again as usual.

    template <qsizetype N> bool at(const char16_t (&token)[N]) const {
        constexpr qsizetype n = N - 1;
        return end_ - p_ >= n && std::memcmp(p_, token, size_t(n) * sizeof(char16_t)) == 0;
    }
    // Steps over a reference of the message text, counting what decoding saves.
    void over(qsizetype length) {
        p_ += length;
        saved_ += length - 1;
    }
    // Whether the values text decoded so far is within the limit.
    bool withinLimit() const { return (p_ - valuesStart_) - saved_ <= valuesLimit_; }
    bool innerOpen() {
        if (!at(u"&lt;"))
            return false;
        over(4);
        return true;
    }
    bool innerClose() {
        if (p_ < end_ && *p_ == u'>') {
            ++p_;
            return true;
        }
        if (!at(u"&gt;"))
            return false;
        over(4);
        return true;
    }
    // Blanks as the decoded text has them: written as they are, CR as its reference.
    void innerSpace() {
        for (;;) {
            if (p_ < end_ && (*p_ == u' ' || *p_ == u'\t' || *p_ == u'\n'))
                ++p_;
            else if (at(u"&#13;"))
                over(5);
            else
                return;
        }
    }
    bool innerName(QStringView expected) {
        if (end_ - p_ < expected.size() || std::memcmp(p_, expected.utf16(), size_t(expected.size()) * 2) != 0)
            return false;
        p_ += expected.size();
        return true;
    }
    // "</name>" of the inner text after its "<".
    bool innerEndTag(QStringView name) {
        if (p_ >= end_ || *p_ != u'/')
            return false;
        ++p_;
        if (!innerName(name))
            return false;
        innerSpace();
        return innerClose();
    }

    // The inner text's element text up to its '<' ("&lt;", where it leaves the read position):
    // a view into the message text when neither layer needed decoding, else into the buffer.
    bool escapedText(QStringView& out) {
        const char16_t* start = p_;
        char16_t* const begin = out_;
        char16_t* o = begin;
        bool decoded = false;
        for (;;) {
            // A run longer than the text may still hold is not copied to the end only to be
            // given up: one character past what the limit allows fails it as well. None at all
            // between two references.
            if (p_ < end_ && *p_ != u'&')
                textRun(o, p_ + std::max<qsizetype>(0, valuesLimit_ - ((p_ - valuesStart_) - saved_) + 1));
            if (p_ >= end_ || !withinLimit())
                return false;
            const char16_t c = *p_;
            if (c == u'&') {
                if (at(u"&lt;"))
                    break;
                decoded = true;
                if (at(u"&amp;")) { // a reference of the inner text, its characters as they are
                    over(5);
                    // Mostly the markup of a text that the inner text escapes in turn.
                    if (at(u"lt;")) {
                        *o++ = u'<';
                        p_ += 3;
                    } else if (at(u"gt;")) {
                        *o++ = u'>';
                        p_ += 3;
                    } else if (!referenceAt(p_, o)) {
                        return false;
                    }
                } else if (at(u"&gt;")) {
                    over(4);
                    *o++ = u'>';
                } else if (at(u"&quot;")) {
                    over(6);
                    *o++ = u'"';
                } else if (at(u"&apos;")) {
                    over(6);
                    *o++ = u'\'';
                } else {
                    return false;
                }
            } else if (isSurrogate(c)) {
                if (!pair())
                    return false;
                *o++ = p_[-2];
                *o++ = p_[-1];
            } else {
                return false; // the message text ends inside the value, CR or NUL
            }
        }
        if (!decoded) {
            out = QStringView(start, p_);
            return true;
        }
        out = QStringView(begin, o);
        out_ = o;
        return true;
    }

    bool escapedValuesBody(QStringView& rootName) {
        if (!innerOpen())
            return false;
        // The declaration, up to its first "?>": the one the writers write taken at once.
        static constexpr char16_t written[] = u"?xml version=\"1.0\" encoding=\"GB2312\"?&gt;";
        if (at(written)) {
            p_ += std::size(written) - 1;
            saved_ += 3; // its "&gt;" decodes to one character
            innerSpace();
            if (!innerOpen())
                return false;
        } else if (p_ < end_ && *p_ == u'?') {
            ++p_;
            for (;;) {
                if (p_ >= end_)
                    return false;
                const char16_t c = *p_;
                if (c == u'?') {
                    ++p_;
                    if (innerClose())
                        break;
                    continue;
                }
                if (c == u'&' || c == u'<' || c == u'\r' || c == 0 || isSurrogate(c))
                    return false;
                ++p_;
            }
            innerSpace();
            if (!innerOpen())
                return false;
        }
        const char16_t* n = p_;
        if (!name())
            return false;
        rootName = QStringView(n, p_);
        innerSpace();
        if (p_ < end_ && *p_ == u'/') {
            ++p_;
            if (!innerClose())
                return false;
        } else {
            if (!innerClose())
                return false;
            for (;;) {
                innerSpace();
                if (!innerOpen())
                    return false;
                if (p_ < end_ && *p_ == u'/') {
                    if (!innerEndTag(rootName))
                        return false;
                    break;
                }
                n = p_;
                if (!name())
                    return false;
                const QStringView childName(n, p_);
                innerSpace();
                if (p_ < end_ && *p_ == u'/') {
                    ++p_;
                    if (!innerClose())
                        return false;
                    doc_.named_.push_back({childName, QStringView()});
                    continue;
                }
                if (!innerClose())
                    return false;
                // A text of blanks alone is dropped, any other is kept whole.
                const char16_t* mark = p_;
                while (p_ < end_ && (*p_ == u' ' || *p_ == u'\t' || *p_ == u'\n'))
                    ++p_;
                QStringView t;
                if (!at(u"&lt;")) {
                    p_ = mark;
                    if (!escapedText(t))
                        return false;
                }
                if (!innerOpen() || !innerEndTag(childName) || !withinLimit())
                    return false;
                doc_.named_.push_back({childName, t});
            }
        }
        innerSpace();
        return p_ < end_ && *p_ == u'<' && withinLimit(); // where the message text goes on
    }

    // Reads the element's text as an escaped values text; false (nothing read) when it is not one
    // in the writers' form.
    bool escapedValues(Element& e) {
        const char16_t* const start = p_;
        char16_t* const out = out_;
        const size_t named = doc_.named_.size();
        valuesStart_ = start;
        saved_ = 0;
        QStringView rootName;
        if (!escapedValuesBody(rootName)) {
            p_ = start;
            out_ = out;
            doc_.named_.resize(named);
            return false;
        }
        ValuesAt v;
        v.rootName = rootName;
        v.first = qint32(named);
        v.count = qint32(doc_.named_.size() - named);
        v.size = (p_ - start) - saved_;
        e.values = qint32(doc_.valuesAt_.size());
        e.text = QStringView(start, p_);
        doc_.valuesAt_.push_back(v);
        return true;
    }

    bool isValuesElement(QStringView name) const {
        for (const QLatin1StringView v : valuesElements_)
            if (same(name, v))
                return true;
        return false;
    }

    void skipSpace() {
        // Every blank is at most a space.
        while (p_ < end_ && *p_ <= u' ' && (kClasses[*p_] & kSpace))
            ++p_;
    }

    // Steps over a name; false when there is none or it holds a lone surrogate.
    bool name() {
        if (p_ >= end_)
            return false;
        // The first character, then the rest: names are short, and most are ASCII.
        if (*p_ < 0x80) {
            if (!(kClasses[*p_] & kNameStart))
                return false;
            ++p_;
        } else if (!isSurrogate(*p_)) {
            ++p_;
        } else if (!pair()) {
            return false;
        }
        while (p_ < end_) {
            const char16_t c = *p_;
            if (c < 0x80) {
                if (!(kClasses[c] & kNameChar))
                    break;
                ++p_;
            } else if (!isSurrogate(c)) {
                ++p_;
            } else if (!pair()) {
                return false;
            }
        }
        return true;
    }

    // Steps over a surrogate pair; false for a lone surrogate.
    bool pair() {
        if (*p_ >= 0xDC00 || p_ + 1 >= end_ || (p_[1] & 0xFC00) != 0xDC00)
            return false;
        p_ += 2;
        return true;
    }

    bool startTag() {
        ++p_; // '<'
        const char16_t* n = p_;
        if (!name())
            return false;
        const qint32 index = qint32(doc_.elements_.size());
        Element e;
        e.name = QStringView(n, p_);
        e.firstAttribute = qint32(doc_.attributes_.size());
        bool open = true;
        for (;;) {
            const char16_t* before = p_;
            skipSpace();
            if (p_ >= end_)
                return false;
            if (*p_ == u'>') {
                ++p_;
                break;
            }
            if (*p_ == u'/') {
                if (p_ + 1 >= end_ || p_[1] != u'>')
                    return false;
                p_ += 2;
                open = false;
                break;
            }
            const char16_t* a = p_;
            if (p_ == before || !name())
                return false;
            const QStringView attrName(a, p_);
            skipSpace();
            if (p_ >= end_ || *p_ != u'=')
                return false;
            ++p_;
            skipSpace();
            QStringView value;
            if (p_ >= end_ || (*p_ != u'"' && *p_ != u'\'') || !attributeValue(value))
                return false;
            doc_.attributes_.push_back({attrName, value});
            if (escaped_)
                doc_.deferredAttributes_.push_back(qint32(doc_.attributes_.size() - 1));
        }
        e.attributeCount = qint32(doc_.attributes_.size()) - e.firstAttribute;
        doc_.elements_.push_back(e);
        if (!open_.empty()) {
            Open& parent = open_.back();
            if (open_.size() == 1 && children_)
                child_ = {e.firstAttribute, qint32(doc_.valuesAt_.size()), qint32(doc_.named_.size()),
                          parent.lastChild};
            if (parent.lastChild < 0)
                doc_.elements_[size_t(parent.element)].firstChild = index;
            else
                doc_.elements_[size_t(parent.lastChild)].nextSibling = index;
            parent.lastChild = index;
        }
        if (open)
            open_.push_back({index, -1});
        else if (open_.size() == 1)
            tell(index);
        return true;
    }

    // A child of the root read whole.
    void tell(qint32 element) {
        if (!children_)
            return;
        switch (children_->readChild(element)) {
        case ChildReader::Next::Drop: {
            // The child's elements, attributes and values texts are the last ones read.
            doc_.elements_.resize(size_t(element));
            doc_.attributes_.resize(size_t(child_.firstAttribute));
            doc_.valuesAt_.resize(size_t(child_.firstValues));
            doc_.named_.resize(size_t(child_.firstNamed));
            Open& root = open_.front();
            root.lastChild = child_.previous;
            (child_.previous < 0 ? doc_.elements_[size_t(root.element)].firstChild
                                 : doc_.elements_[size_t(child_.previous)].nextSibling) = -1;
            break;
        }
        case ChildReader::Next::Keep:
            break;
        case ChildReader::Next::Stop:
            children_ = nullptr;
            break;
        }
    }

    bool endTag(QStringView expected) {
        p_ += 2; // "</"
        if (end_ - p_ < expected.size() || std::memcmp(p_, expected.utf16(), size_t(expected.size()) * 2) != 0)
            return false;
        p_ += expected.size();
        skipSpace();
        if (p_ >= end_ || *p_ != u'>')
            return false;
        ++p_;
        return true;
    }

    // Steps over characters that need no decoding (copying them when asked), up to one of the
    // stop class or the end; false at a lone surrogate.
    template <bool copy> bool run(quint8 stops, char16_t*& o) {
        for (;;) {
            plainRun<copy>(o);
            if (p_ >= end_)
                return true;
            const char16_t c = *p_;
            if (c < 0x80) {
                if (kClasses[c] & stops)
                    return true;
            } else if (isSurrogate(c)) {
                if (!pair())
                    return false;
                if constexpr (copy) {
                    *o++ = p_[-2];
                    *o++ = p_[-1];
                }
                continue;
            }
            if constexpr (copy)
                *o++ = c;
            ++p_;
        }
        return true;
    }

    // Steps over (copying when asked) characters that are surely no stop of an attribute value,
    // eight at a time; stops before one that might be (control characters, quotes, '<', '&',
    // surrogates) or fewer than eight from the end. Copies at full width, as textRun does.
    template <bool copy> void plainRun([[maybe_unused]] char16_t*& o) {
#ifdef __SSE2__
        const __m128i lt = _mm_set1_epi16('<'), amp = _mm_set1_epi16('&'), dq = _mm_set1_epi16('"'),
                      sq = _mm_set1_epi16('\''), control = _mm_set1_epi16(0x1F), zero = _mm_setzero_si128(),
                      high = _mm_set1_epi16(short(0xF800)), surrogate = _mm_set1_epi16(short(0xD800));
        while (end_ - p_ >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            // Decoding over itself (an attribute value), the eight would overwrite characters not
            // read yet: copied once their count is known.
            if constexpr (copy)
                if (!inPlace_)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
            const __m128i stop =
                _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, amp)),
                                          _mm_or_si128(_mm_cmpeq_epi16(v, dq), _mm_cmpeq_epi16(v, sq))),
                             _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(v, control), zero),
                                          _mm_cmpeq_epi16(_mm_and_si128(v, high), surrogate)));
            const int bits = _mm_movemask_epi8(stop);
            const int n = bits == 0 ? 8 : __builtin_ctz(unsigned(bits)) / 2;
            if constexpr (copy)
                if (inPlace_)
                    std::memmove(o, p_, size_t(n) * 2);
            p_ += n;
            if constexpr (copy)
                o += n;
            if (n < 8)
                return;
        }
#endif
    }

    // Copies element text up to the next '<', '&', CR, NUL or surrogate, eight characters at a
    // time, and not past `stop` (the end of the text when none). Decoding never lengthens a text,
    // so the write position in the buffer stays at or before the read position in the text, and
    // the eight characters always fit.
    template <bool copy = true> void textRun([[maybe_unused]] char16_t*& o, const char16_t* stop = nullptr) {
        const char16_t* const end = stop && stop < end_ ? stop : end_;
#ifdef __SSE2__
        const __m128i lt = _mm_set1_epi16('<'), amp = _mm_set1_epi16('&'), cr = _mm_set1_epi16('\r');
        const __m128i zero = _mm_setzero_si128(), high = _mm_set1_epi16(short(0xF800)),
                      surrogate = _mm_set1_epi16(short(0xD800));
        while (end - p_ >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            const __m128i stops =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, amp)),
                             _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, zero)),
                                          _mm_cmpeq_epi16(_mm_and_si128(v, high), surrogate)));
            const int bits = _mm_movemask_epi8(stops);
            if (bits == 0) {
                if constexpr (copy) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
                    o += 8;
                }
                p_ += 8;
                continue;
            }
            const int n = __builtin_ctz(unsigned(bits)) / 2;
            if constexpr (copy) {
                // Decoding in place, the eight would overwrite characters not read yet.
                if (inPlace_)
                    std::memmove(o, p_, size_t(n) * 2);
                else
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
                o += n;
            }
            p_ += n;
            return;
        }
#endif
        while (p_ < end) {
            const char16_t c = *p_;
            if (c < 0x80 ? (kClasses[c] & kTextStop) != 0 : isSurrogate(c))
                return;
            if constexpr (copy)
                *o++ = c;
            ++p_;
        }
    }

    // Element text up to the next '<', references and line ends decoded: a view into the text
    // when nothing needed decoding, else into the buffer.
    bool text(QStringView& out) {
        return checking_ ? textOf<false>(out) : textOf<true>(out);
    }

    // Without write, nothing is written (the text as it stands, and whether it needs decoding,
    // escaped_); references are read into a scratch pair.
    template <bool write> bool textOf(QStringView& out) {
        const char16_t* start = p_;
        char16_t scratch[2];
        // In place, a text is decoded over itself: never longer, it stays inside its own span,
        // so the names and texts around it stay as they are.
        char16_t* const begin = !write ? scratch : inPlace_ ? const_cast<char16_t*>(start) : out_;
        char16_t* o = begin;
        bool decoded = false;
        if (!write)
            escaped_ = false;
        for (;;) {
            if (!write)
                o = scratch;
            textRun<write>(o);
            if (p_ >= end_)
                return false;
            const char16_t c = *p_;
            if (c == u'<')
                break;
            decoded = true;
            if (!write)
                escaped_ = true;
            if (c == u'&') {
                if (!reference(o))
                    return false;
            } else if (c == u'\r') { // CR LF and a lone CR read as LF
                if (write)
                    *o++ = u'\n';
                if (++p_ < end_ && *p_ == u'\n')
                    ++p_;
            } else if (isSurrogate(c)) {
                if (!pair())
                    return false;
                if (write) {
                    *o++ = p_[-2];
                    *o++ = p_[-1];
                }
            } else {
                return false; // NUL
            }
        }
        if (!write || !decoded) {
            out = QStringView(start, p_);
            return true;
        }
        out = QStringView(begin, o);
        if (!inPlace_)
            out_ = o;
        return true;
    }

    // Attribute value between quotes; blanks other than the space read as spaces (CR LF as one).
    // Over itself: decoded inside its own quotes.
    bool attributeValue(QStringView& out, bool overItself = false) {
        if (inPlace_ && !overItself)
            return false; // no plain values text has attributes
        escaped_ = false;
        const char16_t quote = *p_++;
        const char16_t* start = p_;
        char16_t* o = nullptr;
        if (!run<false>(kAttrStop, o) || p_ >= end_)
            return false;
        if (*p_ == quote) {
            out = QStringView(start, p_++);
            return true;
        }
        return checking_ ? escapedAttribute<false>(out, quote, start, overItself)
                         : escapedAttribute<true>(out, quote, start, overItself);
    }

    // The rest of attributeValue from its first character to decode on. Without write, nothing
    // is written (the value as it stands, escaped_ set); references are read into a scratch pair.
    template <bool write>
    bool escapedAttribute(QStringView& out, char16_t quote, const char16_t* start, bool overItself) {
        char16_t scratch[2];
        char16_t* const begin = !write ? scratch : overItself ? const_cast<char16_t*>(start) : out_;
        if (write && !overItself)
            std::memcpy(begin, start, size_t(p_ - start) * 2);
        char16_t* o = write ? begin + (p_ - start) : scratch;
        if (!write)
            escaped_ = true;
        for (;;) {
            if (!write)
                o = scratch;
            const char16_t c = *p_;
            if (c == quote)
                break;
            if (c == u'&') {
                if (!reference(o))
                    return false;
            } else if (c == u'"' || c == u'\'') {
                if (write)
                    *o++ = c;
                ++p_;
            } else if (c == u'\t' || c == u'\n') {
                if (write)
                    *o++ = u' ';
                ++p_;
            } else if (c == u'\r') {
                if (write)
                    *o++ = u' ';
                if (++p_ < end_ && *p_ == u'\n')
                    ++p_;
            } else {
                return false; // '<' or NUL
            }
            if (!run<write>(kAttrStop, o) || p_ >= end_)
                return false;
        }
        ++p_;
        if (!write) {
            out = QStringView(start, p_ - 1);
            return true;
        }
        out = QStringView(begin, o);
        if (!overItself)
            out_ = o;
        return true;
    }

    // The five predefined entities and character references to a character other than NUL
    // or a surrogate; anything else the parser handles in its own way.
    bool reference(char16_t*& o) {
        return referenceAt(p_ + 1, o);
    }

    // The reference whose '&' stands before q.
    bool referenceAt(const char16_t* q, char16_t*& o) {
        if (q < end_ && *q == u'#') {
            ++q;
            const bool hex = q < end_ && *q == u'x';
            if (hex)
                ++q;
            char32_t value = 0;
            int digits = 0;
            for (; q < end_ && *q != u';'; ++q) {
                const char16_t c = *q;
                const char16_t lower = c | 0x20;
                int d;
                if (c >= u'0' && c <= u'9')
                    d = c - u'0';
                else if (hex && lower >= u'a' && lower <= u'f')
                    d = lower - u'a' + 10;
                else
                    return false;
                if (++digits > 7)
                    return false;
                value = value * (hex ? 16 : 10) + char32_t(d);
            }
            if (q >= end_ || digits == 0 || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                return false;
            if (value >= 0x10000) {
                *o++ = char16_t(0xD800 + ((value - 0x10000) >> 10));
                *o++ = char16_t(0xDC00 + ((value - 0x10000) & 0x3FF));
            } else {
                *o++ = char16_t(value);
            }
            p_ = q + 1;
            return true;
        }
        // The five predefined entities, told apart by their first letter.
        auto entity = [&](const char16_t* rest, qsizetype length, char16_t c) {
            if (end_ - q < length)
                return false;
            for (qsizetype i = 1; i < length; ++i)
                if (q[i] != rest[i - 1])
                    return false;
            *o++ = c;
            p_ = q + length;
            return true;
        };
        if (q >= end_)
            return false;
        switch (*q) {
        case u'l':
            return entity(u"t;", 3, u'<');
        case u'g':
            return entity(u"t;", 3, u'>');
        case u'a':
            return entity(u"mp;", 4, u'&') || entity(u"pos;", 5, u'\'');
        case u'q':
            return entity(u"uot;", 5, u'"');
        default:
            return false;
        }
    }

    Document& doc_;
    const char16_t* p_;
    const char16_t* const end_;
    char16_t* out_; // where the next decoded text goes
    const bool inPlace_ = doc_.readingInPlace_;
    // Only finding where texts need decoding, writing nothing (textOf and escapedAttribute without write); escaped_:
    // the text or attribute value read last needs it.
    const bool checking_ = doc_.checking_;
    bool escaped_ = false;
    QVarLengthArray<Open, 32> open_;
    std::span<const QLatin1StringView> valuesElements_;
    qsizetype valuesLimit_ = 0;
    const char16_t* valuesStart_ = nullptr; // the escaped values text being read
    qsizetype saved_ = 0;                   // characters that decoding it saves
    ChildReader* children_ = nullptr;       // told of the root's children read
    // Where the child of the root read last begins, and the child before it (-1: none).
    struct Child {
        qint32 firstAttribute = 0;
        qint32 firstValues = 0;
        qint32 firstNamed = 0;
        qint32 previous = -1;
    } child_;
};

namespace {
// Parses a message text with the XML library, in place in the buffer (which must live as long as
// the document); XMLError when the text is not well-formed or holds no element.
pugi::xml_node parse(pugi::xml_document& doc, QByteArray& buffer, QStringView text) {
    buffer = text.toUtf8();
    // Parsed in place: the document points into the buffer. A text made only of blanks is kept
    // when it is all an element holds (a return value of blanks).
    pugi::xml_parse_result r = doc.load_buffer_inplace(
        buffer.data(), size_t(buffer.size()), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!r)
        throw XMLError(
            QStringLiteral("XML解析错误:%1 (位置 %2)").arg(QString::fromUtf8(r.description())).arg(r.offset));
    pugi::xml_node root = doc.document_element();
    if (!root)
        throw XMLError(QStringLiteral("XML解析错误:没有根元素"));
    return root;
}

} // namespace

PCMessageXML::Document::Document() = default;
PCMessageXML::Document::~Document() = default;

void PCMessageXML::Document::reserveDecoded(qsizetype size) {
    // Decoding only ever shortens a text, so a buffer of its length holds every decoded part.
    decodedUsed_ = 0;
    // A buffer still shared (its texts kept by what the last read made) is left to its holders.
    if (decoded_.size() < size || !decoded_.isDetached()) {
        decoded_ = QString();
        decoded_ = QString(size, Qt::Uninitialized);
    }
}

void PCMessageXML::Document::reset() {
    elements_.clear();
    attributes_.clear();
    owned_.clear();
    valuesAt_.clear();
    named_.clear();
    deferredTexts_.clear();
    deferredAttributes_.clear();
}

bool PCMessageXML::Document::read(QStringView text, bool message, std::span<const QLatin1StringView> valuesElements,
                                  qsizetype valuesLimit, ChildReader* children) {
    reset();
    if (readingInPlace_)
        return Reader(*this, text).document(message);
    inPlace_ = QString();
    // About one element per 200 characters and an attribute per 60 in a batch of many commands,
    // and a values text of two names per 400, reserved rather than grown and copied, up to what a
    // text of some hundred thousand characters holds: a longer text is mostly a few large values
    // (a data set's XML data escaped as a result's values), whose estimate would stand megabytes
    // beside the text and its decoded values; a long text of many elements grows the lists past it.
    // A reader that drops the children it is told of needs few of them at a time.
    constexpr qsizetype kReservedElements = 1024;
    constexpr qsizetype kReservedAttributes = 4096;
    const qsizetype elements = children ? 64 : std::min(text.size() / 200 + 8, kReservedElements);
    elements_.reserve(size_t(elements));
    attributes_.reserve(size_t(children ? 256 : std::min(text.size() / 60 + 8, kReservedAttributes)));
    if (!valuesElements.empty() && !children) {
        valuesAt_.reserve(size_t(std::min(elements, text.size() / 400 + 8)));
        named_.reserve(size_t(std::min(text.size() / 200 + 8, 2 * kReservedElements)));
    }
    // A check writes nothing: no buffer.
    if (!checking_)
        reserveDecoded(text.size());
    return Reader(*this, text, valuesElements, valuesLimit, children).document(message);
}

void PCMessageXML::Document::readMessage(QStringView text, QLatin1StringView valuesElement, qsizetype valuesLimit) {
    if (valuesElement.isEmpty())
        readMessage(text, std::span<const QLatin1StringView>(), valuesLimit);
    else
        readMessage(text, std::span<const QLatin1StringView>(&valuesElement, 1), valuesLimit);
}

void PCMessageXML::Document::readMessage(QStringView text, std::span<const QLatin1StringView> valuesElements,
                                         qsizetype valuesLimit, ChildReader* children) {
    message_ = text;
    if (read(text, true, valuesElements, valuesLimit, children))
        return;
    if (children)
        children->restart();
    QByteArray buffer;
    pugi::xml_document doc;
    readParsed(parse(doc, buffer, text));
}

bool PCMessageXML::Document::valuesBody(QStringView& text) {
    // As the value list's document loads it: trimmed, its own declaration (or first
    // processing instruction) dropped, the rest read as one element.
    while (!text.isEmpty() && text.front().unicode() <= ' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back().unicode() <= ' ')
        text.chop(1);
    if (text.size() >= 2 && text[0] == u'<' && text[1] == u'?') {
        qsizetype end = 1;
        while (end + 1 < text.size() && !(text[end] == u'?' && text[end + 1] == u'>'))
            ++end;
        if (end + 1 >= text.size())
            return false;
        text = text.sliced(end + 2);
    }
    return true;
}

void PCMessageXML::Document::readMessageInPlace(QString text) {
    // A text still shared is copied here, as the buffer of a read beside it would have been.
    QString held = std::move(text);
    held.detach();
    // Nothing is written until the whole text is known to be read in place: a text beyond that
    // goes to the parser as it stands.
    checking_ = true;
    bool read = false;
    try {
        message_ = held;
        read = this->read(held, true);
    } catch (...) {
        checking_ = false;
        throw;
    }
    checking_ = false;
    inPlace_ = std::move(held); // moved, its characters stay where the views point
    message_ = QStringView();
    if (!read) {
        QByteArray buffer;
        pugi::xml_document doc;
        readParsed(parse(doc, buffer, inPlace_));
        inPlace_ = QString();
        return;
    }
    // Each text and attribute value decoded inside its own span, which it never outgrows: the
    // character after it (the '<' or quote that ended it) stays, and so does every other span.
    readingInPlace_ = true;
    for (const qint32 i : deferredTexts_) {
        QStringView& t = elements_[size_t(i)].text;
        Reader reader(*this, QStringView(t.utf16(), t.size() + 1), nullptr);
        reader.elementText(t);
    }
    for (const qint32 i : deferredAttributes_) {
        QStringView& v = attributes_[size_t(i)].value;
        Reader reader(*this, QStringView(v.utf16() - 1, v.size() + 2), nullptr);
        reader.attributeOverItself(v);
    }
    readingInPlace_ = false;
    deferredTexts_.clear();
    deferredAttributes_.clear();
}

bool PCMessageXML::Document::readsInPlace(QStringView text) {
    bool read = false;
    if (valuesBody(text)) {
        readingInPlace_ = true;
        checking_ = true;
        read = this->read(text, false);
        readingInPlace_ = false;
        checking_ = false;
    }
    elements_.clear();
    attributes_.clear();
    return read;
}

bool PCMessageXML::Document::readValues(QStringView text) {
    return valuesBody(text) && read(text, false);
}

bool PCMessageXML::Document::readNamedTexts(QStringView text, QStringView& rootName,
                                            QVarLengthArray<NamedText, 8>& texts) {
    texts.clear();
    if (!valuesBody(text))
        return false;
    // The reading above skips blanks before the root; the body is trimmed but for a declaration.
    qsizetype start = 0;
    while (start < text.size() && text[start].unicode() < 0x80 && (kClasses[text[start].unicode()] & kSpace))
        ++start;
    if (start >= text.size() || text[start] != u'<')
        return false;
    reset();
    reserveDecoded(text.size());
    Reader reader(*this, text.sliced(start));
    const bool read = reader.namedTexts(rootName, texts);
    decodedUsed_ = reader.decoded() - reinterpret_cast<const char16_t*>(decoded_.constData());
    return read;
}

bool PCMessageXML::Document::readValuesInPlace(QString text) {
    inPlace_ = std::move(text);
    inPlace_.detach();
    QStringView body(inPlace_);
    bool read = false;
    if (valuesBody(body)) {
        readingInPlace_ = true;
        read = this->read(body, false);
        readingInPlace_ = false;
    }
    if (!read) {
        inPlace_ = QString();
        elements_.clear();
        attributes_.clear();
    }
    return read;
}

bool PCMessageXML::Document::takesInPlace(int element) const {
    const QStringView t = text(element);
    const char16_t* b = reinterpret_cast<const char16_t*>(inPlace_.constData());
    return !inPlace_.isNull() && t.size() > kKeptBuffer && t.utf16() >= b &&
           t.utf16() + t.size() <= b + inPlace_.size();
}

QString PCMessageXML::Document::takeDecoded(int element) {
    const QStringView t = text(element);
    const char16_t* buffer = reinterpret_cast<const char16_t*>(decoded_.constData());
    if (t.isEmpty() || t.utf16() != buffer || t.size() != decodedUsed_)
        return QString();
    return takeText(element);
}

void PCMessageXML::Document::readAgain() {
    const QStringView text = message_;
    readMessage(text);
}

void PCMessageXML::Document::shrink() {
    inPlace_ = QString();
    if (decoded_.size() > kKeptBuffer)
        decoded_ = QString();
    if (elements_.capacity() > 1024) {
        elements_ = {};
        attributes_ = {};
    }
    // The lists of a small read are kept for the next.
    auto letGo = [](auto& list) {
        if (list.capacity() > 1024)
            list = {};
        else
            list.clear();
    };
    letGo(owned_);
    letGo(valuesAt_);
    letGo(named_);
}

QStringView PCMessageXML::Document::own(QString text) {
    owned_.push_back(std::move(text)); // a moved QString keeps its characters where they are
    return owned_.back();
}

void PCMessageXML::Document::readParsed(const pugi::xml_node& root) {
    reset();
    auto make = [this](const pugi::xml_node& n) {
        Element e;
        e.name = own(XMLNode::fromUtf8(n.name()));
        e.firstAttribute = qint32(attributes_.size());
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            attributes_.push_back({own(XMLNode::fromUtf8(a.name())), own(XMLNode::fromUtf8(a.value()))});
        e.attributeCount = qint32(attributes_.size()) - e.firstAttribute;
        QString text;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                text += XMLNode::fromUtf8(c.value());
                e.hasText = true;
            }
        e.text = own(std::move(text));
        elements_.push_back(e);
        return qint32(elements_.size() - 1);
    };
    // Walked with a list rather than recursion: a hostile text may nest deeply.
    std::vector<std::pair<pugi::xml_node, qint32>> todo{{root, make(root)}};
    while (!todo.empty()) {
        const auto [node, index] = todo.back();
        todo.pop_back();
        qint32 last = -1;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            const qint32 k = make(c);
            (last < 0 ? elements_[size_t(index)].firstChild : elements_[size_t(last)].nextSibling) = k;
            last = k;
            todo.emplace_back(c, k);
        }
    }
}

void PCMessageXML::Document::attributes(int element, const QLatin1StringView* names, QStringView* values,
                                        int count) const {
    const Element& e = elements_[size_t(element)];
    // The writers write the attributes in the order asked for: while each is the next name, it
    // is taken at one test. Any other order, a missing or a repeated name starts over below.
    const Attribute* const first = attributes_.data() + e.firstAttribute;
    int k = 0;
    while (k < e.attributeCount && k < count && same(first[k].name, names[k])) {
        values[k] = first[k].value;
        ++k;
    }
    if (k == e.attributeCount) {
        for (int i = k; i < count; ++i)
            values[i] = QStringView();
        return;
    }
    quint32 found = 0;
    for (int i = 0; i < count; ++i)
        values[i] = QStringView();
    // One pass: with the attributes in the order asked for, each matches at its first test.
    for (qint32 a = e.firstAttribute; a < e.firstAttribute + e.attributeCount; ++a)
        for (int i = 0; i < count; ++i)
            if (!(found & (1u << i)) && same(attributes_[size_t(a)].name, names[i])) {
                values[i] = attributes_[size_t(a)].value;
                found |= 1u << i;
                break;
            }
}

QStringView PCMessageXML::Document::attribute(int element, QLatin1StringView name) const {
    const Element& e = elements_[size_t(element)];
    for (qint32 i = e.firstAttribute; i < e.firstAttribute + e.attributeCount; ++i)
        if (same(attributes_[size_t(i)].name, name))
            return attributes_[size_t(i)].value;
    return QStringView();
}

int PCMessageXML::Document::child(int element, QLatin1StringView name) const {
    for (int c = elements_[size_t(element)].firstChild; c >= 0; c = elements_[size_t(c)].nextSibling)
        if (same(elements_[size_t(c)].name, name))
            return c;
    return -1;
}

QStringView PCMessageXML::Document::text(int element) const {
    if (element < 0)
        return QStringView();
    const Element& e = elements_[size_t(element)];
    if (e.firstChild >= 0)
        throw XMLNode::holdsElementsError(e.name.toString());
    if (e.values < 0)
        return e.text;
    ValuesAt& v = valuesAt_[size_t(e.values)];
    if (!v.isDecoded) {
        // Read already, so well-formed: decoded as the read would have, up to the '<' that
        // follows the text in the message.
        QString& buffer = owned_.emplace_back(e.text.size() + 8, Qt::Uninitialized);
        Reader reader(const_cast<Document&>(*this), QStringView(e.text.utf16(), e.text.size() + 1),
                      reinterpret_cast<char16_t*>(buffer.data()));
        reader.elementText(v.decoded);
        v.isDecoded = true;
    }
    return v.decoded;
}

bool PCMessageXML::Document::valuesRead(int element, ValuesText& out) const {
    if (element < 0)
        return false;
    const Element& e = elements_[size_t(element)];
    if (e.values < 0 || e.firstChild >= 0)
        return false;
    const ValuesAt& v = valuesAt_[size_t(e.values)];
    out.rootName = v.rootName;
    out.texts = named_.data() + v.first;
    out.count = v.count;
    out.size = v.size;
    return true;
}

QString PCMessageXML::Document::takeText(int element) {
    const QStringView t = text(element);
    if (takesInPlace(element)) {
        QString out = std::move(inPlace_);
        inPlace_ = QString();
        char16_t* o = reinterpret_cast<char16_t*>(out.data());
        if (!t.isEmpty()) // an empty text may be a null view
            std::memmove(o, t.utf16(), size_t(t.size()) * 2);
        out.truncate(t.size());
        out.squeeze();
        elements_[size_t(element)].text = QStringView();
        return out;
    }
    const char16_t* buffer = reinterpret_cast<const char16_t*>(decoded_.constData());
    if (t.isEmpty() || t.utf16() != buffer || t.size() != decodedUsed_)
        return t.toString();
    QString out = std::move(decoded_);
    decoded_ = QString();
    decodedUsed_ = 0;
    elements_[size_t(element)].text = QStringView();
    out.truncate(t.size());
    out.squeeze();
    return out;
}

bool PCMessageXML::Document::isNamed(int element, QLatin1StringView upperName) const {
    const QStringView n = elements_[size_t(element)].name;
    if (n.size() != upperName.size())
        return false;
    for (qsizetype i = 0; i < n.size(); ++i) {
        const char16_t c = n[i].unicode();
        if ((c >= u'a' && c <= u'z' ? c - 32 : c) != char16_t(upperName[i].unicode()))
            return false;
    }
    return true;
}
