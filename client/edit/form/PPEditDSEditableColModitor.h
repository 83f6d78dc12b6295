#pragma once
// A column modifier of an editable data set (EDITABLECON): columns made editable or read-only by a condition on the
// row. Until it is built it does nothing.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

class PPDomainDataSetSvr;

class PPEditDSEditableColModitor : public PCObject {
public:
    PPEditDSEditableColModitor(PPDomainDataSetSvr* service, const XMLNode& node) : service_(service), node_(node) {}

private:
    PPDomainDataSetSvr* service_; // not owned
    XMLNode node_;
};
