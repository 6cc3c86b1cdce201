/*
 * Shortens a text until the caller's measuring accepts it, by halving where longer prefixes never
 * fit better, otherwise by one character at a time.
 */
#include "TextFit.h"

QString FitTextWith(const QString& text, const QString& ellipsis, bool monotone,
                    const std::function<bool(const QString&)>& fits)
{
    if (fits(text))
        return text;
    if (!monotone) {
        QString candidate = text;
        for (int keep = int(text.size()) - 1; keep >= 0; --keep) {
            candidate = text.left(keep) + ellipsis;
            if (fits(candidate))
                break;
        }
        return candidate;
    }
    int lo = -1, hi = int(text.size()) - 1;  // lo: fits (-1: nothing does), hi: largest untried
    // Rounding mid up keeps it above lo, so each step advances: lo 3 and hi 4 give 4.
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fits(text.left(mid) + ellipsis))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo < 0 ? ellipsis : text.left(lo) + ellipsis;
}
