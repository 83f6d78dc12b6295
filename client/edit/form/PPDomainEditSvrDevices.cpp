// The edit service's device columns: one reader for each column its DEVICEDATAGETTER names.
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDeviceDataGetter.h"
#include "core/base/PCXML.h"
#include "platform/QVText.h"

void PPDomainEditSvr::addDeviceReaders(int index) {
    const XMLNode devices = editDSChild(index, "DEVICEDATAGETTER");
    for (XMLNode c = devices ? devices.FirstChild() : XMLNode(); c; c = c.NextSibling())
        if (c.IsElement() && qv::upTrim(c.NodeName()) == QLatin1String("COL"))
            fieldMonitors_.push_back(std::make_unique<PPEditDeviceDataGetter>(this, c, index));
}
