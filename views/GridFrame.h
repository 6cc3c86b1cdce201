#pragma once

#include "platform/framework/ChildFrame.h"

#include <QVector>

#include <cstdint>
#include <functional>
#include <vector>

class CGridHeaderBar;
class CGridView;
class CKesDoc;

// The frame of a grid view: the column header across its top (20 pixels) with the view
// under it, the column layout kept in the collection document, and the placement remembered
// for the collection ("ListViewPos").
class CGridFrame : public platform::framework::ChildFrame {
    Q_OBJECT
public:
    static constexpr const char* PLACEMENT_ENTRY = "ListViewPos";
    static constexpr int kHeaderHeight = 20;

    CGridFrame();

    // The header and the client area that holds it above the view; once.
    void OnCreate();
    void ActivateFrame() override;
    void OnDestroy() override;
    void OnUpdateFrameTitle() override;
    virtual void OnColumnsChanged(int first, int last);
    virtual void OnSortRequest(int column);

    // The header's columns from the document's stored layout.
    void BuildColumns(bool notify);
    // The header's columns into the document's layout; a change is saved to the collection
    // file at once (not for a read-only one).
    void SaveColumnLayout();

    // The columns a stored layout gives: each visible field once, stored ones first in their
    // order, then the other visible fields from 1 on. visible(f) says whether field f shows.
    struct Column {
        int field, width;
        bool operator==(const Column&) const = default;
    };
    static std::vector<Column> StoredColumns(const QVector<std::uint16_t>& order, const QVector<std::uint16_t>& widths,
                                             int fieldCount, const std::function<bool(int)>& visible);

    CGridHeaderBar* GetHeader() const { return m_pHeader; }
    CGridView* GetGridView() const;
    CKesDoc* GetLayoutDocument() const;  // the document, or a portfolio's collection document

    bool m_bFirstActivation = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceChildren();
    CGridHeaderBar* m_pHeader = nullptr;
    QWidget* m_pClient = nullptr;  // holds the header and the view
    QRect m_normalRect;
};
