#pragma once

#include <QString>

class QWidget;

// Show commands of a placement.
inline constexpr unsigned SW_HIDE = 0;
inline constexpr unsigned SW_SHOWNORMAL = 1;
inline constexpr unsigned SW_SHOWMINIMIZED = 2;
inline constexpr unsigned SW_SHOWMAXIMIZED = 3;

// Where a top-level window is and how it is shown, in the ten numbers a stored placement
// holds. The normal rectangle's right and bottom lie just outside the window (right = left +
// width). `length` is set by every function that fills the structure.
struct WindowPlacement {
    struct Point {
        int x = 0, y = 0;
    };
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    unsigned length = sizeof(WindowPlacement);  // size of the structure once filled
    unsigned flags = 0;                         // placement flags, kept as stored
    unsigned showCmd = SW_SHOWNORMAL;           // SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED
    Point ptMinPosition;                        // where the window sits minimised
    Point ptMaxPosition;                        // where it sits maximised
    Rect rcNormalPosition;                      // its frame when neither
};

// Coordinates read from a stored placement are cut to this magnitude, far beyond any screen,
// so that widths, heights and moves computed from them stay within an int.
inline constexpr int KES_MAX_PLACEMENT_COORDINATE = 1 << 20;

// The stored text "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d": flags, show command, minimised x and y,
// maximised x and y, normal left, top, right and bottom.
QString FormatWindowPlacement(const WindowPlacement& wp);
// True only for exactly ten integers separated by commas (blanks around them allowed), the
// first two unsigned 32-bit numbers; nothing else is accepted, and on failure `wp` is left as
// it was. The coordinates are read in 64 bits and clamped to KES_MAX_PLACEMENT_COORDINATE.
bool ParseWindowPlacement(const QString& text, WindowPlacement* wp);

// Reads a placement stored under section\entry; false when there is none or it is not ten
// numbers, and then `wp` is unchanged.
bool ReadWindowPlacement(const QString& section, const QString& entry, WindowPlacement* wp);
// Stores the placement's text under section\entry (user root).
bool WriteWindowPlacement(const QString& section, const QString& entry, const WindowPlacement* wp);

// The placement of a top-level window now, and a placement applied to a window (its normal
// frame, then maximised or minimised by the show command).
WindowPlacement GetWindowPlacement(const QWidget* window);
void SetWindowPlacement(QWidget* window, const WindowPlacement& wp);
