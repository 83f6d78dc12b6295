#pragma once
// What the data-set service and its parts share inside this folder: steps of the service undone
// when a call ends, however it ends, and the reading of the definition's child elements.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "core/base/XMLNode.h"
#include "platform/QVText.h"

#include <QLatin1String>

namespace ppdataset {

// Calls a step of the service when the object goes, or earlier through end(). end() is used on the
// way out of a call, so an error of the step reaches its caller; when the object goes because an
// error is already leaving, that error passes and the step's own is dropped.
template <void (PPDomainDataSetSvr::*Step)()> struct OnExit {
    explicit OnExit(PPDomainDataSetSvr* service) : service_(service) {}
    ~OnExit() {
        if (!service_)
            return;
        try {
            (service_->*Step)();
        } catch (...) {
            // The error that is already leaving is the one that passes on.
        }
    }
    void end() {
        PPDomainDataSetSvr* service = service_;
        service_ = nullptr;
        if (service)
            (service->*Step)();
    }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
    PPDomainDataSetSvr* service_;
};

// Suspends the display of the rows (the data set's and the format's) for the life of the object;
// switching them on again tells the listeners of a change held back, which may fail.
struct ControlsOff : OnExit<&PPDomainDataSetSvr::EnableControls> {
    explicit ControlsOff(PPDomainDataSetSvr* service) : OnExit(service) { service->DisableControls(); }
};

// Whether the node is an element of the name (upper case; the node's name trimmed and upper-cased).
inline bool named(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// The first child element of the name; a null node when there is none.
inline XMLNode childNamed(const XMLNode& parent, const char* name) {
    for (XMLNode c = parent ? parent.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (named(c, name))
            return c;
    return XMLNode();
}

} // namespace ppdataset
