#pragma once

#include <cstdint>

// A window that lists a document's records (thumbnail grid, grid list): the record at the top
// of what it shows, -1 when none. A newly opened list window starts at the other's top record.
class IRecordListView {
public:
    virtual ~IRecordListView() = default;
    virtual std::int32_t GetTopRecordID() const = 0;
};

// A window that shows one record (Info Sheet, keywords, full image): the record it shows. Such
// a view reads the record from its document's m_nWindowRecord when it is first updated, and
// switches to another one on HINT_SHOW_RECORD.
class IRecordWindow {
public:
    virtual ~IRecordWindow() = default;
    virtual std::int32_t GetWindowRecordID() const = 0;
    // Saves what the user changed in the window, before the window or its document closes.
    // False when the edits could not be kept (an invalid value, a failed save; the user was
    // told): the close is then refused.
    virtual bool SaveRecordWindow() { return true; }
};

// The row report window's view: asked by the document before the window closes to keep its
// settings as the collection's last ones and to stop its preview. False keeps the window.
class IReportWindow {
public:
    virtual ~IReportWindow() = default;
    virtual bool SaveAndStopPreview() = 0;
};
