#include "platform/forms/IconFile.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdint>
#include <cstring>
#include <span>

namespace lullabrook {

namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr int kMaxDimension = 256;

// Little-endian fields, read through a span whose bounds every caller has
// checked against the file's length.
using Bytes = std::span<const unsigned char>;

Bytes bytesOf(const QByteArray& data) {
    return Bytes(reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<std::size_t>(data.size()));
}

std::uint32_t readU16(Bytes data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8);
}

std::uint32_t readU32(Bytes data, std::size_t at) {
    return readU16(data, at) | (readU16(data, at + 2) << 16);
}

// Copying the bits keeps the sign: 0xFFFFFFFF becomes -1, so decodeDib can reject negative
// dimensions with a plain comparison.
std::int32_t readI32(Bytes data, std::size_t at) {
    const std::uint32_t u = readU32(data, at);
    std::int32_t value;
    std::memcpy(&value, &u, sizeof value);
    return value;
}

// Where the parts of one device-independent bitmap lie in the file, and its
// geometry, all checked against the image's size in the file.
struct DibLayout {
    int width = 0;
    int height = 0;
    std::uint32_t bitCount = 0;
    std::size_t paletteEntries = 0;  // 0 above 8 bits per pixel
    std::size_t colorStride = 0;     // bytes per colour row, padded to 4
    std::size_t maskStride = 0;      // bytes per mask row, padded to 4
    std::size_t paletteAt = 0;
    std::size_t colorAt = 0;
    std::size_t maskAt = 0;
    bool hasMask = false;  // a 32-bit image may come without one
};

// The header's checks: size, dimensions, no compression, a colour depth we
// read, a colour table that fits the depth.
std::optional<DibLayout> readDibHeader(Bytes data, std::size_t offset, std::size_t size, std::string& error) {
    if (size < kInfoHeaderSize) {
        error = "image header truncated";
        return std::nullopt;
    }
    const std::uint32_t headerSize = readU32(data, offset);
    const std::int32_t width = readI32(data, offset + 4);
    const std::int32_t doubleHeight = readI32(data, offset + 8);
    const std::uint32_t bitCount = readU16(data, offset + 14);
    const std::uint32_t compression = readU32(data, offset + 16);
    const std::uint32_t colorsUsed = readU32(data, offset + 32);
    if (headerSize < kInfoHeaderSize || headerSize > size) {
        error = "bad image header size";
        return std::nullopt;
    }
    if (width <= 0 || width > kMaxDimension || doubleHeight <= 0 || doubleHeight % 2 != 0 ||
        doubleHeight / 2 > kMaxDimension) {
        error = "bad image dimensions";
        return std::nullopt;
    }
    if (compression != 0) {
        error = "compressed image";
        return std::nullopt;
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
        error = "unsupported colour depth " + std::to_string(bitCount);
        return std::nullopt;
    }
    DibLayout layout;
    layout.width = width;
    layout.height = doubleHeight / 2;
    layout.bitCount = bitCount;
    if (bitCount <= 8) {
        const std::size_t maxEntries = std::size_t{1} << bitCount;
        layout.paletteEntries = colorsUsed == 0 ? maxEntries : colorsUsed;
        if (layout.paletteEntries > maxEntries) {
            error = "bad colour table size";
            return std::nullopt;
        }
    }
    layout.paletteAt = offset + headerSize;
    return layout;
}

// The header and where the colour table, the colour rows and the mask lie.
std::optional<DibLayout> readDibLayout(Bytes data, std::size_t offset, std::size_t size, std::string& error) {
    std::optional<DibLayout> layout = readDibHeader(data, offset, size, error);
    if (!layout)
        return std::nullopt;
    const std::size_t w = static_cast<std::size_t>(layout->width);
    const std::size_t h = static_cast<std::size_t>(layout->height);
    layout->colorStride = (w * layout->bitCount + 31) / 32 * 4;
    layout->maskStride = (w + 31) / 32 * 4;
    layout->colorAt = layout->paletteAt + layout->paletteEntries * 4;
    layout->maskAt = layout->colorAt + layout->colorStride * h;
    const std::size_t end = layout->maskAt + layout->maskStride * h;
    // A 32-bit image carries its own alpha; its mask may be missing.
    layout->hasMask = end <= offset + size;
    if (!layout->hasMask && (layout->bitCount != 32 || layout->maskAt > offset + size)) {
        error = "image data truncated";
        return std::nullopt;
    }
    return layout;
}

