/*
 * Turns .strings lines and .json templates into one LanguageBundle and answers lookups by id from
 * it. LoadFolder and LoadFile collect the files below a folder or inside a resource file with
 * ReadTree, and LoadTree hands them to LoadSources. There a Reader parses file after file into the
 * bundle's maps, gathering errors instead of stopping, and Finish then fills in the texts of the
 * standard buttons, which needs the strings of the whole set. One error anywhere means a null
 * result, with the messages joined line by line in *error. Static rule tables drive the checking
 * of dialog controls.
 */
#include "LanguageBundle.h"

#include "Ids.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResource>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace platform::framework {

namespace {

// Upper limit, 65535, for string, resource, command and control ids alike. ReadId and ReadStrings
// test against it before they narrow an id to int or unsigned.
constexpr unsigned kMaxId = 0xFFFF;

// Pairs a control type with its spelling in the "type" key. TypeFromName and ControlTypeName
// search the same table in opposite directions, so the name read from a file is also the name
// given back.
struct TypeName {
    ControlType type;
    const char* name;
};

// A new type needs an entry here and another in TypeKeys, whose lookup throws for a type it does
// not list. Both searches stop at the first match, so names and types must not repeat.
constexpr TypeName kTypeNames[] = {
    {ControlType::VBox, "vbox"},         {ControlType::HBox, "hbox"},
    {ControlType::Grid, "grid"},         {ControlType::Form, "form"},
    {ControlType::Buttons, "buttons"},   {ControlType::Stretch, "stretch"},
    {ControlType::Spacing, "spacing"},   {ControlType::Label, "label"},
    {ControlType::Edit, "edit"},         {ControlType::MultilineEdit, "multiline"},
    {ControlType::PushButton, "button"}, {ControlType::CheckBox, "check"},
    {ControlType::RadioButton, "radio"}, {ControlType::GroupBox, "groupbox"},
    {ControlType::ComboBox, "combo"},    {ControlType::ListBox, "list"},
    {ControlType::Slider, "slider"},     {ControlType::Progress, "progress"},
    {ControlType::SpinBox, "spin"},      {ControlType::Tree, "tree"},
    {ControlType::Tabs, "tabs"},         {ControlType::Picture, "picture"},
    {ControlType::Frame, "frame"},       {ControlType::HLine, "hline"},
    {ControlType::Custom, "custom"},     {ControlType::Page, "page"},
};

// The comparison is exact: "vbox" is found, "VBox" is not. A missing or non-text "type" arrives as
// an empty string and gives nullopt as well; ReadNode tells the cases apart by looking for the key
// itself.
std::optional<ControlType> TypeFromName(const QString& name)
{
    for (const TypeName& t : kTypeNames)
        if (name == QLatin1String(t.name))
            return t.type;
    return std::nullopt;
}

// How the value of a template key is checked and stored.
enum class ValueKind {
    Bool,
    // Limited to the range of int. JSON has one number type, so 3.0 passes as 3 while 2.5 is
    // refused.
    Int,         // any integer
    UInt,        // 0 or more
    Count,       // 1 or more
    String,
    StringList,
    IntList,     // integers 0 or more
    Margins,     // one integer or four, 0 or more
    Choice,      // one of the texts in KeyRule::choices ("a|b|c")
    Id,          // a control id
};

// One permitted key and the check its value must pass. ReadValue splits `choices` at '|' for
// ValueKind::Choice, so a choice cannot contain that character itself; the other kinds leave the
// pointer null.
struct KeyRule {
    const char* name;
    ValueKind kind;
    const char* choices = nullptr;
};

// Keys every control takes.
const std::vector<KeyRule>& CommonControlKeys()
{
    // ReadNode offers these keys to controls but not to layouts and pages, so "visible" on a vbox
    // is reported as an unknown key.
    static const std::vector<KeyRule> keys = {
        {"enabled", ValueKind::Bool},   {"visible", ValueKind::Bool},     {"tooltip", ValueKind::String},
        {"group", ValueKind::Bool},     {"minWidth", ValueKind::UInt},    {"minHeight", ValueKind::UInt},
        {"maxWidth", ValueKind::UInt},  {"maxHeight", ValueKind::UInt},
    };
    return keys;
}

// Keys of one type beyond "type", "id", "text" and the common ones. Layout items, pages and
// layouts are handled by the reader itself.
const std::vector<KeyRule>& TypeKeys(ControlType type)
{
    // An empty list still matters: it states that the type has no keys of its own and keeps the
    // lookup below from failing. "items" appears here for combo and list, where it is a list of
    // texts; the "items" of a layout are child nodes and are read by ReadItems.
    static const std::map<ControlType, std::vector<KeyRule>> keys = {
        {ControlType::VBox, {{"margins", ValueKind::Margins}, {"spacing", ValueKind::UInt}}},
        {ControlType::HBox, {{"margins", ValueKind::Margins}, {"spacing", ValueKind::UInt}}},
        {ControlType::Grid,
         {{"margins", ValueKind::Margins}, {"spacing", ValueKind::UInt}, {"columnStretch", ValueKind::IntList},
          {"rowStretch", ValueKind::IntList}}},
        {ControlType::Form, {{"margins", ValueKind::Margins}, {"spacing", ValueKind::UInt}}},
        {ControlType::Buttons, {}},
        {ControlType::Stretch, {{"factor", ValueKind::UInt}}},
        {ControlType::Spacing, {{"size", ValueKind::UInt}}},
        {ControlType::Label, {{"wrap", ValueKind::Bool}}},
        {ControlType::Edit,
         {{"readonly", ValueKind::Bool}, {"password", ValueKind::Bool}, {"maxLength", ValueKind::UInt},
          {"number", ValueKind::Bool}}},
        {ControlType::MultilineEdit, {{"readonly", ValueKind::Bool}, {"wrap", ValueKind::Bool}, {"rich", ValueKind::Bool}}},
        {ControlType::PushButton, {{"default", ValueKind::Bool}}},
        {ControlType::CheckBox, {{"tristate", ValueKind::Bool}}},
        {ControlType::RadioButton, {}},
        {ControlType::GroupBox, {}},
        {ControlType::ComboBox, {{"editable", ValueKind::Bool}, {"items", ValueKind::StringList}}},
        {ControlType::ListBox,
         {{"items", ValueKind::StringList}, {"selection", ValueKind::Choice, "single|multi|extended|none"}}},
        {ControlType::Slider,
         {{"min", ValueKind::Int}, {"max", ValueKind::Int}, {"value", ValueKind::Int},
          {"orientation", ValueKind::Choice, "horizontal|vertical"}, {"tickInterval", ValueKind::UInt},
          {"pageStep", ValueKind::Count}}},
        {ControlType::Progress,
         {{"min", ValueKind::Int}, {"max", ValueKind::Int}, {"value", ValueKind::Int}, {"textVisible", ValueKind::Bool}}},
        {ControlType::SpinBox,
         {{"min", ValueKind::Int}, {"max", ValueKind::Int}, {"value", ValueKind::Int}, {"step", ValueKind::Count}}},
        {ControlType::Tree, {{"columns", ValueKind::StringList}, {"headerHidden", ValueKind::Bool}}},
        {ControlType::Tabs, {}},
        {ControlType::Picture, {{"image", ValueKind::String}, {"scaled", ValueKind::Bool}}},
        {ControlType::Frame,
         {{"shape", ValueKind::Choice, "box|panel|styled|none"}, {"shadow", ValueKind::Choice, "plain|raised|sunken"}}},
        {ControlType::HLine, {}},
        {ControlType::Custom, {{"class", ValueKind::String}}},
        {ControlType::Page, {}},
    };
    // at() throws std::out_of_range for a type without an entry, so this table must cover whatever
    // TypeFromName can return.
    return keys.at(type);
}

// For a type outside this list ReadNode passes a "text" key on to the rule tables. None of them
// names it, so it ends as an unknown key instead of being dropped silently.
bool TakesText(ControlType type)
{
    switch (type) {
    case ControlType::Label: case ControlType::Edit: case ControlType::MultilineEdit:
    case ControlType::PushButton: case ControlType::CheckBox: case ControlType::RadioButton:
    case ControlType::GroupBox: case ControlType::Page:
        return true;
    default:
        return false;
    }
}

// These types may leave out "id" altogether. The others must write one, although -1 is accepted
// from them too, because ReadNode calls ReadId with allowAnonymous set.
bool MayBeAnonymous(ControlType type)
{
    switch (type) {
    case ControlType::Label: case ControlType::GroupBox: case ControlType::Picture:
    case ControlType::Frame: case ControlType::HLine:
        return true;
    default:
        return false;
    }
}

// What a layout asks of its items' placement keys.
enum class Placement { None, Box, Grid, Form };

// Stretch and Spacing fall to None. That has no effect on reading, since they hold no items and
// ReadNode does not call ReadItems for them.
Placement PlacementOf(ControlType layout)
{
    switch (layout) {
    case ControlType::VBox: case ControlType::HBox: case ControlType::Buttons:
        return Placement::Box;
    case ControlType::Grid:
        return Placement::Grid;
    case ControlType::Form:
        return Placement::Form;
    default:
        return Placement::None;
    }
}

// Hands out references to static lists, so ReadNode can keep one while it recurses into children.
// None gives an empty list: it applies to the outermost layout, to the layout inside a group box,
// frame or page, and to tab pages, where a key such as "row" has no meaning.
const std::vector<KeyRule>& PlacementKeys(Placement p)
{
    static const std::vector<KeyRule> none;
    static const std::vector<KeyRule> box = {{"stretch", ValueKind::UInt},
                                             {"align", ValueKind::Choice, "left|right|center|top|bottom"}};
    static const std::vector<KeyRule> grid = {{"row", ValueKind::UInt},       {"column", ValueKind::UInt},
                                              {"rowSpan", ValueKind::Count},  {"columnSpan", ValueKind::Count},
                                              {"align", ValueKind::Choice, "left|right|center|top|bottom"}};
    static const std::vector<KeyRule> form = {{"label", ValueKind::String}, {"labelId", ValueKind::Id}};
    switch (p) {
    case Placement::Box: return box;
    case Placement::Grid: return grid;
    case Placement::Form: return form;
    case Placement::None: break;
    }
    return none;
}

// The result points into `keys`, or is null for an unlisted name. The callers pass static lists,
// so the pointer stays valid after the call.
const KeyRule* FindKey(const std::vector<KeyRule>& keys, const QString& name)
{
    for (const KeyRule& k : keys)
        if (name == QLatin1String(k.name))
            return &k;
    return nullptr;
}

// The standard buttons of a "buttons" row: name, id, English text.
struct StdButton {
    const char* name;
    int id;
    const char* text;
};

// ReadItems finds a button by name and stores its id; ResolveStdButtons later goes from the id to
// the English text, so names and ids must both be unique. The id is also the offset of the
// translated text from kStdButtonTextBase.
constexpr StdButton kStdButtons[] = {
    {"ok", IDOK, "OK"},           {"cancel", IDCANCEL, "Cancel"}, {"abort", IDABORT, "&Abort"},
    {"retry", IDRETRY, "&Retry"}, {"ignore", IDIGNORE, "&Ignore"}, {"yes", IDYES, "&Yes"},
    {"no", IDNO, "&No"},          {"close", IDCLOSE, "Close"},     {"help", IDHELP, "&Help"},
};

// Matches case-sensitively, as the type names do. Null means an unknown name, which ReadItems
// reports.
const StdButton* FindStdButton(const QString& name)
{
    for (const StdButton& b : kStdButtons)
        if (name == QLatin1String(b.name))
            return &b;
    return nullptr;
}

// Parses an id text: decimal digits, or 0x and hexadecimal digits.
std::optional<unsigned long> ParseIdText(QStringView text)
{
    // The characters are tested before the conversion, so that signs and blanks are refused
    // whatever toULong would make of them. "12" passes; "+12", "-1" and "1 2" give nullopt.
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    unsigned long v = 0;
    if (text.startsWith(u"0x") || text.startsWith(u"0X")) {
        const QStringView digits = text.mid(2);
        // A bare "0x" has no digits to test, so the loop below would let it through to the
        // conversion.
        if (digits.isEmpty())
            return std::nullopt;
        for (QChar c : digits)
            if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
                return std::nullopt;
        v = digits.toULong(&ok, 16);
    } else {
        for (QChar c : text)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        v = text.toULong(&ok, 10);
    }
    // toULong clears `ok` when the number does not fit, so an overlong run of digits is refused
    // rather than wrapped. The limits 1 to 65535 are left to the callers.
    if (!ok)
        return std::nullopt;
    return v;
}

QString LineColumn(const QByteArray& data, int offset)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < data.size(); ++i) {
        if (data[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

std::optional<QString> DecodeUtf8(const QByteArray& data)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy object, and the conversion to QString is what runs the decoder.
    // hasError() therefore has to be asked after this line.
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace

// Stretch and Spacing count as layout types, which is why ReadNode gives them no id and no common
// control keys. Code that needs a container has to exclude the two itself, as ReadLayoutValue
// does.
bool IsLayoutType(ControlType type)
{
    switch (type) {
    case ControlType::VBox: case ControlType::HBox: case ControlType::Grid: case ControlType::Form:
    case ControlType::Buttons: case ControlType::Stretch: case ControlType::Spacing:
        return true;
    default:
        return false;
    }
}

// Reverse of TypeFromName; a type without a table entry gives a null string.
QString ControlTypeName(ControlType type)
{
    for (const TypeName& t : kTypeNames)
        if (t.type == type)
            return QString::fromLatin1(t.name);
    return QString();
}

// The default stands in for an absent key, not for a false one: a stored false comes back as false
// even when `def` is true.
bool ControlTemplate::Flag(const QString& key, bool def) const
{
    const auto it = properties.constFind(key);
    return it == properties.cend() ? def : it->toBool();
}

// Presence decides here as well, so a stored 0 wins over `def`. CheckNode depends on this when it
// fills in missing range limits.
int ControlTemplate::Int(const QString& key, int def) const
{
    const auto it = properties.constFind(key);
    return it == properties.cend() ? def : it->toInt();
}

// A missing key yields an invalid QVariant, whose text is empty, so missing and empty look the
// same to the caller. CheckNode uses this to refuse both for "class".
QString ControlTemplate::Text(const QString& key) const
{
    return properties.value(key).toString();
}

// An absent key and an empty list both come back as an empty list.
QStringList ControlTemplate::List(const QString& key) const
{
    return properties.value(key).toStringList();
}

// Reads source files into a bundle, collecting every fault. Errors name the file and the
// item ("dialogs/goto.json: dialog 174: control 1008 (edit): unknown key \"maxlen\"").
class LanguageBundle::Reader {
public:
    // The reader fills the bundle directly through this reference, so the bundle must outlive it.
    // After an error the bundle is left partly filled, and LoadSources discards it.
    explicit Reader(LanguageBundle& bundle) : m_bundle(bundle) {}

    // The extension picks the parser, case-sensitively. A file of another kind is an error rather
    // than ignored, so a stray readme.txt makes the whole load fail.
    void ReadFile(const QString& name, const QByteArray& data)
    {
        if (name.endsWith(QLatin1String(".strings")))
            ReadStrings(name, data);
        else if (name.endsWith(QLatin1String(".json")))
            ReadJson(name, data);
        else
            Error(name, QStringLiteral("not a .strings or .json file"));
    }

    // Gives the standard buttons their texts, now that every string is known.
    void Finish()
    {
        // Has to run after the last ReadFile. Files arrive in name order, so the buttons of
        // "dialogs.json" are built before "en.strings" has been read and cannot get their texts at
        // that point.
        for (auto& [id, dialog] : m_bundle.m_dialogs)
            ResolveStdButtons(dialog.layout);
    }

    // Error() appends here and the readers carry on, so one run can list many faults; a single
    // entry fails the load. The size also serves as a mark: the readers of dialogs, menus and
    // accelerator tables note it at the start, and Keep compares it to see whether the item added
    // errors.
    QStringList m_errors;

private:
    // Control ids and flags seen in one dialog template.
    struct DialogScope {
        std::map<int, QString> ids;       // control id -> where it was defined
        // Counts the standard "ok" button as well as push buttons with "default": true, because
        // ReadDialog allows one default button at most, of whichever sort.
        int defaultButtons = 0;
        QString where;
    };

    void Error(const QString& where, const QString& what) { m_errors << where + QStringLiteral(": ") + what; }

    // Reads the id of a dialog, menu or accelerator table. `where` names the item for errors:
    // by its place in the file's list ("menus.json: menus[2]") until its id is known, then by
    // its id ("menus.json: menu 129").
    std::optional<int> ReadTopId(const QJsonObject& obj, const QString& file, const char* list, qsizetype index,
                                 const char* noun, QString* where)
    {
        *where = QStringLiteral("%1: %2[%3]").arg(file, QLatin1String(list)).arg(index);
        // On failure ReadId has already reported the fault under the list position, and *where
        // keeps that form for the errors that follow. The empty result later tells Keep to drop
        // the item.
        const std::optional<int> id = ReadId(obj.value(QStringLiteral("id")), *where, QStringLiteral("\"id\""));
        if (id)
            *where = QStringLiteral("%1: %2 %3").arg(file, QLatin1String(noun)).arg(*id);
        return id;
    }

    // Reports each key of `obj` that is not one of `known`.
    void RejectUnknownKeys(const QJsonObject& obj, const QString& where, std::initializer_list<QLatin1String> known)
    {
        // Serves objects with a small fixed set of keys. Reading goes on after a report, so
        // several misspelt keys show up in one run.
        for (auto it = obj.begin(); it != obj.end(); ++it)
            if (std::find(known.begin(), known.end(), it.key()) == known.end())
                Error(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
    }

    // Adds a dialog, menu or accelerator table read from `file` to the bundle, unless it had
    // faults (more errors than `errorsBefore`) or another file already defines its id.
    // `taken` is the error for the second case, with %1 the id and %2 the other file.
    template <typename Item>
    void Keep(std::map<unsigned, Item>& items, std::map<unsigned, QString>& defined, const std::optional<int>& id,
              qsizetype errorsBefore, Item&& item, const QString& file, const QString& where, const QString& taken)
    {
        // The id needs a test of its own: the callers note errorsBefore after ReadTopId has run,
        // so a bad id is not part of the difference. Both cases have been reported already, hence
        // the silent return.
        if (!id || m_errors.size() != errorsBefore)
            return;
        // emplace leaves an existing entry alone, so the file read first keeps the id and
        // `it->second` names it. An item with faults has returned above and does not claim its id.
        const auto [it, added] = defined.emplace(unsigned(*id), file);
        if (!added) {
            Error(where, taken.arg(*id).arg(it->second));
            return;
        }
        // Item is deduced from the maps as a plain type, so `Item&&` binds to an rvalue. The
        // callers pass std::move(...), and the template moves into the map together with its
        // children.
        items.emplace(unsigned(*id), std::move(item));
    }

    // ---- strings -------------------------------------------------------------------------

    void ReadStrings(const QString& file, const QByteArray& data)
    {
        // A line holds an id, white space and the text. A bad line is reported and skipped while
        // the rest is still read; bad encoding ends the file at once, as there is no text to
        // split.
        const std::optional<QString> text = DecodeUtf8(data);
        if (!text) {
            Error(file, QStringLiteral("not valid UTF-8"));
            return;
        }
        const QStringList lines = text->split(QLatin1Char('\n'));
        for (int n = 0; n < lines.size(); ++n) {
            QStringView line = lines[n];
            if (line.endsWith(u'\r'))
                line.chop(1);
            const QString where = QStringLiteral("%1: line %2").arg(file).arg(n + 1);
            // This also drops blanks after an unquoted text. A text that needs them is quoted:
            // `500 "Name: "` keeps its last blank.
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            // For `0x1F4  Open file` the search stops at 5, so idText is `0x1F4` (500) and the
            // rest, trimmed, is `Open file`. A line with an id alone runs to its end and leaves
            // the rest empty, which is reported below.
            qsizetype gap = 0;
            while (gap < line.size() && !line[gap].isSpace())
                ++gap;
            const QStringView idText = line.left(gap);
            const std::optional<unsigned long> id = ParseIdText(idText);
            // The limits are tested on the unsigned long, before the casts to unsigned further
            // down. With a 64-bit long, 4294967297 would otherwise turn into string 1.
            if (!id || *id == 0 || *id > kMaxId) {
                Error(where, QStringLiteral("\"%1\" is not a string id (1 to 65535, decimal or 0x hex)").arg(idText));
                continue;
            }
            const QStringView rest = line.mid(gap).trimmed();
            if (rest.isEmpty()) {
                Error(where, QStringLiteral("string %1 has no text (write \"\" for an empty one)").arg(*id));
                continue;
            }
            QString value;
            QString fault;
            if (!ParseStringText(rest, &value, &fault)) {
                Error(where, QStringLiteral("string %1: %2").arg(*id).arg(fault));
                continue;
            }
            // m_stringWhere spans all files of the load, so a repeat in another .strings file is
            // found too. The first definition stays, and the message points to its file and line.
            const auto [it, added] = m_stringWhere.emplace(static_cast<unsigned>(*id), where);
            if (!added) {
                Error(where, QStringLiteral("string %1 is already defined at %2").arg(*id).arg(it->second));
                continue;
            }
            m_bundle.m_strings.emplace(static_cast<unsigned>(*id), value);
        }
    }

    // Removes the optional quotes and resolves the escapes. Quotes are needed for an empty text
    // and for blanks at either end. On failure *fault is set and *out may hold part of the text,
    // which ReadStrings does not use.
    static bool ParseStringText(QStringView text, QString* out, QString* fault)
    {
        bool quoted = text.startsWith(u'"');
        if (quoted) {
            // A single `"` both starts and ends with a quote. Without the size test it would pass
            // and ask mid() for a length of -1.
            if (text.size() < 2 || !text.endsWith(u'"')) {
                *fault = QStringLiteral("a text that begins with a double quote must end with one");
                return false;
            }
            text = text.mid(1, text.size() - 2);
        }
        out->clear();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            // In an unquoted text a double quote is an ordinary character, so `Say "hi"` is taken
            // as it stands. An escaped quote does not reach this test, because the escape branch
            // consumes the backslash and the quote together.
            if (c == u'"' && quoted) {
                *fault = QStringLiteral("a double quote inside a quoted text must be written \\\"");
                return false;
            }
            if (c != u'\\') {
                out->append(c);
                continue;
            }
            // This also catches a quoted text whose closing quote is escaped: `"abc\"` passes the
            // end test above, loses its outer quotes and then ends in a backslash.
            if (i + 1 >= text.size()) {
                *fault = QStringLiteral("the text ends with a lone backslash");
                return false;
            }
            // Stepping over the escaped character keeps it from being read again. Two backslashes
            // followed by n therefore give one backslash and the letter n, not a line break.
            const QChar e = text[++i];
            switch (e.unicode()) {
            case 'n': out->append(u'\n'); break;
            case 't': out->append(u'\t'); break;
            case 'r': out->append(u'\r'); break;
            case '\\': out->append(u'\\'); break;
            case '"': out->append(u'"'); break;
            default:
                *fault = QStringLiteral("unknown escape \\%1").arg(e);
                return false;
            }
        }
        return true;
    }

    // ---- JSON files ----------------------------------------------------------------------

    void ReadJson(const QString& file, const QByteArray& data)
    {
        // The decoded text is not kept; the call is a check that gives bad bytes a message of
        // their own. The parser works on the raw bytes, and LineColumn needs offsets into those.
        if (!DecodeUtf8(data)) {
            Error(file, QStringLiteral("not valid UTF-8"));
            return;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            Error(file, QStringLiteral("malformed JSON at %1: %2")
                            .arg(LineColumn(data, parseError.offset), parseError.errorString()));
            return;
        }
        if (!doc.isObject()) {
            Error(file, QStringLiteral("the file must hold one JSON object"));
            return;
        }
        const QJsonObject root = doc.object();
        // QJsonObject iterates in key order, so accelerators come before dialogs and menus however
        // the file lists them. The three kinds do not refer to one another while being read, and
        // each may be absent.
        for (auto it = root.begin(); it != root.end(); ++it) {
            const QString key = it.key();
            if (key != QLatin1String("dialogs") && key != QLatin1String("menus") && key != QLatin1String("accelerators")) {
                Error(file, QStringLiteral("unknown key \"%1\" (expected \"dialogs\", \"menus\" or \"accelerators\")").arg(key));
                continue;
            }
            if (!it.value().isArray()) {
                Error(file, QStringLiteral("\"%1\" must be an array").arg(key));
                continue;
            }
            const QJsonArray list = it.value().toArray();
            for (qsizetype i = 0; i < list.size(); ++i) {
                // The index in the message is zero-based. A wrong entry is skipped and the rest of
                // the list is still read.
                if (!list[i].isObject()) {
                    Error(file, QStringLiteral("%1[%2] must be an object").arg(key).arg(i));
                    continue;
                }
                const QJsonObject obj = list[i].toObject();
                if (key == QLatin1String("dialogs"))
                    ReadDialog(file, i, obj);
                else if (key == QLatin1String("menus"))
                    ReadMenu(file, i, obj);
                else
                    ReadAccelerators(file, i, obj);
            }
        }
    }

    // Reads a resource id (dialog, menu, table, command, control): a JSON integer or a text
    // "0x...". Control ids may also be -1.
    std::optional<int> ReadId(const QJsonValue& v, const QString& where, const QString& what, bool allowAnonymous = false)
    {
        // Stays empty for a wrong type, a fraction or a malformed text, so these share the range
        // error below. A text id needs the 0x prefix: 129 and "0x81" both give 129, while "129" is
        // refused.
        std::optional<long long> n;
        if (v.isDouble()) {
            // The size is tested before the cast, since converting a double that does not fit into
            // long long is undefined. The bound lies far above kMaxId, so a number it turns away
            // would have failed the range test anyway.
            const double d = v.toDouble();
            if (std::floor(d) == d && std::fabs(d) < 1e12)
                n = static_cast<long long>(d);
        } else if (v.isString()) {
            const QString s = v.toString();
            if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
                if (const auto parsed = ParseIdText(s))
                    n = static_cast<long long>(*parsed);
        }
        // Has to come before the range test, which would refuse -1. ReadNode sets allowAnonymous
        // for control ids; the other callers leave it off.
        if (n && allowAnonymous && *n == -1)
            return -1;
        if (!n || *n < 1 || *n > kMaxId) {
            Error(where, QStringLiteral("%1 must be an id from 1 to 65535%2")
                             .arg(what, allowAnonymous ? QStringLiteral(" or -1") : QString()));
            return std::nullopt;
        }
        return static_cast<int>(*n);
    }

    // Checks one value against its kind and stores the converted value.
    bool ReadValue(const KeyRule& rule, const QJsonValue& v, const QString& where, QVariantMap& into)
    {
        // The value is stored under the rule's name as a bool, an int, a text or a list. On a
        // fault nothing is inserted, so later checks see the key as absent and the accessors fall
        // back to their defaults.
        const QString key = QString::fromLatin1(rule.name);
        const QString at = QStringLiteral("%1: \"%2\"").arg(where, key);
        // Accepts whole numbers from `min` up to the largest int. The limits are tested while the
        // value is still a double, because casting one outside the range of int is undefined.
        auto integer = [&](const QJsonValue& x, long long min) -> std::optional<int> {
            if (!x.isDouble())
                return std::nullopt;
            const double d = x.toDouble();
            if (std::floor(d) != d || d < static_cast<double>(min) || d > std::numeric_limits<int>::max() ||
                d < std::numeric_limits<int>::min())
                return std::nullopt;
            return static_cast<int>(d);
        };
        switch (rule.kind) {
        case ValueKind::Bool:
            if (!v.isBool()) {
                Error(at, QStringLiteral("must be true or false"));
                return false;
            }
            into.insert(key, v.toBool());
            return true;
        case ValueKind::Int:
        case ValueKind::UInt:
        case ValueKind::Count: {
            // The three kinds share one path and differ in the lower bound: "spacing": 0 passes as
            // UInt, while "step": 0 fails as Count.
            const long long min = rule.kind == ValueKind::Int ? std::numeric_limits<int>::min()
                                  : rule.kind == ValueKind::UInt ? 0 : 1;
            const auto n = integer(v, min);
            if (!n) {
                Error(at, rule.kind == ValueKind::Int    ? QStringLiteral("must be an integer")
                          : rule.kind == ValueKind::UInt ? QStringLiteral("must be an integer, 0 or more")
                                                         : QStringLiteral("must be an integer, 1 or more"));
                return false;
            }
            into.insert(key, *n);
            return true;
        }
        case ValueKind::String:
            if (!v.isString()) {
                Error(at, QStringLiteral("must be a text"));
                return false;
            }
            into.insert(key, v.toString());
            return true;
        case ValueKind::StringList: {
            QStringList list;
            bool ok = v.isArray();
            // toArray() gives an empty array for a value that is not one, so the loop is skipped
            // and the isArray() result decides. An empty list is accepted.
            for (const QJsonValue& x : v.toArray()) {
                ok = ok && x.isString();
                list << x.toString();
            }
            if (!ok) {
                Error(at, QStringLiteral("must be a list of texts"));
                return false;
            }
            into.insert(key, list);
            return true;
        }
        case ValueKind::IntList:
        case ValueKind::Margins: {
            QVariantList list;
            bool ok = true;
            // One number stands for four equal margins: 8 is stored as the list 8, 8, 8, 8.
            // Readers of the property thus find four entries in either spelling.
            if (rule.kind == ValueKind::Margins && v.isDouble()) {
                const auto n = integer(v, 0);
                ok = n.has_value();
                if (ok)
                    list = {*n, *n, *n, *n};
            } else {
                ok = v.isArray();
                for (const QJsonValue& x : v.toArray()) {
                    const auto n = integer(x, 0);
                    ok = ok && n.has_value();
                    list << n.value_or(0);
                }
                // Refused entries were added as 0, so the size here is the length of the list as
                // written. [4, 4] fails on its length, [4, 4, -1, 4] on its third entry.
                if (rule.kind == ValueKind::Margins && list.size() != 4)
                    ok = false;
            }
            if (!ok) {
                Error(at, rule.kind == ValueKind::Margins
                              ? QStringLiteral("must be an integer or a list of four (left, top, right, bottom), 0 or more")
                              : QStringLiteral("must be a list of integers, 0 or more"));
                return false;
            }
            into.insert(key, list);
            return true;
        }
        case ValueKind::Choice: {
            // "single|multi|extended|none" becomes four texts. The comparison is exact, and the
            // same list is used to word the error.
            const QStringList choices = QString::fromLatin1(rule.choices).split(QLatin1Char('|'));
            if (!v.isString() || !choices.contains(v.toString())) {
                Error(at, QStringLiteral("must be one of \"%1\"").arg(choices.join(QStringLiteral("\", \""))));
                return false;
            }
            into.insert(key, v.toString());
            return true;
        }
        case ValueKind::Id: {
            // ReadId reports the fault itself, so no second message is added. It is called without
            // allowAnonymous, which means a "labelId" of -1 is refused.
            const auto id = ReadId(v, where, QStringLiteral("\"%1\"").arg(key));
            if (!id)
                return false;
            into.insert(key, *id);
            return true;
        }
        }
        return false;
    }

    // ---- dialogs -------------------------------------------------------------------------

    void ReadDialog(const QString& file, qsizetype index, const QJsonObject& obj)
    {
        // The id is read before the other keys so that their errors can name the dialog. With a
        // bad id the reading goes on under id 0 to find further faults, and Keep drops the result.
        QString where;
        const std::optional<int> id = ReadTopId(obj, file, "dialogs", index, "dialog", &where);
        DialogTemplate dialog;
        dialog.id = id.value_or(0);
        dialog.file = file;
        const qsizetype errorsBefore = m_errors.size();
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const QString key = it.key();
            const QJsonValue v = it.value();
            if (key == QLatin1String("id")) {
                continue;
            } else if (key == QLatin1String("caption")) {
                if (!v.isString())
                    Error(where, QStringLiteral("\"caption\" must be a text"));
                dialog.caption = v.toString();
            } else if (key == QLatin1String("kind")) {
                const QString k = v.toString();
                if (k == QLatin1String("dialog"))
                    dialog.kind = DialogKind::Dialog;
                else if (k == QLatin1String("page"))
                    dialog.kind = DialogKind::Page;
                else if (k == QLatin1String("form"))
                    dialog.kind = DialogKind::Form;
                else
                    Error(where, QStringLiteral("\"kind\" must be \"dialog\", \"page\" or \"form\""));
            } else if (key == QLatin1String("size")) {
                const QJsonArray a = v.toArray();
                if (!v.isArray() || a.size() != 2 || !a[0].isDouble() || !a[1].isDouble() || a[0].toDouble() < 1 ||
                    a[1].toDouble() < 1 || a[0].toDouble() > 10000 || a[1].toDouble() > 10000)
                    Error(where, QStringLiteral("\"size\" must be [width, height] in pixels"));
                else
                    dialog.size = QSize(a[0].toInt(), a[1].toInt());
            } else if (key != QLatin1String("layout")) {
                Error(where, QStringLiteral("unknown key \"%1\"").arg(key));
            }
        }
        if (!obj.contains(QStringLiteral("layout"))) {
            Error(where, QStringLiteral("has no \"layout\""));
        } else {
            // One scope serves the whole tree, through nested layouts, group boxes and tab pages.
            // An id used on the first page of a tab control is therefore a duplicate on the
            // second, while another dialog starts afresh.
            DialogScope scope;
            scope.where = where;
            // An empty result has been reported on the way. dialog.layout then keeps its default,
            // which does no harm because Keep sees the error and leaves the dialog out.
            if (auto layout = ReadLayoutValue(obj.value(QStringLiteral("layout")), where + QStringLiteral(": layout"), scope))
                dialog.layout = std::move(*layout);
            // A button row with "ok" plus a push button with "default": true counts 2 and is
            // refused. No default button at all is accepted.
            if (scope.defaultButtons > 1)
                Error(where, QStringLiteral("has more than one default button"));
        }
        Keep(m_bundle.m_dialogs, m_dialogWhere, id, errorsBefore, std::move(dialog), file, where,
             QStringLiteral("dialog %1 is already defined in %2"));
    }

    // A value that must be a container layout (not a stretch or a spacing).
    std::optional<ControlTemplate> ReadLayoutValue(const QJsonValue& v, const QString& where, DialogScope& scope)
    {
        // Stands in front of ReadNode, which would take a control as well, wherever a single
        // layout is required: for a dialog, a group box, a frame or a page.
        if (!v.isObject()) {
            Error(where, QStringLiteral("must be a layout object"));
            return std::nullopt;
        }
        const QJsonObject obj = v.toObject();
        const auto type = TypeFromName(obj.value(QStringLiteral("type")).toString());
        // IsLayoutType counts Stretch and Spacing in, so they are excluded by name: neither can
        // hold children.
        if (!type || !IsLayoutType(*type) || *type == ControlType::Stretch || *type == ControlType::Spacing) {
            Error(where, QStringLiteral("must be a layout (\"vbox\", \"hbox\", \"grid\", \"form\" or \"buttons\")"));
            return std::nullopt;
        }
        // Placement::None, because this layout is not an item of another one. Keys such as
        // "stretch" or "row" on it are reported as unknown.
        return ReadNode(obj, where, scope, Placement::None);
    }

    // Reads one node: a layout, a control or a tab page. `placement` is what the enclosing
    // layout expects of its items.
    std::optional<ControlTemplate> ReadNode(const QJsonObject& obj, const QString& parentWhere, DialogScope& scope,
                                            Placement placement)
    {
        // Works in a fixed order: type, id, remaining keys, checks across keys, children. A fault
        // in the type or id gives up the node and leaves its children unread; later faults are
        // recorded and reading goes on. ReadItems, ReadLayoutValue and ReadPages call back into
        // this method, so the nesting of the file becomes the nesting of the calls.
        const QString typeName = obj.value(QStringLiteral("type")).toString();
        const auto type = TypeFromName(typeName);
        if (!type) {
            Error(parentWhere, obj.contains(QStringLiteral("type"))
                                   ? QStringLiteral("unknown control type \"%1\"").arg(typeName)
                                   : QStringLiteral("an item has no \"type\""));
            return std::nullopt;
        }
        ControlTemplate node;
        node.type = *type;
        const bool layout = IsLayoutType(*type);
        const bool page = *type == ControlType::Page;

        // The id comes first so that messages can name the control.
        QString where = parentWhere;
        // From here on `where` grows by one step per level, for example "dialogs.json: dialog 174:
        // layout: vbox: items[0]: control 1008 (edit)". Layouts and pages have no id and add their
        // type name alone.
        if (!layout && !page) {
            const QJsonValue idValue = obj.value(QStringLiteral("id"));
            // A missing "id" and an id of -1 differ: the first is allowed for the types in
            // MayBeAnonymous, the second for controls of whatever type. An id that is present but
            // malformed gives up the node.
            if (idValue.isUndefined()) {
                if (!MayBeAnonymous(*type)) {
                    Error(parentWhere, QStringLiteral("a control of type \"%1\" has no \"id\"").arg(typeName));
                    return std::nullopt;
                }
            } else if (const auto id = ReadId(idValue, parentWhere + QStringLiteral(": ") + typeName,
                                              QStringLiteral("\"id\""), true)) {
                node.id = *id;
            } else {
                return std::nullopt;
            }
            where = node.id > 0 ? QStringLiteral("%1: control %2 (%3)").arg(parentWhere).arg(node.id).arg(typeName)
                                : QStringLiteral("%1: %2").arg(parentWhere, typeName);
            // Controls with -1 or without an id are not registered, so a template may hold many of
            // them.
            if (node.id > 0)
                NoteControlId(node.id, where, scope);
        } else {
            where = QStringLiteral("%1: %2").arg(parentWhere, typeName);
        }

        const std::vector<KeyRule>& own = TypeKeys(*type);
        const std::vector<KeyRule>& placed = PlacementKeys(placement);
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const QString key = it.key();
            // For layouts and pages "id" is not skipped. It goes on to the rule lookup, where no
            // table names it, and is reported as an unknown key.
            if (key == QLatin1String("type") || (key == QLatin1String("id") && !layout && !page))
                continue;
            if (key == QLatin1String("text") && TakesText(*type)) {
                if (!it.value().isString())
                    Error(where, QStringLiteral("\"text\" must be a text"));
                node.text = it.value().toString();
                continue;
            }
            // The structural keys "items", "layout" and "pages" are passed over here and read
            // below, once the node's own properties are complete. "items" of a combo or list does
            // not match, as `layout` is false for them, and goes on to its StringList rule.
            if (key == QLatin1String("items") && layout && *type != ControlType::Stretch && *type != ControlType::Spacing)
                continue;
            if (key == QLatin1String("layout") &&
                (*type == ControlType::GroupBox || *type == ControlType::Frame || page))
                continue;
            if (key == QLatin1String("pages") && *type == ControlType::Tabs)
                continue;
            const KeyRule* rule = FindKey(own, key);
            // The type's own keys come first, then the common ones, then those the enclosing
            // layout allows. The same key can thus be right or wrong by position: "row" is known
            // on an item of a grid and unknown on an item of a vbox.
            if (!rule && !layout && !page)
                rule = FindKey(CommonControlKeys(), key);
            if (!rule)
                rule = FindKey(placed, key);
            if (!rule) {
                Error(where, QStringLiteral("unknown key \"%1\"").arg(key));
                continue;
            }
            // The result needs no handling: a refused value has added an error, and that keeps the
            // dialog out of the bundle.
            ReadValue(*rule, it.value(), where, node.properties);
        }

        // Needs the properties filled in by the loop above, and does not look at the children.
        CheckNode(node, obj, where, scope, placement);

        // Children.
        if (layout && *type != ControlType::Stretch && *type != ControlType::Spacing)
            ReadItems(node, obj.value(QStringLiteral("items")), where, scope);
        // A group box and a page must have a layout, a frame may stand without one. The inner
        // layout becomes the node's single child and passes through ReadLayoutValue, so a bare
        // control in its place is refused.
        if (*type == ControlType::GroupBox || page ||
            (*type == ControlType::Frame && obj.contains(QStringLiteral("layout")))) {
            if (!obj.contains(QStringLiteral("layout")))
                Error(where, QStringLiteral("has no \"layout\""));
            else if (auto inner = ReadLayoutValue(obj.value(QStringLiteral("layout")), where, scope))
                node.children.push_back(std::move(*inner));
        }
        if (*type == ControlType::Tabs)
            ReadPages(node, obj.value(QStringLiteral("pages")), where, scope);
        return node;
    }

    void NoteControlId(int id, const QString& where, DialogScope& scope)
    {
        // The first holder of an id stays registered, and the later one is reported under its own
        // position. Ordinary controls, form labels with a "labelId" and standard buttons share
        // this one set of numbers.
        const auto [it, added] = scope.ids.emplace(id, where);
        if (!added)
            Error(where, QStringLiteral("control id %1 is used twice in the template").arg(id));
    }

    // Checks that need more than one key.
    void CheckNode(ControlTemplate& node, const QJsonObject& obj, const QString& where, DialogScope& scope,
                   Placement placement)
    {
        // A "row" whose value was refused is missing from the properties, so one bad value brings
        // this message in addition to its own.
        if (placement == Placement::Grid && (!node.Has(QStringLiteral("row")) || !node.Has(QStringLiteral("column"))))
            Error(where, QStringLiteral("an item of a grid needs \"row\" and \"column\""));
        // The label of a form row can carry an id of its own. It is registered like a control id,
        // so it clashes with a control of the same number; a "label" without "labelId" takes no
        // number.
        if (placement == Placement::Form && node.Has(QStringLiteral("labelId"))) {
            if (!node.Has(QStringLiteral("label")))
                Error(where, QStringLiteral("\"labelId\" needs a \"label\""));
            else
                NoteControlId(node.Int(QStringLiteral("labelId")), where + QStringLiteral(": label"), scope);
        }
        const bool ranged = node.type == ControlType::Slider || node.type == ControlType::Progress ||
                            node.type == ControlType::SpinBox;
        if (ranged) {
            // Missing limits are filled in before the comparison: 0 to 99, or 0 to 100 for a
            // progress bar, with the value at the minimum. A slider with "min": 150 and no "max"
            // therefore fails, as 150 is greater than 99.
            const int min = node.Int(QStringLiteral("min"), 0);
            const int max = node.Int(QStringLiteral("max"), node.type == ControlType::Progress ? 100 : 99);
            const int value = node.Int(QStringLiteral("value"), min);
            if (min > max)
                Error(where, QStringLiteral("\"min\" is greater than \"max\""));
            else if (value < min || value > max)
                Error(where, QStringLiteral("\"value\" lies outside \"min\" to \"max\""));
        }
        if (node.type == ControlType::Picture && !node.Has(QStringLiteral("image")))
            Error(where, QStringLiteral("a picture needs \"image\""));
        if (node.type == ControlType::Custom && node.Text(QStringLiteral("class")).isEmpty())
            Error(where, QStringLiteral("a custom control needs \"class\""));
        // Counts buttons written as objects. The standard "ok" button does not pass through this
        // method and is counted in ReadItems.
        if (node.type == ControlType::PushButton && node.Flag(QStringLiteral("default")))
            ++scope.defaultButtons;
        // Reported here because ReadPages turns a value that is not a list into an empty one and
        // says nothing.
        if (node.type == ControlType::Tabs && !obj.value(QStringLiteral("pages")).isArray())
            Error(where, QStringLiteral("a tab control needs \"pages\", a list"));
    }

    void ReadItems(ControlTemplate& node, const QJsonValue& items, const QString& where, DialogScope& scope)
    {
        // A missing "items" fails too, so an empty layout has to be written with "items": [].
        if (!items.isArray()) {
            Error(where, QStringLiteral("\"items\" must be a list"));
            return;
        }
        const Placement placement = PlacementOf(node.type);
        const QJsonArray list = items.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString at = QStringLiteral("%1: items[%2]").arg(where).arg(i);
            const QJsonValue item = list[i];
            // A button row may name a standard button by a plain text such as "cancel". In other
            // layouts a text falls through to the "must be an object" error.
            if (node.type == ControlType::Buttons && item.isString()) {
                // The local name `std` does not get in the way of std::move further down: a name
                // followed by :: is looked up among namespaces and types, not variables.
                const StdButton* std = FindStdButton(item.toString());
                if (!std) {
                    Error(at, QStringLiteral("unknown standard button \"%1\"").arg(item.toString()));
                    continue;
                }
                // Built without ReadNode, so its duties are repeated here: the id is registered
                // and a default button is counted. The "standard" property marks the node for
                // ResolveStdButtons. No rule table names that key, so a source file cannot set it.
                ControlTemplate button;
                button.type = ControlType::PushButton;
                button.id = std->id;
                button.properties.insert(QStringLiteral("standard"), true);
                // "ok" becomes the default button by itself, so a dialog with an "ok" in its row
                // cannot mark another button as default.
                if (std->id == IDOK) {
                    button.properties.insert(QStringLiteral("default"), true);
                    ++scope.defaultButtons;
                }
                NoteControlId(std->id, QStringLiteral("%1: button \"%2\"").arg(at, item.toString()), scope);
                node.children.push_back(std::move(button));
                continue;
            }
            if (!item.isObject()) {
                Error(at, node.type == ControlType::Buttons ? QStringLiteral("must be a button object or a standard button name")
                                                            : QStringLiteral("must be an object"));
                continue;
            }
            const QJsonObject obj = item.toObject();
            const auto type = TypeFromName(obj.value(QStringLiteral("type")).toString());
            // Comparing an empty optional with a value is false, so an unknown type passes this
            // test and the next one and is reported by ReadNode.
            if (type == ControlType::Page) {
                Error(at, QStringLiteral("a page belongs in the \"pages\" of a tab control"));
                continue;
            }
            // Stretch and Spacing are allowed beside the buttons. Like the buttons themselves they
            // go through ReadNode with box placement.
            if (node.type == ControlType::Buttons && type && *type != ControlType::PushButton &&
                *type != ControlType::Stretch && *type != ControlType::Spacing) {
                Error(at, QStringLiteral("a button row holds buttons only"));
                continue;
            }
            // Children keep the order of the list. A refused item leaves no gap in `children`, so
            // positions there can differ from the items[...] numbers in messages.
            if (auto child = ReadNode(obj, at, scope, placement))
                node.children.push_back(std::move(*child));
        }
        if (node.type == ControlType::Grid)
            CheckGridCells(node, where);
    }

    void CheckGridCells(const ControlTemplate& grid, const QString& where)
    {
        // Enters the cells each item covers, with a missing span counting as 1. An item at row 0,
        // column 1 with "columnSpan": 2 takes (0,1) and (0,2); a second item at row 0, column 2
        // then fails to enter its cell and is reported.
        std::set<std::pair<int, int>> used;
        for (const ControlTemplate& c : grid.children) {
            const int row = c.Int(QStringLiteral("row"));
            const int column = c.Int(QStringLiteral("column"));
            const int rows = c.Int(QStringLiteral("rowSpan"), 1);
            const int columns = c.Int(QStringLiteral("columnSpan"), 1);
            for (int r = row; r < row + rows; ++r) {
                for (int k = column; k < column + columns; ++k) {
                    if (!used.emplace(r, k).second) {
                        Error(where, QStringLiteral("two items cover the grid cell at row %1, column %2").arg(r).arg(k));
                        // Stops at the first overlap of a grid, since two overlapping spans would
                        // otherwise bring a message for each shared cell.
                        return;
                    }
                }
            }
        }
    }

    void ReadPages(ControlTemplate& tabs, const QJsonValue& pages, const QString& where, DialogScope& scope)
    {
        // Empty when "pages" is missing or not a list; CheckNode has reported that case before
        // this call.
        const QJsonArray list = pages.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString at = QStringLiteral("%1: pages[%2]").arg(where).arg(i);
            if (!list[i].isObject()) {
                Error(at, QStringLiteral("must be an object"));
                continue;
            }
            QJsonObject obj = list[i].toObject();
            // "type" may be left out on a page. If it is written it must be "page", so a control
            // cannot take a page's place.
            if (obj.contains(QStringLiteral("type")) && obj.value(QStringLiteral("type")).toString() != QLatin1String("page")) {
                Error(at, QStringLiteral("a tab control holds pages only"));
                continue;
            }
            // Fills in the type for ReadNode, which requires one. `obj` is a local copy, so the
            // list itself is unchanged. ReadNode then treats the entry as a page: it may have a
            // "text", must have a "layout" and may not have an "id".
            obj.insert(QStringLiteral("type"), QStringLiteral("page"));
            if (auto page = ReadNode(obj, at, scope, Placement::None))
                tabs.children.push_back(std::move(*page));
        }
    }

    void ResolveStdButtons(ControlTemplate& node)
    {
        if (node.type == ControlType::PushButton && node.Flag(QStringLiteral("standard"))) {
            // Translated texts sit at a fixed distance from the base: for "cancel", with id
            // IDCANCEL, string kStdButtonTextBase + 2 is looked up.
            const unsigned textId = kStdButtonTextBase + static_cast<unsigned>(node.id);
            // Asks for the presence of the string, not for its content. A translation that defines
            // an empty text is used as written, and the English text steps in when the string is
            // absent.
            if (m_bundle.HasString(textId)) {
                node.text = m_bundle.String(textId);
            } else {
                for (const StdButton& b : kStdButtons)
                    if (b.id == node.id)
                        node.text = QString::fromLatin1(b.text);
            }
        }
        // Walks the whole tree, as a button row may sit inside nested layouts, group boxes or tab
        // pages.
        for (ControlTemplate& c : node.children)
            ResolveStdButtons(c);
    }

    // ---- menus ---------------------------------------------------------------------------

    void ReadMenu(const QString& file, qsizetype index, const QJsonObject& obj)
    {
        QString where;
        // Follows the same pattern as ReadDialog: with a bad id the items are still read for their
        // faults, and Keep drops the menu in the end.
        const std::optional<int> id = ReadTopId(obj, file, "menus", index, "menu", &where);
        const qsizetype errorsBefore = m_errors.size();
        MenuTemplate menu;
        menu.id = id.value_or(0);
        menu.file = file;
        RejectUnknownKeys(obj, where, {QLatin1String("id"), QLatin1String("items")});
        const QJsonValue items = obj.value(QStringLiteral("items"));
        if (!items.isArray()) {
            Error(where, QStringLiteral("\"items\" must be a list"));
        } else {
            const QJsonArray list = items.toArray();
            for (qsizetype i = 0; i < list.size(); ++i) {
                const QString at = QStringLiteral("%1: items[%2]").arg(where).arg(i);
                auto item = ReadMenuItem(list[i], at);
                if (!item)
                    continue;
                // A separator or a command read without fault is still refused here. ReadMenuItem
                // cannot judge this itself, because it serves the nested levels too, where both
                // are allowed.
                if (!item->IsPopup()) {
                    Error(at, QStringLiteral("the top level of a menu holds popups only"));
                    continue;
                }
                menu.items.push_back(std::move(*item));
            }
        }
        Keep(m_bundle.m_menus, m_menuWhere, id, errorsBefore, std::move(menu), file, where,
             QStringLiteral("menu %1 is already defined in %2"));
    }

    std::optional<MenuItem> ReadMenuItem(const QJsonValue& v, const QString& where)
    {
        if (!v.isObject()) {
            Error(where, QStringLiteral("must be an object"));
            return std::nullopt;
        }
        const QJsonObject obj = v.toObject();
        MenuItem item;
        // The presence of the key decides, so {"separator": false} is an error rather than an
        // ordinary item.
        if (obj.contains(QStringLiteral("separator"))) {
            if (obj.value(QStringLiteral("separator")) != QJsonValue(true) || obj.size() != 1) {
                Error(where, QStringLiteral("a separator is written {\"separator\": true} and nothing else"));
                return std::nullopt;
            }
            item.separator = true;
            return item;
        }
        // Having "items" makes an entry a popup, even with an empty list. "id", "checked" and
        // "disabled" then count as unknown keys, as they belong to commands.
        item.popup = obj.contains(QStringLiteral("items"));
        bool ok = true;
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const QString key = it.key();
            const bool known = key == QLatin1String("text") || key == QLatin1String("items") ||
                               (!item.popup && (key == QLatin1String("id") || key == QLatin1String("checked") ||
                                                key == QLatin1String("disabled")));
            // `ok` is lowered instead of returning, so the remaining keys, the text and the
            // children are still checked in the same run.
            if (!known) {
                Error(where, QStringLiteral("unknown key \"%1\"").arg(key));
                ok = false;
            }
        }
        const QJsonValue text = obj.value(QStringLiteral("text"));
        if (!text.isString() || text.toString().isEmpty()) {
            Error(where, QStringLiteral("a menu item needs a \"text\""));
            ok = false;
        }
        item.text = text.toString();
        if (item.popup) {
            const QJsonValue children = obj.value(QStringLiteral("items"));
            if (!children.isArray()) {
                Error(where, QStringLiteral("\"items\" must be a list"));
                return std::nullopt;
            }
            const QString at = QStringLiteral("%1 \"%2\"").arg(where, item.text);
            const QJsonArray list = children.toArray();
            for (qsizetype i = 0; i < list.size(); ++i) {
                // The texts of the popups become part of the position, as in `menu 129: items[0]
                // "&File": items[2]`, which helps to find an entry in a deep menu.
                auto child = ReadMenuItem(list[i], QStringLiteral("%1: items[%2]").arg(at).arg(i));
                if (child)
                    item.children.push_back(std::move(*child));
                else
                    ok = false;
            }
            // One faulty descendant drops the popup and, level by level, the popups around it. The
            // errors are already recorded, so Keep rejects the menu as a whole.
            return ok ? std::optional<MenuItem>(std::move(item)) : std::nullopt;
        }
        // A missing "id" is an undefined value, which ReadId refuses, so a command cannot go
        // without one.
        const auto id = ReadId(obj.value(QStringLiteral("id")), where, QStringLiteral("the command \"id\""));
        for (const char* flag : {"checked", "disabled"}) {
            const QJsonValue f = obj.value(QLatin1String(flag));
            if (!f.isUndefined() && !f.isBool()) {
                Error(where, QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(flag)));
                ok = false;
            }
        }
        if (!id || !ok)
            return std::nullopt;
        item.id = static_cast<unsigned>(*id);
        // An absent flag gives false. A value of another type has been refused above, so toBool()
        // does not hide a mistake here.
        item.checked = obj.value(QStringLiteral("checked")).toBool();
        item.disabled = obj.value(QStringLiteral("disabled")).toBool();
        return item;
    }

    // ---- accelerators --------------------------------------------------------------------

    void ReadAccelerators(const QString& file, qsizetype index, const QJsonObject& obj)
    {
        QString where;
        const std::optional<int> id = ReadTopId(obj, file, "accelerators", index, "accelerators", &where);
        const qsizetype errorsBefore = m_errors.size();
        AcceleratorTable table;
        table.id = id.value_or(0);
        table.file = file;
        RejectUnknownKeys(obj, where, {QLatin1String("id"), QLatin1String("keys")});
        const QJsonValue keys = obj.value(QStringLiteral("keys"));
        // There is no return here: toArray() gives an empty list for a wrong value, the loop does
        // nothing, and Keep drops the table because of the error.
        if (!keys.isArray())
            Error(where, QStringLiteral("\"keys\" must be a list"));
        const QJsonArray list = keys.toArray();
        std::map<QString, qsizetype> seen;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString at = QStringLiteral("%1: keys[%2]").arg(where).arg(i);
            const QJsonObject entry = list[i].toObject();
            if (!list[i].isObject()) {
                Error(at, QStringLiteral("must be an object"));
                continue;
            }
            RejectUnknownKeys(entry, at, {QLatin1String("key"), QLatin1String("command")});
            const QString keyText = entry.value(QStringLiteral("key")).toString();
            const QKeySequence key = QKeySequence::fromString(keyText, QKeySequence::PortableText);
            // A QKeySequence can hold several strokes: "Ctrl+K, Ctrl+C" has a count of 2 and is
            // refused. The count is tested before key[0] is looked at.
            if (keyText.isEmpty() || key.count() != 1 || key[0].key() == Qt::Key_unknown || key[0].key() == 0) {
                Error(at, QStringLiteral("\"%1\" is not one key (write it like \"Ctrl+Shift+S\" or \"F1\")").arg(keyText));
                continue;
            }
            const auto command = ReadId(entry.value(QStringLiteral("command")), at, QStringLiteral("\"command\""));
            if (!command)
                continue;
            // Different spellings of a key have one normal form, so "ctrl+s" and "Ctrl+S" are
            // recognised as the same key.
            const QString normal = key.toString(QKeySequence::PortableText);
            // `seen` belongs to one table, so another table may use the same key. An entry with a
            // bad command has been skipped above and does not reserve its key.
            if (const auto [it, added] = seen.emplace(normal, i); !added) {
                Error(at, QStringLiteral("the key %1 is already in keys[%2]").arg(normal).arg(it->second));
                continue;
            }
            table.entries.push_back(Accelerator{key, static_cast<unsigned>(*command)});
        }
        Keep(m_bundle.m_accels, m_accelWhere, id, errorsBefore, std::move(table), file, where,
             QStringLiteral("accelerators %1 are already defined in %2"));
    }

    LanguageBundle& m_bundle;
    std::map<unsigned, QString> m_stringWhere;   // string id -> file and line
    std::map<unsigned, QString> m_dialogWhere;   // dialog id -> file
    std::map<unsigned, QString> m_menuWhere;     // menu id -> file
    std::map<unsigned, QString> m_accelWhere;    // accelerator table id -> file
};

