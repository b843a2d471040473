#include "sound/pulse/PulseSoundSystem.h"

#include "platform/RuntimeError.h"
#include "sound/engine/EngineSoundDevice.h"
#include "sound/pulse/PulseOutput.h"
#include "sound/pulse/PulseProbe.h"

namespace lullabrook {
namespace {

using namespace std::chrono_literals;

constexpr auto kProbeTimeout = 1000ms;

}  // namespace

std::shared_ptr<SoundDevice> PulseSoundSystem::createSoundDevice(const std::string& deviceId) {
    if (!deviceId.empty())
        throw RuntimeError(ErrorNumber::DeviceUnavailable, "Sound device unavailable: " + deviceId);
    // A server without an output gives a device all the same (the count of
    // devices says there is none); its keeper opens the stream once there
    // is one.
    return std::make_shared<EngineSoundDevice>(
        [](MixFeed& feed) { return std::make_unique<PulseOutput>(feed); });
}

std::int32_t PulseSoundSystem::deviceCount() {
    const PulseServerState server = probePulseServer(kProbeTimeout);
    return server.hasOutput() ? static_cast<std::int32_t>(server.sinks.size()) : 0;
}

std::shared_ptr<SoundSystem> createPulseSoundSystem() {
    return std::make_shared<PulseSoundSystem>();
}

}  // namespace lullabrook
