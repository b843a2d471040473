// Checks the icon, the cursor and the launcher PNGs that the build drew:
// their headers and sizes as the program's loader and the desktop expect
// them, and the pictures themselves (outline, transparency, hot spot).

#include <gtest/gtest.h>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lullabrook {
namespace {

// Decodes the built icon and cursor files by hand into images of optional colours, where an empty
// value is a transparent pixel, and checks the launcher PNGs against the icon's images. Bytes go
// from readBytes through the little-endian helpers into readResource, which verifies the file
// structure as it decodes. The tests then compare sizes and fields and pass the images to the
// shape checks. Most reads use at(), so a truncated file throws and fails the test instead of
// reading past the end.
std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, so callers check the size before they
    // read any field.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The low byte comes first: 28 00 in hex reads as 40.
unsigned le16(const std::vector<unsigned char>& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8);
}
// Built from two 16-bit halves, low half first. le16 returns unsigned, so shifting the upper half
// by 16 cannot overflow a signed value.
unsigned le32(const std::vector<unsigned char>& b, std::size_t at) {
    return le16(b, at) | (le16(b, at + 2) << 16);
}
// PNG stores its numbers high byte first, the reverse of the icon format: 00 00 00 0D is 13.
unsigned be32(const std::vector<unsigned char>& b, std::size_t at) {
    return (b.at(at) << 24) | (b.at(at + 1) << 16) | (b.at(at + 2) << 8) | b.at(at + 3);
}

struct Rgb {
    unsigned red, green, blue;
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// One image of an icon or cursor file, decoded from its directory entry and
// its 4-bit bitmap with the mask.
struct Image {
    unsigned width = 0;
    unsigned height = 0;
    unsigned colours = 0;
    unsigned field1 = 0;  // planes (icon) or hot spot x (cursor)
    unsigned field2 = 0;  // bit count (icon) or hot spot y (cursor)
    unsigned bytes = 0;
    // Holds width times height entries in row order, with an empty entry for each transparent
    // pixel, so that positions stay aligned.
    std::vector<std::optional<Rgb>> pixels;  // from the top left; empty where transparent

