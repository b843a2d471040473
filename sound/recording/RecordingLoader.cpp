#include "sound/recording/RecordingLoader.h"

#include "platform/RuntimeError.h"
#include "platform/files/RegularFile.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace lullabrook {
namespace {

// Thrown inside the loader with the bare cause; the public functions add
// the file name.
struct BadFormat {
    std::string cause;
};

std::uint16_t readLe16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t readLe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string chunkName(const unsigned char* p) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = p[i];
        name += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    return name;
}

std::string formatTagName(std::uint16_t tag) {
    switch (tag) {
        case 0x0002:
            return "Microsoft ADPCM";
        case 0x0006:
            return "A-law";
        case 0x0007:
            return "mu-law";
        case 0x0011:
            return "IMA ADPCM";
        case 0x0031:
            return "GSM 6.10";
        case 0x0050:
            return "MPEG";
        case 0x0055:
            return "MPEG Layer 3";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "format tag 0x%04X", tag);
            return text;
        }
    }
}

// What the RIFF chunks of the file say, checked by us before libsndfile sees
// the file: libsndfile quietly accepts a data chunk shorter than its header
// claims, and we want such a file refused with a clear cause.
struct WavLayout {
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    bool isFloat = false;
    std::uint64_t frames = 0;
};

// The tail shared by every WAVE_FORMAT_EXTENSIBLE sub-format GUID after its
// first two bytes, which hold the plain format tag.
constexpr std::array<unsigned char, 14> kGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                     0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Where the two chunks the loader needs lie in the file.
struct ChunkPlaces {
    const unsigned char* fmt = nullptr;  // the fmt chunk's body
    std::uint32_t fmtSize = 0;
    std::uint64_t dataSize = 0;
};

// Keeps the fmt chunk whose header is at header, with available bytes
// after its header: the first, at least 16 bytes long and whole.
void takeFmtChunk(ChunkPlaces& places, const unsigned char* header, std::uint64_t available) {
    const std::uint32_t chunkSize = readLe32(header + 4);
    if (places.fmt != nullptr)
        throw BadFormat{"it has two fmt chunks"};
    if (chunkSize < 16)
        throw BadFormat{"the fmt chunk is too short (" + std::to_string(chunkSize) + " bytes)"};
    if (chunkSize > available)
        throw BadFormat{"truncated: the fmt chunk is cut short"};
    places.fmt = header + 8;
    places.fmtSize = chunkSize;
}

// Walks the RIFF chunks up to the data chunk, which must come after the fmt
// chunk; every chunk on the way must lie whole within the file.
ChunkPlaces findChunks(std::span<const unsigned char> bytes) {
    if (bytes.empty())
        throw BadFormat{"the file is empty"};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw BadFormat{"not a WAV file (no RIFF/WAVE header)"};

    ChunkPlaces places;
    bool haveData = false;
    const std::uint64_t size = bytes.size();
    std::uint64_t pos = 12;
    while (pos + 8 <= size && !haveData) {
        const unsigned char* header = bytes.data() + pos;
        const std::uint32_t chunkSize = readLe32(header + 4);
        const std::uint64_t body = pos + 8;
        const std::uint64_t available = size - body;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            takeFmtChunk(places, header, available);
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (places.fmt == nullptr)
                throw BadFormat{"no fmt chunk before the data chunk"};
            if (chunkSize > available)
                throw BadFormat{"truncated: the data chunk declares " + std::to_string(chunkSize) +
                                " bytes but holds only " + std::to_string(available)};
            haveData = true;
            places.dataSize = chunkSize;
        } else if (chunkSize > available) {
            throw BadFormat{"truncated: the '" + chunkName(header) + "' chunk is cut short"};
        }
        pos = body + chunkSize + (chunkSize & 1u);
    }
    if (places.fmt == nullptr)
        throw BadFormat{"no fmt chunk"};
    if (!haveData)
        throw BadFormat{"no data chunk"};
    return places;
}

