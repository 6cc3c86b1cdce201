#include "tests/support/ProcessPerTest.h"

// Every test here starts `theApp` (start-up, settings, the main window) as the program does once
// in its life, so run whole this program gives each test a process of its own.
static const kes::test::EachTestInItsOwnProcess s_eachTestInItsOwnProcess;
