#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace lullabrook {

namespace {

// What a file that is not a regular file is, for the cause.
std::string kindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

std::string readFailed(int error) {
    return std::string("cannot be read (") + std::strerror(error) + ")";
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

std::string describeSize(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    if (bytes >= kGiB && bytes % kGiB == 0)
        return std::to_string(bytes / kGiB) + " GiB";
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

RegularFile RegularFile::read(const std::string& path, std::uint64_t maxBytes) {
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; it
    // changes nothing for a regular file. O_NOCTTY: a terminal put in the
    // file's place does not become the program's controlling terminal.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return {Failure::NotFound, "not found"};
        // A socket cannot be opened at all; say what it is.
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
            return {Failure::NotRegular, "not a regular file (" + kindOf(status.st_mode) + ")"};
        return {Failure::Unreadable, readFailed(error)};
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return {Failure::Unreadable, readFailed(errno)};
    if (S_ISDIR(status.st_mode))
        return {Failure::Folder, "it is a folder, not a file"};
    if (!S_ISREG(status.st_mode))
        return {Failure::NotRegular, "not a regular file (" + kindOf(status.st_mode) + ")"};
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > maxBytes)
        return {Failure::TooLarge, "larger than " + describeSize(maxBytes)};

    // The size from fstat is what is read: a file that grows meanwhile is
    // read as it was, one that shrinks is refused.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {Failure::Unreadable, readFailed(errno)};
        if (n == 0)
            return {Failure::Unreadable, "cannot be read (it became shorter while it was read)"};
        got += static_cast<std::size_t>(n);
    }
    return RegularFile(std::move(bytes));
}

}  // namespace lullabrook
