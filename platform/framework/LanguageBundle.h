#pragma once

// Language bundles: the dialog templates, menus, accelerator tables and string table of one
// language, addressed by numeric id.
//
// SOURCES. One folder per language, resources/lang/<Language>/ (English, French, German,
// Italian, Spanish), with any sub-folders. The build packs each folder into one Qt binary
// resource file <resource folder>/lang/kes<Language>.rcc; every file of the folder goes in
// under its path relative to the folder. Two kinds of file are allowed, told apart by their
// extension; any other file is an error. Files are UTF-8.
//
// *.strings: the string table, one string a line:
//     # a comment line (a '#' later in a line is part of the text)
//     0xE000  Kestrela 4
//     30300   Unexpected Error
//     30001   The file "%s" cannot be read.\nIt may be damaged.
//     30002   "  a text with leading or trailing blanks  "
//     30003   ""
//   The id (decimal, or hexadecimal with 0x; 1 to 65535) is followed by blanks and the text,
//   which runs to the end of the line with trailing blanks dropped. A text that begins with a
//   double quote must be one quoted string. Escapes: \n \t \r \\ \" (any other is an error).
//   Several files of a language are merged; an id defined twice, in one file or two, is an
//   error.
//
// *.json: one object with any of the arrays "dialogs", "menus" and "accelerators". Ids are
//   JSON integers or texts "0x...". Unknown keys anywhere are errors.
//
//   "menus": [ { "id": 1, "items": [ <popup>, ... ] } ]
//     The top level of a menu holds popups only (a context menu is a menu with one popup).
//     popup:     { "text": "&File", "items": [ <item>, ... ] }
//     command:   { "text": "&Open...\tCtrl+O", "id": 57601, "checked": false, "disabled": false }
//     separator: { "separator": true }
//     '&' marks the mnemonic; text after a tab is the shortcut shown beside the item (the key
//     itself comes from the accelerator table of the same id).
//
//   "accelerators": [ { "id": 1, "keys": [ { "key": "Ctrl+N", "command": 57600 } ] } ]
//     Keys are Qt's portable key texts ("Ctrl+Shift+S", "F1", "Del"), one key each; a key
//     listed twice in one table is an error.
//
//   "dialogs": [ { "id": 174, "caption": "Go To Record", "kind": "dialog", "size": [260, 90],
//                  "layout": <layout> } ]
//     kind: "dialog" (default), "page" (a property page) or "form" (a form view). size: the
//     initial size in pixels (optional; the layout's minimum wins).
//
//   Layouts: { "type": T, "items": [ ... ], "margins": 9 or [l, t, r, b], "spacing": 6 }
//     "vbox", "hbox": items in a column or a row.
//     "grid": items carry "row" and "column" (and "rowSpan", "columnSpan");
//             "columnStretch" / "rowStretch": lists of stretch factors.
//     "form": rows of a label and a field: an item with "label": "&Name:" (and "labelId")
//             gets a label beside it (the label's mnemonic focuses the item); an item
//             without one spans the row.
//     "buttons": a row of push buttons pushed to the right. Items are button objects or the
//             names "ok", "cancel", "abort", "retry", "ignore", "yes", "no", "close", "help",
//             which stand for buttons with the ids 1 to 9 ("ok" being the default button)
//             and the text of string 0xEF00 + id of the same bundle (English when absent).
//     { "type": "stretch", "factor": 1 } and { "type": "spacing", "size": 12 } fill space.
//     Any item of a box may carry "stretch" (its stretch factor) and "align" ("left",
//     "right", "center", "top", "bottom").
//
//   Controls: { "type": T, "id": 1008, "text": "...", ... }. Every control takes "enabled",
//   "visible", "tooltip", "group", "minWidth", "minHeight", "maxWidth", "maxHeight". The id
//   is 1 to 65535, unique within the template; -1 (the default for "label", "groupbox",
//   "picture", "frame" and "hline", required for every other type) marks an anonymous one.
//     label     QLabel: text, wrap. A label whose text has a mnemonic focuses the next
//               control of the template.
//     edit      QLineEdit: text, readonly, password, maxLength, number (digits only).
//     multiline QPlainTextEdit (QTextEdit with "rich": true): text, readonly, wrap.
//     button    QPushButton: text, default.
//     check     QCheckBox: text, tristate.
//     radio     QRadioButton: text. Radio buttons form groups in template order: a radio
//               button with "group": true starts a new group, and so does the first radio
//               button after any other control with "group": true; the others join the
//               group before them. Buttons of one group exclude each other.
//     groupbox  QGroupBox: text, layout (required).
//     combo     QComboBox: editable (false: a drop-down list), items.
//     list      QListWidget: items, selection ("single", "multi", "extended", "none").
//     slider    QSlider: min, max, value, orientation ("horizontal", "vertical"),
//               tickInterval, pageStep.
//     progress  QProgressBar: min, max, value, textVisible.
//     spin      QSpinBox: min, max, value, step.
//     tree      QTreeWidget: columns (header texts), headerHidden.
//     tabs      QTabWidget: pages, a list of { "text": "&General", "layout": <layout> }.
//     picture   QLabel showing a picture of the program's resources: image (its name under
//               the program's resources), scaled.
//     frame     QFrame: shape ("box", "panel", "styled", "none"), shadow ("plain",
//               "raised", "sunken"), layout (optional).
//     hline     a horizontal line.
//     custom    a placeholder QWidget that code replaces or fills: class (required), its
//               object name.
//
// Loading checks all of this and reports every fault with the file and the item; a bundle
// with any fault is not used.

