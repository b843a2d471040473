#pragma once

#include <cstdint>
#include <string>

namespace lullabrook {

// The application object: where the program lies, its title and version.
struct AppInfo {
    std::string path;  // the program's folder, without a trailing separator
    std::string title = "Lullabrook";
    std::int16_t major = 0;
    std::int16_t minor = 9;
    std::int16_t revision = 13;

    // The application object of the program in folder; an empty folder is
    // the folder of the running program.
    static AppInfo inFolder(std::string folder);
};

}  // namespace lullabrook
