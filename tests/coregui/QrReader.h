#pragma once
// A small QR code reader for the tests: it reads clean, upright symbols (versions 1 to 6, which
// carry no version blocks) from a picture, possibly stretched, and decodes numeric,
// alphanumeric and byte segments. It shares no code with the encoder it checks.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace qrtest {

struct Grid {
    int size = 0;
    std::vector<std::vector<bool>> dark; // [row][column]
};

// Finds the symbol in the picture and samples the centre of every module; size 0 when no
// symbol is found.
Grid sample(const QImage& picture);
// Decodes the data bytes of the grid; sets ok false when the grid is no readable symbol.
QByteArray decode(const Grid& grid, bool& ok);

} // namespace qrtest
