/*
 * Keeps a pointer to the one published main window and answers the shared editor styles, from that
 * window or from built-in colours when there is none.
 */
#include "client/base/kernel/PPFrame.h"

namespace {

PPFrame* currentFrame = nullptr; // the client has one thread: the user interface's

TPPEditStyle builtIn(const QColor& color) {
    QFont font(QStringLiteral("宋体"));
    // Sized in pixels, not points, so it does not follow the screen's resolution.
    font.setPixelSize(14);
    return {color, Qt::black, font};
}

} // namespace

TPPEditStyle PPFrame::GetStyle_Normal() const {
    return builtIn(Qt::white);
}

TPPEditStyle PPFrame::GetStyle_ReadOnlyCol() const {
    return builtIn(QColor(0xF0, 0xF0, 0xF0));
}

TPPEditStyle PPFrame::GetStyle_RequiredCol() const {
    return builtIn(QColor(0xE2, 0xEF, 0xE2)); // 14872546 in blue-green-red order
}

TPPEditStyle PPFrame::styleNormal() {
    return currentFrame ? currentFrame->GetStyle_Normal() : builtIn(Qt::white);
}

TPPEditStyle PPFrame::styleReadOnlyCol() {
    return currentFrame ? currentFrame->GetStyle_ReadOnlyCol() : builtIn(QColor(0xF0, 0xF0, 0xF0));
}

TPPEditStyle PPFrame::styleRequiredCol() {
    return currentFrame ? currentFrame->GetStyle_RequiredCol() : builtIn(QColor(0xE2, 0xEF, 0xE2));
}

PPFrame::~PPFrame() {
    // Covers a window that never withdrew itself, which would otherwise leave currentFrame
    // dangling.
    withdraw(this);
}

PPFrame* PPFrame::current() {
    return currentFrame;
}

void PPFrame::publish(PPFrame* frame) {
    currentFrame = frame;
}

void PPFrame::withdraw(PPFrame* frame) {
    // An older window going away must not clear a newer one published since.
    if (currentFrame == frame)
        currentFrame = nullptr;
}
