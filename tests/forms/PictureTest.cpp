// Loading of icon, cursor and picture files, from small files the test
// writes itself.
#include "platform/RuntimeError.h"
#include "platform/forms/Picture.h"
#include "tests/support/IconBuilder.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cmath>
#include <future>

using namespace lullabrook;
using namespace lullabrook::test;

namespace {

class PictureTest : public ::testing::Test {
protected:
    std::string write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path.toStdString();
    }
    static void expectError(const std::string& path, int number, const std::string& cause) {
        try {
            loadPicture(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), number);
            EXPECT_NE(error.description().find(path), std::string::npos) << error.description();
            EXPECT_NE(error.description().find(cause), std::string::npos) << error.description();
        }
    }
    static int errorNumberOf(const std::string& path) {
        try {
            loadPicture(path);
        } catch (const RuntimeError& error) {
            return error.number();
        }
        return 0;
    }
    QTemporaryDir dir;
};

TEST_F(PictureTest, AnIconKeepsEveryImageLargestFirst) {
    const Picture icon = loadPicture(write("app.ico", iconFile({{16}, {32}}, false)));
    EXPECT_EQ(icon.kind(), Picture::Kind::Icon);
    ASSERT_EQ(icon.images().size(), 2u);
    EXPECT_EQ(icon.images()[0].size(), QSize(32, 32));
    EXPECT_EQ(icon.images()[1].size(), QSize(16, 16));
    const QImage& big = icon.images()[0];
    // Colour index (x + y) % 16 from the colour table, column 0 transparent.
    EXPECT_EQ(big.pixel(3, 2), qRgb(5 * 16, 255 - 5 * 16, 7));
    EXPECT_EQ(big.pixel(31, 31), qRgb(14 * 16, 255 - 14 * 16, 7));
    EXPECT_EQ(qAlpha(big.pixel(0, 5)), 0);
    EXPECT_EQ(icon.hotSpot(), QPoint(0, 0));
    EXPECT_EQ(icon.icon().availableSizes().size(), 2);
}