    // x must be below width, because a larger x would land in the next row without an error. In a
    // 32-pixel picture (12, 1) is entry 44.
    const std::optional<Rgb>& at(unsigned x, unsigned y) const { return pixels.at(y * width + x); }
};

// Type is 1 for an icon and 2 for a cursor, and it decides how each image's field1 and field2 are
// to be read. The images keep the order of the directory.
struct ResourceFile {
    std::size_t size = 0;
    unsigned type = 0;
    std::vector<Image> images;
};

// Uses EXPECT throughout because ASSERT works only in functions that return void. Decoding
// therefore goes on after a mismatch, and the tests assert the number of images before they index
// them.
ResourceFile readResource(const std::string& path) {
    const auto b = readBytes(path);
    ResourceFile file;
    file.size = b.size();
    EXPECT_GE(b.size(), 6u) << path;
    // The header is 6 bytes long. Returning here leaves the image list empty, which the caller's
    // check on the count then reports.
    if (b.size() < 6) {
        return file;
    }
    EXPECT_EQ(le16(b, 0), 0u);
    file.type = le16(b, 2);
    const unsigned count = le16(b, 4);
    for (unsigned i = 0; i < count; ++i) {
        // Directory entries of 16 bytes follow the 6-byte header, so the second one starts at byte
        // 22.
        const std::size_t entry = 6 + 16 * i;
        Image image;
        // The size is stored in one byte, where 0 stands for 256.
        image.width = b.at(entry) == 0 ? 256 : b.at(entry);
        image.height = b.at(entry + 1) == 0 ? 256 : b.at(entry + 1);
        image.colours = b.at(entry + 2);
        EXPECT_EQ(b.at(entry + 3), 0) << "reserved byte";
        image.field1 = le16(b, entry + 4);
        image.field2 = le16(b, entry + 6);
        image.bytes = le32(b, entry + 8);
        const std::size_t offset = le32(b, entry + 12);
        EXPECT_LE(offset + image.bytes, b.size()) << "image " << i << " runs past the end";

        // The bitmap: header, 16-entry palette, colour bits, mask; rows
        // from the bottom up, padded to 32 bits.
        EXPECT_EQ(le32(b, offset), 40u) << "header size";
        EXPECT_EQ(le32(b, offset + 4), image.width);
        // The header counts the colour rows and the mask rows together, so a 32-pixel image stores
        // 64.
        EXPECT_EQ(le32(b, offset + 8), 2 * image.height) << "height covers colour bits and mask";
        EXPECT_EQ(le16(b, offset + 12), 1u) << "planes";
        EXPECT_EQ(le16(b, offset + 14), 4u) << "bits per pixel";
        EXPECT_EQ(le32(b, offset + 16), 0u) << "compression";
        const std::size_t palette = offset + 40;
        const std::size_t colourBits = palette + 16 * 4;
        // Rounds the row's bits up to whole 32-bit words and converts them to bytes. A width of 32
        // takes 128 bits, or 16 bytes; a width of 16 takes 8 bytes.
        const std::size_t colourRow = (4 * image.width + 31) / 32 * 4;
        // One bit per pixel with the same padding: widths 16 and 32 both take 4 bytes, and 64
        // takes 8.
        const std::size_t maskRow = (image.width + 31) / 32 * 4;
        const std::size_t mask = colourBits + colourRow * image.height;
        // For 32 pixels the parts are 40 header, 64 palette, 512 colour and 128 mask bytes,
        // together 744.
        EXPECT_EQ(mask + maskRow * image.height, offset + image.bytes) << "image size";
        for (unsigned y = 0; y < image.height; ++y) {
            // Turns the picture's row into the stored one: the top row of a 32-pixel image is
            // stored last, as row 31.
            const unsigned row = image.height - 1 - y;
            for (unsigned x = 0; x < image.width; ++x) {
                const unsigned byte = b.at(colourBits + row * colourRow + x / 2);
                // Each byte holds two pixels, the left one in the high four bits.
                const unsigned index = x % 2 == 0 ? byte >> 4 : byte & 0xF;
                // A set mask bit means transparent, and the leftmost pixel has the highest bit.
                // For x = 10 that is bit 0x20 of the row's second byte.
                const bool clear = (b.at(mask + row * maskRow + x / 8) & (0x80 >> (x % 8))) != 0;
                if (clear) {
                    // Classic icon drawing ANDs the screen with the mask and then XORs the colour
                    // bits, so anything but black here would alter the background.
                    EXPECT_EQ(index, 0u) << "a transparent pixel must be black in the colour bits";
                    image.pixels.emplace_back();
                } else {
                    // Palette entries are four bytes in the order blue, green, red, reserved, so
                    // red is read from p + 2.
                    const std::size_t p = palette + 4 * index;
                    image.pixels.emplace_back(Rgb{b.at(p + 2), b.at(p + 1), b.at(p)});
                }
            }
        }
        file.images.push_back(std::move(image));
    }
    return file;
}

// GoogleTest finds this by argument-dependent lookup and uses it to show colours in failure
// messages.
void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "RGB(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// Black and white also have equal channels, so the limits exclude them. A transparent pixel is not
// grey.
bool isGrey(const std::optional<Rgb>& c) {
    return c && c->red == c->green && c->green == c->blue && c->red > 0 && c->red < 255;
}

// The drawing rules both pictures share: transparent corners, and a black
// outline: every opaque pixel that touches a transparent pixel or the
// picture's edge is black.
void expectOutlinedShape(const Image& image) {
    const unsigned w = image.width;
    const unsigned h = image.height;
    EXPECT_FALSE(image.at(0, 0)) << "corners are transparent";
    EXPECT_FALSE(image.at(w - 1, h - 1));
    // Coordinates are signed so that the neighbour of column 0 is -1 and not a huge unsigned
    // number. The bounds are tested first, since at() must not be called outside the picture.
    const auto clear = [&](int x, int y) {
        return x < 0 || y < 0 || x >= static_cast<int>(w) || y >= static_cast<int>(h) ||
               !image.at(static_cast<unsigned>(x), static_cast<unsigned>(y));
    };
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            const auto& c = image.at(x, y);
            const int xi = static_cast<int>(x);
            const int yi = static_cast<int>(y);
            // Only the four direct neighbours count, so a pixel that meets transparency just at a
            // corner may have any colour.
            if (c && (clear(xi - 1, yi) || clear(xi + 1, yi) || clear(xi, yi - 1) || clear(xi, yi + 1))) {
                EXPECT_EQ(*c, kBlack)
                    << "edge pixel (" << x << ", " << y << ") of the " << w << " x " << h << " picture";
            }
        }
    }
}

