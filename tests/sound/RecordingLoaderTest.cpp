// The WAV loader: every accepted format arrives as 16-bit mono at the mix
// rate, and every broken file gives a run-time error naming the file and the
// cause, never a crash (this test also runs under AddressSanitizer).

#include "platform/RuntimeError.h"
#include "sound/recording/RecordingLoader.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <string>

namespace lullabrook::test {
namespace {

using test::encodeSamples;
using test::sineWave;
using test::WavBuilder;

// Owns a fresh folder under /tmp for one test and removes it in the destructor, so it also goes
// when an ASSERT returns early or an exception leaves the test. Not meant to be copied: both
// copies would hold the same path, and the first one destroyed would delete the folder under the
// other.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the unique name over the six X in place, so the pattern has to be a
        // writable array and not a pointer to a literal. The result points into that array, which
        // is why m_path takes a copy.
        char pattern[] = "/tmp/lullabrook-loader-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    // remove_all deletes a symbolic link itself and does not follow it, so a test may leave a link
    // to a device in here.
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    // Returns the full path, so that a test can hand it to loadRecording and then look for the
    // same text in an error's description.
    std::string file(const std::string& name, const std::vector<unsigned char>& bytes) const {
        const std::string path = m_path + "/" + name;
        test::writeFile(path, bytes);
        return path;
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Root mean square of the samples from "from" up to but not including "to", as a fraction of full
// scale. A sine with peak 0.5 gives 0.5 / sqrt(2), about 0.354. The range must not be empty, or
// the division is 0 / 0.
double rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from)) / 32768.0;
}

// The input already has the mix format, so no tolerance is allowed. The expected values come from
// the wave itself and not from the encoded bytes, so the test fails too if the encoder rounds
// differently.
TEST(RecordingLoader, SixteenBitMonoAtTheMixRateIsKeptSampleForSample) {
    const std::vector<double> wave = sineWave(441, 0.5, 22050, 2205);
    TempFolder folder;
    const Recording r = loadRecording(folder.file("tone.wav", test::monoWav16(wave)));
    // Has to be an ASSERT: with fewer samples than expected the loop below would read past the
    // end.
    ASSERT_EQ(r.samples.size(), wave.size());
    for (std::size_t i = 0; i < wave.size(); ++i)
        ASSERT_EQ(r.samples[i], std::llround(wave[i] * 32768.0)) << "sample " << i;
}

TEST(RecordingLoader, EightBitUnsignedIsCentredAndScaled) {
    // Unsigned 8-bit audio has its zero at 128, so a byte b becomes (b - 128) * 256: 0 gives
    // -32768, 64 gives -16384, and 255 gives 127 * 256 = 32512, which is why the top value stays
    // short of 32767.
    const std::vector<unsigned char> body = {0, 64, 128, 192, 255};
    const Recording r = decodeRecording(WavBuilder().fmt(1, 1, 22050, 8).data(body).build(), "u8");
    EXPECT_EQ(r.samples, (std::vector<std::int16_t>{-32768, -16384, 0, 16384, 32512}));
}

// Every format the loader accepts: a 441 Hz tone at -6 dBFS must come out as
// the same tone, the right length at 22050 Hz, within the rounding,
// dithering or resampling error of its route.
struct FormatCase {
    const char* name;
    std::uint16_t tag;
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
    // The test looks at this only when the tag is 0xFFFE. The float32 row has 1 here and is still
    // float, because its tag is 3.
    std::uint16_t subFormat;
    double maxErrorLsb;  // largest sample error against the ideal tone
};

class AcceptedFormat : public ::testing::TestWithParam<FormatCase> {};