bool maskBit(const unsigned char* mask, std::size_t x) {
    return ((mask[x / 8] >> (7 - x % 8)) & 1u) != 0;
}

// Decodes row y of the picture (from the top) into out. False when a
// colour index lies outside the colour table. anyAlpha is set when a 32-bit
// pixel has any alpha.
bool decodeDibRow(Bytes data, const DibLayout& layout, std::size_t y, QRgb* out, bool& anyAlpha) {
    const unsigned char* bytes = data.data();
    const std::size_t fromBottom = static_cast<std::size_t>(layout.height) - 1 - y;
    const unsigned char* row = bytes + layout.colorAt + fromBottom * layout.colorStride;
    const unsigned char* mask = bytes + layout.maskAt + fromBottom * layout.maskStride;
    const std::uint32_t bitCount = layout.bitCount;
    for (std::size_t x = 0; x < static_cast<std::size_t>(layout.width); ++x) {
        QRgb pixel = 0;
        if (bitCount <= 8) {
            const std::size_t bit = x * bitCount;
            const unsigned shift = static_cast<unsigned>(8 - bitCount - bit % 8);
            const std::size_t index = (row[bit / 8] >> shift) & ((1u << bitCount) - 1);
            if (index >= layout.paletteEntries)
                return false;
            const unsigned char* entry = bytes + layout.paletteAt + index * 4;
            pixel = qRgb(entry[2], entry[1], entry[0]);
        } else if (bitCount == 24) {
            const unsigned char* p = row + x * 3;
            pixel = qRgb(p[2], p[1], p[0]);
        } else {
            const unsigned char* p = row + x * 4;
            pixel = qRgba(p[2], p[1], p[0], p[3]);
            anyAlpha = anyAlpha || p[3] != 0;
        }
        if (bitCount != 32)
            pixel = maskBit(mask, x) ? qRgba(0, 0, 0, 0) : (pixel | 0xFF000000u);
        out[x] = pixel;
    }
    return true;
}

// A 32-bit image without any alpha takes its transparency from the mask,
// or is opaque without one.
void applyMask(Bytes data, const DibLayout& layout, QImage& image) {
    const std::size_t h = static_cast<std::size_t>(layout.height);
    for (std::size_t y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        const unsigned char* mask = data.data() + layout.maskAt + (h - 1 - y) * layout.maskStride;
        for (std::size_t x = 0; x < static_cast<std::size_t>(layout.width); ++x) {
            const bool transparent = layout.hasMask && maskBit(mask, x);
            out[x] = transparent ? qRgba(0, 0, 0, 0) : (out[x] | 0xFF000000u);
        }
    }
}

// Decodes one device-independent bitmap with its transparency mask: the
// colour bitmap (1, 4, 8, 24 or 32 bits per pixel, bottom-up rows padded to
// 4 bytes) followed by the 1-bit mask in which a set bit is transparent.
std::optional<QImage> decodeDib(Bytes data, std::size_t offset, std::size_t size, std::string& error) {
    const std::optional<DibLayout> layout = readDibLayout(data, offset, size, error);
    if (!layout)
        return std::nullopt;
    QImage image(layout->width, layout->height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < layout->height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (!decodeDibRow(data, *layout, static_cast<std::size_t>(y), out, anyAlpha)) {
            error = "colour index outside the colour table";
            return std::nullopt;
        }
    }
    if (layout->bitCount == 32 && !anyAlpha)
        applyMask(data, *layout, image);
    return image;
}

