#pragma once

#include "Raster.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform::scanner {

// A scanner as SANE lists it.
struct DeviceInfo {
    QString name;    // SANE's device name, what Open takes ("test:0", "net:host:pixma:...")
    QString vendor;
    QString model;
    QString type;    // "flatbed scanner", "virtual device", ...
};

// Keeps SANE initialised while it lives. Holders share one initialisation of the process:
// the first one initialises SANE, the last one to go ends it. Devices must be closed before
// the last holder goes. UI thread only.
class SaneLibrary {
public:
    SaneLibrary();
    ~SaneLibrary();
    SaneLibrary(const SaneLibrary&) = delete;
    SaneLibrary& operator=(const SaneLibrary&) = delete;

    bool IsOk() const { return m_bOk; }
    QString ErrorText() const { return m_strError; }

    // Every scanner SANE finds now, local and on the network, in SANE's order.
    std::vector<DeviceInfo> Devices() const;

private:
    bool m_bOk = false;   // this holder counts in the initialisation
    QString m_strError;   // why SANE could not be initialised
};

// One open SANE device. Closing (the destructor) cancels a scan in progress first.
//
// The options the scan dialog offers are the mode and the resolution, when the device has
// them and lets software set them; every other option keeps the device's own default.
class SaneDevice {
public:
    ~SaneDevice();
    SaneDevice(const SaneDevice&) = delete;
    SaneDevice& operator=(const SaneDevice&) = delete;

    // Opens a device by its SANE name. Null, with SANE's reason in *error, on failure.
    static std::unique_ptr<SaneDevice> Open(const QString& name, QString* error = nullptr);

    QString Name() const { return m_strName; }

    QStringList Modes() const;             // the modes offered; empty when the mode is fixed
    QString Mode() const;
    bool SetMode(const QString& mode, QString* error = nullptr);
    std::vector<int> Resolutions() const;  // whole dpi values offered; empty when fixed
    int Resolution() const;                // 0 when the device has no resolution option
    bool SetResolution(int dpi, QString* error = nullptr);

    enum class ReadResult { Done, Cancelled, Failed };
    // Scans one page (every frame of it) into *page. The device is read on a worker thread;
    // meanwhile `pump` is called every few milliseconds on this thread, and a true answer
    // cancels the scan. A cancelled or failed scan leaves *page empty.
    ReadResult ReadPage(Raster* page, const std::function<bool()>& pump, QString* error = nullptr);

private:
    struct Option;
    explicit SaneDevice(void* handle, const QString& name);
    int FindOption(const char* name, Option* option) const;

    void* m_handle;       // SANE_Handle
    QString m_strName;
};

}  // namespace platform::scanner
