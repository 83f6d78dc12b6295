#pragma once
// Writing and reading helpers shared by value lists and the command and result messages. The
// texts are written by hand (attribute order is part of the wire format, and a batch can carry
// megabytes of nested escaped text), each layer in one pass. They are read in place from the
// caller's UTF-16 text by a small reader of the XML that the system's writers produce; a text
// beyond that (comments, CDATA, declarations inside, unusual references, malformed texts) goes
// to the XML parser, which reads or refuses it exactly as it always has.
#include "core/base/XMLNode.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <span>
#include <vector>

class PCMessageXML {
public:
    PCMessageXML() = delete;

    static constexpr int kLongestEscape = 10;
    // How the characters below 0x40 are written in one escaping (empty: as they are); every
    // character from 0x40 up is written as it is.
    struct Escaping {
        char16_t with[0x40][kLongestEscape];
        quint8 extra[0x40]; // characters added
    };
    // Element text of a message: &, <, >, and control characters but tab and line feed as
    // references (CR too, so that it survives the reader's line-end handling).
    static const Escaping kText;
    // Attribute value of a message: as element text, plus the double quote, tab and line feed.
    static const Escaping kAttribute;
    // Element text of a values text, as the XML library writes it: &, <, >, and control
    // characters but tab and line feed as two-digit references ("&#01;", "&#13;").
    static const Escaping kValue;
    // A values text's element text as it stands escaped inside a message: kValue, then kText.
    static const Escaping kValueInText;

    // Writes at the end of a string straight into its buffer, which grows in large steps rather
    // than with every piece: a batch text is thousands of short names, values and markup. The
    // string holds what was written (and nothing more) once the writer is gone; until then it
    // must not be used otherwise.
    class Writer {
    public:
        explicit Writer(QString& out);
        ~Writer() {
            if (base_)
                out_.resize(p_ - base_);
        }
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        // Where the next n characters go; advance() then tells how many were written.
        char16_t* room(qsizetype n) {
            if (end_ - p_ < n)
                grow(n);
            return p_;
        }
        void advance(char16_t* to) { p_ = to; }
        // Characters in the string so far, what was there before the writer included.
        qsizetype written() const { return p_ - base_; }
        void put(char16_t c) {
            room(1);
            *p_++ = c;
        }
        void put(QStringView text) {
            const qsizetype n = text.size();
            if (n == 0) // a null view has no characters to copy
                return;
            room(n);
            std::memcpy(p_, text.utf16(), size_t(n) * sizeof(char16_t));
            p_ += n;
        }
        // Markup: a literal, its length known at compile time.
        template <size_t N> void put(const char16_t (&literal)[N]) {
            room(qsizetype(N - 1));
            std::memcpy(p_, literal, (N - 1) * sizeof(char16_t));
            p_ += N - 1;
        }

    private:
        void grow(qsizetype n);

        QString& out_;
        char16_t* base_ = nullptr;
        char16_t* p_ = nullptr;
        char16_t* end_ = nullptr;
    };

    static void appendEscaped(QString& out, QStringView text, const Escaping& escaping);
    static void appendEscaped(Writer& out, QStringView text, const Escaping& escaping);
    // The characters the escaping adds to the text.
    static qsizetype escapedExtra(QStringView text, const Escaping& escaping);
    // The text becomes head + the text escaped + tail, escaped within its own buffer: an unshared
    // text grows once (a large block by reallocation, without a second one beside it) rather than
    // being held beside its escaped copy.
    static void escapeInPlace(QString& text, const Escaping& escaping, QStringView head, QStringView tail);
    // Appends the text escaped as element content.
    static void appendText(QString& out, QStringView text) { appendEscaped(out, text, kText); }
    // Appends name="value" with a leading blank; the value escaped for a double-quoted attribute.
    static void appendAttr(QString& out, QStringView name, const QString& value);
    template <typename Name> static void appendAttr(Writer& out, const Name& name, QStringView value) {
        out.put(u' ');
        out.put(name);
        out.put(u"=\"");
        appendEscaped(out, value, kAttribute);
        out.put(u'"');
    }
    // <name>escaped text</name>
    static void appendElement(QString& out, QStringView name, const QString& text);
    template <typename Name> static void appendElement(Writer& out, const Name& name, QStringView text) {
        out.put(u'<');
        out.put(name);
        out.put(u'>');
        appendEscaped(out, text, kText);
        out.put(u"</");
        out.put(name);
        out.put(u'>');
    }

