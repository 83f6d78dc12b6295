// The deploy file as the in-process server loaded it, for the windows of the client.
#include "client/base/kernel/PPDeploy.h"

#include "appserver/market/ASMarketplace.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "platform/QVText.h"

#include <exception>

namespace {

class PPDeployServer : public PPDeploy {
public:
    bool HasNode(const QString& element) override { return bool(find(element)); }
    // A missing element gives an empty list, just as one without attributes does; HasNode tells
    // the two apart.
    Attributes NodeAttributes(const QString& element) override {
        Attributes attributes;
        const XMLNode node = find(element);
        for (int i = 0; node && i < node.AttributeCount(); ++i)
            attributes.append({node.AttributeName(i), node.AttributeValue(i)});
        return attributes;
    }
    void AddShortCut(const QString& name, const QString& shortCut) override {
        // The entry is stored as name=shortCut, the form in which GetShortCut finds it by name.
        // Without a marketplace it is dropped.
        if (ASMarketplace* market = marketplace())
            market->GetClientValues()->Add(name + QLatin1Char('=') + shortCut);
    }
    QString GetShortCut(const QString& name) override {
        ASMarketplace* market = marketplace();
        return market ? market->GetClientValues()->Values(name) : QString();
    }

private:
    // Without a deploy file there is no server marketplace: nothing to read.
    static ASMarketplace* marketplace() {
        // The exception becomes a null pointer, which each caller tests before use.
        try {
            return GetPRMarketplace();
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    // Looks only at the direct children of the document's root, ignoring case, and takes the first
    // match. A null node stands for both a missing document and a missing element.
    static XMLNode find(const QString& element) {
        ASMarketplace* market = marketplace();
        PCXML* doc = market ? market->GetDeployDoc() : nullptr;
        if (!doc)
            return XMLNode();
        const QString name = qv::upTrim(element);
        for (XMLNode child = doc->DocumentElement().FirstChild(); child; child = child.NextSibling())
            if (child.IsElement() && child.NodeName().toUpper() == name)
                return child;
        return XMLNode();
    }
};

PPDeployServer deployServer;
// Runs when the library is loaded; the variable exists only for that call. It stands below
// deployServer because objects of one source file are initialised in order.
const bool installed = (PPDeploy::install(&deployServer), true);

} // namespace