// Encodes the tone in the case's own format, decodes it from memory and compares it with the same
// tone computed directly at 22050 Hz, so errors of scaling, channel mixing and resampling all show
// up as a difference between samples.
TEST_P(AcceptedFormat, GivesTheToneAtTheMixFormat) {
    const FormatCase& c = GetParam();
    // The bit depth alone does not settle the encoding: pcm32 and float32 both use 32 bits, and
    // only the tag or the sub-format tells them apart.
    const bool isFloat = c.tag == 3 || (c.tag == 0xFFFE && c.subFormat == 3);
    // Half a second at any rate must come out as 11025 samples: 4000 frames at 8000 Hz and 24000
    // at 48000 Hz both last as long as 11025 at 22050 Hz.
    const std::size_t frames = c.rate / 2;  // half a second
    const std::vector<double> wave = sineWave(441, 0.5, int(c.rate), frames);
    std::vector<double> interleaved;
    // Every channel gets the same value, so mixing down must give the wave back unchanged.
    // Channels that differ are left to the stereo test below.
    for (double s : wave)
        for (int ch = 0; ch < c.channels; ++ch)
            interleaved.push_back(s);
    const auto bytes = WavBuilder()
                           .fmt(c.tag, c.channels, c.rate, c.bits, c.subFormat)
                           .data(encodeSamples(interleaved, c.bits, isFloat))
                           .build();

    const Recording r = decodeRecording(bytes, c.name);

    ASSERT_EQ(r.samples.size(), 11025u);
    const std::vector<double> ideal = sineWave(441, 0.5, 22050, 11025);
    double worst = 0;
    // The resampler's filter rings at the very ends; judge the inner part.
    for (std::size_t i = 200; i < ideal.size() - 200; ++i)
        worst = std::max(worst, std::abs(r.samples[i] - ideal[i] * 32768.0));
    EXPECT_LE(worst, c.maxErrorLsb);
    // Checks the level over the same inner part, 200 to 11025 - 200. The expected RMS is 20 *
    // log10(0.354), about -9.03 dB.
    EXPECT_NEAR(20 * std::log10(rms(r.samples, 200, 10825)), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.05);
}