// The cloud: white inside, grey only in its lower part.
void expectCloud(const Image& image) {
    expectOutlinedShape(image);
    std::map<unsigned, unsigned> counts;  // by 0xRRGGBB
    // Each limit starts at the far end, so the first matching pixel replaces it. A greyTop still
    // equal to the height afterwards means that no grey was found.
    unsigned top = image.height;
    unsigned bottom = 0;
    unsigned greyTop = image.height;
    for (unsigned y = 0; y < image.height; ++y) {
        for (unsigned x = 0; x < image.width; ++x) {
            const auto& c = image.at(x, y);
            if (!c) {
                continue;
            }
            ++counts[(c->red << 16) | (c->green << 8) | c->blue];
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            if (isGrey(c)) {
                greyTop = std::min(greyTop, y);
            }
        }
    }
    const auto commonest = std::max_element(counts.begin(), counts.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    // A wholly transparent picture leaves the map empty, and the iterator must not be dereferenced
    // then.
    ASSERT_NE(commonest, counts.end());
    EXPECT_EQ(commonest->first, 0xFFFFFFu) << "white is the cloud's commonest colour";
    ASSERT_LT(greyTop, image.height) << "the cloud has grey shading";
    // If the cloud spans rows 6 to 25, the middle is 15 and grey may begin at row 16 at the
    // earliest.
    EXPECT_GT(greyTop, (top + bottom) / 2) << "the shading lies along the lower edge";
}

TEST(IconFileTest, HoldsTheCloudAt32And16PixelsIn16ColoursWithMasks) {
    const ResourceFile icon = readResource(LULLABROOK_ICON_FILE);
    EXPECT_EQ(icon.type, 1u) << "icon";
    // The total is the 6-byte header, two 16-byte entries and the images of 744 and 296 bytes,
    // which leaves no room for gaps.
    EXPECT_EQ(icon.size, 1078u);
    ASSERT_EQ(icon.images.size(), 2u);
    const unsigned sizes[] = {32, 16};
    const unsigned bytes[] = {744, 296};
    for (std::size_t i = 0; i < 2; ++i) {
        const Image& image = icon.images[i];
        EXPECT_EQ(image.width, sizes[i]);
        EXPECT_EQ(image.height, sizes[i]);
        EXPECT_EQ(image.colours, 16u);
        EXPECT_EQ(image.field1, 1u) << "planes";
        EXPECT_EQ(image.field2, 4u) << "bits per pixel";
        EXPECT_EQ(image.bytes, bytes[i]);
        expectCloud(image);
    }
}

TEST(CursorFileTest, IsAPointingHandWithItsHotSpotAtTheFingerTip) {
    const ResourceFile cursor = readResource(LULLABROOK_CURSOR_FILE);
    EXPECT_EQ(cursor.type, 2u) << "cursor";
    // By the same sum, 6 + 32 + 744 + 2664 bytes.
    EXPECT_EQ(cursor.size, 3446u);
    ASSERT_EQ(cursor.images.size(), 2u);
    const Image& hand = cursor.images[0];
    EXPECT_EQ(hand.width, 32u);
    EXPECT_EQ(hand.height, 32u);
    EXPECT_EQ(hand.colours, 16u);
    EXPECT_EQ(hand.field1, 12u) << "hot spot x";
    EXPECT_EQ(hand.field2, 1u) << "hot spot y";
    EXPECT_EQ(hand.bytes, 744u);
    expectOutlinedShape(hand);

    // The hot spot is the topmost pixel of the picture: the tip of the
    // finger, with nothing above it.
    EXPECT_TRUE(hand.at(12, 1)) << "the hot spot is on the finger";
    for (unsigned x = 0; x < 32; ++x) {
        EXPECT_FALSE(hand.at(x, 0)) << "nothing above the finger tip";
    }
    // The finger runs straight down from the tip: white below the outline.
    for (unsigned y = 2; y < 8; ++y) {
        // Comparing an optional with a plain colour also fails for a transparent pixel, so a gap
        // in the finger is caught.
        EXPECT_EQ(hand.at(12, y), kWhite) << "finger at (12, " << y << ")";
    }
    // A white hand with grey shading above a blue cuff.
    unsigned lowestWhite = 0;
    unsigned highestBlue = 32;
    bool grey = false;
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 32; ++x) {
            const auto& c = hand.at(x, y);
            if (c && *c == kWhite) {
                lowestWhite = std::max(lowestWhite, y);
            }
            // Any pure blue counts, dark or bright, as long as red and green are zero.
            if (c && c->blue > 0 && c->red == 0 && c->green == 0) {
                highestBlue = std::min(highestBlue, y);
            }
            grey = grey || isGrey(c);
        }
    }
    EXPECT_TRUE(grey) << "grey shading";
    ASSERT_LT(highestBlue, 32u) << "a blue cuff";
    // The comparison is strict: the first blue row must come after the last row that contains any
    // white.
    EXPECT_GT(highestBlue, lowestWhite) << "the cuff lies below the hand";

    // The second image, for screens of twice the pixels, is the same hand
    // with every pixel drawn as two by two, its hot spot moved with it.
    const Image& large = cursor.images[1];
    ASSERT_EQ(large.width, 64u);
    EXPECT_EQ(large.height, 64u);
    EXPECT_EQ(large.colours, 16u);
    EXPECT_EQ(large.field1, 24u) << "hot spot x";
    EXPECT_EQ(large.field2, 2u) << "hot spot y";
    EXPECT_EQ(large.bytes, 2664u);
    for (unsigned y = 0; y < 64; ++y) {
        for (unsigned x = 0; x < 64; ++x) {
            // Integer division maps each two-by-two block to one pixel: (24, 2) and (25, 3) both
            // go to (12, 1). Transparency is compared too, and ASSERT stops at the first
            // difference instead of reporting up to 4096.
            ASSERT_EQ(large.at(x, y), hand.at(x / 2, y / 2)) << "(" << x << ", " << y << ")";
        }
    }
}

