#pragma once
// The system's XML document. Every text it parses is read as GB2312 whatever it declares (the
// declaration is replaced first); documents it writes declare GB2312 and, as bytes, are
// GB18030. Nodes are found by dotted paths of element names below the document element.
// No DTD is processed: doctype declarations are skipped and no entity is ever expanded.
#include "core/base/PCObject.h"
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"

#include <memory>
#include <pugixml.hpp>

class PCXML : public PCObject {
    Q_OBJECT

public:
    // A document with the empty document element DOCUMENT, to be loaded before real use.
    PCXML();
    // Loads the text; a text that is not well-formed raises XMLError.
    explicit PCXML(const QString& text);
    ~PCXML() override;

    // Replaces the content by the text; on failure (XMLError) the document holds nothing.
    void LoadFromXML(const QString& text);
    // Reads the file in the encoding it declares; "文件不存在" + name when it is missing.
    void LoadFromFile(const QString& fileName);
    // Writes the document text, declared GB2312, as GB18030 bytes.
    void SaveToFile(const QString& fileName);
    // The document's current text as lines, declaration first; owned by the document and
    // refreshed on every call. Its Text() is the whole document text (lines ended by CR LF).
    PCStringList* GetXMLStringList();

    XMLNode DocumentElement() const;
    // Element at the dotted path below the document element (itself for the empty path);
    // null when a step is missing. Never raises.
    XMLNode GetSubNode(const QString& path) const;
    // Like GetSubNode, creating the missing elements (names trimmed).
    XMLNode GetNodeByPath(const QString& path);
    // Text of the element at the path; empty when the element is missing.
    QString GetItem(const QString& path) const;
    // Raises PCException "错误XML节点" when the element is missing.
    void SetItem(const QString& path, const QString& text);
    // A missing attribute reads as the empty text and is left on the element, empty.
    QString GetItemAtt(const QString& path, const QString& attName);
    void SetItemAtt(const QString& path, const QString& attName, const QString& text);

    // Class-level helpers over nodes of any document.
    static XMLNode getSubNodeByPath(const XMLNode& node, const QString& path);
    static XMLNode GetSubNodeByPathExt(const XMLNode& node, const QString& path);
    // Appends the root element of the text as the last child; a blank text adds nothing (null).
    static XMLNode AddNode(const XMLNode& node, const QString& xml);
    // Puts the root element of the text in the node's place. The replaced node is freed, so
    // the null node is given back.
    static XMLNode ReplaceNode(const XMLNode& node, const QString& xml);
    // Moves (copies, then removes) the node to the index among its parent's children,
    // counted after the removal; -1 appends. Null for a null node or one without parent.
    static XMLNode MoveNodeTo(int index, const XMLNode& node);
    static QString GetContentOfNode(const XMLNode& node);
    // XML text of a copy of the node without the child elements named in names ("~" list).
    static QString GetXMLOfNode(const XMLNode& node, const QString& names);
    static void CopyNodeAtt(const XMLNode& source, const XMLNode& target);

    // The document text: declaration, CR LF, the document element's markup, CR LF.
    QString documentText() const;
    // Replaces the declaration (or first processing instruction) by the GB2312 one; the
    // parsing itself never looks at the declared encoding.
    static QString withGBDeclaration(const QString& text);
    // Parses a text into a document; raises XMLError when it is not well-formed.
    static void parseInto(pugi::xml_document& doc, const QString& text);

private:
    std::unique_ptr<pugi::xml_document> doc_;
    std::unique_ptr<PCStringList> lines_;
};
