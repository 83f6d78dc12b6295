#pragma once
// A single request of a web front end on one metadata object (the SOAP operations
// exeRestfulCommand/exeRestfulCommandJson and the HTTP action "/exeRestfulCommand"), as the
// database invoker runs it (QVInvokerDB::ExecuteRestful).
#include "platform/Exception.h"

#include <QString>

// The front end a request came through: the two name a definition that is not public in their
// own words.
enum class QVRestFrontEnd { Soap, Http };

struct QVRestRequest {
    QString sessionID;
    QString eri;
    QString operation;
    QString params;
    // Handed to the data-set service in the JSON form.
    QString page;
    QString rows;
};

// An error of the request's own work, raised after its transaction was rolled back (and the
// errors of a web log-in's or log-off's work). Errors of finding the enterprise or opening its
// connection leave as they were raised.
class QVRestFailure : public Exception {
public:
    using Exception::Exception;
};
