/*
 * Makes data-set documents by class name from a table of makers, which registration objects fill
 * when constructed and clear again when destroyed.
 */
#include "client/base/kernel/PPDataSetDocument.h"

#include "client/base/kernel/PPNamedMakers.h"

PPDataSetDocument::~PPDataSetDocument() = default;

std::unique_ptr<PPDataSetDocument> PPDataSetDocument::make(const QString& className, PPDataSetService* owner) {
    const PPDataSetDocumentMaker maker = PPNamedMakers<PPDataSetDocumentMaker>::find(className);
    return std::unique_ptr<PPDataSetDocument>(maker ? maker(owner) : nullptr);
}

// Name and maker are kept because the destructor must hand the same pair to remove.
PPDataSetDocumentRegistration::PPDataSetDocumentRegistration(const char* className, PPDataSetDocumentMaker maker)
    : name_(QString::fromLatin1(className)), maker_(maker) {
    PPNamedMakers<PPDataSetDocumentMaker>::add(name_, maker_);
}

PPDataSetDocumentRegistration::~PPDataSetDocumentRegistration() {
    PPNamedMakers<PPDataSetDocumentMaker>::remove(name_, maker_);
}