// Drawn at a size, a picture takes the smallest image that holds the size
// in device pixels and scales it, or the largest when none does.
TEST_F(PictureTest, AnImageForASizeComesFromTheSmallestImageThatHoldsIt) {
    const Picture icon = loadPicture(write("app.ico", iconFile({{16}, {32}}, false)));
    const struct {
        int size;
        qreal ratio;
        int from;  // the width of the image it is drawn from
    } cases[] = {{16, 1.0, 16}, {16, 1.5, 32}, {16, 2.0, 32}, {12, 1.0, 16}, {24, 2.0, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " at " + std::to_string(c.ratio));
        const QImage drawn = icon.image(QSize(c.size, c.size), c.ratio);
        const int pixels = static_cast<int>(std::lround(c.size * c.ratio));
        EXPECT_EQ(drawn.size(), QSize(pixels, pixels));
        EXPECT_EQ(drawn.devicePixelRatio(), c.ratio);
        const QImage& source = c.from == 32 ? icon.images()[0] : icon.images()[1];
        if (pixels == c.from)
            EXPECT_EQ(drawn, source) << "an image of the size is drawn as it is";
        else
            EXPECT_EQ(drawn, source.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

TEST_F(PictureTest, ACursorKeepsItsHotSpot) {
    const Picture cursor = loadPicture(write("h_point.cur", iconFile({{32, QPoint(12, 1)}}, true)));
    EXPECT_EQ(cursor.kind(), Picture::Kind::Cursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(12, 1));
    EXPECT_EQ(cursor.cursor().hotSpot(), QPoint(12, 1));
    EXPECT_EQ(cursor.cursor().pixmap().size(), QSize(32, 32));
}

QByteArray pngOf(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 128));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Icons may hold PNG images; their size is checked from the PNG header
// before anything is decoded.
TEST_F(PictureTest, AnIconsPngImagesAreReadUpTo256PixelsASide) {
    const Picture icon = loadPicture(write("png.ico", iconFile({{0, {}, pngOf({256, 256})}, {16}}, false)));
    ASSERT_EQ(icon.images().size(), 2u);
    EXPECT_EQ(icon.images()[0].size(), QSize(256, 256));
    EXPECT_EQ(qAlpha(icon.images()[0].pixel(100, 100)), 128);

    const QByteArray png = pngOf({24, 24});
    const std::vector<std::tuple<const char*, QByteArray, std::string>> broken = {
        {"wide.ico", iconFile({{0, {}, pngOf({300, 20})}}, false), "image 1: bad image dimensions"},
        {"tall.ico", iconFile({{16}, {0, {}, pngOf({20, 257})}}, false), "image 2: bad image dimensions"},
        {"cut.ico", iconFile({{24, {}, png.left(40)}}, false), "image 1: unreadable PNG data"},
        {"signature.ico", iconFile({{24, {}, png.left(8)}}, false), "image 1: unreadable PNG data"},
    };
    for (const auto& [name, bytes, cause] : broken) {
        SCOPED_TRACE(name);
        expectError(write(name, bytes), 481, cause);
    }
}

TEST_F(PictureTest, OtherPicturesComeThroughQt) {
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const Picture picture = loadPicture(write("picture.gif", png));  // named by content, not by extension
    EXPECT_EQ(picture.kind(), Picture::Kind::Bitmap);
    EXPECT_EQ(picture.pixmap().size(), QSize(5, 3));
}

TEST_F(PictureTest, MissingAndBrokenFilesRaiseTheirErrors) {
    expectError(dir.filePath("absent.cur").toStdString(), 53, "not found");
    expectError(dir.path().toStdString(), 53, "not found");

    const QByteArray cursor = iconFile({{32, QPoint(12, 1)}}, true);
    QByteArray badOffset = cursor;
    badOffset[18] = static_cast<char>(0x7F);  // image offset far past the end
    QByteArray badSize = cursor;
    badSize[14] = static_cast<char>(0xFF);  // image size past the end
    badSize[15] = static_cast<char>(0xFF);
    QByteArray badHotSpot = iconFile({{32, QPoint(40, 1)}}, true);
    QByteArray badDepth = cursor;
    badDepth[22 + 14] = 3;  // 3 bits per pixel
    QByteArray noImages = cursor.left(6);
    noImages[4] = 0;

    const std::vector<std::tuple<const char*, QByteArray, std::string>> broken = {
        {"empty.cur", QByteArray(), "empty"},
        {"header.cur", cursor.left(4), "not a picture"},
        {"directory.cur", cursor.left(12), "directory truncated"},
        {"truncated.cur", cursor.left(cursor.size() - 10), "outside the file"},
        {"offset.cur", badOffset, "outside the file"},
        {"size.cur", badSize, "outside the file"},
        {"hotspot.cur", badHotSpot, "hot spot"},
        {"depth.ico", badDepth, "colour depth"},
        {"none.ico", noImages, "no images"},
        {"garbage.ico", QByteArray("this is not a picture at all"), "not a picture"},
    };
    for (const auto& [name, bytes, cause] : broken) {
        SCOPED_TRACE(name);
        expectError(write(name, bytes), 481, cause);
    }
}

// A FIFO, a device and a file far too large for a picture are each refused
// at once, before anything is read, with the cause. The load runs beside the
// test, so that one that blocks or reads without end fails instead of hanging.
TEST_F(PictureTest, OnlyRegularFilesOfAPicturesSizeAreRead) {
    const std::string fifo = dir.filePath("fifo.cur").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.filePath("zero.cur").toStdString();
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string random = dir.filePath("random.cur").toStdString();
    ASSERT_EQ(::symlink("/dev/urandom", random.c_str()), 0);
    // 1.5 GiB that take no room on the disk.
    const std::string large = dir.filePath("large.cur").toStdString();
    const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1536} << 20), 0);
    ::close(fd);

    const std::pair<std::string, std::string> cases[] = {
        {fifo, "not a regular file (a FIFO)"},
        {zero, "not a regular file (a device)"},
        {random, "not a regular file (a device)"},
        {large, "larger than 16 MiB"},
    };
    for (const auto& [path, cause] : cases) {
        SCOPED_TRACE(path);
        auto load = std::async(std::launch::async, [path = path] { loadPicture(path); });
        if (load.wait_for(std::chrono::seconds(1)) == std::future_status::timeout) {
            ADD_FAILURE() << "still loading after a second";
            // A reader blocked on the FIFO goes on once a writer has come and gone.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        try {
            load.get();
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), 481);
            EXPECT_NE(error.description().find("'" + path + "'"), std::string::npos) << error.description();
            EXPECT_NE(error.description().find(cause), std::string::npos) << error.description();
        }
    }
    // A link that leads nowhere is a missing file.
    const std::string dangling = dir.filePath("dangling.cur").toStdString();
    ASSERT_EQ(::symlink(dir.filePath("absent").toStdString().c_str(), dangling.c_str()), 0);
    expectError(dangling, 53, "not found");
}

TEST_F(PictureTest, EveryTruncationAndCorruptionFailsCleanly) {
    const QByteArray cursor = iconFile({{32, QPoint(12, 1)}, {16, QPoint(6, 0)}}, true);
    const std::string path = dir.filePath("cut.cur").toStdString();
    for (qsizetype length = 0; length < cursor.size(); ++length) {
        write("cut.cur", cursor.left(length));
        EXPECT_EQ(errorNumberOf(path), 481) << "length " << length;
    }
    // Corrupted headers, directory entries and bitmap headers: either the
    // file still loads or it raises 481; the sanitizer build checks that no
    // read leaves the file.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        QByteArray corrupt = cursor;
        for (int flips = 0; flips < 3; ++flips) {
            seed = seed * 1664525u + 1013904223u;
            const auto at = static_cast<qsizetype>((seed >> 8) % 120);  // header, directory, first DIB header
            corrupt[at] = static_cast<char>(seed >> 24);
        }
        write("bad.cur", corrupt);
        const int number = errorNumberOf(dir.filePath("bad.cur").toStdString());
        EXPECT_TRUE(number == 0 || number == 481) << "round " << round << ": error " << number;
    }
}

}  // namespace
