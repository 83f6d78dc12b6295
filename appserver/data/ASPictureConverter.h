#pragma once
// Pictures the data service hands out as Windows bitmaps: a JPEG decoded in memory by libjpeg
// and written as an uncompressed 24-bit bitmap, so no two requests share a file and the server
// needs no picture library of the desktop.
#include <QByteArray>

class ASPictureConverter {
public:
    ASPictureConverter() = delete;

    // The bitmap file's bytes; a JPEG that does not decode raises the decoder's message.
    static QByteArray JPEGToBitmap(const QByteArray& jpeg);
};
