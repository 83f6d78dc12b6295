#pragma once
// What a higher layer keeps beside a connection for the life of its batch (the batch context, the
// write-back state of client data sets): held by this base and freed through its destructor, so
// the connection and the batch context keep them without naming the classes above them.
class ASDBConnectionPart {
public:
    ASDBConnectionPart() = default;
    virtual ~ASDBConnectionPart() = default;
    ASDBConnectionPart(const ASDBConnectionPart&) = delete;
    ASDBConnectionPart& operator=(const ASDBConnectionPart&) = delete;
};
