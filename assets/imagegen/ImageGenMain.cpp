// The picture generator: turns the pixel maps into the files the program
// and the desktop use. The build runs it:
//
//   lullabrook_imagegen --icon <out.ico> <map> [<map> ...]
//                       --cursor <out.cur> <map> [<factor> ...]
//                       --png <out.png> <map>
//
// Each option may be given any number of times; the maps of an icon are
// stored in the order given. A cursor holds its map once for each factor
// given (1 when none is), scaled by it: "1 2" makes the design's image and
// one for screens of twice the pixels, from the same pixel art.

#include "assets/imagegen/IconWriter.h"
#include "assets/imagegen/PngWriter.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace lullabrook {
namespace {

// --cursor <out.cur> <map> [<factor> ...]: the map once for each factor.
void writeCursor(const std::vector<std::string>& operands) {
    const PixelMap map = PixelMap::load(operands[1]);
    std::vector<PixelMap> images;
    for (std::size_t j = 2; j < operands.size(); ++j) {
        if (operands[j].find_first_not_of("0123456789") != std::string::npos || operands[j].size() > 2) {
            throw std::runtime_error("--cursor: '" + operands[j] + "' is not a scale factor");
        }
        images.push_back(map.scaled(std::stoi(operands[j])));
    }
    if (images.empty()) {
        images.push_back(map);
    }
    IconWriter::save(operands[0], IconWriter::cursor(images));
}

// One option and its operands: the output file, then the maps (and for a
// cursor its factors).
void run(const std::string& option, const std::vector<std::string>& operands) {
    const bool moreOperands = option == "--icon" || option == "--cursor";
    if (operands.size() < 2 || (!moreOperands && operands.size() != 2)) {
        throw std::runtime_error(option + " needs an output file and its map" +
                                 (option == "--icon" ? "s" : ""));
    }
    if (option == "--cursor") {
        writeCursor(operands);
        return;
    }
    std::vector<PixelMap> maps;
    for (std::size_t j = 1; j < operands.size(); ++j) {
        maps.push_back(PixelMap::load(operands[j]));
    }
    if (option == "--icon") {
        IconWriter::save(operands[0], IconWriter::icon(maps));
    } else if (option == "--png") {
        IconWriter::save(operands[0], PngWriter::encode(maps[0]));
    } else {
        throw std::runtime_error("unknown option " + option);
    }
}

}  // namespace
}  // namespace lullabrook

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.empty()) {
            throw std::runtime_error("nothing to do");
        }
        std::size_t i = 0;
        while (i < args.size()) {
            const std::string& option = args[i++];
            std::vector<std::string> operands;
            while (i < args.size() && args[i].rfind("--", 0) != 0) {
                operands.push_back(args[i++]);
            }
            lullabrook::run(option, operands);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lullabrook_imagegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
