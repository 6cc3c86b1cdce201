#pragma once

#include <QString>

namespace kes::test {

// theApp's settings in a file of its own while it lives.
class SettingsScope {
public:
    explicit SettingsScope(const QString& file);
    ~SettingsScope();
};

}  // namespace kes::test
