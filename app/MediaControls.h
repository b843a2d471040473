#pragma once

#include "channels/ChannelStrips.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lullabrook {

class LullabrookForm;

// Play and pause for the desktop's media controls, over the mixer's own
// handlers, so that a pause from outside is what the user would get by
// clicking the titles of the playing sounds one by one, and a play what they
// would get by setting each one's scroll bar back.
//
// A pause remembers the level of each channel it switched off; a play puts
// exactly those channels back at their levels, from the start of their
// recordings as a title click does, and forgets them. Anything the user
// changes in the mixer while a mix is remembered switches a channel on, and
// forgets the remembered mix (mixerChanged). A play with nothing remembered
// starts Light Rain at the default level, as start-up does.
//
// Every call must be made inside the runtime's boundary (a handler), after
// start-up.
class MediaControls {
public:
    enum class Status { Playing, Paused, Stopped };

    explicit MediaControls(LullabrookForm& mixer);

    // Playing while any channel plays; Paused while a mix is remembered;
    // Stopped otherwise.
    Status status() const;
    // The captions of the sounds that play, in channel order; while nothing
    // plays, of those that play() would start (the remembered mix, or Light
    // Rain).
    std::vector<std::string> titles() const;

    // Switches every playing channel off through its title's click handler,
    // in channel order, and remembers its level. Nothing when none plays.
    void pause();
    // Sets each remembered channel's scroll bar back to its level, in
    // channel order; with none remembered, Light Rain at the default level.
    // Nothing while a channel plays.
    void play();
    // pause() while Playing, else play().
    void playPause();
    // A pause that forgets: afterwards the status is Stopped.
    void stop();

    // Called after every outermost handler: once a channel plays, the
    // remembered mix is forgotten.
    void mixerChanged();

private:
    bool plays(int channel) const;
    bool anyPlays() const;
    bool anyRemembered() const;
    void forget();

    LullabrookForm& m_mixer;
    // Each channel's remembered scroll-bar value; the off position when the
    // channel is not remembered.
    std::array<std::int16_t, kChannelCount> m_remembered;
};

}  // namespace lullabrook
