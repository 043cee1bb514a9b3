/*
 * Shifts are found by trying every offset that leaves enough overlap and comparing the overlapping
 * pixels exactly. verticalShift() and horizontalShift() share that search in onlyFit() and differ
 * only in the comparison they hand to it; rowOf() slides a part down a taller image in the same
 * spirit. A second match anywhere turns the answer into none.
 */
#include "tests/e2e/image_match.h"

#include <cstring>

namespace imagematch {

namespace {

bool columnsEqual(const QImage& a, int aColumn, const QImage& b, int bColumn)
{
    for (int y = 0; y < a.height(); ++y) {
        if (a.pixel(aColumn, y) != b.pixel(bColumn, y))
            return false;
    }
    return true;
}

// Whether every column x of after equals column x + d of before where both exist.
bool fitsAcross(const QImage& before, const QImage& after, int d)
{
    // Columns without a partner are skipped, so an offset with no overlap at all would fit; the
    // range in onlyFit() is what demands enough evidence.
    for (int x = 0; x < after.width(); ++x) {
        const int source = x + d;
        if (source >= 0 && source < before.width() && !columnsEqual(after, x, before, source))
            return false;
    }
    return true;
}

bool fitsDown(const QImage& before, const QImage& after, int d)
{
    for (int y = 0; y < after.height(); ++y) {
        const int source = y + d;
        if (source >= 0 && source < before.height() && !rowsEqual(after, y, before, source, 1))
            return false;
    }
    return true;
}

template <typename Fits> std::optional<int> onlyFit(int length, int minOverlap, Fits fits)
{
    std::optional<int> found;
    // With length 64 and minOverlap 24, d runs from -40 to 40, and 24 rows still overlap at either
    // end. A minOverlap above the length leaves nothing to try and gives no answer.
    for (int d = minOverlap - length; d <= length - minOverlap; ++d) {
        if (!fits(d))
            continue;
        if (found)
            return std::nullopt;
        found = d;
    }
    return found;
}

} // namespace

std::optional<int> verticalShift(const QImage& before, const QImage& after, int minOverlap)
{
    if (before.size() != after.size() || before.format() != after.format())
        return std::nullopt;
    return onlyFit(after.height(), minOverlap, [&](int d) { return fitsDown(before, after, d); });
}

std::optional<int> horizontalShift(const QImage& before, const QImage& after, int minOverlap)
{
    if (before.size() != after.size() || before.format() != after.format())
        return std::nullopt;
    return onlyFit(after.width(), minOverlap, [&](int d) { return fitsAcross(before, after, d); });
}

std::optional<int> rowOf(const QImage& tall, const QImage& part)
{
    if (tall.width() != part.width() || tall.format() != part.format())
        return std::nullopt;
    std::optional<int> found;
    // The search goes on after a hit, since a second one voids the first. A part taller than the
    // image is never tried.
    for (int row = 0; row + part.height() <= tall.height(); ++row) {
        if (!rowsEqual(tall, row, part, 0, part.height()))
            continue;
        if (found)
            return std::nullopt;
        found = row;
    }
    return found;
}

bool rowsEqual(const QImage& a, int aRow, const QImage& b, int bRow, int count)
{
    if (a.width() != b.width() || a.format() != b.format() || aRow < 0 || bRow < 0 ||
        aRow + count > a.height() || bRow + count > b.height())
        return false;
    // Scan lines are padded to four bytes and the padding may differ, so only pixel bytes count:
    // 15 of 16 for five pixels of 24 bits.
    const size_t rowBytes = size_t(a.width()) * size_t(a.depth() / 8);
    for (int i = 0; i < count; ++i) {
        if (std::memcmp(a.constScanLine(aRow + i), b.constScanLine(bRow + i), rowBytes) != 0)
            return false;
    }
    return true;
}

} // namespace imagematch