std::unique_ptr<LanguageBundle> LanguageBundle::LoadSources(const std::map<QString, QByteArray>& files, QString* error)
{
    // Nothing outside sees the bundle until the end, so a partly filled one is destroyed on
    // failure and does not reach the caller.
    auto bundle = std::make_unique<LanguageBundle>();
    Reader reader(*bundle);
    // std::map hands the files over sorted by name. Of two definitions of one id, the one in the
    // later name is thus reported, whatever order the files were found in.
    for (const auto& [name, data] : files)
        reader.ReadFile(name, data);
    reader.Finish();
    // Null and a non-empty *error go together, as do a bundle and a cleared *error. `error` may be
    // null when the caller does not want the text.
    if (!reader.m_errors.isEmpty()) {
        if (error)
            *error = reader.m_errors.join(QLatin1Char('\n'));
        return nullptr;
    }
    if (error)
        error->clear();
    return bundle;
}

namespace {

// The build leaves out hidden files and editor backups; loading a folder does the same.
bool IsSourceFileName(const QString& name)
{
    return !name.startsWith(QLatin1Char('.')) && !name.endsWith(QLatin1Char('~'));
}

void PrefixErrors(QString* error, const QString& prefix)
{
    if (!error || error->isEmpty())
        return;
    // The errors are joined one per line, so the text is split again to give each line the prefix:
    // "menus.json: menu 129: ..." becomes "en: menus.json: menu 129: ..." for the prefix "en".
    QStringList lines = error->split(QLatin1Char('\n'));
    for (QString& l : lines)
        l.prepend(prefix + QStringLiteral(": "));
    *error = lines.join(QLatin1Char('\n'));
}

// Reads every file below `root` (a folder or a resource path) by relative name.
std::map<QString, QByteArray> ReadTree(const QString& root, QStringList* faults)
{
    std::map<QString, QByteArray> files;
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!IsSourceFileName(it.fileName()))
            continue;
        QFile f(path);
        // Names are relative to the root and use forward slashes, such as "dialogs/goto.json". A
        // folder and a resource file with the same content therefore give the same names and the
        // same messages.
        const QString name = base.relativeFilePath(path);
        // Noted in *faults while the walk goes on, so that several unreadable files are named at
        // once. LoadTree turns the list into a failure.
        if (!f.open(QIODevice::ReadOnly)) {
            *faults << name + QStringLiteral(": cannot be read");
            continue;
        }
        files.emplace(name, f.readAll());
    }
    return files;
}

}  // namespace