    // "TRUE"/"FALSE"; reading is qv::isTrueText.
    static QString boolText(bool value) { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }
    // Nothing but blanks and control characters (what trimming removes).
    static bool isBlank(QStringView text);
    // The text as a string: the given one when it is equal (shared, not copied), else a copy.
    // Batches repeat their names, services and verbs from command to command.
    static QString shared(QStringView text, const QString* like) {
        return like && same(*like, text) ? *like : text.toString();
    }
    // Whether two texts hold the same characters; inline, for the short names and codes that a
    // batch compares many times.
    static bool same(QStringView a, QStringView b) {
        // A null view has no characters to compare: memcmp must not see its null pointer.
        return a.size() == b.size() &&
               (a.isEmpty() || std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * sizeof(char16_t)) == 0);
    }
    static bool same(QStringView a, QLatin1StringView b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a.utf16()[i] != char16_t(uchar(b.data()[i])))
                return false;
        return true;
    }

    // A message or values text read into elements: names, attributes and texts as views into
    // the text read (which must outlive the document) or into the document's own buffer where
    // references and line ends had to be decoded. Element 0 is the root.
    class Document {
    public:
        struct Element {
            QStringView name;
            QStringView text; // its text nodes joined (decoded), when it holds no element; a values text read
                              // with its message (values >= 0) stays escaped here: text() decodes it
            qint32 firstAttribute = 0;
            qint32 attributeCount = 0;
            qint32 firstChild = -1; // first child element
            qint32 nextSibling = -1;
            qint32 values = -1;   // its text read as a values text (see readMessage); -1: not
            bool hasText = false; // some text stands among its children
        };

        Document();
        ~Document();
        Document(const Document&) = delete;
        Document& operator=(const Document&) = delete;

        // Reads a command or result text as the XML parser would read it: the common subset in
        // place, anything else through the parser, whose error (XMLError) passes on. The texts
        // of elements named `valuesElement` are values texts escaped as element text: one in the
        // writers' own form and, decoded, of at most `valuesLimit` characters is read in the same
        // pass straight into its root name and named texts (valuesRead), rather than decoded into
        // a text that is then read again.
        void readMessage(QStringView text, QLatin1StringView valuesElement = QLatin1StringView(),
                         qsizetype valuesLimit = 0);
        // Told of each child element of the root as soon as the reader has read it whole (its
        // attributes, texts and children, but not yet its next sibling), while its names and texts
        // are still at hand in the cache: a batch of thousands of commands builds each command as
        // it is read, rather than reading them all again from memory afterwards.
        class ChildReader {
        public:
            enum class Next {
                Drop, // the child was used up: the document forgets its elements (but not its decoded texts)
                Keep, // it stays in the document
                Stop  // it stays, and no more children are told
            };
            virtual Next readChild(int element) = 0;
            // The text goes to the XML parser after all, whose elements are not told: what was
            // told before no longer counts.
            virtual void restart() = 0;

        protected:
            ~ChildReader() = default;
        };
        // readMessage with the texts of elements of any of the names read as values texts, and
        // the root's children told to `children` (when given) as they are read.
        void readMessage(QStringView text, std::span<const QLatin1StringView> valuesElements, qsizetype valuesLimit,
                         ChildReader* children = nullptr);
        void readMessage(QString&&, std::span<const QLatin1StringView>, qsizetype, ChildReader* = nullptr) = delete;
        // The readers keep views into the text: a temporary would be gone before they are read.
        void readMessage(QString&&, QLatin1StringView = QLatin1StringView(), qsizetype = 0) = delete;
        // Reads a values text as a value list loads it (trimmed, a leading declaration dropped,
        // one root element). False when the text is beyond the common subset or malformed: only
        // the XML parser may then read or refuse it.
        bool readValues(QStringView text);
        bool readValues(QString&&) = delete;
        // A child element's name and text, as readNamedTexts gives them.
        struct NamedText {
            QStringView name;
            QStringView text;
        };
        // Reads a values text of the form the system writes (a root without attributes holding
        // only elements without attributes that hold only text) straight into its root name and
        // named texts, without elements. False for anything else: readValues then reads it (and
        // both read a text of that form alike).
        bool readNamedTexts(QStringView text, QStringView& rootName, QVarLengthArray<NamedText, 8>& texts);
        bool readNamedTexts(QString&&, QStringView&, QVarLengthArray<NamedText, 8>&) = delete;
        // Reads a values text as readValues does, decoding its texts in place in the text itself,
        // which the document keeps: a large value then needs no buffer beside the text. False
        // (the text then spoilt, and let go) whenever readValues might read it otherwise:
        // attributes, or anything beyond the common subset.
        bool readValuesInPlace(QString text);
        // Whether readValuesInPlace reads the text, and into which elements (their texts as
        // they stand, not decoded); the text is left as it is.
        bool readsInPlace(QStringView text);
        bool readsInPlace(QString&&) = delete;
        // readMessage on a text the document then keeps, its texts and attribute values decoded
        // in place in it, so that a large value needs no buffer beside the text; a text beyond
        // what it reads in place goes to the XML parser unchanged. takeText then gives a large
        // text by moving it to the front of the text (takesInPlace).
        void readMessageInPlace(QString text);
        // Whether takeText gives the element's text by moving it to the front of the text read in
        // place. Every other text and name of the document is then spoilt: take it last.
        bool takesInPlace(int element) const;
        // The element's text as takeText gives it when that is the decoding buffer itself, the
        // text it holds no more; a null string when the buffer holds anything else.
        QString takeDecoded(int element);
        // Reads the last message again from its text (which must still be alive), as after a
        // text was taken whose reading in place then failed.
        void readAgain();
        // Gives back the decoding buffer and the lists when they grew large.
        void shrink();
        // The buffer holding the texts the last read decoded, shared rather than copied: views
        // into it stay valid as long as the copy lives (a later read of this document then
        // decodes into a buffer of its own).
        QString decodedBuffer() const { return decoded_; }

        // A values text read with its message: as readNamedTexts gives it, and the length of the
        // text as text() gives it.
        struct ValuesText {
            QStringView rootName;
            const NamedText* texts = nullptr;
            qsizetype count = 0;
            qsizetype size = 0;
        };
        // Whether the element's text was read so (never for -1 or an element holding elements).
        bool valuesRead(int element, ValuesText& out) const;

        const Element& element(int index) const { return elements_[size_t(index)]; }
        // The value of the element's first attribute of exactly that name; empty when missing.
        QStringView attribute(int element, QLatin1StringView name) const;
        // attribute() for each of up to 32 names at once.
        void attributes(int element, const QLatin1StringView* names, QStringView* values, int count) const;
        // The first child element of exactly that name; -1 when there is none.
        int child(int element, QLatin1StringView name) const;
        // The text of the element (empty for -1); XMLError when it holds elements. A text read
        // as a values text is decoded when first asked for.
        QStringView text(int element) const;
        // The element's text as a string (it must hold no elements). When it is the one text
        // the read had to decode, the decoding buffer itself becomes the string, so that a large
        // value is not copied once more; the element's text then reads as empty.
        QString takeText(int element);
        // Whether the element's name, upper-cased, is the given upper-case name.
        bool isNamed(int element, QLatin1StringView upperName) const;

    private:
        struct Attribute {
            QStringView name;
            QStringView value;
        };
        // Where the named texts of a values text read with its message stand.
        struct ValuesAt {
            QStringView rootName;
            qint32 first = 0;
            qint32 count = 0;
            qsizetype size = 0;
            QStringView decoded; // the text decoded, once asked for
            bool isDecoded = false;
        };
        class Reader;
        static bool valuesBody(QStringView& text);
        void reserveDecoded(qsizetype size);
        void reset();
        bool read(QStringView text, bool message, std::span<const QLatin1StringView> valuesElements = {},
                  qsizetype valuesLimit = 0, ChildReader* children = nullptr);
        void readParsed(const pugi::xml_node& root);
        QStringView own(QString text);

        std::vector<Element> elements_;
        std::vector<Attribute> attributes_;
        QString decoded_;                    // buffer of the decoded texts, its size the capacity
        qsizetype decodedUsed_ = 0;          // how much of it the last read filled
        mutable std::vector<QString> owned_; // texts that the XML parser read, texts decoded late
        mutable std::vector<ValuesAt> valuesAt_;
        std::vector<NamedText> named_;
        QString inPlace_; // a text read in place, with its texts decoded in it
        bool readingInPlace_ = false;
        bool checking_ = false; // a read that only finds the texts to decode (readMessageInPlace)
        // Elements and attributes whose texts the check found to need decoding.
        std::vector<qint32> deferredTexts_;
        std::vector<qint32> deferredAttributes_;
        QStringView message_; // the last message read
    };
};
