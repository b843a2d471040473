// libFuzzer target of the icon and cursor reader: any bytes must either parse
// into images that respect the format's limits or fail with a cause; a
// crash, a sanitizer report, a hang or a huge allocation is a fault.

#include "platform/forms/IconFile.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

// The PNG decoder reports broken data through Qt's message handler; the
// fuzzer would print thousands of those lines.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qInstallMessageHandler(dropMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::string error;
    const std::optional<lullabrook::IconFileContents> contents = lullabrook::parseIconFile(bytes, error);
    if (!contents) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    if (contents->images.empty() || contents->images.size() != contents->hotSpots.size())
        __builtin_trap();
    for (std::size_t i = 0; i < contents->images.size(); ++i) {
        const QImage& image = contents->images[i];
        if (image.isNull() || image.width() > 256 || image.height() > 256)
            __builtin_trap();
        const QPoint hotSpot = contents->hotSpots[i];
        if (contents->isCursor && (hotSpot.x() >= image.width() || hotSpot.y() >= image.height()))
            __builtin_trap();
    }
    return 0;
}
