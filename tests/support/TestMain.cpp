#include "platform/framework/EventHost.h"
#include "tests/support/ProcessPerTest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>

// Sanitizer settings of every test program. Leak reports are off: system libraries (fontconfig,
// GLib, Qt's plugin loader) keep allocations for the life of the process.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:abort_on_error=1";
}
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// Test programs run headless with one event host (the Qt application object) for the whole
// process, like the program itself.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Data sources a test makes go to a private user file unless the test names its own.
    QTemporaryDir odbcHome;
    if (qEnvironmentVariableIsEmpty("ODBCINI"))
        qputenv("ODBCINI", odbcHome.filePath("odbc.ini").toLocal8Bit());
    // So does the log; a test may still name its own state folder.
    qputenv("XDG_STATE_HOME", odbcHome.filePath("state").toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    // Tests that start the process's one application object run whole each in a process of
    // its own, as CTest runs them.
    if (kes::test::ShouldRunEachTestAlone())
        return kes::test::RunEachTestAlone(argv[0]);
    platform::framework::EventHost host(argc, argv);
    return RUN_ALL_TESTS();
}
