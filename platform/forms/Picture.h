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
// (anything Qt reads: GIF, PNG, BMP, JPEG). Icons keep every image they hold;
// cursors keep their hot spot.
class Picture {
public:
    enum class Kind { Icon, Cursor, Bitmap };

    Kind kind() const { return m_kind; }
    // Images largest first; never empty.
    const std::vector<QImage>& images() const { return m_images; }
    QPoint hotSpot() const { return m_hotSpot; }

    QIcon icon() const;
    QPixmap pixmap() const;  // the largest image
    QCursor cursor() const;  // hot spot from the file; (0, 0) for icons and pictures

    static Picture fromImages(Kind kind, std::vector<QImage> images, QPoint hotSpot = {});

private:
    Kind m_kind = Kind::Bitmap;
    std::vector<QImage> m_images;
    QPoint m_hotSpot;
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