// The last number of a row follows from its route. Half an 8-bit step is 128, so pcm8 gets 130;
// pcm16 gets 0.5, which allows nothing but the rounding of the ideal value; rows at another rate
// get 8 for the resampler. The names become part of the test names, so they must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Formats, AcceptedFormat,
    ::testing::Values(
        FormatCase{"pcm8", 1, 1, 22050, 8, 1, 130},  // 8-bit steps are 256 LSB apart
        FormatCase{"pcm16", 1, 1, 22050, 16, 1, 0.5}, FormatCase{"pcm24", 1, 1, 22050, 24, 1, 1.5},
        FormatCase{"pcm32", 1, 1, 22050, 32, 1, 1.5}, FormatCase{"float32", 3, 1, 22050, 32, 1, 1.5},
        FormatCase{"float64", 3, 1, 22050, 64, 1, 1.5}, FormatCase{"stereo16", 1, 2, 22050, 16, 1, 1.5},
        FormatCase{"sixChannels24", 1, 6, 22050, 24, 1, 1.5},
        FormatCase{"extensible16", 0xFFFE, 2, 22050, 16, 1, 1.5},
        FormatCase{"extensibleFloat", 0xFFFE, 1, 22050, 32, 3, 1.5},
        FormatCase{"rate44100", 1, 2, 44100, 16, 1, 8}, FormatCase{"rate48000", 1, 1, 48000, 24, 1, 8},
        FormatCase{"rate8000", 1, 1, 8000, 16, 1, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingLoader, StereoIsTheAverageOfItsChannels) {
    // Three frames of left and right: 0.5 and 0.25 average to 0.375, -0.5 and 0.0 to -0.25, and
    // 1.0 and -1.0 cancel. The highest 16-bit value is 32767, not 32768, so the last pair may miss
    // zero by a fraction, which the tolerance of 1 covers.
    const std::vector<double> interleaved = {0.5, 0.25, -0.5, 0.0, 1.0, -1.0};
    const Recording r = decodeRecording(
        WavBuilder().fmt(1, 2, 22050, 16).data(encodeSamples(interleaved, 16)).build(), "stereo");
    ASSERT_EQ(r.samples.size(), 3u);
    EXPECT_NEAR(r.samples[0], 0.375 * 32768, 1);
    EXPECT_NEAR(r.samples[1], -0.25 * 32768, 1);
    EXPECT_NEAR(r.samples[2], 0, 1);
}

TEST(RecordingLoader, FloatBeyondFullScaleAndNotANumberAreClamped) {
    // Converting a NaN or an out-of-range float to an integer is undefined in C++, so the limiting
    // has to come before the conversion. 2.0 and -3.0 must land exactly on the ends of the 16-bit
    // range, and NaN becomes silence.
    const std::vector<double> body = {2.0, -3.0, std::nan(""), 0.25};
    const Recording r =
        decodeRecording(WavBuilder().fmt(3, 1, 22050, 32).data(encodeSamples(body, 32, true)).build(), "f");
    ASSERT_EQ(r.samples.size(), 4u);
    EXPECT_EQ(r.samples[0], 32767);
    EXPECT_EQ(r.samples[1], -32768);
    EXPECT_NEAR(r.samples[2], 0, 1);
    EXPECT_NEAR(r.samples[3], 8192, 1);
}

TEST(RecordingLoader, ChunksBeforeAndAfterTheDataAreSkipped) {
    const std::vector<double> wave = sineWave(441, 0.5, 22050, 101);
    const auto bytes = WavBuilder()
                           .chunk("LIST", {'I', 'N', 'F', 'O', 'x'})  // odd size: padded
                           .fmt(1, 1, 22050, 16)
                           .chunk("fact", {1, 0, 0, 0})
                           .data(encodeSamples(wave, 16))
                           .chunk("junk", std::vector<unsigned char>(7, 0))
                           .build();
    // A chunk of odd size is followed by a pad byte that its size does not count. A reader that
    // moved on by 5 bytes after LIST would look for the fmt header one byte early. The count of
    // 101 also shows that no byte of the trailing chunk was taken for audio.
    EXPECT_EQ(decodeRecording(bytes, "chunks").samples.size(), 101u);
}

// Every kind of broken file, each written to disk so that the description
// can be checked for the path as well as the cause.
struct BrokenCase {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* cause;  // expected within the description
};

// Silent 16-bit mono data, two bytes a frame; 100 frames make the 200 bytes that the truncatedData
// case names.
std::vector<unsigned char> pcm16(std::size_t frames) {
    return std::vector<unsigned char>(frames * 2, 0);
}

// Overwrites width bytes, lowest first, in a copy of the file, so the caller's file stays valid
// for the next case. withFmtField(good, 2, 9, 2) puts 9 and 0 into bytes 22 and 23, the channel
// count. It works only while fmt is the first chunk, and the field must lie inside the file.
std::vector<unsigned char> withFmtField(std::vector<unsigned char> file, std::size_t offset,
                                        std::uint32_t value, int width) {
    // offset counts from the start of the fmt body, which follows the
    // 12-byte RIFF header and the 8-byte chunk header.
    for (int b = 0; b < width; ++b)
        file[20 + offset + b] = static_cast<unsigned char>(value >> (8 * b));
    return file;
}

std::vector<BrokenCase> brokenCases() {
    const auto good = WavBuilder().fmt(1, 1, 22050, 16).data(pcm16(100)).build();
    // The data chunk still declares 200 bytes, but only 190 are left.
    std::vector<unsigned char> truncated(good.begin(), good.end() - 10);
    // 30 bytes are the 12 of the RIFF header, the 8 of the chunk header and the first 10 of the
    // fmt body.
    std::vector<unsigned char> fmtCut(good.begin(), good.begin() + 30);
    std::vector<unsigned char> headerOnly(good.begin(), good.begin() + 12);
    std::vector<unsigned char> riffNotWave = good;
    // Bytes 8 to 11 hold the form type. The RIFF mark before them stays, so only a check of the
    // type can refuse this file.
    std::memcpy(riffNotWave.data() + 8, "AVI ", 4);
    // 8-bit mono at 1000 Hz declaring just over an hour of samples.
    const auto overAnHour =
        WavBuilder().fmt(1, 1, 1000, 8).data(std::vector<unsigned char>(3600 * 1000 + 2, 128)).build();
    // Some rows depend on exact numbers. The LIST size 0xFFFFFFF0 would wrap round if added to an
    // offset in 32 bits. Offset 30 lies inside the sub-format GUID but after its leading format
    // code, so the code still says PCM and only the rest is foreign. extensibleShort has an
    // 18-byte body whose extension size is 0. The rate 4000000000 fits 32 bits only unsigned.
    // halfAFrame holds 2 bytes where a stereo frame takes 4, so there is no whole frame.
    return {
        {"empty", {}, "empty"},
        {"text",
         std::vector<unsigned char>({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}),
         "not a WAV file"},
        {"tiny", {'R', 'I', 'F'}, "not a WAV file"},
        {"riffNotWave", riffNotWave, "not a WAV file"},
        {"headerOnly", headerOnly, "no fmt chunk"},
        {"noData", WavBuilder().fmt(1, 1, 22050, 16).build(), "no data chunk"},
        {"dataBeforeFmt", WavBuilder().data(pcm16(4)).fmt(1, 1, 22050, 16).build(),
         "no fmt chunk before the data"},
        {"truncatedData", truncated, "truncated: the data chunk declares 200 bytes but holds only 190"},
        {"truncatedFmt", fmtCut, "truncated: the fmt chunk"},
        {"fmtTooShort", WavBuilder().chunk("fmt ", {1, 0, 1, 0}).data(pcm16(4)).build(),
         "fmt chunk is too short"},
        {"hugeChunkBeforeData",
         WavBuilder().fmt(1, 1, 22050, 16).chunk("LIST", {0, 0}, 0xFFFFFFF0).data(pcm16(4)).build(),
         "truncated: the 'LIST' chunk"},
        {"twoFmt", WavBuilder().fmt(1, 1, 22050, 16).fmt(1, 1, 22050, 16).data(pcm16(4)).build(), "two fmt"},
        {"msAdpcm", WavBuilder().fmt(2, 1, 22050, 4).data(pcm16(4)).build(), "not PCM (Microsoft ADPCM)"},
        {"muLaw", WavBuilder().fmt(7, 1, 8000, 8).data(pcm16(4)).build(), "not PCM (mu-law)"},
        {"aLaw", WavBuilder().fmt(6, 1, 8000, 8).data(pcm16(4)).build(), "not PCM (A-law)"},
        {"imaAdpcm", WavBuilder().fmt(0x11, 1, 22050, 4).data(pcm16(4)).build(), "not PCM (IMA ADPCM)"},
        {"gsm", WavBuilder().fmt(0x31, 1, 8000, 0).data(pcm16(4)).build(), "not PCM (GSM 6.10)"},
        {"mp3", WavBuilder().fmt(0x55, 2, 44100, 0).data(pcm16(4)).build(), "not PCM (MPEG Layer 3)"},
        {"unknownTag", WavBuilder().fmt(0x1234, 1, 22050, 16).data(pcm16(4)).build(), "format tag 0x1234"},
        {"extensibleAdpcm", WavBuilder().fmt(0xFFFE, 1, 22050, 16, 2).data(pcm16(4)).build(),
         "not PCM (Microsoft ADPCM)"},
        {"extensibleForeignGuid",
         withFmtField(WavBuilder().fmt(0xFFFE, 1, 22050, 16).data(pcm16(4)).build(), 30, 0x77, 1),
         "unknown extensible sub-format"},
        {"extensibleShort",
         WavBuilder()
             .chunk("fmt ", {0xFE, 0xFF, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0, 0, 0})
             .data(pcm16(4))
             .build(),
         "extensible fmt chunk is too short"},
        {"noChannels", withFmtField(good, 2, 0, 2), "no channels"},
        {"nineChannels", withFmtField(good, 2, 9, 2), "9 channels"},
        {"rateZero", withFmtField(good, 4, 0, 4), "sample rate 0 Hz"},
        {"rateHuge", withFmtField(good, 4, 4000000000u, 4), "sample rate 4000000000 Hz"},
        {"twelveBits", withFmtField(good, 14, 12, 2), "12-bit integer"},
        {"float16", WavBuilder().fmt(3, 1, 22050, 16).data(pcm16(4)).build(), "16-bit float"},
        {"blockAlignWrong", withFmtField(good, 12, 7, 2), "block align 7"},
        {"noFrames", WavBuilder().fmt(1, 1, 22050, 16).data({}).build(), "no samples"},
        {"halfAFrame", WavBuilder().fmt(1, 2, 22050, 16).data({1, 2}).build(), "no samples"},
        {"overAnHour", overAnHour, "longer than one hour"},
    };
}

TEST(RecordingLoader, EveryBrokenFileGivesBadFileFormatNamingFileAndCause) {
    TempFolder folder;
    for (const BrokenCase& c : brokenCases()) {
        SCOPED_TRACE(c.name);
        // Each case gets a file of its own name, so finding the path in the description proves
        // that the error names this very file.
        const std::string path = folder.file(std::string(c.name) + ".wav", c.bytes);
        try {
            loadRecording(path);
            // Reached only when the load returns normally. It records the failure and lets the
            // loop go on to the remaining cases.
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::BadFileFormat);
            EXPECT_NE(error.description().find(path), std::string::npos) << error.description();
            EXPECT_NE(error.description().find(c.cause), std::string::npos) << error.description();
        }
    }
}

