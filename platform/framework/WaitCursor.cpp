/*
 * Pushes one Qt override cursor per live object and counts them, so nested scopes unwind one by
 * one.
 */
#include "WaitCursor.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

namespace platform::framework {

namespace {
int g_nDepth = 0;
}

WaitCursor::WaitCursor()
{
    ++g_nDepth;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    --g_nDepth;
    QGuiApplication::restoreOverrideCursor();
}

void WaitCursor::Restore()
{
    // Replaces the top of Qt's cursor stack, leaving its depth unchanged.
    if (g_nDepth > 0)
        QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
}

bool WaitCursor::IsShown()
{
    return g_nDepth > 0;
}

}  // namespace platform::framework
