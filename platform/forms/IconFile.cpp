/*
 * Turns the bytes of an icon or cursor file into ARGB32 images. parseIconFile checks the header
 * and the directory, then takes each entry in turn: its byte range is checked first, and the data
 * goes to Qt's PNG reader if it begins with the PNG signature, otherwise to decodeDib. The read
 * helpers do no bounds checks, so each range test has to come before the reads it covers. One bad
 * image fails the whole file, with the cause left in error.
 */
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

// Decodes one device-independent bitmap with its transparency mask: the
// colour bitmap (1, 4, 8, 24 or 32 bits per pixel, bottom-up rows padded to
// 4 bytes) followed by the 1-bit mask in which a set bit is transparent.
std::optional<QImage> decodeDib(Bytes data, std::size_t offset, std::size_t size, std::string& error) {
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
    // The stored height counts the colour rows and the mask rows together, so a 32 x 32 image
    // states 64 and an odd number is invalid. The limit of 256 a side also keeps the size sums
    // below small.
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
    const int height = doubleHeight / 2;
    std::size_t paletteEntries = 0;
    if (bitCount <= 8) {
        const std::size_t maxEntries = std::size_t{1} << bitCount;
        // A count of 0 stands for the full table, which is 16 entries at 4 bits per pixel.
        paletteEntries = colorsUsed == 0 ? maxEntries : colorsUsed;
        if (paletteEntries > maxEntries) {
            error = "bad colour table size";
            return std::nullopt;
        }
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    // Rows are rounded up to whole 32-bit units. A row of 17 pixels at 4 bits is 68 bits, so it
    // takes (68 + 31) / 32 * 4 = 12 bytes; its mask row takes 4.
    const std::size_t colorStride = (w * bitCount + 31) / 32 * 4;
    const std::size_t maskStride = (w + 31) / 32 * 4;
    const std::size_t paletteAt = offset + headerSize;
    const std::size_t colorAt = paletteAt + paletteEntries * 4;
    const std::size_t maskAt = colorAt + colorStride * h;
    const std::size_t end = maskAt + maskStride * h;
    // A 32-bit image carries its own alpha; its mask may be missing.
    const bool hasMask = end <= offset + size;
    if (!hasMask && (bitCount != 32 || maskAt > offset + size)) {
        error = "image data truncated";
        return std::nullopt;
    }

    const unsigned char* bytes = data.data();
    QImage image(width, height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (std::size_t y = 0; y < h; ++y) {
        // Rows are stored from the bottom up, so output row 0 comes from stored row h - 1.
        const unsigned char* row = bytes + colorAt + (h - 1 - y) * colorStride;
        // For a 32-bit image the mask may be missing, so this pointer must not be read in this
        // loop at that depth.
        const unsigned char* mask = bytes + maskAt + (h - 1 - y) * maskStride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (std::size_t x = 0; x < w; ++x) {
            QRgb pixel = 0;
            if (bitCount <= 8) {
                const std::size_t bit = x * bitCount;
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits per pixel, x =
                // 2 starts at bit 8 and gives shift 4, the high half of byte 1; x = 3 gives shift
                // 0, the low half.
                const unsigned shift = static_cast<unsigned>(8 - bitCount - bit % 8);
                const std::size_t index = (row[bit / 8] >> shift) & ((1u << bitCount) - 1);
                // A table may be shorter than the depth allows: with 10 entries at 4 bits, an
                // index of 12 would read past the table into the pixel data.
                if (index >= paletteEntries) {
                    error = "colour index outside the colour table";
                    return std::nullopt;
                }
                const unsigned char* entry = bytes + paletteAt + index * 4;
                // Table entries and pixels are stored blue, green, red, hence the reversed
                // indices.
                pixel = qRgb(entry[2], entry[1], entry[0]);
            } else if (bitCount == 24) {
                const unsigned char* p = row + x * 3;
                pixel = qRgb(p[2], p[1], p[0]);
            } else {
                const unsigned char* p = row + x * 4;
                pixel = qRgba(p[2], p[1], p[0], p[3]);
                anyAlpha = anyAlpha || p[3] != 0;
            }
            if (bitCount != 32) {
                const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1u;
                pixel = transparent ? qRgba(0, 0, 0, 0) : (pixel | 0xFF000000u);
            }
            out[x] = pixel;
        }
    }
    // A 32-bit image without any alpha takes its transparency from the mask.
    if (bitCount == 32 && !anyAlpha) {
        // This needs a second pass, because only after the last pixel is it known that all alpha
        // bytes were 0. Where there is no mask either, the whole image becomes opaque.
        for (std::size_t y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
            const unsigned char* mask = bytes + maskAt + (h - 1 - y) * maskStride;
            for (std::size_t x = 0; x < w; ++x) {
                const bool transparent = hasMask && ((mask[x / 8] >> (7 - x % 8)) & 1u);
                out[x] = transparent ? qRgba(0, 0, 0, 0) : (out[x] | 0xFF000000u);
            }
        }
    }
    return image;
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
    // The 16-bit count keeps this sum small, at most 6 + 65535 * 16 = 1048566.
    const std::size_t directoryEnd = kDirectorySize + count * kEntrySize;
    if (directoryEnd > fileSize) {
        error = "image directory truncated";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kDirectorySize + i * kEntrySize;
        const std::size_t size = readU32(data, entry + 8);
        const std::size_t offset = readU32(data, entry + 12);
        // The offset is compared with fileSize first, so the subtraction cannot wrap, and no sum
        // of two file values is formed. In a file of 100 bytes, offset 90 leaves 10, so a size of
        // 20 is refused.
        if (size == 0 || offset < directoryEnd || offset > fileSize || size > fileSize - offset) {
            error = "image " + std::to_string(i + 1) + " lies outside the file";
            return std::nullopt;
        }
        QImage image;
        static const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
        if (size >= 8 && std::memcmp(data.data() + offset, kPngSignature, 8) == 0) {
            // The size is read from the PNG header before anything is
            // decoded, so a hostile header cannot make us allocate a huge
            // image: icon and cursor images are at most 256 pixels a side.
            QByteArray png = file.mid(static_cast<qsizetype>(offset), static_cast<qsizetype>(size));
            // The buffer works on png itself, which must therefore outlive both the buffer and the
            // reader.
            QBuffer buffer(&png);
            QImageReader reader(&buffer, "PNG");
            const QSize pngSize = reader.size();
            if (pngSize.isValid() && (pngSize.width() <= 0 || pngSize.width() > kMaxDimension ||
                                      pngSize.height() <= 0 || pngSize.height() > kMaxDimension)) {
                error = "image " + std::to_string(i + 1) + ": bad image dimensions";
                return std::nullopt;
            }
            if (pngSize.isValid())
                image = reader.read();
            // The image is null both when the header gave no valid size, so that nothing was read,
            // and when decoding failed.
            if (image.isNull()) {
                error = "image " + std::to_string(i + 1) + ": unreadable PNG data";
                return std::nullopt;
            }
            // Both branches thus deliver the same pixel format as decodeDib.
            image = image.convertToFormat(QImage::Format_ARGB32);
        } else {
            std::string cause;
            auto decoded = decodeDib(data, offset, size, cause);
            if (!decoded) {
                error = "image " + std::to_string(i + 1) + ": " + cause;
                return std::nullopt;
            }
            image = std::move(*decoded);
        }
        QPoint hotSpot;
        if (contents.isCursor) {
            hotSpot = QPoint(static_cast<int>(readU16(data, entry + 4)),
                             static_cast<int>(readU16(data, entry + 6)));
            // Both coordinates come from unsigned fields, so only the upper bounds need a test; in
            // an image 32 pixels wide, x may be at most 31.
            if (hotSpot.x() >= image.width() || hotSpot.y() >= image.height()) {
                error = "hot spot of image " + std::to_string(i + 1) + " lies outside the image";
                return std::nullopt;
            }
        }
        contents.images.push_back(std::move(image));
        // An icon's image gets the point (0, 0), which keeps images and hotSpots the same length
        // and matched by index.
        contents.hotSpots.push_back(hotSpot);
    }
    return contents;
}

}  // namespace lullabrook