TEST(RecordingLoader, MissingFileAndFolderGiveTheirOwnErrors) {
    TempFolder folder;
    const std::string missing = folder.path() + "/Light Rain.wav";
    try {
        loadRecording(missing);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::FileNotFound);
        EXPECT_EQ(error.description(), "File not found: " + missing);
    }
    try {
        loadRecording(folder.path());
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        // On Linux a folder can be opened for reading and only the read fails, so it is expected
        // as a bad file and not as a missing one.
        EXPECT_EQ(error.number(), ErrorNumber::BadFileFormat);
        EXPECT_NE(error.description().find("folder"), std::string::npos) << error.description();
    }
}

// A FIFO would keep a plain reader waiting for a writer, and a link to a
// device would never end: both are refused at once, saying what they are.
TEST(RecordingLoader, AFileThatIsNotRegularIsRefusedSayingWhatItIs) {
    TempFolder folder;
    const std::string fifo = folder.path() + "/fifo.wav";
    // An ASSERT, since without the FIFO the loader would meet a missing file. Nothing ever opens
    // the other end, so a loader that opened it in the ordinary blocking way would hang here
    // instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = folder.path() + "/zero.wav";
    // The expected cause is "a device", not a link: the type is judged by what the link leads to,
    // while the description keeps the path that was passed in.
    std::filesystem::create_symlink("/dev/zero", device);
    const struct {
        std::string path;
        const char* cause;
    } cases[] = {{fifo, "not a regular file (a FIFO)"}, {device, "not a regular file (a device)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            loadRecording(c.path);
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::BadFileFormat);
            EXPECT_EQ(error.description(), "Bad file format: " + c.path + ": " + c.cause);
        }
    }
}

