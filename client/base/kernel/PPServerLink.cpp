#include "client/base/kernel/PPServerLink.h"

#include "platform/Exception.h"

namespace {

PPServerLink::Resolver resolver = nullptr; // set while the library loads, before any call

} // namespace

PPServerLink::~PPServerLink() = default;

PPServerLink& PPServerLink::of(const QString& codeOrERI) {
    if (!resolver)
        throw Exception(QStringLiteral("错误ERI,没有企业代码存在") + codeOrERI);
    return resolver(codeOrERI);
}

void PPServerLink::install(Resolver r) {
    resolver = r;
}
