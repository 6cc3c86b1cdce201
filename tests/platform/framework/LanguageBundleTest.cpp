/*
 * Checks language bundles in two ways: the shipped files against what the program and the other
 * languages need, and the loader against small sources written in the tests. The shipped ones are
 * loaded from the build folder, their dialogs are built with DialogBuilder, and translations are
 * compared with English by ids and by skeletons, which are strings holding a template or menu
 * without its texts. The loader tests pass file names and contents in memory, or compare a folder
 * with its packed form, and expect errors that name the file and the item.
 */
#include "platform/framework/DialogBuilder.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/LanguageBundle.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <map>
#include <set>

using namespace platform::framework;

namespace {

QString ShippedBundle(const QString& language)
{
    // The language is part of the file name: "English" gives kesEnglish.rcc.
    return QStringLiteral(KES_BUILD_RESOURCE_DIR "/lang/kes%1.rcc").arg(language);
}

QStringList ShippedBundleFiles()
{
    const QDir dir(QStringLiteral(KES_BUILD_RESOURCE_DIR "/lang"));
    QStringList files;
    for (const QString& name : dir.entryList({QStringLiteral("kes*.rcc")}, QDir::Files))
        files << dir.filePath(name);
    return files;
}

// Every control id of a template node, form labels included.
void CollectIds(const ControlTemplate& node, std::vector<int>* ids)
{
    // Ids of zero or below, such as -1, do not identify one control and cannot be looked up, so
    // they are left out.
    if (node.id > 0)
        ids->push_back(node.id);
    // A form row keeps its label's id as a property of the field, though the label becomes a
    // widget of its own and is counted as one.
    if (node.Has(QStringLiteral("labelId")))
        ids->push_back(node.Int(QStringLiteral("labelId")));
    for (const ControlTemplate& c : node.children)
        CollectIds(c, ids);
}

std::unique_ptr<LanguageBundle> Load(const std::map<QString, QByteArray>& files, QString* error)
{
    // The map goes from file name to content, so a test can describe several sources without
    // touching the disk.
    return LanguageBundle::LoadSources(files, error);
}

}  // namespace

TEST(ShippedBundles, EnglishHoldsTheShellTextsMenuAndAccelerators)
{
    QString error;
    const auto english = LanguageBundle::LoadFile(ShippedBundle(QStringLiteral("English")), &error);
    ASSERT_TRUE(english) << error.toStdString();

    EXPECT_EQ(english->String(0xE000), QStringLiteral("Kestrela 4"));
    EXPECT_EQ(english->String(0xE001), QStringLiteral("Ready"));
    // These ids are checked only for having some text; the wording is left open.
    for (unsigned id : {150u, 30299u, 30300u, 30439u})
        EXPECT_FALSE(english->String(id).isEmpty()) << id;

    // Document templates: window title, document name, File New name, filter, extension,
    // file type id and name; only 13 offers File New.
    for (unsigned id : {13u, 11u, 7u, 14u, 12u, 31u}) {
        const QStringList parts = english->String(id).split(QLatin1Char('\n'));
        // Fatal, because the checks below index up to parts[6].
        ASSERT_EQ(parts.size(), 7) << id;
        // The third part is the name offered by File New, and it must be filled for 13 and empty
        // for the other five.
        EXPECT_EQ(parts[2].isEmpty(), id != 13) << id;
        EXPECT_EQ(parts[3], QStringLiteral("Kestrela Collections (*.kes)")) << id;
        EXPECT_EQ(parts[4], QStringLiteral(".kes")) << id;
        EXPECT_EQ(parts[6], QStringLiteral("Kestrela Collection")) << id;
    }

    const MenuTemplate* menu = english->Menu(1);
    ASSERT_TRUE(menu);
    QStringList popups;
    for (const MenuItem& p : menu->items)
        popups << p.text;
    EXPECT_EQ(popups, QStringList({"&File", "&View", "&Tools", "&Help"}));
    std::vector<unsigned> fileIds;
    for (const MenuItem& i : menu->items[0].children)
        fileIds.push_back(i.separator ? 0 : i.id);
    EXPECT_EQ(fileIds, (std::vector<unsigned>{57600, 57601, 0, 57606, 0, 57616, 57617, 57618, 57619, 0, 57665}));

    const AcceleratorTable* keys = english->Accelerators(1);
    ASSERT_TRUE(keys);
    // Keyed by the shortcut's portable text, so the order of the entries in the table does not
    // matter.
    std::map<QString, unsigned> byKey;
    for (const Accelerator& a : keys->entries)
        byKey[a.key.toString(QKeySequence::PortableText)] = a.command;
    EXPECT_EQ(byKey, (std::map<QString, unsigned>{{"Ctrl+N", 57600}, {"Ctrl+O", 57601}, {"F1", 57671}}));
}

