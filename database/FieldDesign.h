#pragma once

#include "CollectionSchema.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <vector>

namespace platform::registry {
class Profile;
}

// Field types of a custom design, as the designs are stored.
inline constexpr int FIELD_TYPE_TEXT = 0;
inline constexpr int FIELD_TYPE_DATETIME = 1;
inline constexpr int FIELD_TYPE_LONG = 2;
inline constexpr int FIELD_TYPE_BIT = 3;

inline constexpr int FIELD_DESIGN_MAX_FIELDS = 240;   // a design holds at most this many fields
inline constexpr int FIELD_NAME_MAX_LENGTH = 31;      // names are cut to this length
inline constexpr int FIELD_TEXT_MAX_SIZE = 255;
inline constexpr int FIELD_INDEX_HINT = 10;           // the indexed box is offered while fewer are indexed
inline constexpr int FIELD_ROW_WARN_ADD = 16000;      // row-size estimate that warns while adding
inline constexpr int FIELD_ROW_WARN_LOAD = 1600;      // row-size estimate that warns on loading

// Where designs are stored: "DBTemplates" \ "Template0", "Template1", ...
inline constexpr const char* DBTEMPLATES_SECTION = "DBTemplates";
inline constexpr const char* DBTEMPLATE_ENTRY_FORMAT = "Template%d";
inline constexpr const char* DBTEMPLATE_UNNAMED = "~SAVED~";  // a design saved without a name

// One stored design as listed.
struct StoredDesign {
    int slot = 0;       // n of "Template<n>"
    QString name;       // between the two quotes
    QString fields;     // the rest: "[name]type,indexed,size;" per field
};

// A custom field design: the fields in order, the running row-size estimate and the stored
// form of designs.
//
// Invariants: the four field arrays have one entry per field, in design order; sizes are 0
// for fields other than text and the indexed flag is 0 for yes/no fields; m_nRowSize is the
// sum of FieldCost over the fields. Names are kept as they were added or stored; whether the
// design can be created is decided by BuildColumnsSql alone, so no design reaches CREATE TABLE
// with a name the engines refuse, a name twice, or a type no column has.
//
// The stored value of a design is "'" + name + "'" then, per field, "[" name "]" type ","
// indexed "," size ";" with decimal numbers, e.g. 'Photos'[Title]0,1,80;[Taken]1,0,0;
class CFieldDesign {
public:
    int GetCount() const { return int(m_names.size()); }
    // The field with that name, ignoring case; -1 when none.
    int Find(const QString& name) const;
    // Appends a field: the size is kept for text only, the indexed flag never for yes/no.
    void Append(const QString& name, int type, int size, bool indexed);
    void RemoveAt(int index);
    void Swap(int a, int b);
    void Clear();
    int CountIndexed() const;
    void SetIndexed(int index, bool indexed);

    // What a field adds to the row-size estimate: size + 5 for text, 20 for a date, 8 for a
    // number or yes/no, 0 for an unknown type.
    static int FieldCost(int type, int size);

    // The user columns and index statements of the design. False, with the reason, when a
    // field cannot be created as it stands.
    bool BuildColumnsSql(FieldLayout* layout, QString* reason = nullptr) const;

    // The name as the designer adds it: cut to 31 characters and, when it is reserved or
    // begins with a digit, wrapped in underscores (*wrapped tells).
    static QString CheckedName(const QString& name, bool* wrapped = nullptr);
    // True for TAGS, the system fields, ID, the SQL words of the Part's list and the words the
    // program's engines reserve beyond them, ignoring case.
    static bool IsReservedName(const QString& name);
    // The letters and digits a field name may hold (underscores come only from wrapping).
    static bool IsNameCharacter(QChar c);

    // "[name]type,indexed,size;" for every field.
    QString FieldsPart() const;
    QString StoredValue(const QString& designName) const { return QLatin1Char('\'') + designName + QLatin1Char('\'') + FieldsPart(); }
    // Replaces the fields with a stored field part, read field by field up to the first that
    // does not fit the form.
    void LoadFieldsPart(const QString& fields);
    // A name for the next field from the format (string 27776, one number).
    QString ProposeName(const QString& format) const;
    // The line of a field in the designer's list: name, "*" or a blank, a tab, the type's text
    // and, for text, "(" size ")".
    QString ListLine(int index, const QStringList& typeTexts) const;

    // ---- stored designs -----------------------------------------------------------------------
    // Name and field part of a stored value; false when it is empty, does not begin with "'",
    // has no second "'" or an empty name.
    static bool ParseStoredValue(const QString& value, QString* name, QString* fields);
    // The stored designs from "Template0" upwards, up to the first slot that is missing or
    // does not parse.
    static std::vector<StoredDesign> ReadStoredDesigns(const platform::registry::Profile& profile);
    // Writes the design under the name: into the slot of a stored design of that name (ignoring
    // case), else the first empty or unreadable slot, else a new one. False when the store
    // refused the write (nothing else changed) or the design has no fields.
    bool Save(platform::registry::Profile& profile, const QString& designName) const;
    // The slot of a stored design by name (ignoring case), read up to the first empty slot;
    // -1 when none.
    static int FindStoredSlot(const platform::registry::Profile& profile, const QString& designName);
    // Empties a slot; false when the store refused.
    static bool DeleteStored(platform::registry::Profile& profile, int slot);
    static QString SlotEntry(int slot);

    QStringList m_names;                 // field names, in design order
    QVector<std::int16_t> m_types;       // FIELD_TYPE_*
    QVector<std::int16_t> m_sizes;       // text sizes; 0 for other types
    QVector<std::int16_t> m_indexed;     // 0 or 1; always 0 for yes/no
    int m_nRowSize = 0;                  // the row-size estimate
};