// The plain format tag of a fmt chunk: its own, or the one in the
// sub-format GUID of a WAVE_FORMAT_EXTENSIBLE chunk.
std::uint16_t formatTag(const unsigned char* fmt, std::uint32_t fmtSize) {
    const std::uint16_t tag = readLe16(fmt);
    if (tag != 0xFFFE)
        return tag;
    if (fmtSize < 40)
        throw BadFormat{"the extensible fmt chunk is too short (" + std::to_string(fmtSize) + " bytes)"};
    const unsigned char* guid = fmt + 24;
    if (std::memcmp(guid + 2, kGuidTail.data(), kGuidTail.size()) != 0)
        throw BadFormat{"not PCM (unknown extensible sub-format)"};
    return readLe16(guid);
}

// Refuses a layout outside what the loader converts: the channels, the rate,
// the sample width and the block align the fmt chunk gives.
void checkSamples(const WavLayout& layout, std::uint16_t blockAlign) {
    if (layout.channels == 0)
        throw BadFormat{"the fmt chunk gives no channels"};
    if (layout.channels > 8)
        throw BadFormat{std::to_string(layout.channels) + " channels; at most 8 are supported"};
    if (layout.rate < kMinFileRate || layout.rate > kMaxFileRate)
        throw BadFormat{"sample rate " + std::to_string(layout.rate) + " Hz is outside " +
                        std::to_string(kMinFileRate) + " to " + std::to_string(kMaxFileRate) + " Hz"};
    const bool bitsOk =
        layout.isFloat ? (layout.bits == 32 || layout.bits == 64)
                       : (layout.bits == 8 || layout.bits == 16 || layout.bits == 24 || layout.bits == 32);
    if (!bitsOk)
        throw BadFormat{std::to_string(layout.bits) + "-bit " + (layout.isFloat ? "float" : "integer") +
                        " samples are not supported"};
    const unsigned expectedAlign = layout.channels * layout.bits / 8u;
    if (blockAlign != expectedAlign)
        throw BadFormat{"block align " + std::to_string(blockAlign) + " does not match " +
                        std::to_string(layout.channels) + " channels of " + std::to_string(layout.bits) +
                        " bits"};
}

WavLayout checkLayout(std::span<const unsigned char> bytes) {
    const ChunkPlaces places = findChunks(bytes);
    const unsigned char* fmt = places.fmt;

    WavLayout layout;
    const std::uint16_t tag = formatTag(fmt, places.fmtSize);
    layout.channels = readLe16(fmt + 2);
    layout.rate = readLe32(fmt + 4);
    const std::uint16_t blockAlign = readLe16(fmt + 12);
    layout.bits = readLe16(fmt + 14);
    if (tag == 1)
        layout.isFloat = false;
    else if (tag == 3)
        layout.isFloat = true;
    else
        throw BadFormat{"not PCM (" + formatTagName(tag) + ")"};

    checkSamples(layout, blockAlign);
    layout.frames = places.dataSize / blockAlign;
    if (layout.frames == 0)
        throw BadFormat{"the data chunk holds no samples"};
    if (static_cast<double>(layout.frames) / layout.rate > kMaxRecordingSeconds)
        throw BadFormat{"longer than one hour"};
    return layout;
}

// libsndfile reads the file from memory through these callbacks.
struct MemoryFile {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t position;
};

sf_count_t memoryLength(void* user) {
    return static_cast<MemoryFile*>(user)->size;
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->size;
    const sf_count_t target = base + offset;
    if (target < 0 || target > file->size)
        return -1;
    file->position = target;
    return target;
}

