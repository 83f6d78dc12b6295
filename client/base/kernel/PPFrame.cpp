#include "client/base/kernel/PPFrame.h"

namespace {

PPFrame* currentFrame = nullptr; // the client has one thread: the user interface's

} // namespace

PPFrame::~PPFrame() {
    withdraw(this);
}

PPFrame* PPFrame::current() {
    return currentFrame;
}

void PPFrame::publish(PPFrame* frame) {
    currentFrame = frame;
}

void PPFrame::withdraw(PPFrame* frame) {
    if (currentFrame == frame)
        currentFrame = nullptr;
}
