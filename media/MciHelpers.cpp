/*
 * Keeps the open movie and sound players in one table keyed by path, and makes the file names and
 * error messages shown for them. Both open routines go through OpenDevice, which adds a player
 * once it has opened; MciDevice then finds it for the callers, and MciStopClose removes it. The
 * path has to be spelled the same in these calls, since the table compares the strings as they
 * are.
 */
#include "media/MciHelpers.h"

#include "platform/framework/FormatMessage.h"
#include "platform/framework/ResourceManager.h"
#include "platform/media/Player.h"

#include <QCoreApplication>

#include <map>
#include <memory>

namespace pm = platform::media;

namespace {

// The files open through the helpers, by path. Players live until MciStopClose or the end of
// the program's event host.
std::map<QString, std::unique_ptr<pm::Player>>& Devices()
{
    static std::map<QString, std::unique_ptr<pm::Player>> devices;
    return devices;
}

int OpenDevice(const QString& path, QWidget* window)
{
    auto& devices = Devices();
    if (devices.count(path))
        return pm::kErrDeviceOpen;
    auto player = std::make_unique<pm::Player>();
    const int rc = player->Open(path, window);
    if (rc != pm::kPlayerOk)
        return rc;
    // Players must go before the Qt application object does.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QObject::destroyed, player.get(), [path] { Devices().erase(path); });
    // Added after a successful open, so a failed one leaves no entry and its player is destroyed
    // on return. The player is the context of the connection above, which therefore ends when the
    // player goes.
    devices.emplace(path, std::move(player));
    return pm::kPlayerOk;
}

}  // namespace

QString MciDeviceName(const QString& path)
{
    // Tested before the blank: "my clip.mov" stays bare while "my clip.avi" is quoted.
    if (path.size() > 4 && path.endsWith(QStringLiteral(".MOV"), Qt::CaseInsensitive))
        return path;
    if (path.contains(QLatin1Char(' ')))
        return QLatin1Char('"') + path + QLatin1Char('"');
    return path;
}

bool IsRnrFile(const QString& path)
{
    return path.size() >= 4 && path.endsWith(QStringLiteral(".RNR"), Qt::CaseInsensitive);
}

int MciOpenWindow(const QString& path, QWidget* window, QRect& source)
{
    // Back-and-forth files have no player of their own here: they open like any movie.
    const int rc = OpenDevice(path, window);
    if (rc != pm::kPlayerOk)
        return rc;
    const QRect s = Devices()[path]->Source();
    // The file stays in the table on this return, so MciStopClose is still due; source is left
    // unchanged.
    if (s.width() <= 0 || s.height() <= 0)
        return 1;
    source = QRect(s.left(), s.top(), s.width(), s.height());
    return 0;
}

int MciOpen(const QString& path)
{
    return OpenDevice(path, nullptr);
}

int MciStopClose(const QString& path)
{
    auto& devices = Devices();
    const auto it = devices.find(path);
    if (it == devices.end())
        return pm::kErrNotOpen;
    it->second->Stop();
    it->second->Close();
    devices.erase(it);
    return pm::kPlayerOk;
}

pm::Player* MciDevice(const QString& path)
{
    const auto it = Devices().find(path);
    // The table keeps ownership: the pointer is dead once MciStopClose has erased the entry.
    return it == Devices().end() ? nullptr : it->second.get();
}

QString& MciErrorText(QString& text, int error, const QString& deviceName)
{
    text.clear();
    if (error == 0)
        return text;
    const auto& resources = platform::framework::ResourceManager::Instance();
    text = platform::framework::FormatString(IDS_MCI_CANNOT_PLAY, deviceName);
    QString description = pm::ErrorDescription(error);
    if (!description.isEmpty()) {
        // A description that opens with the back end's module name loses that first word.
        if (description.startsWith(QStringLiteral("MMSYSTEM"))) {
            // "MMSYSTEM abc" becomes "abc"; without a blank nothing is left of the description.
            const int blank = description.indexOf(QLatin1Char(' '));
            description = blank < 0 ? QString() : description.mid(blank + 1);
        }
        text += resources.String(IDS_MCI_REASON) + description;
    } else {
        text += resources.String(IDS_MCI_NO_REASON);
    }
    return text;
}
