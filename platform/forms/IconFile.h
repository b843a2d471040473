#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>

#include <optional>
#include <string>
#include <vector>

namespace lullabrook {

// The images of an icon (.ico) or cursor (.cur) file, read by our own parser
// so that every offset and size in the file is checked against its length.
struct IconFileContents {
    bool isCursor = false;
    // In the order of the file's directory; each with its hot spot (cursors).
    std::vector<QImage> images;
    std::vector<QPoint> hotSpots;
};

// True when data starts with an icon or cursor directory header.
bool looksLikeIconFile(const QByteArray& data);

// Parses an icon or cursor file. On failure returns nothing and puts the
// cause (one short phrase) into error.
std::optional<IconFileContents> parseIconFile(const QByteArray& data, std::string& error);

}  // namespace lullabrook
