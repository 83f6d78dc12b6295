// The JSON parameters of a REST request (exeRestfulCommandJson and the HTTP action) as the
// services read them: one object whose members are read as texts.
#include "appserver/base/ASRestJson.h"
#include "fuzz/FuzzSupport.h"

#include <json/value.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString params = qvfuzz::text(data, size);
    try {
        const Json::Value request = ASRestJson::parseRequest(params);
        for (const char* name : {"ACTION", "PARAM", "ID", "FROM", "COUNT", "DATA", "PAGE", "ROWS"}) {
            try {
                ASRestJson::textMember(request, name, params);
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}
