#pragma once
// Where a request's bytes go: an open connection to a font server.

class VLMessageWriter
{
public:
    virtual ~VLMessageWriter() = default;
    virtual bool isConnected() const = 0;
    // True when every byte was written.
    virtual bool writeDataWithLength(const unsigned char *bytes, long count) = 0;
};
