#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPoint>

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

// Loads a picture file. Raises error 53 (file not found) when the file is
// missing and 481 (invalid picture) when it cannot be read; the description
// names the file and the cause.
Picture loadPicture(const std::string& path);

}  // namespace lullabrook
