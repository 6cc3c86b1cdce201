#pragma once

// The program's private window messages. The numbers are fixed: they are what the other parts
// of the program and a second running copy send.
inline constexpr unsigned WM_KES_DROP_RECORDS = 0x72A;    // records dropped on a window
inline constexpr unsigned WM_KES_FIT_FRAME = 0x72B;       // a frame fits itself to its view
inline constexpr unsigned WM_KES_REPORT_CHANGED = 0x72C;  // report settings changed
inline constexpr unsigned WM_KES_OPEN_REQUEST = 0x72D;    // a second copy asks to open a file
inline constexpr unsigned WM_KES_IDLE_UPDATE = 0x801;     // one piece of deferred work, lParam = idle count
