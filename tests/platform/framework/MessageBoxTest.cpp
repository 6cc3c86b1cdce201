/*
 * Checks printf-like formatting of typed arguments and the message boxes built on top of it. A
 * format is matched against its arguments first; a mismatch gives the format back unchanged, and a
 * match gives the finished text. Box requests normally go to a handler that records them and
 * supplies the answer, so no window appears, while the last test removes the handler and drives a
 * real dialog. Handler, caption and language bundle are shared state, so the fixture sets up the
 * first and third before each test and resets the first two afterwards.
 */
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <clocale>

using namespace platform::framework;

namespace {

// Replaces the real dialog with a recorder: a test sets m_answer, calls a message box function and
// then inspects m_boxes.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_SAMPLE_RESOURCE_DIR)), 0);
        // The handler captures this and reads m_answer at the time of the call, so a test may
        // change the answer at any point before it opens a box.
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            m_boxes.push_back(r);
            return m_answer;
        });
    }
    void TearDown() override
    {
        // The handler must go before the fixture is destroyed, or a later box would call into a
        // dead object. The caption is cleared so that it cannot leak into the next test.
        SetMessageBoxHandler({});
        SetMessageBoxCaption(QString());
    }

    std::vector<MessageBoxRequest> m_boxes;
    int m_answer = IDOK;
};

}  // namespace

TEST(FormatMessage, FormatsEachConversionLikePrintf)
{
    // Each row pairs a format with its expected text and arguments. In the second row, 42 is
    // padded to width 5 on the left, then on the right, then with zeros, and 7 gets a forced sign.
    // A null C string prints as "(null)" and still counts as a match.
    const struct {
        const char* format;
        QString expected;
        std::vector<FormatArg> args;
    } cases[] = {
        {"%d files", "12 files", {12}},
        {"%5d|%-5d|%05d|%+d", "   42|42   |00042|+7", {42, 42, 42, 7}},
        {"%u %lu %llu", "4294967295 18 19", {4294967295u, 18ul, 19ull}},
        {"%ld", "-5000000000", {-5000000000L}},
        {"%x %X %#x %o", "ff FF 0x10 17", {255, 255, 16, 15}},
        {"%c%c", "ok", {'o', 'k'}},
        {"%s and %s", QString::fromUtf8("café and bytes"), {QString::fromUtf8("café"), "bytes"}},
        {"[%6s][%-6s][%.2s]", "[   abc][abc   ][ab]", {"abc", "abc", "abc"}},
        {"%.2f %e %g %G", "3.14 1.000000e+03 0.0001 1E+20", {3.14159, 1000.0, 0.0001, 1e20}},
        {"100%% of %d", "100% of 3", {3}},
        {"no conversion", "no conversion", {}},
        {"%s", "(null)", {static_cast<const char*>(nullptr)}},
        {"%hd", "-1", {-1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // Starts with the opposite of the expected value, so a call that never writes the flag
        // fails the test.
        bool matched = false;
        EXPECT_EQ(FormatWithArgs(QString::fromUtf8(c.format), c.args, &matched), c.expected);
        EXPECT_TRUE(matched);
    }
    // The same formatting through plain C++ arguments instead of a prepared list; "%%" uses up
    // none of them.
    EXPECT_EQ(FormatMessageText(QStringLiteral("%s has %d of %u (%.1f%%)"), QStringLiteral("Box"), 3, 4u, 75.0),
              QStringLiteral("Box has 3 of 4 (75.0%)"));
}

TEST(FormatMessage, NumbersIgnoreTheProcessLocale)
{
    // A locale with a decimal comma, compiled for this test when the system has none.
    QTemporaryDir dir;
    // The locale is compiled into the temporary directory under this name, so the name must equal
    // the one given to setlocale below.
    const QString name = QStringLiteral("de_DE.UTF-8");
    const int built = QProcess::execute(QStringLiteral("localedef"),
                                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                         QStringLiteral("UTF-8"), dir.filePath(name)});
    // A nonzero result also covers a localedef that could not be started, since QProcess::execute
    // then returns a negative value.
    if (built != 0)
        GTEST_SKIP() << "localedef cannot make a German locale here";
    // LOCPATH must be set before setlocale, because the C library looks there while loading the
    // locale.
    qputenv("LOCPATH", QFile::encodeName(dir.path()));
    // Copied into a std::string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const QString text = FormatMessageText(QStringLiteral("%.1f"), 2.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
    qunsetenv("LOCPATH");
    // Asserted only after the locale and environment are restored, since a failed ASSERT leaves
    // the test at once. Without this check, "2.5" would prove nothing if the German locale had not
    // been loaded.
    ASSERT_TRUE(german);
    EXPECT_EQ(text, QStringLiteral("2.5"));
}

// A format that does not fit its arguments is never handed to the C formatter: the text is
// given back as it stands.
TEST(FormatMessage, MismatchedFormatIsReturnedAsItStands)
{
    // Besides wrong types and counts, the rows hold conversions that are refused even with one
    // argument present, a star width, a lone percent sign at the end and an oversized width.
    const struct {
        const char* format;
        std::vector<FormatArg> args;
    } cases[] = {
        {"%s", {5}},                   // text wanted, integer given
        {"%d", {QStringLiteral("x")}}, // integer wanted, text given
        {"%f", {5}},                   // floating wanted, integer given
        {"%d", {2.5}},
        {"%d %d", {1}},                // too few
        {"%d", {1, 2}},                // too many
        {"%n", {1}},
        {"%p", {1}},
        {"%*d", {3, 4}},
        {"%ls", {"x"}},
        {"%q", {1}},
        {"50%", {}},
        {"%99999d", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        bool matched = true;
        EXPECT_EQ(FormatWithArgs(QString::fromLatin1(c.format), c.args, &matched), QString::fromLatin1(c.format));
        EXPECT_FALSE(matched);
    }
}

TEST(FormatMessage, ParsesTheConversionsOfAFormat)
{
    using C = ConversionClass;
    // Flags, width, precision and length are dropped and only the class remains, so "%lu" and "%X"
    // are both Integer. "%%" adds no entry, which leaves six.
    EXPECT_EQ(ParseFormatConversions(QStringLiteral("%d of %5.2lf in %-8s, %c %% %lu %X")),
              (std::vector<C>{C::Integer, C::Double, C::String, C::Char, C::Integer, C::Integer}));
    EXPECT_EQ(ParseFormatConversions(QStringLiteral("plain")), std::vector<C>{});
    // An empty list means a valid format without arguments; nullopt means the format cannot be
    // used.
    EXPECT_EQ(ParseFormatConversions(QStringLiteral("%n")), std::nullopt);
    EXPECT_EQ(ParseFormatConversions(QStringLiteral("trailing %")), std::nullopt);
}

TEST_F(MessageBoxTest, MessageBoxIdFormatsTheStringWithItsArguments)
{
    m_answer = IDNO;
    EXPECT_EQ(MessageBoxId(200, MB_YESNO | MB_ICONQUESTION, 3, QStringLiteral("/photos")), IDNO);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Found 3 files in \"/photos\"."));
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Sample Title"));
    EXPECT_EQ(m_boxes[0].type, MB_YESNO | MB_ICONQUESTION);

    // Arguments that do not fit: the text as it stands.
    MessageBoxId(200, MB_OK, QStringLiteral("three"), 3);
    // The arguments are swapped, so text meets "%d" and the raw string is shown rather than a
    // partly filled one.
    EXPECT_EQ(m_boxes.back().text, QStringLiteral("Found %d files in \"%s\"."));
    EXPECT_EQ(FormatString(200, 1, "a"), QStringLiteral("Found 1 files in \"a\"."));

    // A string the resources lack still makes a box that names it.
    MessageBoxId(4242);
    EXPECT_EQ(m_boxes.back().text, QStringLiteral("Message 4242"));
    EXPECT_EQ(m_boxes.back().type, MB_OK);
}

