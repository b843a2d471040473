/*
 * Keeps a built-in list of recordings and copies it into the catalogue's table, title in column 1
 * and file name in column 2. fill() has to run before cell() can return these texts; cell() raises
 * error 9 for an index outside the table.
 */
#include "mixer/SoundCatalogue.h"

#include "platform/RuntimeError.h"

namespace lullabrook {

namespace {

struct CatalogueRow {
    const char* title;
    const char* fileName;
};

// The twelve recordings, in channel order. The file names are used exactly
// as they stand, uneven capitals included.
constexpr CatalogueRow kCatalogue[] = {
    {"Light Waves", "Nature Waves Light.wav"},
    {"Heavy Waves", "Nature Waves Heavy.wav"},
    {"Light Rain", "Nature Rain Light.wav"},
    {"Heavy Rain", "Nature rain heavy.wav"},
    {"Stream", "Nature stream.wav"},
    {"Waterfall", "Nature Waterfall.wav"},
    {"Fire", "Nature fire.wav"},
    {"Blizzard", "Nature blizzard.wav"},
    {"Hurricane", "Nature Hurricane.wav"},
    {"White Noise", "Noise White.wav"},
    {"Pink Noise", "Noise Pink.wav"},
    {"Brown Noise", "Noise Brown.wav"},
};

}  // namespace

void SoundCatalogue::setSoundFolder(const std::string& applicationFolder) {
    // The closing slash lets a file name be appended directly.
    strSoundPath = applicationFolder + "/SoundFiles/";
}

void SoundCatalogue::fill() {
    // The last index of the twelve-row list above, which the loop includes. The two must change
    // together: a larger number would read past the end of kCatalogue, a smaller one would leave
    // recordings out.
    intLastSound = 11;
    for (int row = 0; row <= intLastSound; ++row) {
        arrSounds[static_cast<std::size_t>(row)][1] = kCatalogue[row].title;
        arrSounds[static_cast<std::size_t>(row)][2] = kCatalogue[row].fileName;
    }
}

const std::string& SoundCatalogue::cell(int row, int column) const {
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        throw RuntimeError(ErrorNumber::SubscriptOutOfRange, "Subscript out of range: sound catalogue row " +
                                                                 std::to_string(row) + ", column " +
                                                                 std::to_string(column));
    return arrSounds[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

}  // namespace lullabrook
