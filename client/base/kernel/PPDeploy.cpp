#include "client/base/kernel/PPDeploy.h"

#include "platform/QVText.h"

namespace {

// No deploy file: nothing is there and the list stays empty.
class NoDeploy : public PPDeploy {
public:
    bool HasNode(const QString&) override { return false; }
    Attributes NodeAttributes(const QString&) override { return {}; }
    void AddShortCut(const QString&, const QString&) override {}
    QString GetShortCut(const QString&) override { return QString(); }
};

PPDeploy* installed = nullptr;

} // namespace

PPDeploy::~PPDeploy() = default;

QString PPDeploy::Attribute(const QString& element, const QString& name) {
    const QString key = qv::upTrim(name);
    for (const auto& a : current().NodeAttributes(element))
        if (qv::upTrim(a.first) == key)
            return a.second;
    return QString();
}

PPDeploy& PPDeploy::current() {
    static NoDeploy none;
    return installed ? *installed : none;
}

void PPDeploy::install(PPDeploy* deploy) {
    installed = deploy;
}
