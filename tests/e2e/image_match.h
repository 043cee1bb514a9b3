#pragma once

#include <QImage>

#include <optional>

// Finds how far the content of one image has moved in another. Each answer must be exact
// and unique: a shift that fits in two ways is no answer, so a blank image proves nothing.
namespace imagematch {

// The d for which every row y of `after` equals row y + d of `before`, wherever both exist,
// over at least minOverlap rows. Content moving up gives a positive d.
std::optional<int> verticalShift(const QImage& before, const QImage& after, int minOverlap);

// The same across columns: content moving left gives a positive d.
std::optional<int> horizontalShift(const QImage& before, const QImage& after, int minOverlap);

// The row of `tall` at which the whole of `part` is found, as wide as `tall`.
std::optional<int> rowOf(const QImage& tall, const QImage& part);

// Whether count rows of a, from row aRow, equal count rows of b, from row bRow.
bool rowsEqual(const QImage& a, int aRow, const QImage& b, int bRow, int count);

} // namespace imagematch