#include "Ids.h"

#include <QKeySequence>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <memory>
#include <vector>

class QByteArray;

namespace platform::framework {

// What a template node makes: a layout, a control, or a page of a tab control.
enum class ControlType {
    VBox, HBox, Grid, Form, Buttons, Stretch, Spacing,
    Label, Edit, MultilineEdit, PushButton, CheckBox, RadioButton, GroupBox, ComboBox, ListBox,
    Slider, Progress, SpinBox, Tree, Tabs, Picture, Frame, HLine, Custom,
    Page,
};

bool IsLayoutType(ControlType type);
QString ControlTypeName(ControlType type);  // the name used in template files

// One node of a dialog template. Layout nodes hold their items in `children`; a group box, a
// frame with a layout and a tab page hold exactly one layout node there; a tab control holds
// its pages. Other controls have no children. `properties` holds only the checked keys of the
// node's type, with values already converted (bool, int, QString, QStringList, or a list of
// ints for margins and stretch factors).
struct ControlTemplate {
    ControlType type = ControlType::VBox;
    int id = -1;                               // -1: anonymous
    QString text;
    QVariantMap properties;
    std::vector<ControlTemplate> children;

    bool Flag(const QString& key, bool def = false) const;
    int Int(const QString& key, int def = 0) const;
    QString Text(const QString& key) const;
    QStringList List(const QString& key) const;
    bool Has(const QString& key) const { return properties.contains(key); }
};

enum class DialogKind { Dialog, Page, Form };

struct DialogTemplate {
    unsigned id = 0;
    QString caption;
    DialogKind kind = DialogKind::Dialog;
    QSize size;                                // invalid when the template gives none
    ControlTemplate layout;                    // the root layout
    QString file;                              // source file, for messages
};

// One item of a menu: a command (id != 0), a separator or a popup (IsPopup()).
struct MenuItem {
    unsigned id = 0;
    QString text;
    bool separator = false;
    bool popup = false;
    bool checked = false;
    bool disabled = false;
    std::vector<MenuItem> children;            // the items of a popup

    bool IsPopup() const { return popup; }
};

// A menu: its top-level items are popups (the menu bar's menus, or a context menu's one
// popup).
struct MenuTemplate {
    unsigned id = 0;
    std::vector<MenuItem> items;
    QString file;
};

struct Accelerator {
    QKeySequence key;                          // exactly one key combination
    unsigned command = 0;
};

struct AcceleratorTable {
    unsigned id = 0;
    std::vector<Accelerator> entries;          // no key twice
    QString file;
};

// The first string id of the standard button texts: string kStdButtonTextBase + IDOK is the
// text of an OK button, and so on up to IDHELP.
inline constexpr unsigned kStdButtonTextBase = 0xEF00;

// The loaded content of one language. Immutable once loaded; every id is unique within its
// kind, and every template passed the checks described at the top of this file.
class LanguageBundle {
public:
    // Loads a packed bundle file. Null on failure, with every fault in *error.
    static std::unique_ptr<LanguageBundle> LoadFile(const QString& rccPath, QString* error = nullptr);
    // Loads a language's source folder as the build would pack it.
    static std::unique_ptr<LanguageBundle> LoadFolder(const QString& folder, QString* error = nullptr);
    // Loads from file contents by relative name (the extension decides the kind).
    static std::unique_ptr<LanguageBundle> LoadSources(const std::map<QString, QByteArray>& files,
                                                       QString* error = nullptr);

    QString String(unsigned id) const;          // empty when absent
    bool HasString(unsigned id) const;
    const MenuTemplate* Menu(unsigned id) const;
    const AcceleratorTable* Accelerators(unsigned id) const;
    const DialogTemplate* Dialog(unsigned id) const;

    const std::map<unsigned, QString>& Strings() const { return m_strings; }
    const std::map<unsigned, MenuTemplate>& Menus() const { return m_menus; }
    const std::map<unsigned, AcceleratorTable>& AcceleratorTables() const { return m_accels; }
    const std::map<unsigned, DialogTemplate>& Dialogs() const { return m_dialogs; }

    QString Source() const { return m_source; }  // the file or folder it came from

private:
    class Reader;

    // The common end of LoadFile and LoadFolder.
    static std::unique_ptr<LanguageBundle> LoadTree(const std::map<QString, QByteArray>& files,
                                                    const QStringList& faults, const QString& prefix,
                                                    const QString& source, QString* error);

    std::map<unsigned, QString> m_strings;
    std::map<unsigned, MenuTemplate> m_menus;
    std::map<unsigned, AcceleratorTable> m_accels;
    std::map<unsigned, DialogTemplate> m_dialogs;
    QString m_source;
};

}  // namespace platform::framework
