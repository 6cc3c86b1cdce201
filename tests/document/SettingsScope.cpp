/*
 * Replaces theApp's store and profile with a pair working on the given file; the destructor leaves
 * both null and does not bring back earlier ones.
 */
#include "SettingsScope.h"

#include "app/KesApp.h"

#include "platform/registry/Profile.h"
#include "platform/registry/Store.h"

namespace kes::test {

SettingsScope::SettingsScope(const QString& file)
{
    // The profile refers to the store, so it goes before the store is replaced.
    theApp.m_profile.reset();
    theApp.m_hUserKey = std::make_unique<platform::registry::Store>(file, false);
    theApp.m_profile = std::make_unique<platform::registry::Profile>(*theApp.m_hUserKey, nullptr);
}

SettingsScope::~SettingsScope()
{
    theApp.m_profile.reset();
    theApp.m_hUserKey.reset();
}

}  // namespace kes::test
