#pragma once

#include "app/KesAppBase.h"
#include "platform/framework/ResourceManager.h"
#include "tests/platform/media/MovieFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace kes::test {

// The application object as the media layer sees it.
class PlaybackTestApp : public CKesAppBase {
public:
    bool PumpMessages() override { return false; }
    bool IsBusy() const override { return false; }
};

// A temporary folder with the standard movie ("clip one.avi") and a short sound, the English
// bundle loaded and an application object.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)), 0);
        m_movie = m_dir.filePath(QStringLiteral("clip one.avi"));
        m_sound = m_dir.filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(WriteStandardMovie(m_movie));
        ASSERT_TRUE(WriteTestWav(m_sound, 400));
    }
    QString Junk(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("these bytes are no movie");
        return path;
    }
    PlaybackTestApp m_app;
    QTemporaryDir m_dir;
    QString m_movie, m_sound;
};

}  // namespace kes::test