// Protects every bundle, shipped now or later: each loads cleanly, each dialog template
// builds with every control found by its own id, and each shortcut shown in a menu is a key
// of the accelerator table of the same id that gives the item's command.
TEST(ShippedBundles, EveryBundleLoadsAndEveryTemplateBuilds)
{
    const QStringList files = ShippedBundleFiles();
    // Makes sure the folder was found and holds at least English; with an empty list the loop
    // below would pass without testing anything.
    ASSERT_TRUE(files.contains(ShippedBundle(QStringLiteral("English"))));
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QString error;
        const auto bundle = LanguageBundle::LoadFile(file, &error);
        ASSERT_TRUE(bundle) << error.toStdString();

        for (const auto& [id, tmpl] : bundle->Dialogs()) {
            SCOPED_TRACE(id);
            // The host follows the kind of template: a QDialog for a dialog, a plain widget for
            // anything else.
            std::unique_ptr<QWidget> host = tmpl.kind == DialogKind::Dialog ? std::make_unique<QDialog>()
                                                                             : std::make_unique<QWidget>();
            DialogBuilder builder;
            ASSERT_TRUE(builder.Build(tmpl, host.get()));
            std::vector<int> ids;
            CollectIds(tmpl.layout, &ids);
            // A set, so two ids that lead to the same widget make it smaller than the list of ids.
            // The second size check catches the opposite case, a control the builder registered
            // that the template does not list.
            std::set<QWidget*> widgets;
            for (int control : ids) {
                QWidget* w = builder.Control(control);
                EXPECT_TRUE(w) << control;
                widgets.insert(w);
            }
            EXPECT_EQ(widgets.size(), ids.size());
            EXPECT_EQ(builder.Controls().size(), ids.size());
        }

        for (const auto& [id, menu] : bundle->Menus()) {
            const AcceleratorTable* table = bundle->Accelerators(id);
            // A std::function, because the lambda calls itself for submenus and needs a name to do
            // so.
            std::function<void(const std::vector<MenuItem>&)> check = [&](const std::vector<MenuItem>& items) {
                for (const MenuItem& item : items) {
                    check(item.children);
                    const qsizetype tab = item.text.indexOf(QLatin1Char('\t'));
                    // A popup gives no command, and a text without a tab shows no shortcut, so
                    // neither has anything to look up.
                    if (item.IsPopup() || tab < 0)
                        continue;
                    // Read as portable text, the form used in the bundles, so the result does not
                    // depend on the language of the system.
                    const QKeySequence shown = QKeySequence::fromString(item.text.mid(tab + 1), QKeySequence::PortableText);
                    bool found = false;
                    // A menu without an accelerator table is searched as if the table were empty,
                    // so any shortcut it shows is reported.
                    for (const Accelerator& a : table ? table->entries : std::vector<Accelerator>{})
                        found = found || (a.key == shown && a.command == item.id);
                    EXPECT_TRUE(found) << "menu " << id << ": " << item.text.toStdString();
                }
            };
            check(menu.items);
        }
    }
}

