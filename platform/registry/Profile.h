#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform::registry {

class Store;

// The program's layered settings lookup. A section is one key directly below the root (the
// empty section is the root itself); an entry is a value in it. Reading asks the user root
// first, then the machine root, then falls back to the caller's default; a value of another
// type than the one asked for is passed over. Writing and deleting touch the user root only.
// Reading never writes: no section key is created by a read.
class Profile {
public:
    // The machine root may be null, or a store whose file is absent.
    Profile(Store& user, const Store* machine);

    Store& User() const { return m_user; }
    const Store* Machine() const { return m_pMachine; }

    // Numbers are kept as 32 bits; negative numbers come back as they were written.
    int GetInt(const QString& section, const QString& entry, int def) const;
    QString GetString(const QString& section, const QString& entry, const QString& def) const;
    std::optional<QByteArray> GetBinary(const QString& section, const QString& entry) const;

    // True when the user root now holds the value.
    bool WriteInt(const QString& section, const QString& entry, int value);
    bool WriteString(const QString& section, const QString& entry, const QString& text);
    bool WriteBinary(const QString& section, const QString& entry, const QByteArray& data);
    // Under the user root; a machine value of the same name shows through afterwards.
    bool DeleteValue(const QString& section, const QString& entry);
    // Deletes the section with everything in it. False for the empty section.
    bool DeleteKey(const QString& section);

private:
    Store& m_user;
    const Store* m_pMachine;  // null when there is none
};

}  // namespace platform::registry
