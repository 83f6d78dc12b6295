#pragma once
// The page kind of a printed document: what fills the operator's sheet from the document's data
// once the operator stands in its fill mode. The document owns its page and runs Fill from its
// PrepareDoc, between the operator's beginFill and endFill.
#include "core/base/PCObject.h"

class PPDocFormula;

class PPDocPage : public PCObject {
    Q_OBJECT

public:
    // The document is the owner; the page keeps a pointer to it.
    explicit PPDocPage(PPDocFormula* document);
    ~PPDocPage() override;

    PPDocFormula* GetDocument() const { return document_; }
    virtual void Fill() = 0;

private:
    PPDocFormula* document_;
};