namespace {

// Strings that read the same in every language: the program's name, file patterns and
// extension lists, the web address, the format names stored in records, texts made of
// conversions and figures alone.
const std::set<unsigned> kSameInEveryLanguage = {
        5, 8, 17, 19, 21, 23,  // the extension lists and the scanner's file patterns
    0xE000, 30245, 30321,  // "Kestrela 4", "Kestrela"
    30268,                 // "..."
    30293, 30431,          // "MOVIE", "SOUND": format names stored in records
    30446,                 // the copyright line
    30900,                 // the web address
    32611,                 // "%s %s (%s)": a scanner's maker, model and kind
};

// Strings that are the same word in one language as in English.
const std::map<QString, std::set<unsigned>> kSameAsEnglishIn = {
    {"French", {kStdButtonTextBase + IDOK}},
    {"German", {kStdButtonTextBase + IDOK, 114, 118, 119, 121, 31060, 32612}},  // April, August, September, November, "Build %d", "%d dpi"
    {"Italian", {kStdButtonTextBase + IDOK, kStdButtonTextBase + IDNO, 30371, 30372, 30400, 32612}},  // "&AND", "AND N&OT", "Report:  %s", "%d dpi"
    {"Spanish", {kStdButtonTextBase + IDNO}},
};

// The keys of a control's properties whose values are texts of the language.
bool IsTextProperty(const QString& key)
{
    // A node's own text is a separate field that Skeleton never writes, so it needs no mention
    // here.
    return key == QLatin1String("label") || key == QLatin1String("items") || key == QLatin1String("tooltip");
}

// A node of a template as the program sees it apart from its texts: type, id, the values of
// every other property, and its children in order.
QString Skeleton(const ControlTemplate& node)
{
    QString out = ControlTypeName(node.type) + QLatin1Char('#') + QString::number(node.id);
    for (auto it = node.properties.cbegin(); it != node.properties.cend(); ++it) {
        out += QLatin1Char(' ') + it.key() + QLatin1Char('=');
        // The entries of a list are texts, but their number is not: a translation with two items
        // where English has three gives "items=2" against "items=3".
        if (it.key() == QLatin1String("items"))
            out += QString::number(it.value().toStringList().size());
        else if (!IsTextProperty(it.key()))
            out += it.value().toString() + it.value().toStringList().join(QLatin1Char(','));
    }
    // The braces keep the nesting visible, so moving a control from one group to its neighbour
    // changes the string even when the order stays the same.
    out += QLatin1Char('{');
    for (const ControlTemplate& c : node.children)
        out += Skeleton(c) + QLatin1Char(';');
    return out + QLatin1Char('}');
}

// A menu's items apart from their texts, with the shortcut a text shows after its tab.
QString Skeleton(const std::vector<MenuItem>& items)
{
    QString out;
    for (const MenuItem& i : items) {
        const qsizetype tab = i.text.indexOf(QLatin1Char('\t'));
        // A plain item with id 57600 and the text "&New", a tab and "Ctrl+N" becomes "[57600
        // Ctrl+N ]". The text before the tab is dropped, so only the shortcut ties the string to
        // what the item shows. Submenus are nested in the last place.
        out += QStringLiteral("[%1 %2%3%4%5 %6 %7]")
                   .arg(i.id)
                   .arg(i.separator ? QLatin1String("sep") : QLatin1String(""))
                   .arg(i.popup ? QLatin1String("popup") : QLatin1String(""))
                   .arg(i.checked ? QLatin1String("checked") : QLatin1String(""))
                   .arg(i.disabled ? QLatin1String("disabled") : QLatin1String(""))
                   .arg(tab < 0 ? QString() : i.text.mid(tab + 1), Skeleton(i.children));
    }
    return out;
}

template <typename Map>
std::vector<unsigned> Keys(const Map& map)
{
    // The ids come in the order of the map, so two maps with the same ids give equal vectors and a
    // failure prints both lists.
    std::vector<unsigned> keys;
    for (const auto& [id, value] : map)
        keys.push_back(id);
    return keys;
}

}  // namespace

