#pragma once

#include "sound/mix/Recording.h"

#include <cstddef>
#include <span>
#include <string>

namespace lullabrook {

// Longest recording accepted, in seconds of its own rate. A hostile header
// cannot make the loader allocate more than this much audio.
inline constexpr double kMaxRecordingSeconds = 3600.0;
// Largest file read, in bytes (1 GiB).
inline constexpr std::size_t kMaxRecordingFileBytes = std::size_t{1} << 30;
// Sample rates accepted in a file, in hertz.
inline constexpr unsigned kMinFileRate = 1000;
inline constexpr unsigned kMaxFileRate = 384000;

// Reads the WAV file at path and converts it to the mix format. Accepts PCM
// (8-bit unsigned, 16, 24 and 32-bit signed), 32 and 64-bit float, plain or
// WAVE_FORMAT_EXTENSIBLE, one to eight channels (averaged to mono), at any
// rate from kMinFileRate to kMaxFileRate (converted to kMixRate).
// The file is read through RegularFile, so a FIFO, a device or a file larger
// than kMaxRecordingFileBytes is refused before any of it is read.
// Throws RuntimeError FileNotFound (53) when the file does not exist and
// BadFileFormat (321) for every other file it cannot use; the description
// names the file and the cause.
Recording loadRecording(const std::string& path);

// The same for a file already in memory; name stands for the file in error
// descriptions.
Recording decodeRecording(std::span<const unsigned char> bytes, const std::string& name);

}  // namespace lullabrook
