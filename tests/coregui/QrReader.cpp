/*
 * Reads a QR symbol back from a picture in two steps. sample finds the dark area, works out the
 * number of modules and turns the picture into a grid. decode then takes the mask and level from
 * the format bits, collects the unmasked codewords, puts the blocks back in order and reads the
 * segments as bytes. Error correction is not applied, so a wrongly drawn data module shows up as
 * wrong data instead of being repaired.
 */
#include "QrReader.h"

#include <cmath>

namespace qrtest {

namespace {

bool darkAt(const QImage& img, int x, int y) {
    return qGray(img.pixel(x, y)) < 128;
}

// Error-correction blocks per level (index L, M, Q, H) and version 1-6.
const int kEccPerBlock[4][7] = {{-1, 7, 10, 15, 20, 26, 18},
                                {-1, 10, 16, 26, 18, 24, 16},
                                {-1, 13, 22, 18, 26, 18, 24},
                                {-1, 17, 28, 22, 16, 22, 28}};
// Number of blocks, indexed like the table above. The -1 at index 0 only fills the place, as
// versions start at 1.
const int kBlocks[4][7] = {
    {-1, 1, 1, 1, 1, 1, 2}, {-1, 1, 1, 1, 2, 2, 4}, {-1, 1, 1, 2, 2, 4, 4}, {-1, 1, 1, 2, 4, 4, 4}};

// Counts the modules left for codewords once the fixed patterns are taken off. Version 1 gives 144
// + 64 = 208, or 26 codewords. Version 2 gives 384 - 25 = 359, or 44 codewords with 7 bits over.
// Version blocks are not subtracted, so the result holds up to version 6.
int rawDataModules(int ver) {
    int result = (16 * ver + 128) * ver + 64;
    if (ver >= 2) {
        const int align = ver / 7 + 2;
        result -= (25 * align - 10) * align - 55;
    }
    return result;
}

// True where the mask flips a module; x is the column and y the row.
bool masked(int mask, int x, int y) {
    switch (mask) {
    case 0:
        return (x + y) % 2 == 0;
    case 1:
        return y % 2 == 0;
    case 2:
        return x % 3 == 0;
    case 3:
        return (x + y) % 3 == 0;
    case 4:
        return (x / 3 + y / 2) % 2 == 0;
    case 5:
        return x * y % 2 + x * y % 3 == 0;
    case 6:
        return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
        return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

// Reads numbers with the highest bit first, across byte borders. It keeps a reference, so the
// bytes must outlive it. For the byte 0x41, read(4) gives 4 and the next read(4) gives 1.
struct BitReader {
    const QByteArray& bytes;
    int pos = 0;
    int left() const { return int(bytes.size()) * 8 - pos; }
    int read(int n) {
        int v = 0;
        for (int i = 0; i < n; ++i, ++pos)
            v = (v << 1) | ((static_cast<unsigned char>(bytes[pos / 8]) >> (7 - pos % 8)) & 1);
        return v;
    }
};

} // namespace

Grid sample(const QImage& picture) {
    Grid g;
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    // The limits start inside out, so maxX is still -1 if no pixel is dark.
    int minX = img.width(), minY = img.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (darkAt(img, x, y)) {
                minX = qMin(minX, x), maxX = qMax(maxX, x);
                minY = qMin(minY, y), maxY = qMax(maxY, y);
            }
    if (maxX < 0)
        return g;
    // The top-left finder pattern is seven modules wide: its top edge gives the module width.
    int run = 0;
    while (minX + run <= maxX && darkAt(img, minX + run, minY))
        ++run;
    const double width = maxX - minX + 1, height = maxY - minY + 1;
    // Seven modules take up run pixels, so the full width holds 7 * width / run of them. With a
    // width of 481 and a run of 160 this is 21.04, and rounding gives 21.
    const int n = int(std::lround(7.0 * width / run));
    // Symbols have 17 + 4 * version modules a side, starting at 21, so another number means that
    // no symbol was recognised.
    if (n < 21 || (n - 17) % 4 != 0)
        return g;
    g.size = n;
    g.dark.assign(n, std::vector<bool>(n, false));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            g.dark[r][c] = darkAt(img, minX + int((c + 0.5) * width / n), minY + int((r + 0.5) * height / n));
    return g;
}

// ok turns true only at the very end, so each early return reports failure.
QByteArray decode(const Grid& grid, bool& ok) {
    ok = false;
    const int n = grid.size;
    const int ver = (n - 17) / 4;
    if (n == 0 || ver < 1 || ver > 6)
        return {};
    auto at = [&](int x, int y) { return bool(grid.dark[y][x]); };

    // Format information, first copy around the top-left finder.
    int bits = 0;
    // Puts one module into bit i. The calls below step over row 6 and column 6, which hold the
    // timing pattern.
    auto take = [&](int i, int x, int y) { bits |= int(at(x, y)) << i; };
    for (int i = 0; i <= 5; ++i)
        take(i, 8, i);
    take(6, 8, 7);
    take(7, 8, 8);
    take(8, 7, 8);
    for (int i = 9; i < 15; ++i)
        take(i, 14 - i, 8);
    // The format bits are stored XORed with this constant. Above ten check bits, which are not
    // used here, five bits remain: 01011 means level bits 1, which is L, and mask 3.
    bits ^= 0x5412;
    const int data = bits >> 10;
    const int mask = data & 7;
    const int levelBits = data >> 3; // 1 L, 0 M, 3 Q, 2 H
    const int level = levelBits == 1 ? 0 : levelBits == 0 ? 1 : levelBits == 3 ? 2 : 3;

    // Function modules: finders with separators and format areas, timing, alignment, dark module.
    std::vector<std::vector<bool>> function(n, std::vector<bool>(n, false));
    // Ignores positions outside the symbol, since the 9 x 9 squares at the right and bottom
    // corners reach one module too far.
    auto mark = [&](int x, int y) {
        if (x >= 0 && x < n && y >= 0 && y < n)
            function[y][x] = true;
    };
    for (int i = 0; i < n; ++i)
        mark(6, i), mark(i, 6);
    for (int dy = 0; dy < 9; ++dy)
        for (int dx = 0; dx < 9; ++dx) {
            mark(dx, dy);
            mark(n - 8 + dx, dy);
            mark(dx, n - 8 + dy);
        }
    if (ver >= 2) {
        // Versions 2 to 6 have a single alignment pattern. In version 2 its centre is at 18 in
        // both directions.
        const int last = 4 * ver + 10;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                mark(last + dx, last + dy);
    }

    QByteArray raw(rawDataModules(ver) / 8, '\0');
    int i = 0;
    for (int right = n - 1; right >= 1; right -= 2) {
        // The timing column belongs to no pair, so the pairs after 8 and 7 go on with 5 and 4.
        if (right == 6)
            right = 5;
        for (int vert = 0; vert < n; ++vert)
            for (int j = 0; j < 2; ++j) {
                const int x = right - j;
                // Pairs are read alternately up and down, starting upwards at the right edge: for
                // right = 20, 21 & 2 is 0, and for right = 18, 19 & 2 is 2.
                const bool upward = ((right + 1) & 2) == 0;
                const int y = upward ? n - 1 - vert : vert;
                if (function[y][x] || i >= raw.size() * 8)
                    continue;
                // A module that differs from its mask value is a 1 bit. Bits fill each byte from
                // the top.
                if (at(x, y) != masked(mask, x, y))
                    raw[i >> 3] = char(static_cast<unsigned char>(raw[i >> 3]) | (0x80 >> (i & 7)));
                ++i;
            }
    }

    // Undo the interleaving of the blocks; keep only their data codewords.
    const int blocks = kBlocks[level][ver], ecc = kEccPerBlock[level][ver];
    const int total = int(raw.size());
    // Blocks can differ by one data codeword, the short ones first. Version 5 at level H has 134
    // codewords in 4 blocks: two short ones of 33 and two of 34, holding 11 and 12 data codewords
    // beside 22 for correction.
    const int shortBlocks = blocks - total % blocks;
    const int shortLen = total / blocks;
    std::vector<QByteArray> block(blocks);
    int k = 0;
    // Codewords are stored in turn, one from each block. The filler in the short blocks keeps the
    // positions equal and is removed again below.
    for (int p = 0; p <= shortLen; ++p)
        for (int b = 0; b < blocks; ++b)
            if (p != shortLen - ecc || b >= shortBlocks) {
                block[b].append(raw[k++]);
            } else {
                block[b].append('\0'); // the short block's missing codeword
            }
    QByteArray codewords;
    for (int b = 0; b < blocks; ++b) {
        QByteArray d = block[b].left(shortLen + 1 - ecc);
        if (b < shortBlocks)
            d.remove(shortLen - ecc, 1);
        codewords += d;
    }

    static const char alnum[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    BitReader in{codewords};
    QByteArray out;
    while (in.left() >= 4) {
        const int mode = in.read(4);
        if (mode == 0)
            break;
        if (mode == 7) { // ECI: assignment number only, the bytes stay as they are
            in.read(8);
            continue;
        }
        // Width of the count field for numeric, alphanumeric and byte segments in these small
        // versions. Other modes end with ok still false.
        const int countBits = mode == 1 ? 10 : mode == 2 ? 9 : mode == 4 ? 8 : -1;
        if (countBits < 0)
            return {};
        int count = in.read(countBits);
        if (mode == 4) {
            while (count-- > 0)
                out.append(char(in.read(8)));
        } else if (mode == 2) {
            for (; count >= 2; count -= 2) {
                // Two characters share 11 bits as 45 * first + second: 451 gives 10 and 1, which
                // is "A1".
                const int v = in.read(11);
                out.append(alnum[v / 45]).append(alnum[v % 45]);
            }
            if (count == 1)
                out.append(alnum[in.read(6)]);
        } else {
            // Three digits share 10 bits. Padding restores leading zeros, so 7 becomes "007".
            for (; count >= 3; count -= 3)
                out.append(QByteArray::number(in.read(10)).rightJustified(3, '0'));
            if (count == 2)
                out.append(QByteArray::number(in.read(7)).rightJustified(2, '0'));
            else if (count == 1)
                out.append(QByteArray::number(in.read(4)));
        }
    }
    ok = true;
    return out;
}

} // namespace qrtest
