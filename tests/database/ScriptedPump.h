#pragma once

#include "app/KesAppBase.h"

#include <functional>

namespace kes::test {

// The application object of the tests that press Esc, once a test asks for it: its pump
// reports Esc at the given call (1 for the first; 0 never) and counts the calls. Made once per
// process and kept, so that it stays the application object to the end.
class ScriptedApp : public CKesAppBase {
public:
    bool PumpMessages() override
    {
        ++m_nPumps;
        if (m_onPump)
            m_onPump(m_nPumps);
        return m_nPumps == m_nEscAt;
    }
    bool IsBusy() const override { return false; }
    // Esc at the given call from now on.
    void EscAt(int call)
    {
        m_nPumps = 0;
        m_nEscAt = call;
    }
    int m_nEscAt = 0;
    int m_nPumps = 0;
    std::function<void(int call)> m_onPump;  // told of every call, before it answers
};

inline ScriptedApp& Pump()
{
    static ScriptedApp* app = new ScriptedApp;
    return *app;
}

}  // namespace kes::test
