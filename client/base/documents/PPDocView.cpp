#include "client/base/documents/PPDocView.h"

#include "client/base/documents/PPExpTkParserDocView.h"

PPDocView::PPDocView(QObject* owner) : PCObject(owner), tkParser_(std::make_unique<PPExpTkParserDocView>(this)) {}

PPDocView::~PPDocView() = default;

PCVariant PPDocView::GetValueOfToken(const QString&, PCVariantArray&, bool&) {
    return PCVariant();
}