// Every translation holds what English holds: the same strings by id, with the same printf
// conversions in the same order, the same menus (command ids, structure, shortcuts shown),
// accelerator tables and dialogs (control ids, types and every value but the texts); and a
// string reads as in English only where that is the right text.
TEST(ShippedBundles, TranslationsHoldEverythingEnglishHoldsInTheirOwnWords)
{
    const auto english = LanguageBundle::LoadFile(ShippedBundle(QStringLiteral("English")));
    ASSERT_TRUE(english);
    // A language added here also needs an entry in kSameAsEnglishIn, if only an empty one, because
    // at() throws for a key it does not find.
    const QStringList translations = {"French", "German", "Italian", "Spanish"};
    for (const QString& language : translations) {
        SCOPED_TRACE(language.toStdString());
        QString error;
        const auto bundle = LanguageBundle::LoadFile(ShippedBundle(language), &error);
        ASSERT_TRUE(bundle) << error.toStdString();

        // Comparing the ids finds strings missing on either side; the loop below looks only at
        // those the translation has.
        EXPECT_EQ(Keys(bundle->Strings()), Keys(english->Strings()));
        const std::set<unsigned>& same = kSameAsEnglishIn.at(language);
        for (const auto& [id, text] : bundle->Strings()) {
            const QString en = english->String(id);
            // printf arguments are taken by position. A translation that turned "%s ... %d" into
            // "%d ... %s" would read each argument as the wrong type.
            EXPECT_EQ(ParseFormatConversions(text), ParseFormatConversions(en)) << "string " << id << ": " << text.toStdString();
            // A text equal to the English one is most likely left untranslated, so it passes only
            // if its id is listed for every language or for this one.
            if (text == en)
                EXPECT_TRUE(kSameInEveryLanguage.count(id) || same.count(id)) << "string " << id << " is English: " << text.toStdString();
        }

        EXPECT_EQ(Keys(bundle->Menus()), Keys(english->Menus()));
        for (const auto& [id, menu] : english->Menus()) {
            const MenuTemplate* translated = bundle->Menu(id);
            // Fatal, because the next line uses the pointer. The comparison of ids above only
            // records its failure and lets the test go on.
            ASSERT_TRUE(translated) << "menu " << id;
            EXPECT_EQ(Skeleton(translated->items), Skeleton(menu.items)) << "menu " << id;
        }

        EXPECT_EQ(Keys(bundle->AcceleratorTables()), Keys(english->AcceleratorTables()));
        for (const auto& [id, table] : english->AcceleratorTables()) {
            const AcceleratorTable* translated = bundle->Accelerators(id);
            ASSERT_TRUE(translated) << "accelerators " << id;
            // The sizes must agree before the entries are compared by index, or the loop could
            // read past the end of the shorter list.
            ASSERT_EQ(translated->entries.size(), table.entries.size()) << "accelerators " << id;
            for (size_t i = 0; i < table.entries.size(); ++i) {
                EXPECT_EQ(translated->entries[i].key, table.entries[i].key) << "accelerators " << id << ", entry " << i;
                EXPECT_EQ(translated->entries[i].command, table.entries[i].command) << "accelerators " << id << ", entry " << i;
            }
        }

        EXPECT_EQ(Keys(bundle->Dialogs()), Keys(english->Dialogs()));
        for (const auto& [id, tmpl] : english->Dialogs()) {
            const DialogTemplate* translated = bundle->Dialog(id);
            ASSERT_TRUE(translated) << "dialog " << id;
            EXPECT_EQ(translated->kind, tmpl.kind) << "dialog " << id;
            // The size belongs to the dialog, not to the language, so a translation may not
            // enlarge it to make room for its texts.
            EXPECT_EQ(translated->size, tmpl.size) << "dialog " << id;
            EXPECT_EQ(Skeleton(translated->layout), Skeleton(tmpl.layout)) << "dialog " << id;
        }
    }
}