// Decodes a PNG image of an icon or cursor file. The size is read from the
// PNG header before anything is decoded, so a hostile header cannot make us
// allocate a huge image: icon and cursor images are at most 256 pixels a
// side.
std::optional<QImage> decodePng(const QByteArray& file, std::size_t offset, std::size_t size,
                                std::string& error) {
    QByteArray png = file.mid(static_cast<qsizetype>(offset), static_cast<qsizetype>(size));
    QBuffer buffer(&png);
    QImageReader reader(&buffer, "PNG");
    const QSize pngSize = reader.size();
    if (pngSize.isValid() && (pngSize.width() <= 0 || pngSize.width() > kMaxDimension ||
                              pngSize.height() <= 0 || pngSize.height() > kMaxDimension)) {
        error = "bad image dimensions";
        return std::nullopt;
    }
    QImage image;
    if (pngSize.isValid())
        image = reader.read();
    if (image.isNull()) {
        error = "unreadable PNG data";
        return std::nullopt;
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The image that a directory entry points at, PNG or bitmap.
std::optional<QImage> decodeImage(const QByteArray& file, std::size_t offset, std::size_t size,
                                  std::string& error) {
    const Bytes data = bytesOf(file);
    static const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
    if (size >= 8 && std::memcmp(data.data() + offset, kPngSignature, 8) == 0)
        return decodePng(file, offset, size, error);
    return decodeDib(data, offset, size, error);
}

// Reads entry i of the directory, which ends at directoryEnd: its image
// and, in a cursor, its hot spot, appended to contents. False with the cause
// in error when either is unusable.
bool readEntry(const QByteArray& file, std::size_t i, std::size_t directoryEnd, IconFileContents& contents,
               std::string& error) {
    const Bytes data = bytesOf(file);
    const std::size_t fileSize = data.size();
    const std::string name = "image " + std::to_string(i + 1);
    const std::size_t entry = kDirectorySize + i * kEntrySize;
    const std::size_t size = readU32(data, entry + 8);
    const std::size_t offset = readU32(data, entry + 12);
    if (size == 0 || offset < directoryEnd || offset > fileSize || size > fileSize - offset) {
        error = name + " lies outside the file";
        return false;
    }
    std::string cause;
    std::optional<QImage> image = decodeImage(file, offset, size, cause);
    if (!image) {
        error = name + ": " + cause;
        return false;
    }
    QPoint hotSpot;
    if (contents.isCursor) {
        hotSpot =
            QPoint(static_cast<int>(readU16(data, entry + 4)), static_cast<int>(readU16(data, entry + 6)));
        if (hotSpot.x() >= image->width() || hotSpot.y() >= image->height()) {
            error = "hot spot of " + name + " lies outside the image";
            return false;
        }
    }
    contents.images.push_back(std::move(*image));
    contents.hotSpots.push_back(hotSpot);
    return true;
}

}  // namespace

bool looksLikeIconFile(const QByteArray& file) {
    const Bytes data = bytesOf(file);
    if (data.size() < kDirectorySize)
        return false;
    const std::uint32_t type = readU16(data, 2);
    return readU16(data, 0) == 0 && (type == 1 || type == 2);
}

std::optional<IconFileContents> parseIconFile(const QByteArray& file, std::string& error) {
    const Bytes data = bytesOf(file);
    const std::size_t fileSize = data.size();
    if (!looksLikeIconFile(file)) {
        error = "not an icon or cursor file";
        return std::nullopt;
    }
    IconFileContents contents;
    contents.isCursor = readU16(data, 2) == 2;
    const std::size_t count = readU16(data, 4);
    if (count == 0) {
        error = "no images in the file";
        return std::nullopt;
    }
    const std::size_t directoryEnd = kDirectorySize + count * kEntrySize;
    if (directoryEnd > fileSize) {
        error = "image directory truncated";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!readEntry(file, i, directoryEnd, contents, error))
            return std::nullopt;
    }
    return contents;
}

}  // namespace lullabrook
