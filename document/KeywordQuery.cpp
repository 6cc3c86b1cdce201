/*
 * Builds keyword queries as text lines, turns them into groups of signed identifiers and carries
 * them to and from bytes. AddQueryTerm and DeleteQueryLine edit the lines, and ParseQueryLines
 * reads them back, relying on the tab that stands before each term. KeywordGroupsFor makes the
 * same kind of groups straight from a selection, without lines. Nothing is kept between calls: the
 * lines belong to the caller, and the two reading functions fill a local result that they hand
 * over only when all of it was good.
 */
#include "KeywordQuery.h"

#include "CountedText.h"

namespace {

const QString kTab = QStringLiteral("\t");
const QString kAndWord = QStringLiteral("AND ");
const QString kNotWord = QStringLiteral("NOT ");
const QString kOrWord = QStringLiteral("OR");

}  // namespace

KeywordQuery KeywordGroupsFor(const std::vector<std::int32_t>& kids, KeywordCombination combination)
{
    KeywordQuery groups;
    const bool negated = combination == KeywordCombination::AndNot || combination == KeywordCombination::OrNot;
    const bool oneGroup = combination == KeywordCombination::And || combination == KeywordCombination::AndNot;
    for (const std::int32_t kid : kids) {
        // For identifiers 3 and 5, And gives {{3, 5}} and OrNot gives {{-3}, {-5}}. No identifiers
        // give no groups, not one empty group.
        if (groups.empty() || !oneGroup)
            groups.emplace_back();
        groups.back().push_back(negated ? -kid : kid);
    }
    return groups;
}

int AddQueryTerm(QStringList& lines, int selected, QueryTerm term, const QString& keyword)
{
    const bool negated = term == QueryTerm::AndNot || term == QueryTerm::OrNot;
    const QString not_ = negated ? kNotWord : QString();
    if (lines.isEmpty()) {
        lines << kTab + not_ + keyword;
        return 0;
    }
    if (term == QueryTerm::And || term == QueryTerm::AndNot) {
        // The list is not empty here, so the last line is a valid fallback when `selected` is -1
        // or past the end.
        const int line = selected >= 0 && selected < lines.size() ? selected : int(lines.size()) - 1;
        lines[line] += kTab + kAndWord + not_ + keyword;
        return line;
    }
    lines << kOrWord + kTab + not_ + keyword;
    return int(lines.size()) - 1;
}

void DeleteQueryLine(QStringList& lines, int line)
{
    if (line < 0 || line >= lines.size())
        return;
    lines.removeAt(line);
    // Only the word goes and the tab stays, since ParseQueryLines finds terms by their tabs:
    // "OR\tbeach" becomes "\tbeach".
    if (line == 0 && !lines.isEmpty() && lines[0].startsWith(kOrWord + kTab))
        lines[0].remove(0, kOrWord.size());
}

bool ParseQueryLines(const QStringList& lines, const KeywordLookup& find, KeywordQuery* groups, QString* missing)
{
    groups->clear();
    KeywordQuery read;
    for (const QString& line : lines) {
        KeywordGroup group;
        // Whatever precedes the first tab is skipped unchecked, which is how "OR" is passed over.
        qsizetype at = line.indexOf(QLatin1Char('\t'));
        bool firstTerm = true;
        while (at >= 0) {
            const qsizetype next = line.indexOf(QLatin1Char('\t'), at + 1);
            // In "\tsea\tAND NOT boat" the first pass has at 0 and next 4, giving the 3 characters
            // "sea"; the second has at 4 and no next tab, giving the 12 characters up to the end.
            const QString raw = line.mid(at + 1, (next < 0 ? line.size() : next) - at - 1);
            QString term = raw;
            bool skippedAnd = false;
            if (term.startsWith(kAndWord)) {
                term.remove(0, kAndWord.size());
                skippedAnd = true;
            }
            const QString beforeNot = term;
            const bool negated = term.startsWith(kNotWord);
            if (negated)
                term.remove(0, kNotWord.size());
            // The reading with the words taken off is tried first; the fallbacks below run only
            // when it finds nothing, going from the shorter text to the whole raw term.
            std::int32_t kid = term.isEmpty() ? 0 : find(term);
            bool neg = negated;
            // A keyword that itself begins with one of the words.
            if (kid < 1 && negated && !beforeNot.isEmpty() && (kid = find(beforeNot)) > 0)
                neg = false;
            if (kid < 1 && skippedAnd && firstTerm && (kid = find(raw)) > 0)
                neg = false;
            if (kid < 1) {
                if (missing)
                    *missing = term.isEmpty() ? raw : term;
                return false;
            }
            group.push_back(neg ? -kid : kid);
            firstTerm = false;
            at = next;
        }
        // A line without a tab has no terms and fails the whole query.
        if (group.empty()) {
            if (missing)
                *missing = line;
            return false;
        }
        read.push_back(std::move(group));
    }
    *groups = std::move(read);
    return true;
}

QString ShortenToKeyword(const QString& typed, const QStringList& keywords, bool* shortened)
{
    QString text = typed;
    auto matches = [&] { return FirstKeywordStarting(keywords, text) >= 0; };
    // An empty text begins any keyword, so the loop cuts everything only when no keyword shares
    // even the first character, or the list is empty.
    while (!text.isEmpty() && !matches())
        text.chop(1);
    if (shortened)
        *shortened = text.size() != typed.size();
    return text;
}

int FirstKeywordStarting(const QStringList& keywords, const QString& text)
{
    // List order decides between several matches; an empty text gives row 0 of a list that has
    // rows.
    for (qsizetype i = 0; i < keywords.size(); ++i)
        if (keywords[i].startsWith(text, Qt::CaseInsensitive))
            return int(i);
    return -1;
}

int KeywordEqualTo(const QStringList& keywords, const QString& text)
{
    for (qsizetype i = 0; i < keywords.size(); ++i)
        if (keywords[i].compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QByteArray WriteKeywordQuery(const QStringList& lines)
{
    CountedTextWriter w;
    w.U16(std::uint16_t(lines.size() & 0xFFFF));
    for (const QString& line : lines)
        w.Text(line);
    return w.Bytes();
}

bool ReadKeywordQuery(QByteArrayView bytes, QStringList* lines)
{
    lines->clear();
    if (bytes.size() > kMaxKeywordQuerySize)
        return false;
    CountedTextReader r(bytes);
    const int n = r.U16();
    QStringList read;
    for (int i = 0; i < n && r.Ok(); ++i) {
        const QString line = r.Text();
        // The text is judged only if it was read whole; a failed read ends the loop and is
        // reported by the check after it.
        if (r.Ok() && !line.contains(QLatin1Char('\t')))
            return false;
        read << line;
    }
    if (!r.Ok())
        return false;
    *lines = std::move(read);
    return true;
}
