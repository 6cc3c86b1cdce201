#pragma once

#include <QColor>
#include <QSize>

#include <functional>

class CKesDoc;

// Records with stored thumbnails for the thumbnail cache and view tests.
namespace kes::test {

// The plain colour of record id's thumbnail.
QColor ThumbColour(int id);
// Adds records 1..count to the document's collection, record id named "r<id>.jpg" (or what
// name gives) with a stored JPEG thumbnail of size(id) in ThumbColour(id) (none for an empty
// size), and reopens the main set. False on the first failure.
bool AddThumbRecords(CKesDoc* doc, int count, const std::function<QSize(int)>& size,
                     const std::function<QString(int)>& name = {});

}  // namespace kes::test
