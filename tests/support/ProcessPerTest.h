#pragma once

namespace kes::test {

// A test program whose tests each need a process of their own (they start the process's one
// application object) says so with one object of this type at namespace scope.
struct EachTestInItsOwnProcess {
    EachTestInItsOwnProcess();
};

// True when this program asked for it and runs whole (not for one case as CTest runs it, not
// to list its tests, not as one of its own children).
bool ShouldRunEachTestAlone();

// Runs every test the command line selects, each as `program --gtest_filter=<name>` in a
// child process, prints one line per test and a closing count; 0 when all passed.
int RunEachTestAlone(const char* program);

}  // namespace kes::test
