/*
 * Loads picture files and picks, from the images one holds, the one that suits a size or a screen.
 * loadPicture() reads the bytes, tells icon files by their content, leaves the rest to Qt's reader
 * and builds the result with fromImages(). The choosing methods rely on the largest-first order
 * set up there, and m_images and m_hotSpots share one index, so they must be reordered together.
 * Failures to load leave as a RuntimeError.
 */
#include "platform/forms/Picture.h"

#include "platform/RuntimeError.h"
#include "platform/files/RegularFile.h"
#include "platform/forms/IconFile.h"

#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lullabrook {

QIcon Picture::icon() const {
    QIcon icon;
    for (const QImage& image : m_images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QPixmap Picture::pixmap() const {
    return m_images.empty() ? QPixmap() : QPixmap::fromImage(m_images.front());
}

QImage Picture::image(QSize size, qreal devicePixelRatio) const {
    if (m_images.empty())
        return QImage();
    const QSize wanted = size * devicePixelRatio;
    // Largest first: the last image that holds wanted is the smallest one.
    const QImage* best = &m_images.front();
    // With images of 48, 32 and 16 pixels, size 16 at ratio 1.5 wants 24: 48 and 32 hold it, 16
    // does not, so 32 is scaled down. When none is large enough, best stays at the front image,
    // which is scaled up.
    for (const QImage& image : m_images)
        if (image.width() >= wanted.width() && image.height() >= wanted.height())
            best = &image;
    // The proportions are kept, so the result can be smaller than wanted on one side: 32 x 16
    // drawn into 24 x 24 becomes 24 x 12.
    QImage drawn =
        best->size() == wanted ? *best : best->scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    drawn.setDevicePixelRatio(devicePixelRatio);
    return drawn;
}

std::size_t Picture::imageForRatio(qreal devicePixelRatio) const {
    // Largest first, so that of two images as near the larger wins.
    const qreal wanted = kPointerSize * devicePixelRatio;
    std::size_t best = 0;
    // Only a strictly nearer width replaces best: for 64 and 32 at ratio 1.5, wanted is 48, both
    // are 16 away and 64 stays. With no images the result is still 0, so callers test for that
    // before indexing.
    for (std::size_t i = 1; i < m_images.size(); ++i)
        if (std::abs(m_images[i].width() - wanted) < std::abs(m_images[best].width() - wanted))
            best = i;
    return best;
}

QPoint Picture::hotSpot() const {
    return m_images.empty() ? QPoint() : m_hotSpots[imageForRatio(1.0)];
}

QCursor Picture::cursor(qreal devicePixelRatio) const {
    if (m_images.empty())
        return QCursor();
    const std::size_t index = imageForRatio(devicePixelRatio);
    QPixmap image = QPixmap::fromImage(m_images[index]);
    // The ratio comes from the image chosen, not from the screen: 64 pixels wide gives 2 and is
    // drawn 32 wide. A 16-pixel image would give 0.5, which is raised to 1 so that it is not
    // enlarged.
    image.setDevicePixelRatio(std::max<qreal>(1.0, static_cast<qreal>(image.width()) / kPointerSize));
    const QPoint hotSpot = m_hotSpots[index];
    return QCursor(image, hotSpot.x(), hotSpot.y());
}

Picture Picture::fromImages(Kind kind, std::vector<QImage> images, std::vector<QPoint> hotSpots) {
    Picture picture;
    picture.m_kind = kind;
    // Fills missing hot spots with (0, 0) and drops extra ones. It must come before images is
    // moved from, while its size still counts.
    hotSpots.resize(images.size());
    picture.m_images = std::move(images);
    picture.m_hotSpots = std::move(hotSpots);
    return picture;
}

namespace {

[[noreturn]] void invalidPicture(const std::string& path, const std::string& cause) {
    throw RuntimeError(ErrorNumber::InvalidPicture, "Invalid picture: '" + path + "': " + cause);
}

[[noreturn]] void fileNotFound(const std::string& path) {
    throw RuntimeError(ErrorNumber::FileNotFound, "File not found: '" + path + "'");
}

// The bytes of the file at path. A picture compiled into the program (a
// path that starts with ':') is read through Qt; any other is read only when
// it is a regular file of at most kMaxPictureFileBytes.
QByteArray readPictureFile(const std::string& path) {
    // Must precede front(), which is undefined on an empty string.
    if (path.empty())
        fileNotFound(path);
    if (path.front() == ':') {
        QFile resource(QString::fromStdString(path));
        if (!QFileInfo(resource).isFile() || !resource.open(QIODevice::ReadOnly))
            fileNotFound(path);
        return resource.readAll();
    }
    const RegularFile file = RegularFile::read(path, kMaxPictureFileBytes);
    switch (file.failure()) {
        case RegularFile::Failure::None:
            break;
        case RegularFile::Failure::NotFound:
        case RegularFile::Failure::Folder:
            fileNotFound(path);
        default:
            invalidPicture(path, file.cause());
    }
    // This constructor copies the bytes, so the result outlives file.
    return QByteArray(reinterpret_cast<const char*>(file.bytes().data()),
                      static_cast<qsizetype>(file.bytes().size()));
}

}  // namespace

Picture loadPicture(const std::string& path) {
    const QByteArray data = readPictureFile(path);
    if (data.isEmpty())
        invalidPicture(path, "the file is empty");

    // Tested before Qt's reader is tried, as the single read below would give one image and no hot
    // spots.
    if (looksLikeIconFile(data)) {
        std::string cause;
        auto contents = parseIconFile(data, cause);
        if (!contents)
            invalidPicture(path, cause);
        // Largest image first (the one a stretched picture or a cursor
        // uses); a stable sort keeps the file's order among equal sizes.
        std::vector<std::size_t> order(contents->images.size());
        // Indices are sorted rather than images, so that each hot spot follows its image: sizes
        // 16, 48, 32 in the file give the order 1, 2, 0.
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const QImage& ia = contents->images[a];
            const QImage& ib = contents->images[b];
            return ia.width() * ia.height() > ib.width() * ib.height();
        });
        std::vector<QImage> images;
        std::vector<QPoint> hotSpots;
        for (std::size_t index : order) {
            images.push_back(contents->images[index]);
            hotSpots.push_back(contents->hotSpots[index]);
        }
        return Picture::fromImages(contents->isCursor ? Picture::Kind::Cursor : Picture::Kind::Icon,
                                   std::move(images), std::move(hotSpots));
    }

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // One read takes the first frame, so an animated GIF becomes a still picture.
    QImage image = reader.read();
    if (image.isNull())
        invalidPicture(path, "not a picture file (" + reader.errorString().toStdString() + ")");
    return Picture::fromImages(Picture::Kind::Bitmap, {std::move(image)});
}

}  // namespace lullabrook
