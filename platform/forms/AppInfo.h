#pragma once

#include "product/Product.h"

#include <cstdint>
#include <string>

namespace lullabrook {

// The application object: where the program lies, its title and version.
struct AppInfo {
    std::string path;  // the program's folder, without a trailing separator
    std::string title{product::kTitle};
    std::int16_t major = product::kVersionMajor;
    std::int16_t minor = product::kVersionMinor;
    std::int16_t revision = product::kVersionRevision;

    // The application object of the program in folder; an empty folder is
    // the folder of the running program.
    static AppInfo inFolder(std::string folder);
};

}  // namespace lullabrook
