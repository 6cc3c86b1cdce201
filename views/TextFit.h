#pragma once

#include <QString>

#include <functional>

// The one rule for fitting a text into a box: the text shortened from its end, with the
// ellipsis appended, until `fits` accepts it; the ellipsis alone when no character is left.
// `monotone` says that a longer prefix never fits where a shorter one does not (single-line
// measuring), so the longest fitting prefix can be found by halving; wrapped text may break
// differently for a longer prefix and is walked one character at a time.
QString FitTextWith(const QString& text, const QString& ellipsis, bool monotone,
                    const std::function<bool(const QString&)>& fits);