// Builds a bundle from the files ReadTree found. Any file it could not read fails the whole
// bundle; every error line starts with `prefix` (the folder's or the bundle file's name).
std::unique_ptr<LanguageBundle> LanguageBundle::LoadTree(const std::map<QString, QByteArray>& files,
                                                         const QStringList& faults, const QString& prefix,
                                                         const QString& source, QString* error)
{
    QString fault;
    // Parses what could be read even when there are faults, so that errors in the other files show
    // up in the same run.
    auto bundle = LoadSources(files, &fault);
    if (!faults.isEmpty()) {
        fault = faults.join(QLatin1Char('\n')) + (fault.isEmpty() ? QString() : QStringLiteral("\n") + fault);
        // The readable files may have parsed without error. The reset keeps a bundle that lacks a
        // file from being returned.
        bundle.reset();
    }
    if (!bundle) {
        PrefixErrors(&fault, prefix);
        if (error)
            *error = fault;
        return nullptr;
    }
    // Set on success alone: the folder as passed to LoadFolder, or the absolute path of the file
    // in LoadFile.
    bundle->m_source = source;
    if (error)
        error->clear();
    return bundle;
}

std::unique_ptr<LanguageBundle> LanguageBundle::LoadFolder(const QString& folder, QString* error)
{
    const QString prefix = QFileInfo(folder).fileName();
    // Without this test a wrong path would go unnoticed: ReadTree would find no files, and
    // LoadSources accepts an empty set and returns an empty bundle.
    if (!QFileInfo(folder).isDir()) {
        if (error)
            *error = folder + QStringLiteral(": no such folder");
        return nullptr;
    }
    QStringList faults;
    const std::map<QString, QByteArray> files = ReadTree(folder, &faults);
    return LoadTree(files, faults, prefix, folder, error);
}

