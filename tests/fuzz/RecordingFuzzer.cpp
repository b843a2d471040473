// libFuzzer target of the WAV loader: any bytes must either load or raise a
// RuntimeError; a crash, a sanitizer report, a hang or a huge allocation is
// a fault.

#include "platform/RuntimeError.h"
#include "sound/recording/RecordingLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const lullabrook::Recording recording =
            lullabrook::decodeRecording(std::span<const unsigned char>(data, size), "fuzz input");
        // A loaded recording is never empty and never longer than its input
        // allows (at most 22.05 output samples per input frame, 1000 Hz in).
        if (recording.samples.empty() || recording.samples.size() > size * 23 + 64)
            __builtin_trap();
    } catch (const lullabrook::RuntimeError& error) {
        if (error.number() != lullabrook::ErrorNumber::BadFileFormat)
            __builtin_trap();
    }
    return 0;
}
