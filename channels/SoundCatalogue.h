#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lullabrook {

// The fixed list of recordings the mixer offers, and the folder they lie in.
// Row i feeds channel i: column 1 is the title the user sees, column 2 the
// file name, both from the product's catalogue (channels/catalogue.txt). The
// table has room for 16 rows; rows 12 to 15 stay empty.
class SoundCatalogue {
public:
    static constexpr int kRows = 16;
    static constexpr int kColumns = 3;

    // The sound folder: the application folder followed directly by
    // "/SoundFiles/". No separator is added or removed, and the folder is
    // not looked at: a missing folder shows when a recording is loaded.
    void setSoundFolder(const std::string& applicationFolder);
    // intLastSound = 11 and rows 0 to 11 from the product's catalogue.
    void fill();

    const std::string& soundPath() const { return strSoundPath; }
    std::int16_t lastSound() const { return intLastSound; }
    // Row index 0..15 and column 0..2, else error 9.
    const std::string& cell(int row, int column) const;
    const std::string& title(int row) const { return cell(row, 1); }
    const std::string& fileName(int row) const { return cell(row, 2); }
    // The recording of row: the sound folder followed by the file name.
    std::string filePath(int row) const { return strSoundPath + fileName(row); }

private:
    std::string strSoundPath;
    std::array<std::array<std::string, kColumns>, kRows> arrSounds{};
    std::int16_t intLastSound = 0;
};

}  // namespace lullabrook