// Every prefix of a valid file, and every single-byte corruption of its
// header, must either load or fail with BadFileFormat: never crash, never
// another error.
TEST(RecordingLoader, EveryPrefixAndHeaderCorruptionFailsCleanly) {
    // An extensible header, a leading chunk, two channels, 24 bits and a foreign rate take the
    // mutants through many branches of the decoder. The 64 values are taken as interleaved, which
    // makes 32 stereo frames.
    const auto good = WavBuilder()
                          .chunk("LIST", {'I', 'N', 'F', 'O'})
                          .fmt(0xFFFE, 2, 44100, 24)
                          .data(encodeSamples(sineWave(441, 0.5, 44100, 64), 24))
                          .build();
    auto check = [](const std::vector<unsigned char>& bytes) {
        try {
            const Recording r = decodeRecording(bytes, "mutant");
            // Loading with no samples does not count as success, since a file without a whole
            // frame has to be refused.
            EXPECT_FALSE(r.samples.empty());
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::BadFileFormat);
        }
    };
    // Starts at the empty file and stops one byte short of the whole one. Each prefix is a vector
    // of its own, so AddressSanitizer can notice a read just past its end.
    for (std::size_t n = 0; n < good.size(); ++n)
        check(std::vector<unsigned char>(good.begin(), good.begin() + n));
    // 80 bytes are everything before the samples: 12 for the RIFF header, 8 + 4 for LIST, 8 + 40
    // for the extensible fmt chunk and 8 for the data header. If the file built above changes,
    // this number has to follow.
    for (std::size_t i = 0; i < 80; ++i)
        for (unsigned char value : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
            // A new copy for each value, so that never more than one byte differs from the valid
            // file. Where the byte already has the value, the file is unchanged.
            auto mutant = good;
            mutant[i] = value;
            check(mutant);
        }
}

}  // namespace
}  // namespace lullabrook::test
