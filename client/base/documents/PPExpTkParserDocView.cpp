/*
 * Passes each token, with its arguments and handled flag, to the document view.
 */
#include "client/base/documents/PPExpTkParserDocView.h"

#include "client/base/documents/PPDocView.h"

PCVariant PPExpTkParserDocView::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    return view_->GetValueOfToken(token, args, handled);
}
