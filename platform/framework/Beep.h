#pragma once

namespace platform::framework {

// The default system sound. Tests read how often it sounded.
void Beep();
int BeepCount();

}  // namespace platform::framework
