/*
 * Builds absolute fixture paths from the folder compiled in as KES_TEST_FIXTURES.
 */
#include "TestSupport.h"

#include <QDir>

namespace kes::test {

QString FixturePath(const QString& relative)
{
    return QDir(QStringLiteral(KES_TEST_FIXTURES)).filePath(relative);
}

}  // namespace kes::test
