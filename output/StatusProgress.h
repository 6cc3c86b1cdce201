#pragma once

#include "platform/framework/WaitCursor.h"

#include <QString>

#include <memory>

// The main window's progress bar with the wait cursor, for the exports. Begin shows both, Step
// moves the bar (a count beyond the total makes the total half as large again), End hides both.
class CStatusProgress {
public:
    CStatusProgress() = default;
    ~CStatusProgress();
    CStatusProgress(const CStatusProgress&) = delete;
    CStatusProgress& operator=(const CStatusProgress&) = delete;

    void Begin(int total, const QString& text);
    void Step(int n);
    void End();

    int m_nTotal = 0;
    int m_nCurrent = 0;
    QString m_strText;

private:
    std::unique_ptr<platform::framework::WaitCursor> m_pWait;
};
