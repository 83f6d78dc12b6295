#pragma once
// A node of a PCXML document: a light handle (copyable, may be null) over the parser's node,
// valid while its document lives. Texts are QString; element and attribute names are matched
// exactly, case included.
#include "platform/Exception.h"

#include <QString>
#include <pugixml.hpp>

// Errors of the XML layer: text that is not well-formed, invalid names, the text of an
// element that holds elements, and the like.
class XMLError : public Exception {
public:
    using Exception::Exception;
};

class XMLNode {
public:
    XMLNode() = default;
    XMLNode(pugi::xml_node node) : node_(node) {}

    bool isNull() const { return !node_; }
    explicit operator bool() const { return bool(node_); }
    bool operator==(const XMLNode& o) const { return node_ == o.node_; }
    bool operator!=(const XMLNode& o) const { return node_ != o.node_; }
    pugi::xml_node node() const { return node_; }

    bool IsElement() const { return node_.type() == pugi::node_element; }
    bool IsText() const { return node_.type() == pugi::node_pcdata || node_.type() == pugi::node_cdata; }
    // Element name; "#text" for text nodes.
    QString NodeName() const;
    // Whether this is an element whose name, blanks around it and case ignored, is the given
    // upper-case ASCII name: as upTrim(NodeName()) == name, but without making a text, for the
    // walks over a definition's children that run for every row.
    bool IsElementNamed(const char* upperName) const;
    // The unescaped text of an element without child elements (empty when it has no children).
    // Raises XMLError for an element that holds elements.
    QString Text() const;
    // Replaces the element's children by the text; raises XMLError when it holds elements.
    void SetText(const QString& text) const;
    // The node's markup without declaration: no indentation, no line breaks added.
    QString XML() const;
    // The parent element; null for the document element and for a null node.
    XMLNode ParentNode() const;

    // Attributes keep the order in which they were created. Reading a missing one gives the
    // empty text without changing the element (documents are read by several threads).
    QString Attributes(const QString& name) const;
    bool HasAttribute(const QString& name) const;
    // Sets the attribute, appending it when missing; raises XMLError for an invalid name.
    void SetAttribute(const QString& name, const QString& value) const;
    // Gives the attribute, creating it empty when missing, as the definitions' readers expect.
    QString AttributeOrCreate(const QString& name) const;
    void RemoveAttribute(const QString& name) const;
    int AttributeCount() const;
    QString AttributeName(int index) const;
    QString AttributeValue(int index) const;

    // Child nodes (elements and texts) in document order.
    int ChildCount() const;
    bool HasChildNodes() const { return bool(node_.first_child()); }
    // Child at the index; raises ListIndexError for an index outside the children.
    XMLNode Child(int index) const;
    XMLNode FirstChild() const { return node_.first_child(); }
    XMLNode NextSibling() const { return node_.next_sibling(); }
    int IndexOf(const XMLNode& child) const;
    // First child element of exactly that name, or null.
    XMLNode FindNode(const QString& name) const;
    // Appends a new empty element; raises XMLError when the name is not a valid element name.
    XMLNode AddChild(const QString& name) const;
    // Copies a node (of any document) in as the last child / at the index (-1 appends).
    XMLNode AppendCopy(const XMLNode& source) const;
    XMLNode InsertCopy(int index, const XMLNode& source) const;
    // Removes (and frees) a child; raises XMLError when it is not a child of this node.
    void RemoveChild(const XMLNode& child) const;
    void ClearChildren() const;

    static bool isValidName(const QString& name);
    // A text of the XML library (UTF-8). Unlike QString::fromUtf8 it keeps a leading U+FEFF: at
    // the start of a text or name it is a character, not a byte-order mark.
    static QString fromUtf8(const char* utf8);
    // The error of asking for the text of an element that holds elements.
    static XMLError holdsElementsError(const QString& elementName);

private:
    // A handle: changing the node through a const handle is changing the document, not the handle.
    mutable pugi::xml_node node_;
};
