#pragma once

namespace lullabrook {

// The threads the program has given up waiting for and left running (a
// device keeper still closing a stream on a hung sound server), so that the
// end of the program can see them. After main() returns the program's static
// objects are destroyed, and a thread still running could use them (SDL's
// audio subsystem, the locks of the sound layer): main() ends through
// endOfMain() instead of returning while any such thread runs.
class AbandonedThreads {
public:
    // A thread was left running. Any thread.
    static void add();
    // That thread has done everything it does, and only returns now. Any thread.
    static void remove();
    // How many are left running now.
    static int running();

    // The last call of main(): returns status for main() to return, when no
    // abandoned thread runs. Otherwise it flushes standard output and
    // standard error and ends the process at once with status (std::_Exit):
    // no static object is destroyed and no exit handler runs, so nothing the
    // abandoned thread may touch goes away under it.
    static int endOfMain(int status);
};

}  // namespace lullabrook
