/*
 * The constructor publishes the object, the destructor withdraws it, and KesApp() needs one alive.
 */
#include "KesAppBase.h"

#include <cassert>

namespace {
CKesAppBase* g_pApp = nullptr;
}

CKesAppBase::CKesAppBase()
{
    g_pApp = this;
}

CKesAppBase::~CKesAppBase()
{
    if (g_pApp == this)
        g_pApp = nullptr;
}

CKesAppBase& KesApp()
{
    assert(g_pApp);
    return *g_pApp;
}
