// Writes the icon fuzzer's seed corpus into the folder given as the only
// argument: an icon with two 4-bit images, a cursor with its hot spot, and
// an icon that holds a PNG image.

#include "tests/support/IconBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>

using namespace lullabrook::test;

namespace {

QByteArray pngOf(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(qRgba(200, 100, 50, 255));
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "%s: cannot create the folder\n", argv[1]);
        return 1;
    }
    const bool ok =
        write(folder.filePath(QStringLiteral("icon.ico")), iconFile({{32}, {16}}, false)) &&
        write(folder.filePath(QStringLiteral("cursor.cur")), iconFile({{32, QPoint(12, 1)}}, true)) &&
        write(folder.filePath(QStringLiteral("png.ico")), iconFile({{16, {}, pngOf(16)}}, false));
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write the seeds\n", argv[1]);
        return 1;
    }
    return 0;
}
