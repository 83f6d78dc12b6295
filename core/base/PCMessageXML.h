#pragma once
// Writing and reading helpers shared by the command and result messages. The messages are
// written by hand (attribute order is part of the wire format, and a batch can carry megabytes
// of nested escaped text) and read with the XML parser directly, so a batch is parsed once.
#include "core/base/XMLNode.h"

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

class PCMessageXML {
public:
    PCMessageXML() = delete;

    // Appends the text escaped as element content (&, <, >, and control characters as
    // character references so that CR survives the parser's line-end handling).
    static void appendText(QString& out, const QString& text);
    // Appends name="value" with a leading blank; the value escaped for a double-quoted attribute.
    static void appendAttr(QString& out, const char* name, const QString& value);
    // <name>escaped text</name>
    static void appendElement(QString& out, const char* name, const QString& text);

    // Parses a message text into the document, in place in the buffer (which must live as long
    // as the document); raises XMLError when the text is not well-formed or holds no element.
    // Gives the document element.
    static pugi::xml_node parse(pugi::xml_document& doc, QByteArray& buffer, const QString& text);

    // "TRUE"/"FALSE", and the reading rule: true exactly when trimmed and upper-cased it is "TRUE".
    static QString boolText(bool value) { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }
    static bool readBool(const pugi::xml_node& node, const char* name);
    static QString attr(const pugi::xml_node& node, const char* name);
    // The text of the first child element of that name; empty when there is none.
    static QString childText(const pugi::xml_node& node, const char* name);
    // Nothing but blanks and control characters (what trimming removes).
    static bool isBlank(QStringView text);
    // Whether the element's name, trimmed and upper-cased, is the given upper-case name.
    static bool isNamed(const pugi::xml_node& node, const char* upperName);
};