// Longer texts must not be cut: laid out at its smallest, every dialog of every bundle gives
// each labelled control at least the width its text needs, on every tab page.
TEST(ShippedBundles, EveryTextFitsItsControl)
{
    // The offscreen platform warns of every window shown; those lines say nothing here.
    static QtMessageHandler previous = nullptr;
    // The handler must be a plain function pointer, so the lambda cannot capture anything; the
    // static variable is how it reaches the handler that was installed before.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            previous(type, context, text);
    });
    for (const QString& file : ShippedBundleFiles()) {
        SCOPED_TRACE(file.toStdString());
        const auto bundle = LanguageBundle::LoadFile(file);
        ASSERT_TRUE(bundle);
        for (const auto& [id, tmpl] : bundle->Dialogs()) {
            std::unique_ptr<QWidget> host = tmpl.kind == DialogKind::Dialog ? std::make_unique<QDialog>()
                                                                             : std::make_unique<QWidget>();
            DialogBuilder builder;
            ASSERT_TRUE(builder.Build(tmpl, host.get()));
            // Shown because the widths below are those of a real layout, and a widget that was
            // never shown may not have been laid out.
            host->show();
            // The smallest size the layout asks for is the tightest case; a text that fits here
            // also fits when the dialog is larger.
            host->resize(host->minimumSizeHint());
            auto check = [&] {
                // Qt posts layout changes as events, and no event loop runs here, so they are
                // delivered by hand before any width is read.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                for (QWidget* w : host->findChildren<QWidget*>()) {
                    QString text;
                    if (auto* label = qobject_cast<QLabel*>(w)) {
                        // A label that wraps can take more lines instead of more width, so its
                        // text is left empty and the label is skipped.
                        if (!label->wordWrap())
                            text = label->text();
                    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                        text = button->text();
                    }
                    // Controls on a tab page that is not in front are skipped; they get their turn
                    // when the loop below selects that page.
                    if (text.isEmpty() || !w->isVisibleTo(host.get()))
                        continue;
                    // A widget's own minimum hint includes its text, margins and frame, so a
                    // smaller width means that part of the text is lost.
                    EXPECT_GE(w->width(), w->minimumSizeHint().width())
                        << "dialog " << id << ": \"" << text.toStdString() << "\" is cut";
                }
            };
            check();
            for (QTabWidget* tabs : host->findChildren<QTabWidget*>())
                for (int i = 0; i < tabs->count(); ++i) {
                    // Each page is brought forward and checked again, because only the current
                    // page passes the visibility test above.
                    tabs->setCurrentIndex(i);
                    check();
                }
        }
    }
    // Puts the earlier handler back, so messages from later tests are no longer filtered.
    qInstallMessageHandler(previous);
}

