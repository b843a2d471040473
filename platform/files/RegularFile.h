#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lullabrook {

// The whole contents of a file that the program reads from outside, read
// only when it is a regular file of a size its reader can use. A FIFO or a
// device put where the file should be is refused without a read (opening a
// FIFO to read waits for a writer, and a device such as /dev/zero never
// ends), and so is a file larger than the reader's limit, before any of it
// is read. Plain POSIX, so that every layer can use it.
class RegularFile {
public:
    enum class Failure {
        None,
        NotFound,    // nothing at the path, or a link that leads nowhere
        Folder,      // a folder
        NotRegular,  // a FIFO, a socket or a device
        TooLarge,    // more than the reader's limit
        Unreadable,  // the open or a read failed
    };

    // Opens path without waiting (O_NONBLOCK), judges the file by what the
    // open file is (fstat, so a link is judged by what it leads to), and
    // reads it whole when it is a regular file of at most maxBytes bytes.
    static RegularFile read(const std::string& path, std::uint64_t maxBytes);

    [[nodiscard]] bool ok() const { return m_failure == Failure::None; }
    [[nodiscard]] Failure failure() const { return m_failure; }
    // Why the file was refused, as one short phrase for an error message,
    // e.g. "not a regular file (a FIFO)" or "larger than 16 MiB"; empty when
    // it was read.
    [[nodiscard]] const std::string& cause() const { return m_cause; }
    [[nodiscard]] const std::vector<unsigned char>& bytes() const { return m_bytes; }

private:
    RegularFile(Failure failure, std::string cause) : m_failure(failure), m_cause(std::move(cause)) {}
    explicit RegularFile(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}

    Failure m_failure = Failure::None;
    std::string m_cause;
    std::vector<unsigned char> m_bytes;
};

// A size limit as people write it: "16 MiB", "1 GiB", or in bytes.
std::string describeSize(std::uint64_t bytes);

}  // namespace lullabrook
