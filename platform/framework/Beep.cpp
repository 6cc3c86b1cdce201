/*
 * Sounds the system beep and counts each call in one shared counter.
 */
#include "Beep.h"

#include <QApplication>

namespace platform::framework {

namespace {
int g_nBeeps = 0;
}

void Beep()
{
    ++g_nBeeps;
    QApplication::beep();
}

int BeepCount()
{
    return g_nBeeps;
}

}  // namespace platform::framework
