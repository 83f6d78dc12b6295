/*
 * Holds one installed editor function and passes mails to it; installing again replaces the
 * earlier function, and null makes show raise.
 */
#include "client/base/kernel/PPMailEditorLink.h"

#include "client/base/kernel/PPException.h"

namespace {

PPMailEditorLink::Editor installed = nullptr;

} // namespace

void PPMailEditorLink::install(Editor editor) {
    installed = editor;
}

void PPMailEditorLink::show(QWidget* parent, const QString& mdmCode, const PPMailMessage& message) {
    if (!installed)
        throw PPException(QStringLiteral("没有发现指定的对象"), nullptr);
    installed(parent, mdmCode, message);
}
