#include "client/base/kernel/PPLoginLink.h"

namespace {

PPLoginLink* installed = nullptr; // set while the library loads, before any call

} // namespace

PPLoginLink::~PPLoginLink() {
    if (installed == this)
        installed = nullptr;
}

PPLoginLink* PPLoginLink::current() {
    return installed;
}

void PPLoginLink::install(PPLoginLink* link) {
    installed = link;
}
