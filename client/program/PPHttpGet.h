#pragma once
// One GET of the program (blob files, upgrades): http or https (certificate checked), following
// redirects but never from https to http; the body goes to the sink piece by piece.
#include <QUrl>

#include <cstddef>
#include <functional>

// False when the address is not http(s), the transfer failed, the answer was not 2xx or the sink
// refused a piece.
bool PPHttpGet(QUrl url, const std::function<bool(const char* data, std::size_t length)>& sink);
