#pragma once

#include "AppTestHome.h"

#include "platform/framework/Document.h"

#include <QString>
#include <QStringList>

namespace kes::test {

// A document that records every file it is asked to open and refuses it, so that nothing stays
// open; the tests of the ways files reach the program read what it recorded.
class RecordingDoc : public platform::framework::Document {
public:
    static QStringList& Opened()
    {
        static QStringList opened;
        return opened;
    }
    bool OnOpenDocument(const QString& path) override
    {
        Opened() << path;
        return false;
    }
};

// An application test of the ways files reach the program: the runtime folder (where the
// running copy listens) is the private home itself, and nothing is recorded as opened yet.
class OpenedFilesTest : public AppTestHome {
protected:
    void SetUp() override
    {
        AppTestHome::SetUp();
        SetEnvironment("XDG_RUNTIME_DIR", m_home.path());
        RecordingDoc::Opened().clear();
    }
};

}  // namespace kes::test
