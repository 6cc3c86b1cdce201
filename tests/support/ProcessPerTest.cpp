/*
 * Runs the selected tests of a GoogleTest program one by one, each in a new process of the same
 * program. An EachTestInItsOwnProcess object switches this on, ShouldRunEachTestAlone decides
 * whether it applies to the current call, and RunEachTestAlone lists the tests through one child
 * and starts another for each. An environment variable marks the children so that they run their
 * tests directly.
 */
#include "ProcessPerTest.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

namespace kes::test {
namespace {

constexpr const char* kChildMark = "KES_TEST_CHILD";

bool g_eachTestAlone = false;

// The selected tests as "Suite.Name", in the order the program would run them.
QStringList SelectedTests(const QString& program)
{
    QProcess list;
    QStringList arguments{QStringLiteral("--gtest_list_tests")};
    const std::string filter = ::testing::GTEST_FLAG(filter);
    arguments << QStringLiteral("--gtest_filter=") + QString::fromStdString(filter);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
    list.setProcessEnvironment(env);
    list.start(program, arguments);
    if (!list.waitForFinished(60000) || list.exitCode() != 0)
        return {};
    QStringList tests;
    QString suite;
    for (const QString& line : QString::fromLocal8Bit(list.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        // Cuts off anything after the first space, such as the parameter value that GoogleTest
        // prints behind a name.
        const QString name = line.trimmed().section(QLatin1Char(' '), 0, 0);
        // Suites are printed unindented with their dot and tests indented: "Suite." followed by "
        // Name" gives "Suite.Name".
        if (!line.startsWith(QLatin1Char(' ')))
            suite = name;
        else
            tests << suite + name;
    }
    return tests;
}

}  // namespace

EachTestInItsOwnProcess::EachTestInItsOwnProcess()
{
    g_eachTestAlone = true;
}

bool ShouldRunEachTestAlone()
{
    // Without the check for the mark, a child could start children of its own without end.
    if (!g_eachTestAlone || qEnvironmentVariableIsSet(kChildMark) || ::testing::GTEST_FLAG(list_tests))
        return false;
    // CTest names exactly one case; anything wider (no filter, a pattern) runs each alone.
    const std::string filter = ::testing::GTEST_FLAG(filter);
    // "A.B" runs directly in this process, while "A.*", "A.B:A.C" and "-A.B" are split up.
    return filter == "*" || filter.find_first_of("*?:-") != std::string::npos;
}

int RunEachTestAlone(const char* program)
{
    const QString self = QString::fromLocal8Bit(program);
    const QStringList tests = SelectedTests(self);
    int failed = 0;
    for (const QString& test : tests) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(self, {QStringLiteral("--gtest_filter=") + test});
        const bool finished = child.waitForFinished(300000);
        // A crash or a timeout counts as a failure of that test alone, and the loop goes on.
        const bool passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        if (!passed) {
            ++failed;
            std::fputs(child.readAll().constData(), stdout);
        }
        std::printf("[ %s ] %s\n", passed ? "  PASSED" : "  FAILED", qPrintable(test));
        std::fflush(stdout);
    }
    std::printf("%lld passed, %d failed\n", static_cast<long long>(tests.size()) - failed, failed);
    // An empty list is a failure too, so a listing that went wrong cannot pass for success.
    return failed == 0 && !tests.isEmpty() ? 0 : 1;
}

}  // namespace kes::test
