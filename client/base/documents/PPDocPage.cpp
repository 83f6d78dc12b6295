/*
 * Ties a page to its document, which is also its parent.
 */
#include "client/base/documents/PPDocPage.h"

#include "client/base/documents/PPDocFormula.h"

PPDocPage::PPDocPage(PPDocFormula* document) : PCObject(document), document_(document) {}

PPDocPage::~PPDocPage() = default;
