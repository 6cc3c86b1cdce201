#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <variant>

namespace platform::odbc {

// A date and time with the fields of the ODBC timestamp structure.
struct Timestamp {
    std::int16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint32_t fraction = 0;  // nanoseconds

    friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// One value that travels to or from the engine. Text is Unicode inside the program and UTF-8
// on the wire; bytes go as binary unless the column they meet holds characters.
using Value = std::variant<std::monostate, std::int32_t, bool, QString, QByteArray, Timestamp>;

inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// The text cut to at most `maxCharacters` characters, counted as the engines count them (code
// points, not UTF-16 units), and ended after a whole character as the reader sees one (a
// letter keeps its accents, a pair of surrogates stays together); the text itself when it fits.
QString CutToCharacters(const QString& text, int maxCharacters);

}  // namespace platform::odbc