sf_count_t memoryRead(void* destination, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, file->size - file->position);
    std::memcpy(destination, file->data + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t memoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

// A small deterministic generator for the dither, so that loading the same
// file twice gives the same samples.
class DitherNoise {
public:
    // Triangular noise from -1 to 1 least significant bit (TPDF dither).
    float next() { return uniform() - uniform(); }

private:
    float uniform() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<float>(m_state >> 40) * (1.0f / 16777216.0f);
    }
    std::uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

// Appends mono samples at the mix rate as 16-bit integers, with dither when
// the source has more resolution than 16 bits.
class Quantizer {
public:
    Quantizer(std::vector<std::int16_t>& out, bool dither) : m_out(out), m_dither(dither) {}

    void push(const float* samples, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            float value = samples[i] * 32768.0f;
            if (m_dither)
                value += m_noise.next();
            if (!(value >= -32768.0f))  // also catches NaN
                value = std::isnan(value) ? 0.0f : -32768.0f;
            if (value > 32767.0f)
                value = 32767.0f;
            m_out.push_back(static_cast<std::int16_t>(std::lrint(value)));
        }
    }

private:
    std::vector<std::int16_t>& m_out;
    bool m_dither;
    DitherNoise m_noise;
};

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

struct SoxrDeleter {
    void operator()(soxr* resampler) const { soxr_delete(resampler); }
};

// The file opened by libsndfile, and the frames both it and the header
// agree on.
struct OpenedFile {
    std::unique_ptr<SNDFILE, SndfileCloser> file;
    std::uint64_t frames = 0;
};

// Opens the file in memory with libsndfile and checks that it reads as the
// PCM its header describes.
OpenedFile openChecked(MemoryFile& memory, const WavLayout& layout) {
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!file)
        throw BadFormat{std::string("the WAV data cannot be read (") + sf_strerror(nullptr) + ")"};
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const bool subtypeOk = subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_16 ||
                           subtype == SF_FORMAT_PCM_24 || subtype == SF_FORMAT_PCM_32 ||
                           subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) || !subtypeOk ||
        info.channels != layout.channels || info.samplerate != static_cast<int>(layout.rate))
        throw BadFormat{"the WAV data does not read as the PCM its header describes"};
    const std::uint64_t frames = std::min<std::uint64_t>(
        layout.frames, static_cast<std::uint64_t>(std::max<sf_count_t>(info.frames, 0)));
    if (frames == 0)
        throw BadFormat{"the data chunk holds no samples"};
    return {std::move(file), frames};
}

// Mono samples at the file's rate in, mono samples at the mix rate out,
// through soxr when the rates differ, into the quantizer.
class RateConverter {
public:
    RateConverter(std::uint32_t fileRate, Quantizer& quantizer) : m_quantizer(quantizer) {
        if (fileRate == static_cast<std::uint32_t>(kMixRate))
            return;
        soxr_error_t error = nullptr;
        const soxr_io_spec_t ioSpec = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        m_resampler.reset(soxr_create(fileRate, kMixRate, 1, &error, &ioSpec, &quality, nullptr));
        if (!m_resampler || error)
            throw BadFormat{std::string("cannot convert its sample rate (") + (error ? error : "soxr") + ")"};
        // Output room for one chunk: the rate ratio is at most 22.05 (1000
        // Hz in).
        m_converted.resize(kChunkFrames * 23 + 64);
    }

    // Frames read from the file at a time.
    static constexpr std::size_t kChunkFrames = 4096;

    // count samples, at most kChunkFrames.
    void push(const float* in, std::size_t count) {
        if (!m_resampler) {
            m_quantizer.push(in, count);
            return;
        }
        process(in, count);
    }

    // Drains what the resampler still holds at the end of the input.
    void finish() {
        if (m_resampler)
            process(nullptr, 0);
    }

private:
    void process(const float* in, std::size_t count) {
        std::size_t consumed = 0;
        do {
            std::size_t used = 0;
            std::size_t produced = 0;
            soxr_process(m_resampler.get(), in ? in + consumed : nullptr, count - consumed, &used,
                         m_converted.data(), m_converted.size(), &produced);
            consumed += used;
            m_quantizer.push(m_converted.data(), produced);
            if (produced == 0 && (!in || used == 0))
                break;
        } while (consumed < count || !in);
    }

