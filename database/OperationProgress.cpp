/*
 * Keeps one progress handler for the whole program in a function-local static, built on first use,
 * and forwards calls to it.
 */
#include "OperationProgress.h"

namespace {
OperationProgressHandler& Handler()
{
    static OperationProgressHandler handler;
    return handler;
}
}  // namespace

void SetOperationProgressHandler(OperationProgressHandler handler)
{
    Handler() = std::move(handler);
}

void SetOperationProgress(long current, long total, bool show, const QString& text)
{
    if (Handler())
        Handler()(current, total, show, text);
}