TEST(LauncherIconTest, PngsAreTheIconsImagesInRgba) {
    const ResourceFile icon = readResource(LULLABROOK_ICON_FILE);
    ASSERT_EQ(icon.images.size(), 2u);
    // The entries refer to images inside icon, so icon must outlive the table.
    const struct {
        const char* path;
        unsigned size;
        const Image& image;
    } pngs[] = {{LULLABROOK_ICON_PNG_32, 32, icon.images[0]}, {LULLABROOK_ICON_PNG_16, 16, icon.images[1]}};
    for (const auto& png : pngs) {
        const auto b = readBytes(png.path);
        // The first 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 length, 4 type,
        // 13 data and 4 checksum bytes.
        ASSERT_GE(b.size(), 33u) << png.path;
        EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "\x89PNG\r\n\x1A\n");
        EXPECT_EQ(be32(b, 8), 13u) << "IHDR length";
        EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
        EXPECT_EQ(be32(b, 16), png.size) << "width";
        EXPECT_EQ(be32(b, 20), png.size) << "height";
        EXPECT_EQ(b[24], 8) << "bits per channel";
        EXPECT_EQ(b[25], 6) << "RGBA";
        // The closing IEND chunk is 12 bytes with no data, so its type stands just before the
        // 4-byte checksum at the end.
        EXPECT_EQ(std::string(b.end() - 8, b.end() - 4), "IEND");

        // Decoded by an independent reader, pixel for pixel the icon's.
        const QImage decoded(QString::fromUtf8(png.path));
        ASSERT_FALSE(decoded.isNull()) << png.path;
        ASSERT_EQ(decoded.width(), static_cast<int>(png.size));
        for (unsigned y = 0; y < png.size; ++y) {
            for (unsigned x = 0; x < png.size; ++x) {
                const QRgb pixel = decoded.pixel(static_cast<int>(x), static_cast<int>(y));
                const auto& expected = png.image.at(x, y);
                if (!expected) {
                    // Only alpha matters here, because the colour of a fully transparent pixel is
                    // never seen.
                    EXPECT_EQ(qAlpha(pixel), 0) << png.path << " (" << x << ", " << y << ")";
                } else {
                    EXPECT_EQ(qAlpha(pixel), 255) << png.path << " (" << x << ", " << y << ")";
                    // The extra parentheses keep the commas inside the braces from splitting the
                    // macro's arguments.
                    EXPECT_EQ((Rgb{static_cast<unsigned>(qRed(pixel)), static_cast<unsigned>(qGreen(pixel)),
                                   static_cast<unsigned>(qBlue(pixel))}),
                              *expected)
                        << png.path << " (" << x << ", " << y << ")";
                }
            }
        }
    }
}

}  // namespace
}  // namespace lullabrook
