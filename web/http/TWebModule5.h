#pragma once
// The HTTP/JSON interface: "/connect", "/disconnect", "/exeRestfulCommand", "/enterprises" and
// "/info", each for any method, fields from the query string (GET) or the form body, answers
// as JSON objects in UTF-8 (the enterprise list as an array; "/info" an HTML page).
#include <QString>

#include <json/value.h>

class QVWebExchange;

class TWebModule5 {
public:
    // False when no action serves the path.
    static bool dispatch(QVWebExchange& exchange);

    // The styled JSON text as UTF-8, with the content type and the cross-origin header.
    static void WriteJsonResponse(QVWebExchange& exchange, const Json::Value& answer);

    // The Access-Control-Allow-Origin value: the settings item ACCESSCONTROLALLOWORIGIN of
    // SOFTWARE\Quorvane, "*" when unset; read when the library starts.
    static void readSettings();

private:
    static void WebModule5connectAction(QVWebExchange& exchange);
    static void WebModule5disconnectAction(QVWebExchange& exchange);
    static void WebModule5exeRestfulCommandAction(QVWebExchange& exchange);
    static void WebModule5enterprisesAction(QVWebExchange& exchange);
    static void WebModule5infoAction(QVWebExchange& exchange);
};
