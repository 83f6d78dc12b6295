#pragma once
// How qvwebhost and the extension libraries it loads speak to each other: three C entry points
// of each library (and an optional fourth) and one control block per request. The host fills the request half of the
// block and the call-backs; the library answers through them. Plain C, so a library need not be
// built with the host's compiler or its HTTP library.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct QVWebControlBlock {
    unsigned size; // sizeof(QVWebControlBlock) as the host knows it

    // The request.
    const char* method;      // "GET", "POST", …
    const char* scriptName;  // the library's mount, "/QVWebLib6"
    const char* pathInfo;    // the path below the library's mount, at least "/"
    const char* queryString; // as it came, without "?"; "" when none
    const char* body;
    size_t bodyLength;
    void* host; // the host's request, handed back to the call-backs
    // A request header by name (any case); null when absent.
    const char* (*getHeader)(void* host, const char* name);

    // The answer: status (200 unless set), headers ("Content-Type" among them) and content.
    int status;
    void (*setHeader)(void* host, const char* name, const char* value);
    void (*writeContent)(void* host, const char* data, size_t length);
};

struct QVWebExtensionInfo {
    unsigned size;         // sizeof(QVWebExtensionInfo) as the host knows it
    char description[256]; // filled by the library
};

// Called once after loading: 1 when the library is ready.
typedef int (*QVWebExtensionStartFn)(struct QVWebExtensionInfo* info);
// Called for every request under the library's mount, on the host's worker threads: 1 when the
// library answered, 0 when no part of it serves the path (the host answers 404).
typedef int (*QVWebExtensionRequestFn)(struct QVWebControlBlock* block);
// Called once before unloading, after the last request has ended.
typedef void (*QVWebExtensionStopFn)(void);
// Optional: called on each of the host's worker threads as it ends, after its last request, so
// the library can let go of what it keeps per thread while the thread is still whole.
typedef void (*QVWebExtensionThreadEndFn)(void);

// Marks a library's entry points; everything else of a library stays hidden, so two
// libraries in one host never resolve each other's code.
#define QV_WEB_EXPORT __attribute__((visibility("default")))

#define QV_WEB_EXTENSION_START "QVWebExtensionStart"
#define QV_WEB_EXTENSION_REQUEST "QVWebExtensionRequest"
#define QV_WEB_EXTENSION_STOP "QVWebExtensionStop"
#define QV_WEB_EXTENSION_THREAD_END "QVWebExtensionThreadEnd"

#ifdef __cplusplus
}
#endif
