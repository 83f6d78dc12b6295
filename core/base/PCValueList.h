#pragma once
// Named texts: a root element (VALUES) holding one child element per name, the name trimmed and
// in upper case, its text the value. The values text travels inside messages as escaped text,
// and a value may itself be a whole values text. The names and values are kept as plain data;
// a loaded text that holds more than that (attributes, nested elements, CDATA, text beside the
// elements) is kept as its XML document, so that it is read and written back as it stood.
#include "core/base/PCMessageXML.h"
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCXML.h"

#include <QStringView>
#include <QVarLengthArray>
#include <memory>

class PCValueList : public PCObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ GetCount)

public:
    // The empty list.
    PCValueList();
    // Loads a values text; a blank text gives the empty list, a malformed one raises XMLError.
    explicit PCValueList(const QString& valuesText);
    ~PCValueList() override;

    bool ExistName(const QString& name) const;
    // Empty when the name is missing (ExistName tells that apart from an empty value).
    QString GetPropValue(const QString& name) const;
    // Adds the name when missing, then stores the value exactly (untrimmed).
    void SetValue(const QString& name, const QString& value);
    // SetValue for a name given in the form the list stores it (trimmed, upper case, a valid
    // element name, no NUL or lone surrogate), as a caller's constant names are: the name is
    // neither normalised nor checked again. A missing name is added only when `addMissing`.
    void setNormalValue(const QString& normalName, const QString& value, bool addMissing);
    // "PCValueList Error" when the name is missing.
    void SetPropValue(const QString& name, const QString& value);
    // "XML节点名称错误:" + name when present already or not a valid element name.
    void AddName(const QString& name);
    // "Node Do Not Exists" when the name is missing.
    void DeleteName(const QString& name);

    QString GetValuesStr() const;
    // Replaces the whole content; a malformed or empty text raises XMLError and leaves the
    // list without content (reads find nothing, writes raise).
    void SetValuesStr(const QString& valuesText);
    void Clear();

    int GetCount() const;
    // Name and text of the child at the index; ListIndexError outside 0..count-1.
    QString GetValueNameByIndex(int index) const;
    QString GetValueByIndex(int index) const;

    // Trimmed, upper-case form under which a name is stored.
    static QString normName(const QString& name);

    // Wire helpers of the messages: the values text appended as escaped element text in one
    // pass, and SetValuesStr from a text held elsewhere (part of a message being read); names
    // and values equal to those at the same place in `like` are shared with it.
    void appendValuesStrAsText(QString& out) const;
    void appendValuesStrAsText(PCMessageXML::Writer& out) const;
    // As above with one of its values (as given by largeValue) left out: `at` is told where its
    // escaped text (kValueInText) belongs in the string written.
    void appendValuesStrAsText(PCMessageXML::Writer& out, const QString* leftOut, qsizetype& at) const;
    // The longest of its values of at least `atLeast` characters that shares its buffer with no
    // other string, for a writer of the list's last text that takes it over; null when none is.
    QString* largeValue(qsizetype atLeast);
    void setValuesStr(QStringView valuesText, const PCValueList* like = nullptr);
    // setValuesStr from a text the list may spoil: its texts are decoded in place and the
    // largest becomes its value without a copy. False, the list then empty and the text spoilt,
    // when the text is not of the plain form: setValuesStr must then read it from elsewhere.
    bool takeValuesStr(QString valuesText, const PCValueList* like = nullptr);
    // Whether takeValuesStr reads the text (the text left as it is): a caller that cannot give
    // the text again asks first.
    static bool takesValuesStr(QStringView valuesText);

    // A name and its value (text) as read from a values text.
    using View = PCMessageXML::Document::NamedText;
    // Reads a values text that holds nothing but names and texts (a root without attributes or
    // text, children without attributes or elements) with the given reader: its root name and
    // entries as views into the text or the reader, valid until the reader reads again. False
    // for any other text, well-formed or not: only the whole list may read or refuse it. The
    // common form is read directly, without the elements (a batch reads one per command).
    static bool readPlain(PCMessageXML::Document& reader, QStringView valuesText, QStringView& rootName,
                          QVarLengthArray<View, 8>& entries);
    // Its views would outlive a temporary text.
    static bool readPlain(PCMessageXML::Document&, QString&&, QStringView&, QVarLengthArray<View, 8>&) = delete;
    // Replaces the whole content by names and values read with readPlain; those equal to the
    // ones at the same place in `like` are shared with it.
    void setPlain(QStringView rootName, const View* entries, qsizetype count, const PCValueList* like = nullptr);

private:
    struct Entry {
        QString name;
        QString value;
    };
    struct Markup;
    void write(PCMessageXML::Writer& out, const Markup& markup, const QString* leftOut = nullptr,
               qsizetype* at = nullptr) const;
    qsizetype find(const QString& normalName) const;
    XMLNode root() const { return xml_ ? xml_->DocumentElement() : XMLNode(); }
    bool hasContent() const { return xml_ ? bool(root()) : !rootName_.isEmpty(); }
    // Whether a read text holds nothing but names and texts: a root without attributes or text,
    // children without attributes or elements.
    static bool isPlain(const PCMessageXML::Document& doc);
    // readPlain through the reader's elements alone.
    static bool readElements(PCMessageXML::Document& reader, QStringView valuesText, QStringView& rootName,
                             QVarLengthArray<View, 8>& entries);
    void clearContent();
    static PCMessageXML::Document& valuesReader();
    bool takePlain(PCMessageXML::Document& doc, const PCValueList* like);
    bool takePlain(const XMLNode& root);
    void toDocument();

    QString rootName_; // empty: no content
    QVarLengthArray<Entry, 4> entries_;
    std::unique_ptr<PCXML> xml_; // a loaded text beyond names and texts
};
