#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPoint>

#include <cstdint>
#include <string>
#include <vector>

namespace lullabrook {

// A picture loaded from an icon (.ico), cursor (.cur) or picture file
// (anything Qt reads: GIF, PNG, BMP, JPEG). Icons and cursors keep every
// image they hold, cursors each image's hot spot.
class Picture {
public:
    enum class Kind { Icon, Cursor, Bitmap };

    // The size a pointer is drawn at on a screen of one device pixel to the
    // pixel, in pixels a side: an image of a cursor file twice as large is
    // the pointer for a screen of twice the pixels.
    static constexpr int kPointerSize = 32;

    Kind kind() const { return m_kind; }
    // Images largest first; never empty.
    const std::vector<QImage>& images() const { return m_images; }
    // The hot spot of each image, in that image's own pixels; (0, 0) for
    // icons and pictures.
    const std::vector<QPoint>& hotSpots() const { return m_hotSpots; }
    // The hot spot of the image that cursor() shows on a screen of one
    // device pixel to the pixel.
    QPoint hotSpot() const;

    QIcon icon() const;
    QPixmap pixmap() const;  // the largest image
    // The picture drawn at size (logical pixels) on a screen of
    // devicePixelRatio device pixels to the pixel: the smallest image at
    // least that large in device pixels, else the largest, scaled smoothly
    // to size x devicePixelRatio, and carrying the ratio. Unlike a QIcon's
    // pixmaps, it goes into no cache, so drawing a picture made anew (each
    // load of a window) leaves nothing behind.
    QImage image(QSize size, qreal devicePixelRatio = 1.0) const;
    // The pointer for a screen of devicePixelRatio device pixels to the
    // pixel: the image nearest in size to kPointerSize x devicePixelRatio
    // (the larger of two as near), carrying the ratio it is drawn for, with
    // its own hot spot. The X server shows a pointer's pixels and hot spot
    // as they are, so a 32-pixel image would stay 32 pixels on a screen of
    // twice the pixels while the desktop's own pointers grow.
    QCursor cursor(qreal devicePixelRatio = 1.0) const;

    // hotSpots: one for each image, or none for (0, 0) throughout.
    static Picture fromImages(Kind kind, std::vector<QImage> images, std::vector<QPoint> hotSpots = {});

private:
    std::size_t imageForRatio(qreal devicePixelRatio) const;

    Kind m_kind = Kind::Bitmap;
    std::vector<QImage> m_images;
    std::vector<QPoint> m_hotSpots;
};

// Largest picture file read, in bytes. An icon or cursor file is a few
// kilobytes (256 x 256 pixels at 32 bits is 256 KiB an image), and so are the
// windows' pictures; a larger file is refused before it is read.
inline constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t{16} << 20;

// Loads a picture file, or a picture compiled into the program (a path that
// starts with ':'). Raises error 53 (file not found) when the file is missing
// (or a folder) and 481 (invalid picture) when it cannot be used: not a
// regular file (a FIFO, a device), larger than kMaxPictureFileBytes, not
// readable or not a picture. The description names the file and the cause.
Picture loadPicture(const std::string& path);

}  // namespace lullabrook
