/*
 * Converts a window's position and show state to and from a line of ten numbers, and moves such
 * placements between widgets and the application's profile. Saving goes from GetWindowPlacement
 * through WriteWindowPlacement and FormatWindowPlacement; restoring goes from ReadWindowPlacement
 * through ParseWindowPlacement to SetWindowPlacement. Format and Parse must keep the same order of
 * fields.
 */
#include "WindowPlacement.h"

#include "KesApp.h"

#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <limits>

QString FormatWindowPlacement(const WindowPlacement& wp)
{
    return QString::asprintf("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", wp.flags, wp.showCmd, wp.ptMinPosition.x, wp.ptMinPosition.y,
                             wp.ptMaxPosition.x, wp.ptMaxPosition.y, wp.rcNormalPosition.left, wp.rcNormalPosition.top,
                             wp.rcNormalPosition.right, wp.rcNormalPosition.bottom);
}

bool ParseWindowPlacement(const QString& text, WindowPlacement* wp)
{
    if (!wp)
        return false;
    // Empty parts are kept by the split, so a doubled comma counts as a field and then fails as a
    // number.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 10)
        return false;
    // The numbers are gathered here first, so `wp` is not touched until all ten have passed.
    qint64 n[10];
    for (int i = 0; i < 10; ++i) {
        bool ok = false;
        n[i] = parts[i].trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        // The first two are unsigned; the rest are coordinates, of which any stored value
        // is taken and brought within reach of a screen.
        if (i < 2 && (n[i] < 0 || n[i] > std::numeric_limits<unsigned>::max()))
            return false;
        if (i >= 2)
            n[i] = std::clamp<qint64>(n[i], -KES_MAX_PLACEMENT_COORDINATE, KES_MAX_PLACEMENT_COORDINATE);
    }
    wp->length = sizeof(WindowPlacement);
    wp->flags = static_cast<unsigned>(n[0]);
    wp->showCmd = static_cast<unsigned>(n[1]);
    wp->ptMinPosition = {static_cast<int>(n[2]), static_cast<int>(n[3])};
    wp->ptMaxPosition = {static_cast<int>(n[4]), static_cast<int>(n[5])};
    wp->rcNormalPosition = {static_cast<int>(n[6]), static_cast<int>(n[7]), static_cast<int>(n[8]), static_cast<int>(n[9])};
    return true;
}

bool ReadWindowPlacement(const QString& section, const QString& entry, WindowPlacement* wp)
{
    return ParseWindowPlacement(theApp.GetProfileString(section, entry, QString()), wp);
}

bool WriteWindowPlacement(const QString& section, const QString& entry, const WindowPlacement* wp)
{
    return wp && theApp.WriteProfileString(section, entry, FormatWindowPlacement(*wp));
}

WindowPlacement GetWindowPlacement(const QWidget* window)
{
    WindowPlacement wp;
    if (!window)
        return wp;
    // While maximised or minimised, geometry() does not describe the restored frame;
    // normalGeometry() does.
    const QRect r = window->isMaximized() || window->isMinimized() ? window->normalGeometry() : window->geometry();
    // QRect::right() is one less than x + width, so it is not used: x = 100 and width 800 must
    // give 900, not 899.
    wp.rcNormalPosition = {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    wp.showCmd = window->isMinimized() ? SW_SHOWMINIMIZED : window->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    wp.ptMinPosition = {-1, -1};
    wp.ptMaxPosition = {-1, -1};
    return wp;
}

void SetWindowPlacement(QWidget* window, const WindowPlacement& wp)
{
    if (!window)
        return;
    const WindowPlacement::Rect& r = wp.rcNormalPosition;
    // An empty or inverted rectangle, such as the default of zeros, leaves the window where it is;
    // the state is still applied.
    if (r.right > r.left && r.bottom > r.top)
        window->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Other state bits, such as full screen, are kept. A show command other than the two below
    // leaves the window neither maximised nor minimised.
    Qt::WindowStates state = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (wp.showCmd == SW_SHOWMAXIMIZED)
        state |= Qt::WindowMaximized;
    else if (wp.showCmd == SW_SHOWMINIMIZED)
        state |= Qt::WindowMinimized;
    window->setWindowState(state);
}