TEST_F(MessageBoxTest, CaptionIsTheSetTitleElseTheBundlesElseTheProgramName)
{
    MessageBox(nullptr, QStringLiteral("a"));
    EXPECT_EQ(m_boxes.back().caption, QStringLiteral("Sample Title"));
    // A caption that has been set wins over the bundle's title, and one passed with the call wins
    // over both.
    SetMessageBoxCaption(QStringLiteral("Kestrela 4 - Test"));
    MessageBox(nullptr, QStringLiteral("b"));
    EXPECT_EQ(m_boxes.back().caption, QStringLiteral("Kestrela 4 - Test"));
    MessageBox(nullptr, QStringLiteral("c"), QStringLiteral("Own"));
    EXPECT_EQ(m_boxes.back().caption, QStringLiteral("Own"));
    SetMessageBoxCaption(QString());
    {
        // The inner braces limit this scope to a single call, during which the bundle's title is
        // not used and the caption falls back to the last choice.
        ProgramResourceScope noStrings;
        MessageBox(nullptr, QStringLiteral("d"));
    }
    EXPECT_EQ(m_boxes.back().caption, QStringLiteral("Kestrela 4"));
}

// Without a handler the real box appears: its buttons with the bundle's texts, its default
// button and its answer to Esc.
TEST_F(MessageBoxTest, RealBoxHasTheButtonsOfItsType)
{
    // Undoes the fixture's handler so that MessageBox opens a real dialog, which then takes its
    // button texts from the bundle loaded next.
    SetMessageBoxHandler({});
    ASSERT_EQ(ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)), 0);
    // Esc gives the Cancel result where there is such a button, and OK when that is the only one.
    // MB_DEFBUTTON2 on a Yes/No box makes No the default, so "Enter" yields IDNO.
    const struct {
        unsigned type;
        QStringList buttons;     // texts in order
        const char* press;       // text of the button pressed, or "Esc" / "Enter"
        int result;
    } cases[] = {
        {MB_OK, {"OK"}, "Esc", IDOK},
        {MB_OKCANCEL, {"OK", "Cancel"}, "Esc", IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, {"&Yes", "&No"}, "Enter", IDNO},
        {MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"}, "&Yes", IDYES},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONSTOP, {"&Abort", "&Retry", "&Ignore"}, "Enter", IDIGNORE},
        {MB_RETRYCANCEL, {"&Retry", "Cancel"}, "&Retry", IDRETRY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QStringList seen;
        // MessageBox blocks until the dialog closes, so the press is scheduled beforehand and runs
        // once the dialog's own event loop is turning. The references it captures stay valid
        // because the call returns within the same pass.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            for (QAbstractButton* b : box->buttons())
                seen << b->text();
            if (QLatin1String(c.press) == QLatin1String("Esc")) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else if (QLatin1String(c.press) == QLatin1String("Enter")) {
                // Clicks the default button directly instead of sending a key, so this tests which
                // button is the default.
                box->defaultButton()->click();
            } else {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == QLatin1String(c.press))
                        b->click();
            }
        });
        EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Question?"), QString(), c.type), c.result);
        for (const QString& text : c.buttons)
            EXPECT_TRUE(seen.contains(text)) << text.toStdString();
        // With each expected text found above, an equal count rules out extra buttons.
        EXPECT_EQ(seen.size(), c.buttons.size());
    }
}
