// Converting an old collection through the outside converter, played by a script: the
// converter's arguments, the wait for its end, the files named before they are replaced, and
// nothing left behind.

#include "DocumentTestSupport.h"
#include "tests/media/MediaTestSupport.h"

#include "document/FieldMapDlg.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kes::test;
using platform::framework::FormatString;

namespace {

// Pads the text with zero bytes up to size. A text longer than size comes back uncut and shifts
// everything behind it.
QByteArray Slot(const QByteArray& text, int size)
{
    return text + QByteArray(size - text.size(), '\0');
}

// An exchange file of one record named "converted.jpg".
QByteArray OneRecord()
{
    // Both headers are 128 bytes long: 4 + 12 + 16 + 96 here and 4 + 16 + 16 + 92 for the table.
    // Numbers are written as decimal text, not as binary.
    QByteArray b = Slot("KST", 4) + "ABCDEFGHINTL" + Slot("1", 16) + Slot("0", 96);
    b += Slot("TBL", 4) + Slot("25", 16) + Slot("1", 16) + Slot("records", 92);
    // Each of the 25 definitions also takes 128 bytes (4 + 32 + 4 + 88), and their count must
    // match the "25" in the table header.
    for (int p = 0; p < 25; ++p)
        b += Slot("DEF", 4) + Slot("f", 32) + (p == 12 ? "BINA" : "text") + Slot("256", 88);
    for (int p = 0; p < 25; ++p) {
        // The 14 bytes are the 13 characters of the name and its closing zero. The other fields
        // hold a lone zero, so their length is 1 and not 0.
        const QByteArray data = p == 2 ? QByteArray("converted.jpg", 14) : QByteArray(1, '\0');
        b += Slot("FLD", 4) + Slot(QByteArray::number(data.size()), 16) + data;
    }
    return b;
}

class OldCollectionTest : public DocumentTest {
protected:
    // A failed ASSERT here ends the set-up, and the test body is then not run.
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_old = m_dir.filePath(QStringLiteral("Old.col"));
        ASSERT_TRUE(WriteBytes(m_old, "an old collection"));
        ASSERT_TRUE(WriteBytes(m_dir.filePath(QStringLiteral("source.kst")), OneRecord()));
        m_log = m_dir.filePath(QStringLiteral("converter.log"));
        // The user's data source "Orn Access" exists, as it does after the program's first start.
        CreateCollection(Engine::SQLite, QStringLiteral("first"));
        // Yes passes both the question to convert and the question to overwrite. A test that needs
        // mixed answers installs its own handler.
        m_nAnswer = platform::framework::IDYES;
        SetFieldMapScript([](CFieldMapModel&) { return true; });
    }
    // The field map script and the converter path are not members of the fixture, so they would
    // carry over into the next test if they were not reset.
    void TearDown() override
    {
        SetFieldMapScript({});
        CKesDoc::SetOldFormatConverterPath(QString());
        DocumentTest::TearDown();
    }
    // A converter that writes half of its file, waits, then the rest and ends with `exitCode`.
    void Converter(int exitCode)
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("bin")));
        const QString path = m_dir.filePath(QStringLiteral("bin/exporter.exe"));
        QFile script(path);
        // In a helper this ASSERT returns only from the helper; the calling test goes on with its
        // failure recorded.
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The arguments are logged first, one to a line, so they can be read even after a failing
        // run. The first 300 bytes end inside the first field definition, so a caller that does
        // not wait finds a broken file. The later cat rewrites the file from its start. The exit
        // code comes after the complete file, so with a code other than 0 nothing but that code
        // tells of the failure.
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "printf '%s\\n' \"$@\" > '%1'\n"
                                    "head -c 300 '%2' > \"$3\"\n"
                                    "sleep 0.4\n"
                                    "cat '%2' > \"$3\"\n"
                                    "exit %3\n")
                         .arg(m_log, m_dir.filePath(QStringLiteral("source.kst")))
                         .arg(exitCode)
                         .toUtf8());
        // Closing flushes the script to disk before anything can start it.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        CKesDoc::SetOldFormatConverterPath(path);
    }
    QStringList Arguments()
    {
        QFile log(m_log);
        // A missing log means that the script never ran, and gives an empty list.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString Question() const
    {
        // The tests compare this letter for letter with the box, so it must change together with
        // the program's message.
        return QStringLiteral("In order tp convert from old format all open collections will be closed.\nDo you want to create a new database from ")
            + m_old + QStringLiteral(" file?");
    }

    QString m_old;
    QString m_log;
};

}  // namespace