std::unique_ptr<LanguageBundle> LanguageBundle::LoadFile(const QString& rccPath, QString* error)
{
    const QFileInfo info(rccPath);
    // Sets the message if one is wanted and returns nullptr, which converts to the empty
    // unique_ptr, so each early exit is one statement.
    auto fail = [&](const QString& what) {
        if (error)
            *error = rccPath + QStringLiteral(": ") + what;
        return nullptr;
    };
    if (!info.isFile())
        return fail(QStringLiteral("no such file"));
    // Each load maps the file under a root of its own, so that bundles never mix.
    static std::atomic<int> loads{0};
    // The counter is atomic, so loads on different threads get different roots as well: the first
    // is /kes/bundle-load/1, the next /kes/bundle-load/2.
    const QString mapRoot = QStringLiteral("/kes/bundle-load/%1").arg(++loads);
    const QString absolute = info.absoluteFilePath();
    if (!QResource::registerResource(absolute, mapRoot))
        return fail(QStringLiteral("not a resource bundle"));
    QStringList faults;
    // The leading colon turns the root into a resource path, which QDirIterator and QFile read
    // like a folder.
    const std::map<QString, QByteArray> files = ReadTree(QLatin1Char(':') + mapRoot, &faults);
    // By now the contents are held in byte arrays and ReadTree has closed its files, so the
    // mapping is no longer needed. The path and root must be the same as at registration; parsing
    // follows afterwards, so its errors cannot leave the resource registered.
    QResource::unregisterResource(absolute, mapRoot);
    return LoadTree(files, faults, info.fileName(), absolute, error);
}

