#pragma once

#include "app/MediaControls.h"

#include <memory>
#include <string>

namespace lullabrook {

class Application;

// The desktop's media controls (GNOME's and KDE's, the lock screen, media
// keys, playerctl) reach the mixer through this: the name
// org.mpris.MediaPlayer2.lullabrook on the session bus, with the object
// /org/mpris/MediaPlayer2 and its interfaces org.mpris.MediaPlayer2 (Raise
// as a later start does, Quit as File > Exit does) and
// org.mpris.MediaPlayer2.Player (Play, Pause, PlayPause and Stop through
// MediaControls; no tracks to go to, no position to seek). PlaybackStatus and
// Metadata (in xesam:title the names of the playing sounds, or while none
// plays of those Play would start) are signalled with PropertiesChanged as
// soon as a handler, the user's or the bus's, has changed them.
//
// The calls of the bus are carried out through the runtime's boundary, at
// once when no handler runs, else as soon as none does (a message box is
// up). Made after start-up, on the user-interface thread; without a session
// bus, or when another process owns the name, it says so in one line on
// standard error and the program goes on without it.
class MprisService {
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.lullabrook";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    // controls: the play and pause that the command line shares.
    MprisService(Application& application, MediaControls& controls);
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

private:
    // The object on the bus, which answers its calls (MprisService.cpp).
    class BusObject;

    void publish();

    Application& m_application;
    MediaControls& m_controls;
    std::unique_ptr<BusObject> m_object;
    bool m_registered = false;
    int m_hook = 0;
    // What the bus was last told.
    std::string m_status;
    std::string m_title;
};

}  // namespace lullabrook
