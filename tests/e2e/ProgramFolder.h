#pragma once

// The program's folder for end-to-end runs: a copy of the built program, the
// build's cursor file and twelve recordings that are pure tones, one
// frequency per channel, so that the recorded output tells exactly which
// channels sound and at what level. The including test defines
// LULLABROOK_PROGRAM and LULLABROOK_APP_DIR.

#include "product/Catalogue.h"
#include "product/MixFormat.h"
#include "tests/support/WavBuilder.h"

#include <stdlib.h>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace lullabrook::test {

inline constexpr int kChannels = 12;
inline constexpr int kRate = product::kMixRate;
inline constexpr int kLightRain = 2;

static_assert(product::kCatalogue.size() == kChannels);

// Channel i's recording is a sine of 300 + 100 i Hz at -12 dBFS, 3 s long:
// a whole number of periods, so that it loops without a seam, and a
// multiple of 10 Hz, so that a 100 ms window measures each tone alone.
inline double toneFrequency(int channel) {
    return 300.0 + 100.0 * channel;
}
inline const double kToneAmplitude = std::pow(10.0, -12.0 / 20.0);
inline constexpr std::size_t kToneFrames = 3 * kRate;
inline constexpr std::size_t kWindow = kRate / 10;

class ProgramFolder {
public:
    ProgramFolder() {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "lullabrook-e2e-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        m_path = pattern;
        fs::create_directories(m_path / "SoundFiles");
        fs::create_directories(m_path / "runtime");
        fs::permissions(m_path / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        fs::copy_file(LULLABROOK_PROGRAM, program());
        fs::copy_file(fs::path(LULLABROOK_APP_DIR) / "h_point.cur", m_path / "h_point.cur");
        for (int i = 0; i < kChannels; ++i)
            writeFile(
                (m_path / "SoundFiles" / product::kCatalogue[static_cast<std::size_t>(i)].fileName).string(),
                monoWav16(sineWave(toneFrequency(i), kToneAmplitude, kRate, kToneFrames)));
        fs::create_directories(m_path / "tools");
        setOpenerStatus(0);
    }
    ~ProgramFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    std::string program() const { return (m_path / "lullabrook").string(); }
    // A private XDG_RUNTIME_DIR, so that the program reaches no session
    // service of the machine's user.
    std::string runtimeFolder() const { return (m_path / "runtime").string(); }
    const std::filesystem::path& path() const { return m_path; }

    // The folder to put first on the program's PATH: it holds a stand-in for
    // the desktop's opener of web addresses, which writes down each address
    // it is given, one a line, and ends with the given status (0 unless a
    // test asks for the opener's failure: 3 is xdg-open's "no method
    // available").
    std::string tools() const { return (m_path / "tools").string(); }
    void setOpenerStatus(int status) const {
        const std::filesystem::path opener = m_path / "tools" / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << openedList().string()
                              << "'\nexit " << status << "\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }
    std::filesystem::path openedList() const { return m_path / "opened"; }
    std::string opened() const {
        std::ifstream in(openedList());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_path;
};

}  // namespace lullabrook::test
