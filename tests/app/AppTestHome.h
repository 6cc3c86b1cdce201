#pragma once

#include "app/KesApp.h"

#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"
#include "platform/registry/Store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

// A test of the application object with a private home: the settings store and the log live
// in a temporary folder, the resources are the build's, and message boxes are answered OK and
// recorded. The environment variables it sets are put back afterwards, so that the tests of one
// process run together as they do one by one.
class AppTestHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        SetEnvironment("XDG_CONFIG_HOME", m_home.filePath("config"));
        SetEnvironment("XDG_STATE_HOME", m_home.filePath("state"));
        QDir().mkpath(m_home.filePath("runtime"));
        QFile::setPermissions(m_home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        SetEnvironment("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
        // Data sources the program makes go to a private user file, never the real one.
        SetEnvironment("ODBCINI", m_home.filePath("odbc.ini"));
        platform::framework::ResourceManager::Instance().SetResourceFolder(QStringLiteral(KES_BUILD_RESOURCE_DIR));
        platform::framework::SetMessageBoxHandler([this](const platform::framework::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return platform::framework::IDOK;
        });
        theApp.m_arguments = QStringList{QStringLiteral("kestrela")};
        theApp.m_strCmdLine.clear();
    }
    void TearDown() override
    {
        platform::framework::SetMessageBoxHandler(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The next test of the process finds the environment it would have found without this one:
        // the private home goes with this test.
        for (auto it = m_savedEnvironment.rbegin(); it != m_savedEnvironment.rend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
        m_savedEnvironment.clear();
    }

    // Sets a variable of the process's environment for the duration of the test.
    void SetEnvironment(const char* name, const QString& value)
    {
        std::optional<QByteArray> old;
        if (qEnvironmentVariableIsSet(name))
            old = qgetenv(name);
        m_savedEnvironment.emplace_back(QByteArray(name), old);
        qputenv(name, value.toUtf8());
    }

    static QString StoredText(const QString& section, const QString& entry)
    {
        platform::registry::Store store(CKesApp::UserStorePath(), true);
        return store.GetText({section}, entry).value_or(QStringLiteral("<missing>"));
    }
    static int StoredNumber(const QString& section, const QString& entry, int missing = -12345)
    {
        platform::registry::Store store(CKesApp::UserStorePath(), true);
        const auto n = store.GetNumber({section}, entry);
        return n ? static_cast<int>(*n) : missing;
    }
    static void StoreText(const QString& section, const QString& entry, const QString& value)
    {
        platform::registry::Store store(CKesApp::UserStorePath(), false);
        ASSERT_TRUE(store.SetText({section}, entry, value));
    }
    static void StoreNumber(const QString& section, const QString& entry, int value)
    {
        platform::registry::Store store(CKesApp::UserStorePath(), false);
        ASSERT_TRUE(store.SetNumber({section}, entry, static_cast<std::uint32_t>(value)));
    }

    QTemporaryDir m_home;
    std::vector<QString> m_boxes;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_savedEnvironment;  // as before SetUp, in order set
};
