/*
 * Turns section names into key paths and sends each typed read through one shared lookup over two
 * stores, which the object refers to but does not own, so they must outlive it.
 */
#include "Profile.h"

#include "Store.h"

namespace platform::registry {

namespace {

KeyPath SectionPath(const QString& section)
{
    // The store refuses empty names inside a path, so the root needs a path without elements.
    return section.isEmpty() ? KeyPath() : KeyPath{section};
}

// The first root that holds the entry with the wanted type.
template <class Get>
auto Lookup(const Store& user, const Store* machine, const KeyPath& key, const QString& entry, Get get)
{
    auto found = get(user, key, entry);
    // Only absence counts: a stored 0 or empty text in the user root still hides the machine
    // value.
    if (!found && machine)
        found = get(*machine, key, entry);
    return found;
}

}  // namespace

Profile::Profile(Store& user, const Store* machine) : m_user(user), m_pMachine(machine) {}

int Profile::GetInt(const QString& section, const QString& entry, int def) const
{
    const auto number = Lookup(m_user, m_pMachine, SectionPath(section), entry,
                               [](const Store& s, const KeyPath& k, const QString& e) { return s.GetNumber(k, e); });
    return number ? static_cast<int>(*number) : def;
}

QString Profile::GetString(const QString& section, const QString& entry, const QString& def) const
{
    const auto text = Lookup(m_user, m_pMachine, SectionPath(section), entry,
                             [](const Store& s, const KeyPath& k, const QString& e) { return s.GetText(k, e); });
    return text ? *text : def;
}

std::optional<QByteArray> Profile::GetBinary(const QString& section, const QString& entry) const
{
    return Lookup(m_user, m_pMachine, SectionPath(section), entry,
                  [](const Store& s, const KeyPath& k, const QString& e) { return s.GetBinary(k, e); });
}

bool Profile::WriteInt(const QString& section, const QString& entry, int value)
{
    // -1 is stored as 4294967295, and the cast in GetInt turns it back into -1.
    return m_user.SetNumber(SectionPath(section), entry, static_cast<std::uint32_t>(value));
}

bool Profile::WriteString(const QString& section, const QString& entry, const QString& text)
{
    // While a batch is open on the user store, true means the change is queued; the file is
    // written when the batch ends.
    return m_user.SetText(SectionPath(section), entry, text);
}

bool Profile::WriteBinary(const QString& section, const QString& entry, const QByteArray& data)
{
    return m_user.SetBinary(SectionPath(section), entry, data);
}

bool Profile::DeleteValue(const QString& section, const QString& entry)
{
    // False when the user root lacks the entry, even if the machine root has it.
    return m_user.DeleteValue(SectionPath(section), entry);
}

bool Profile::DeleteKey(const QString& section)
{
    // An absent section also gives false.
    return m_user.DeleteKey(SectionPath(section));
}

}  // namespace platform::registry
