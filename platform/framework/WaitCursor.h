#pragma once

namespace platform::framework {

// Shows the wait cursor for its lifetime; nests.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Puts the wait cursor back after something changed the shape while it is up.
    static void Restore();
    static bool IsShown();
};

}  // namespace platform::framework
