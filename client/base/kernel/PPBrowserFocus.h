#pragma once
// What the kernel knows of the browser service: it focuses one item of its browser page by ID.
// The browsing library's service implements it and sets itself as the marketplace's browser
// service while it lives.
#include <QString>

class PPBrowserFocus {
public:
    virtual ~PPBrowserFocus() = default;
    // Selects the item with that ID and activates the browser's page; nothing when it is missing.
    virtual void FocusItemByID(const QString& id) = 0;
};
