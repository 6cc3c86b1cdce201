/*
 * Shortens a text in two steps: a walk over UTF-16 units finds where the code point limit falls,
 * then the cut moves back to a grapheme boundary.
 */
#include "Value.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace platform::odbc {

QString CutToCharacters(const QString& text, int maxCharacters)
{
    if (maxCharacters <= 0)
        return QString();
    if (text.size() <= maxCharacters)
        return text;  // fewer units than the limit: fewer code points too
    qsizetype end = 0;
    int points = 0;
    while (end < text.size() && points < maxCharacters) {
        end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
        ++points;
    }
    if (end >= text.size())
        return text;
    // With a limit of 1, "e" plus a combining accent stops at unit 1, inside the grapheme, and
    // backs up to 0: the result is empty.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(end);
    if (!graphemes.isAtBoundary())
        end = graphemes.toPreviousBoundary();
    return text.left(std::max<qsizetype>(end, 0));
}

}  // namespace platform::odbc
