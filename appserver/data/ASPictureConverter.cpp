/*
 * Decodes a JPEG held in memory and lays it out again as a bitmap file in one byte array. The
 * decoding step yields top-down RGB rows and the size; JPEGToBitmap then writes the headers and
 * copies the rows in reverse, swapping red and blue. Decoder errors leave libjpeg by a long jump
 * and become an exception only back in JPEGToBitmap, outside the C frames.
 */
#include "appserver/data/ASPictureConverter.h"

#include "platform/Exception.h"

#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// decode(), which frees the decoder and reports failure.
struct JumpingErrors {
    // Must stay the first member: jumpBack turns libjpeg's pointer to it into a pointer to the
    // whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void jumpBack(j_common_ptr info) {
    auto* errors = reinterpret_cast<JumpingErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->back, 1);
}

void ignoreMessage(j_common_ptr) {}

// Decodes into RGB rows; no C++ object with a destructor lives in this frame across the jump.
bool decode(const QByteArray& jpeg, std::vector<unsigned char>& pixels, int& width, int& height, char* message) {
    jpeg_decompress_struct info;
    JumpingErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpBack;
    errors.manager.output_message = ignoreMessage;
    errors.message[0] = '\0';
    // Set before the first decoder call, since a jump needs a filled buffer. It gives 0 here and 1
    // when jumpBack comes back to it.
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&info);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", errors.message);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Has to stand between reading the header, which sets a default, and starting the decoder; the
    // stride below counts on three bytes a pixel.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = int(info.output_width);
    height = int(info.output_height);
    const size_t stride = size_t(width) * 3;
    pixels.resize(stride * size_t(height));
    while (info.output_scanline < info.output_height) {
        // output_scanline advances with the rows read, so it serves as both loop counter and row
        // index.
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

void put16(QByteArray& out, qsizetype at, quint16 value) {
    qToLittleEndian(value, out.data() + at);
}

void put32(QByteArray& out, qsizetype at, quint32 value) {
    qToLittleEndian(value, out.data() + at);
}

} // namespace

QByteArray ASPictureConverter::JPEGToBitmap(const QByteArray& jpeg) {
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    char message[JMSG_LENGTH_MAX];
    if (!decode(jpeg, pixels, width, height, message))
        throw Exception(QStringLiteral("无法读取图片: ") + QString::fromLocal8Bit(message));
    // Rows of blue, green, red bytes, bottom row first, each padded to four bytes.
    const qsizetype rowBytes = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
    const qsizetype headers = 14 + 40;
    // A picture 5 wide and 2 high has rows of 15 bytes padded to 16, so 32 image bytes and a file
    // of 86.
    const qsizetype imageBytes = rowBytes * height;
    // Zero-filled, so the header fields not written below (no compression, no palette) and the row
    // padding already hold their values.
    QByteArray out(headers + imageBytes, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, quint32(headers + imageBytes));
    put32(out, 10, quint32(headers));
    put32(out, 14, 40);
    put32(out, 18, quint32(width));
    put32(out, 22, quint32(height));
    put16(out, 26, 1);
    put16(out, 28, 24);
    put32(out, 34, quint32(imageBytes));
    put32(out, 38, 2835); // 72 dots per inch
    put32(out, 42, 2835);
    char* image = out.data() + headers;
    for (int y = 0; y < height; ++y) {
        // With a height of 2, y 0 takes source row 1 and y 1 takes row 0.
        const unsigned char* source = pixels.data() + size_t(height - 1 - y) * size_t(width) * 3;
        char* target = image + rowBytes * y;
        for (int x = 0; x < width; ++x) {
            target[x * 3] = char(source[x * 3 + 2]);
            target[x * 3 + 1] = char(source[x * 3 + 1]);
            target[x * 3 + 2] = char(source[x * 3]);
        }
    }
    return out;
}
