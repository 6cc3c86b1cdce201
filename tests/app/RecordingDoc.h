#pragma once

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

}  // namespace kes::test
