#pragma once

#include "app/EditCtrl.h"
#include "platform/framework/Dialog.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>

class CKesDoc;
class QComboBox;
class QScrollBar;

// A label box of the field labels dialog: a plain edit control that leaves Down, Up, Page Up and
// Page Down to the dialog, which hears of each repetition of the key with the repetitions left.
class CLabelEdit : public CEditCtrl {
    Q_OBJECT
public:
    explicit CLabelEdit(QWidget* parent = nullptr);

    std::function<void(int key, int remaining)> m_onKey;  // the dialog's key handler

protected:
    bool OnKeyDown(QKeyEvent* event) override;
};

// The field labels dialog (template 145): eight rows at a time of the main record set's fields
// after TAGS, each with its column name and type, its label and whether it is hidden; the field
// shown under thumbnails; the long text's caption. Row i shows field m_nPos + i (column
// m_nPos + i + 1). The working copies take the rows' contents whenever the rows are scrolled,
// so that nothing typed is lost; only OK writes them into the record set.
class CFieldLabelsDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 145;
    static constexpr int IDC_HEADING = 1316;
    static constexpr int IDC_LONG_TEXT_CAPTION = 1079;
    static constexpr int IDC_CAPTION_FIELD = 1025;
    static constexpr int IDC_SCROLL = 1076;
    static constexpr int IDC_FIRST_HIDE = 1067;         // row i: 1067 + i
    static constexpr int IDC_FIRST_DESCRIPTION = 1059;  // row i: 1059 + i
    static constexpr int kRows = 8;
    static constexpr int kPage = 7;                     // fields one page moves
    static constexpr int kLabelLength = 63;
    static const int kLabelIds[kRows];                  // the label boxes, row by row

    explicit CFieldLabelsDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    // The label boxes' key handler (Page Up, Page Down, Up, Down).
    void OnLabelKey(int key);
    // Scrolls to the first field `position` (clamped); the rows are collected first.
    void ScrollTo(int position);

    int Position() const { return m_nPos; }
    int ScrollMaximum() const;
    CLabelEdit* LabelBox(int row) const;
    QComboBox* CaptionBox() const;

    CKesDoc* m_pDoc = nullptr;   // the collection document; set before DoModal

private:
    int RowCount() const { return std::min(m_nFields, kRows); }
    int FocusedRow() const;      // -1 when no label box has the focus
    void FillRows();
    void FillCaptionBox();
    void CollectRows();
    void OnLabelChanged(int row);

    QStringList m_labels;              // one per field: column k + 1
    QVector<std::uint16_t> m_hidden;   // parallel to the labels
    QScrollBar* m_pScroll = nullptr;
    int m_nFields = 0;                 // columns after TAGS
    int m_nPos = 0;                    // the first field shown
    bool m_bLoading = false;           // the rows are being filled: change notices are ignored
};

// The strings of the field labels.
inline constexpr unsigned IDS_ALL_FIELDS_HIDDEN = 30294;
inline constexpr unsigned IDS_LONG_TEXT_CAPTION_EMPTY = 30295;
inline constexpr unsigned IDS_FIELD_LABELS_CAPTION = 30313;
inline constexpr unsigned IDS_FIELD_LABELS_NOT_SAVED = 30314;
// The long text's caption when none was given.
inline constexpr const char* kDefaultLongTextCaption = "Description";
