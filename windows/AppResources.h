#pragma once

namespace lullabrook {

// Pictures that the window designs carry inside the program, built from the
// pixel maps in assets/ and compiled in as Qt resources.
inline constexpr const char* kIconResource = ":/lullabrook/lullabrook.ico";
inline constexpr const char* kCursorResource = ":/lullabrook/h_point.cur";

}  // namespace lullabrook
