/*
 * Copies the product's captions and file names into a table of strings and builds the folder
 * prefix for their paths. Both fill() and setSoundFolder() have to run before filePath() gives a
 * full path; cell() is the checked way to read the table.
 */
#include "channels/SoundCatalogue.h"

#include "platform/RuntimeError.h"
#include "product/Catalogue.h"
#include "product/Product.h"

namespace lullabrook {

// The table's rows come from the product's catalogue of recordings
// (channels/catalogue.txt), which must fit in them.
static_assert(product::kCatalogue.size() <= SoundCatalogue::kRows, "more recordings than catalogue rows");

void SoundCatalogue::setSoundFolder(const std::string& applicationFolder) {
    strSoundPath = applicationFolder + "/" + std::string(product::kSoundFolder) + "/";
}

void SoundCatalogue::fill() {
    // The last valid index, not a count: 12 recordings give 11, so a loop over the rows has to
    // include it.
    intLastSound = static_cast<std::int16_t>(product::kCatalogue.size() - 1);
    for (std::size_t row = 0; row < product::kCatalogue.size(); ++row) {
        arrSounds[row][1] = product::kCatalogue[row].caption;
        arrSounds[row][2] = product::kCatalogue[row].fileName;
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