TEST_F(OldCollectionTest, WithoutTheConverterTheCollectionIsNotConverted)
{
    CKesDoc::SetOldFormatConverterPath(m_dir.filePath(QStringLiteral("nowhere/exporter.exe")));
    EXPECT_EQ(Open(m_old), nullptr);
    // The list has one entry: the user is told at once, without first being asked whether to
    // convert.
    EXPECT_EQ(BoxTexts(), QStringList{FormatString(IDS_OLD_COLLECTION_UNAVAILABLE, m_old)});
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("Old.kes"))));
}

TEST_F(OldCollectionTest, TheConverterIsWaitedForAndNothingIsLeftBehind)
{
    Converter(0);
    const QString database = m_dir.filePath(QStringLiteral("Old.db"));
    // These 14 bytes stand in the way of the new database; the size check below shows that they
    // were replaced.
    ASSERT_TRUE(WriteBytes(database, "not a database"));

    CKesDoc* doc = Open(m_old);
    ASSERT_TRUE(doc) << BoxTexts().join('\n').toStdString();
    const QString collection = m_dir.filePath(QStringLiteral("Old.kes"));
    EXPECT_EQ(doc->GetPathName(), collection);
    EXPECT_TRUE(QFileInfo(collection).isFile());
    EXPECT_TRUE(QFileInfo(database).size() > 100);
    ASSERT_EQ(doc->m_mainSet.GetCount(), 1);
    ASSERT_TRUE(doc->m_mainSet.MoveToPosition(0));
    EXPECT_EQ(doc->m_mainSet.GetFieldText(doc->m_mainSet.FindColumn(QStringLiteral("FileName"))), QStringLiteral("converted.jpg"));
    // Only Old.db existed beforehand, so there is no overwrite question for Old.kes.
    EXPECT_EQ(BoxTexts(), (QStringList{Question(), database + QStringLiteral(" already exists.\nDo you want to overwrite it?")}));

    const QStringList args = Arguments();
    ASSERT_EQ(args.size(), 3);
    EXPECT_TRUE(args[0].endsWith(QStringLiteral("/~~~ex~~~.col")));
    EXPECT_EQ(args[1], QStringLiteral("/export"));
    EXPECT_TRUE(args[2].endsWith(QStringLiteral("/~~~ex~~~.kst")));
    // The whole folder of the converter's input must be gone, not just the file in it.
    EXPECT_FALSE(QFileInfo(args[0]).dir().exists());
    EXPECT_FALSE(QFileInfo::exists(args[2]));
}

TEST_F(OldCollectionTest, AFailingConverterMakesNothing)
{
    Converter(3);
    EXPECT_EQ(Open(m_old), nullptr);
    // The exported file was complete, so this message results from exit code 3 alone.
    EXPECT_EQ(BoxTexts(), (QStringList{Question(), QStringLiteral("Failed to create a new database from ") + m_old}));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("Old.kes"))));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("Old.db"))));
    const QStringList args = Arguments();
    ASSERT_EQ(args.size(), 3);
    EXPECT_FALSE(QFileInfo(args[0]).dir().exists());
}

TEST_F(OldCollectionTest, NoToAReplacementKeepsTheFiles)
{
    Converter(0);
    const QString collection = m_dir.filePath(QStringLiteral("Old.kes"));
    ASSERT_TRUE(WriteBytes(collection, "keep me"));
    // Yes to converting, No to replacing the collection file.
    platform::framework::SetMessageBoxHandler([this](const platform::framework::MessageBoxRequest& r) {
        m_boxes.push_back(r);
        // The box is already stored when its answer is chosen: the size is 1 for the first
        // question, which gets Yes, and 2 for the next, which gets No.
        return m_boxes.size() == 1 ? platform::framework::IDYES : platform::framework::IDNO;
    });
    EXPECT_EQ(Open(m_old), nullptr);
    EXPECT_EQ(BoxTexts(), (QStringList{Question(), collection + QStringLiteral(" already exists.\nDo you want to overwrite it?")}));
    EXPECT_TRUE(Arguments().isEmpty());  // the converter never ran
    QFile kept(collection);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
}