// An undefined id gives an empty text, just like a string defined as empty. HasString tells the
// two apart.
QString LanguageBundle::String(unsigned id) const
{
    const auto it = m_strings.find(id);
    return it == m_strings.end() ? QString() : it->second;
}

bool LanguageBundle::HasString(unsigned id) const
{
    return m_strings.count(id) != 0;
}

// Points into the bundle's map and stays valid as long as the bundle exists and the entry is not
// removed. Null means that no menu has this id.
const MenuTemplate* LanguageBundle::Menu(unsigned id) const
{
    const auto it = m_menus.find(id);
    return it == m_menus.end() ? nullptr : &it->second;
}

// The same holds as for Menu: null for an unknown id, otherwise a pointer that must not outlive
// the bundle.
const AcceleratorTable* LanguageBundle::Accelerators(unsigned id) const
{
    const auto it = m_accels.find(id);
    return it == m_accels.end() ? nullptr : &it->second;
}

// Also borrowed from the bundle. The template's standard buttons have their texts already, as
// LoadSources runs Finish before it returns.
const DialogTemplate* LanguageBundle::Dialog(unsigned id) const
{
    const auto it = m_dialogs.find(id);
    return it == m_dialogs.end() ? nullptr : &it->second;
}

}  // namespace platform::framework
