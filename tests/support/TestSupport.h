#pragma once

#include <QString>

namespace kes::test {

// Folder of the checked-in test fixtures (tests/fixtures).
QString FixturePath(const QString& relative);

}  // namespace kes::test
