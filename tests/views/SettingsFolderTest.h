#pragma once

#include "tests/document/DocumentTestSupport.h"
#include "tests/views/PrintTestSupport.h"

#include <memory>

namespace kes::test {

// A document test whose theApp settings store is a file in the test's folder; the store goes
// after the documents do.
class SettingsStoreTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_settings = std::make_unique<SettingsScope>(m_dir.filePath(QStringLiteral("registry.conf")));
    }
    void TearDown() override
    {
        DocumentTest::TearDown();
        m_settings.reset();
    }

    std::unique_ptr<SettingsScope> m_settings;
};

// The same with the configuration folder (window placements and the like) below the test's
// folder too.
class SettingsFolderTest : public SettingsStoreTest {
protected:
    void SetUp() override
    {
        SettingsStoreTest::SetUp();
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    }
};

}  // namespace kes::test
