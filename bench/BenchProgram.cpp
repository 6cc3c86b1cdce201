// The program's surroundings for the benchmarks that run its documents and views.

#include "BenchSupport.h"

#include "app/KesApp.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <QTemporaryDir>

#include <cstdio>

namespace kes::bench {

void PrepareProgram(const QTemporaryDir& dir, const char* resourceDir)
{
    platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QString::fromUtf8(resourceDir));
    platform::framework::SetMessageBoxHandler([](const platform::framework::MessageBoxRequest& r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.text));
        return platform::framework::IDOK;
    });
    theApp.m_workDir = dir.path();
}

}  // namespace kes::bench
