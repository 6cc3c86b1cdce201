#pragma once

#include "tests/document/DocumentTestSupport.h"
#include "tests/views/PrintTestSupport.h"

#include <memory>

namespace kes::test {

// A document test whose program settings stay in the test's folder: theApp's settings store
// in a file of its own, and the configuration folder (window placements and the like) below
// the test's folder. The store goes after the documents do.
class SettingsFolderTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        m_settings = std::make_unique<SettingsScope>(m_dir.filePath(QStringLiteral("registry.conf")));
    }
    void TearDown() override
    {
        DocumentTest::TearDown();
        m_settings.reset();
    }

    std::unique_ptr<SettingsScope> m_settings;
};

}  // namespace kes::test