TEST(LanguageBundleStrings, ReadsIdsEscapesQuotesAndComments)
{
    QString error;
    // The lines cover the forms of an entry: blanks before the id, a tab or a blank after it, ids
    // in decimal and hexadecimal, and line ends with and without a carriage return. Trailing
    // blanks are dropped unless the whole text is in quotes, as 0x10 shows. A # begins a comment
    // only at the start of a line, and quotes inside a text stay as they are.
    const auto bundle = Load({{"a.strings",
                               "# comment\n"
                               "\n"
                               "  12\tTab\\tand\\nnewline, \\\"quoted\\\" and back\\\\slash   \n"
                               "0xE000 The \"%s\" file # not a comment\r\n"
                               "0x10 \"  kept blanks  \"\n"
                               "17 \"\"\n"
                               "18 caf\xc3\xa9\n"},
                              {"b.strings", "19 second file\n"}},
                             &error);
    ASSERT_TRUE(bundle) << error.toStdString();
    EXPECT_EQ(bundle->String(12), QStringLiteral("Tab\tand\nnewline, \"quoted\" and back\\slash"));
    EXPECT_EQ(bundle->String(0xE000), QStringLiteral("The \"%s\" file # not a comment"));
    // 0x10 in the source is id 16, so both ways of writing a number lead to the same string.
    EXPECT_EQ(bundle->String(16), QStringLiteral("  kept blanks  "));
    // String gives an empty text both for an empty entry and for a missing one; only HasString
    // tells 17 from 20.
    EXPECT_TRUE(bundle->HasString(17));
    EXPECT_TRUE(bundle->String(17).isEmpty());
    EXPECT_EQ(bundle->String(18), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(bundle->String(19), QStringLiteral("second file"));
    EXPECT_FALSE(bundle->HasString(20));
    EXPECT_TRUE(bundle->String(20).isEmpty());
}

// Each malformed source is refused, and the message names the file and the item.
TEST(LanguageBundleLoader, RejectsMalformedSourcesNamingFileAndItem)
{
    // Puts the given items into the vertical layout of dialog 5, so a case shows only the faulty
    // part; the tail closes the items, the layout, the dialog, the list and the document.
    auto dialog = [](const char* layoutItems) {
        return QByteArray(R"({"dialogs": [{"id": 5, "layout": {"type": "vbox", "items": [)") + layoutItems + "]}}]}";
    };
    // Only parts of each message are expected, so the wording around them may change. The std::map
    // sorts the sources by file name, which makes b.strings the place where a repeated id is
    // reported and a.strings the first definition. Some pairs differ only in how they are written:
    // "0x5" is dialog 5 again, and "ctrl+n" is the same key as "Ctrl+N". The "ok" button brings id
    // 1 and the default mark with it, which is why it clashes with an edit of id 1 and with
    // another default button.
    const struct {
        const char* name;
        std::map<QString, QByteArray> files;
        QStringList expected;  // parts of the error text
    } cases[] = {
        {"duplicate string across files",
         {{"a.strings", "7 one\n"}, {"b.strings", "7 two\n"}},
         {"b.strings: line 1", "string 7 is already defined at a.strings: line 1"}},
        {"bad string id", {{"a.strings", "\n12x text\n"}}, {"a.strings: line 2", "\"12x\" is not a string id"}},
        {"string id out of range", {{"a.strings", "70000 text\n"}}, {"a.strings: line 1", "\"70000\""}},
        {"zero string id", {{"a.strings", "0 text\n"}}, {"\"0\" is not a string id"}},
        {"unknown escape", {{"a.strings", "8 a\\qb\n"}}, {"a.strings: line 1", "string 8", "unknown escape \\q"}},
        {"string without text", {{"a.strings", "9\n"}}, {"string 9 has no text"}},
        {"unclosed quote", {{"a.strings", "10 \"open\n"}}, {"string 10", "must end with one"}},
        {"quote inside quotes", {{"a.strings", "11 \"a\"b\"\n"}}, {"string 11", "\\\""}},
        {"not UTF-8", {{"a.strings", "12 caf\xe9\n"}}, {"a.strings: not valid UTF-8"}},
        {"other file kind", {{"notes.txt", "hello"}}, {"notes.txt: not a .strings or .json file"}},
        {"malformed JSON", {{"d.json", "{\n  \"dialogs\": [,]\n}"}}, {"d.json: malformed JSON at line 2"}},
        {"unknown top-level key", {{"d.json", R"({"dialog": []})"}}, {"d.json", "unknown key \"dialog\""}},
        {"unknown control type", {{"d.json", dialog(R"({"type": "slidr", "id": 3})")}},
         {"d.json: dialog 5", "unknown control type \"slidr\""}},
        {"unknown control key", {{"d.json", dialog(R"({"type": "edit", "id": 1001, "maxlen": 3})")}},
         {"d.json: dialog 5", "control 1001 (edit)", "unknown key \"maxlen\""}},
        {"control without id", {{"d.json", dialog(R"({"type": "edit"})")}}, {"dialog 5", "\"edit\" has no \"id\""}},
        {"control id out of range", {{"d.json", dialog(R"({"type": "check", "id": 0})")}},
         {"dialog 5", "\"id\" must be an id from 1 to 65535 or -1"}},
        {"duplicate control id",
         {{"d.json", dialog(R"({"type": "edit", "id": 1001}, {"type": "hbox", "items": [{"type": "check", "id": 1001}]})")}},
         {"control 1001 (check)", "control id 1001 is used twice"}},
        {"standard button id clashes", {{"d.json", dialog(R"({"type": "edit", "id": 1}, {"type": "buttons", "items": ["ok"]})")}},
         {"button \"ok\"", "control id 1 is used twice"}},
        {"wrong value type", {{"d.json", dialog(R"({"type": "edit", "id": 1001, "readonly": "yes"})")}},
         {"control 1001 (edit): \"readonly\"", "must be true or false"}},
        {"bad choice", {{"d.json", dialog(R"({"type": "list", "id": 1001, "selection": "many"})")}},
         {"\"selection\"", "must be one of"}},
        {"range upside down", {{"d.json", dialog(R"({"type": "slider", "id": 1001, "min": 5, "max": 1})")}},
         {"control 1001 (slider)", "\"min\" is greater than \"max\""}},
        {"two default buttons",
         {{"d.json", dialog(R"({"type": "button", "id": 3, "text": "A", "default": true}, {"type": "buttons", "items": ["ok"]})")}},
         {"dialog 5", "more than one default button"}},
        {"grid item without a cell",
         {{"d.json", dialog(R"({"type": "grid", "items": [{"type": "check", "id": 3}]})")}},
         {"control 3 (check)", "needs \"row\" and \"column\""}},
        {"grid cells overlap",
         {{"d.json", dialog(R"({"type": "grid", "items": [{"type": "check", "id": 3, "row": 0, "column": 0, "columnSpan": 2},)"
                            R"({"type": "check", "id": 4, "row": 0, "column": 1}]})")}},
         {"grid", "row 0, column 1"}},
        {"placement key outside its layout", {{"d.json", dialog(R"({"type": "check", "id": 3, "row": 1})")}},
         {"control 3 (check)", "unknown key \"row\""}},
        {"group box without layout", {{"d.json", dialog(R"({"type": "groupbox", "text": "G"})")}},
         {"groupbox", "has no \"layout\""}},
        {"custom without class", {{"d.json", dialog(R"({"type": "custom", "id": 3})")}}, {"needs \"class\""}},
        {"page outside tabs", {{"d.json", dialog(R"({"type": "page", "layout": {"type": "vbox", "items": []}})")}},
         {"\"pages\" of a tab control"}},
        {"dialog without layout", {{"d.json", R"({"dialogs": [{"id": 5}]})"}}, {"dialog 5", "has no \"layout\""}},
        {"root is not a layout", {{"d.json", R"({"dialogs": [{"id": 5, "layout": {"type": "edit", "id": 3}}]})"}},
         {"dialog 5: layout", "must be a layout"}},
        {"duplicate dialog id",
         {{"a.json", R"({"dialogs": [{"id": 5, "layout": {"type": "vbox", "items": []}}]})"},
          {"b.json", R"({"dialogs": [{"id": "0x5", "layout": {"type": "vbox", "items": []}}]})"}},
         {"b.json: dialog 5", "already defined in a.json"}},
        {"menu with a top-level command", {{"m.json", R"({"menus": [{"id": 3, "items": [{"text": "&Go", "id": 100}]}]})"}},
         {"m.json: menu 3: items[0]", "popups only"}},
        {"menu command without id",
         {{"m.json", R"({"menus": [{"id": 3, "items": [{"text": "&File", "items": [{"text": "&Open"}]}]}]})"}},
         {"menu 3", "\"&File\"", "the command \"id\""}},
        {"menu item with unknown key",
         {{"m.json", R"({"menus": [{"id": 3, "items": [{"text": "&File", "items": [{"text": "&Open", "id": 9, "grayed": true}]}]}]})"}},
         {"menu 3", "unknown key \"grayed\""}},
        {"duplicate menu id",
         {{"m.json", R"({"menus": [{"id": 3, "items": []}, {"id": 3, "items": []}]})"}},
         {"menu 3 is already defined"}},
        {"unknown accelerator key",
         {{"k.json", R"({"accelerators": [{"id": 3, "keys": [{"key": "Ctrl+Foo", "command": 9}]}]})"}},
         {"k.json: accelerators 3: keys[0]", "\"Ctrl+Foo\" is not one key"}},
        {"two keys in one entry",
         {{"k.json", R"({"accelerators": [{"id": 3, "keys": [{"key": "Ctrl+K, Ctrl+C", "command": 9}]}]})"}},
         {"is not one key"}},
        {"key listed twice",
         {{"k.json", R"({"accelerators": [{"id": 3, "keys": [{"key": "Ctrl+N", "command": 9}, {"key": "ctrl+n", "command": 10}]}]})"}},
         {"keys[1]", "Ctrl+N is already in keys[0]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so a message left from the case before cannot satisfy the checks.
        QString error;
        EXPECT_FALSE(Load(c.files, &error));
        for (const QString& part : c.expected)
            EXPECT_TRUE(error.contains(part)) << "error text: " << error.toStdString() << "\nmissing: " << part.toStdString();
    }
}

TEST(LanguageBundleLoader, FolderAndPackedFileGiveTheSameBundle)
{
    QString error;
    // The same sample content is loaded twice, once from its source folder and once from the
    // packed file the dialog tests use.
    const auto folder = LanguageBundle::LoadFolder(QStringLiteral(KES_TEST_DATA_DIR "/lang/Sample"), &error);
    ASSERT_TRUE(folder) << error.toStdString();
    const auto packed = LanguageBundle::LoadFile(QStringLiteral(KES_SAMPLE_RESOURCE_DIR "/lang/kesEnglish.rcc"), &error);
    ASSERT_TRUE(packed) << error.toStdString();

    // Strings are compared in full, dialogs only by their ids.
    EXPECT_EQ(folder->Strings(), packed->Strings());
    std::vector<unsigned> a, b;
    for (const auto& [id, d] : folder->Dialogs())
        a.push_back(id);
    for (const auto& [id, d] : packed->Dialogs())
        b.push_back(id);
    EXPECT_EQ(a, b);
    // Comparing with the fixed list as well shows that the two are not equal merely because both
    // lack the same dialogs.
    EXPECT_EQ(a, (std::vector<unsigned>{100, 101, 110, 111, 112, 113}));
    ASSERT_TRUE(packed->Menu(2));
    ASSERT_TRUE(packed->Accelerators(2));
    // at(1) is the second entry and throws if there is none. Its command 0x7531 is 30001 in
    // decimal.
    EXPECT_EQ(packed->Accelerators(2)->entries.at(1).command, 0x7531u);

    // Standard buttons take their texts from the bundle, English where it has none.
    const ControlTemplate& row = packed->Dialog(100)->layout.children.back();
    ASSERT_EQ(row.type, ControlType::Buttons);
    ASSERT_EQ(row.children.size(), 3u);
    // 1 is the value of IDOK, so the standard button gets its id without the source giving a
    // number.
    EXPECT_EQ(row.children[0].id, 1);
    EXPECT_EQ(row.children[0].text, QStringLiteral("Okay"));
    EXPECT_TRUE(row.children[0].Flag(QStringLiteral("default")));
    EXPECT_EQ(row.children[1].text, QStringLiteral("Cancel"));
    EXPECT_EQ(row.children[2].id, IDHELP);
}

TEST(LanguageBundleLoader, RefusesMissingFilesAndFilesThatAreNoBundle)
{
    QString error;
    EXPECT_FALSE(LanguageBundle::LoadFile(QStringLiteral("/nonexistent/kesFrench.rcc"), &error));
    // The message begins with the full path, so a user can see which file was looked for.
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/kesFrench.rcc: no such file")));

    // The folder and the file in it are removed when dir goes out of scope, also when a check
    // fails.
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("kesGerman.rcc"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a resource file");
    // Closing writes the buffered bytes to disk; without it the loader might find an empty file.
    f.close();
    EXPECT_FALSE(LanguageBundle::LoadFile(junk, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not a resource bundle")));

    // A packed bundle whose content is faulty is refused with the fault.
    EXPECT_FALSE(LanguageBundle::LoadFile(QStringLiteral(KES_TEST_BUNDLE_DIR "/kesBroken.rcc"), &error));
    // The message leads from the outside in: the packed file, the source inside it, then the
    // dialog with the fault.
    EXPECT_TRUE(error.contains(QStringLiteral("kesBroken.rcc: broken.json: dialog 100"))) << error.toStdString();
}
