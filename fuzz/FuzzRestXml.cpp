// The XML parameters of a REST request (exeRestfulCommand) as the invoker and the services read
// them: the document, its ACTION, PARAM and ID texts, and every element and attribute below.
#include "core/base/PCXML.h"
#include "fuzz/FuzzSupport.h"

namespace {

void walk(const XMLNode& node, int depth) {
    if (depth > 64)
        return;
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
        child.NodeName();
        if (child.IsElement()) {
            child.Text();
            walk(child, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const PCXML request(qvfuzz::text(data, size));
        const XMLNode root = request.DocumentElement();
        for (const char* name : {"ACTION", "PARAM", "ID", "PAGE", "ROWS"}) {
            const XMLNode node = root.FindNode(QString::fromLatin1(name));
            if (!node.isNull())
                node.Text();
        }
        walk(root, 0);
        request.documentText();
    } catch (const Exception&) {
    }
    return 0;
}