    Quantizer& m_quantizer;
    std::unique_ptr<soxr, SoxrDeleter> m_resampler;
    std::vector<float> m_converted;
};

// Reads up to frames frames, averages each frame's channels and hands the
// mono samples on, kept finite for the resampler.
void readMono(SNDFILE* file, const WavLayout& layout, std::uint64_t frames, RateConverter& converter) {
    constexpr std::size_t kChunkFrames = RateConverter::kChunkFrames;
    std::vector<float> interleaved(kChunkFrames * layout.channels);
    std::vector<float> mono(kChunkFrames);
    std::uint64_t remaining = frames;
    while (remaining > 0) {
        const sf_count_t want = static_cast<sf_count_t>(std::min<std::uint64_t>(remaining, kChunkFrames));
        const sf_count_t got = sf_readf_float(file, interleaved.data(), want);
        if (got <= 0)
            break;
        const std::size_t n = static_cast<std::size_t>(got);
        for (std::size_t i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (unsigned c = 0; c < layout.channels; ++c)
                sum += interleaved[i * layout.channels + c];
            float value = sum / static_cast<float>(layout.channels);
            // Float files may hold anything: keep the resampler's input finite.
            if (!(value >= -4.0f))
                value = std::isnan(value) ? 0.0f : -4.0f;
            mono[i] = std::min(value, 4.0f);
        }
        converter.push(mono.data(), n);
        remaining -= static_cast<std::uint64_t>(got);
    }
    converter.finish();
}

Recording decode(std::span<const unsigned char> bytes) {
    const WavLayout layout = checkLayout(bytes);
    MemoryFile memory{bytes.data(), static_cast<sf_count_t>(bytes.size()), 0};
    const OpenedFile opened = openChecked(memory, layout);
    SNDFILE* const file = opened.file.get();
    const std::uint64_t frames = opened.frames;

    const bool resample = layout.rate != static_cast<std::uint32_t>(kMixRate);
    const bool exact = !resample && layout.channels == 1 && !layout.isFloat && layout.bits <= 16;
    const std::uint64_t expectedOut =
        resample ? (frames * static_cast<std::uint64_t>(kMixRate) + layout.rate / 2) / layout.rate : frames;

    Recording recording;
    if (exact && layout.bits == 16) {
        // Already the mix format (16-bit mono at the mix rate, like the
        // program's own recordings): the samples are taken as they are.
        recording.samples.resize(static_cast<std::size_t>(frames));
        const sf_count_t got =
            sf_readf_short(file, recording.samples.data(), static_cast<sf_count_t>(frames));
        recording.samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)));
    } else {
        recording.samples.reserve(static_cast<std::size_t>(expectedOut));
        Quantizer quantizer(recording.samples, !exact);
        RateConverter converter(layout.rate, quantizer);
        readMono(file, layout, frames, converter);
        if (recording.samples.size() > expectedOut)
            recording.samples.resize(static_cast<std::size_t>(expectedOut));
    }
    if (recording.samples.empty())
        throw BadFormat{"the data chunk holds no samples"};
    return recording;
}

[[noreturn]] void throwBadFormat(const std::string& name, const std::string& cause) {
    throw RuntimeError(ErrorNumber::BadFileFormat, "Bad file format: " + name + ": " + cause);
}

}  // namespace

Recording decodeRecording(std::span<const unsigned char> bytes, const std::string& name) {
    try {
        return decode(bytes);
    } catch (const BadFormat& bad) {
        throwBadFormat(name, bad.cause);
    }
}

Recording loadRecording(const std::string& path) {
    const RegularFile file = RegularFile::read(path, kMaxRecordingFileBytes);
    if (file.failure() == RegularFile::Failure::NotFound)
        throw RuntimeError(ErrorNumber::FileNotFound, "File not found: " + path);
    if (!file.ok())
        throwBadFormat(path, file.cause());
    return decodeRecording(file.bytes(), path);
}

}  // namespace lullabrook
