#pragma once

#include <QByteArray>
#include <QPoint>

#include <cstdint>
#include <vector>

namespace lullabrook::test {

// Writes icon and cursor files in memory: each image a 4-bit DIB with a
// 16-colour table and a transparency mask, unless its entry brings its own
// image bytes (a PNG, say). In a DIB, pixel (x, y) gets colour index
// (x + y) % 16 and the left column is transparent.
struct IconImageSpec {
    int size;           // width and height in pixels, as the directory gives them
    QPoint hotSpot{};   // cursors only
    QByteArray data{};  // the image's bytes; empty for the 4-bit DIB
};

inline void putU16(QByteArray& out, std::uint32_t value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}
inline void putU32(QByteArray& out, std::uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

// The colour of index i in the colour table: red i * 16, green 255 - i * 16, blue 7.
inline QByteArray dib4(int size) {
    QByteArray dib;
    putU32(dib, 40);
    putU32(dib, static_cast<std::uint32_t>(size));
    putU32(dib, static_cast<std::uint32_t>(size * 2));
    putU16(dib, 1);
    putU16(dib, 4);
    for (int i = 0; i < 6; ++i)
        putU32(dib, 0);
    for (int i = 0; i < 16; ++i) {
        dib.append(static_cast<char>(7));
        dib.append(static_cast<char>(255 - i * 16));
        dib.append(static_cast<char>(i * 16));
        dib.append('\0');
    }
    const int colourStride = (size * 4 + 31) / 32 * 4;
    const int maskStride = (size + 31) / 32 * 4;
    for (int row = size - 1; row >= 0; --row) {  // bottom-up
        QByteArray line(colourStride, '\0');
        for (int x = 0; x < size; ++x) {
            const int index = (x + row) % 16;
            line[x / 2] = static_cast<char>(line[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
        dib.append(line);
    }
    for (int row = 0; row < size; ++row) {
        QByteArray line(maskStride, '\0');
        line[0] = static_cast<char>(0x80);  // column 0 transparent
        dib.append(line);
    }
    return dib;
}

inline QByteArray iconFile(const std::vector<IconImageSpec>& images, bool cursor) {
    QByteArray out;
    putU16(out, 0);
    putU16(out, cursor ? 2 : 1);
    putU16(out, static_cast<std::uint32_t>(images.size()));
    std::vector<QByteArray> dibs;
    for (const auto& image : images)
        dibs.push_back(image.data.isEmpty() ? dib4(image.size) : image.data);
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.append(static_cast<char>(images[i].size & 0xFF));  // 0 stands for 256
        out.append(static_cast<char>(images[i].size & 0xFF));
        out.append(static_cast<char>(16));
        out.append('\0');
        putU16(out, cursor ? static_cast<std::uint32_t>(images[i].hotSpot.x()) : 1);
        putU16(out, cursor ? static_cast<std::uint32_t>(images[i].hotSpot.y()) : 4);
        putU32(out, static_cast<std::uint32_t>(dibs[i].size()));
        putU32(out, offset);
        offset += static_cast<std::uint32_t>(dibs[i].size());
    }
    for (const auto& dib : dibs)
        out.append(dib);
    return out;
}

}  // namespace lullabrook::test
