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

int main(int argc, char** argv) {
    using namespace lullabrook;
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        std::size_t i = 0;
        const auto operands = [&] {
            std::vector<std::string> list;
            while (i < args.size() && args[i].rfind("--", 0) != 0) {
                list.push_back(args[i++]);
            }
            return list;
        };
        if (args.empty()) {
            throw std::runtime_error("nothing to do");
        }
        while (i < args.size()) {
            const std::string option = args[i++];
            const std::vector<std::string> list = operands();
            const bool moreOperands = option == "--icon" || option == "--cursor";
            if (list.size() < 2 || (!moreOperands && list.size() != 2)) {
                throw std::runtime_error(option + " needs an output file and its map" +
                                         (option == "--icon" ? "s" : ""));
            }
            if (option == "--cursor") {
                const PixelMap map = PixelMap::load(list[1]);
                std::vector<PixelMap> images;
                for (std::size_t j = 2; j < list.size(); ++j) {
                    if (list[j].find_first_not_of("0123456789") != std::string::npos || list[j].size() > 2) {
                        throw std::runtime_error("--cursor: '" + list[j] + "' is not a scale factor");
                    }
                    images.push_back(map.scaled(std::stoi(list[j])));
                }
                if (images.empty()) {
                    images.push_back(map);
                }
                IconWriter::save(list[0], IconWriter::cursor(images));
                continue;
            }
            std::vector<PixelMap> maps;
            for (std::size_t j = 1; j < list.size(); ++j) {
                maps.push_back(PixelMap::load(list[j]));
            }
            if (option == "--icon") {
                IconWriter::save(list[0], IconWriter::icon(maps));
            } else if (option == "--png") {
                IconWriter::save(list[0], PngWriter::encode(maps[0]));
            } else {
                throw std::runtime_error("unknown option " + option);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lullabrook_imagegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
