#pragma once

#include "tests/document/DocumentTestSupport.h"

#include "document/KesDoc.h"
#include "platform/framework/MessageBox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

namespace kes::test {

// A document test of the commands on a collection's files: a new SQLite collection whose
// thumbnail window is the active one, the folders "src" and "dst" in the test's folder, and
// message boxes answered from m_answers in order, then m_nAnswer (m_onBox sees each first).
class FileCommandTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_doc = Open(CreateCollection(Engine::SQLite));
        ASSERT_TRUE(m_doc);
        m_src = m_dir.filePath(QStringLiteral("src"));
        m_dst = m_dir.filePath(QStringLiteral("dst"));
        ASSERT_TRUE(QDir().mkpath(m_src) && QDir().mkpath(m_dst));
        platform::framework::SetMessageBoxHandler([this](const platform::framework::MessageBoxRequest& r) {
            m_boxes.push_back(r);
            if (m_onBox)
                m_onBox(r);
            return m_answers.isEmpty() ? m_nAnswer : m_answers.takeFirst();
        });
        ASSERT_TRUE(ActivateListWindow(m_doc));
    }

    QString Location(std::int32_t id)
    {
        QString location, volume;
        EXPECT_TRUE(m_doc->m_mainSet.ReadPath(id, location, volume));
        return location;
    }
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString Src(const QString& name) const { return m_src + QLatin1Char('/') + name; }
    QString Dst(const QString& name) const { return m_dst + QLatin1Char('/') + name; }

    CKesDoc* m_doc = nullptr;
    QString m_src, m_dst;
    QList<int> m_answers;  // answers of the next boxes, in order; then m_nAnswer
    std::function<void(const platform::framework::MessageBoxRequest&)> m_onBox;
};

}  // namespace kes::test
