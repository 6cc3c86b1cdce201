#pragma once

#include <QRect>
#include <QString>

class QObject;
class QWidget;

namespace platform::media {
class Player;
}

// The routines every movie and sound player of the program uses. A file is open for playing
// at most once through them; it is known by its path, which is never pasted into a command.

constexpr unsigned IDS_MCI_CANNOT_PLAY = 30366;   // "... %s ..." the file that failed
constexpr unsigned IDS_MCI_REASON = 30367;        // followed by the player's description
constexpr unsigned IDS_MCI_NO_REASON = 30368;     // when the player has none

// The name of a file in messages: a path with a blank between double quotes; MOV paths and
// paths without blanks as they are (there are no short path forms here).
QString MciDeviceName(const QString& path);
// The path has at least 4 characters and ends in ".RNR" in any case (played back and forth).
bool IsRnrFile(const QString& path);

// Opens a movie into a window and gives its source rectangle (left, top, right, bottom).
// Returns 0 or an error code of platform::media::Player; 1 when the movie has no picture size.
int MciOpenWindow(const QString& path, QWidget* window, QRect& source);
// Opens a file without a window (a sound, or a movie whose pictures are not shown).
int MciOpen(const QString& path);
// Stops and closes a file opened here; the result is that of the close.
int MciStopClose(const QString& path);
// The player of a file opened here, or null.
platform::media::Player* MciDevice(const QString& path);

// The message for a failed command: empty for error 0.
QString& MciErrorText(QString& text, int error, const QString& deviceName);
