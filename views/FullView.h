#pragma once

#include "FullViewGeometry.h"

#include "app/DateTimeValue.h"
#include "document/RecordWindows.h"

#include "platform/framework/ScrollView.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CFullFrame;
class CKesDoc;
class CMediaBar;
class DIB;

// Commands of the full-image window.
inline constexpr unsigned ID_FULL_SIZE_TO_IMAGE = 27783;   // size the window to the image
inline constexpr unsigned ID_FULL_ZOOM_IN_TOOL = 27784;
inline constexpr unsigned ID_FULL_ZOOM_OUT_TOOL = 27785;
inline constexpr unsigned ID_FULL_FIT_AND_SIZE = 27786;    // fit the image, then the window to it
inline constexpr unsigned ID_FULL_PAN_TOOL = 27787;
inline constexpr unsigned ID_FULL_SELECT_TOOL = 27788;
inline constexpr unsigned ID_FULL_FIT_TO_WINDOW = 27830;
inline constexpr unsigned ID_PCD_OPTIONS = 27845;          // sent to the main window before a Photo CD image
inline constexpr unsigned ID_FULL_ROTATE_0 = 27846;        // .. 27849: display rotation 0, 90, 180, 270
inline constexpr unsigned ID_FULL_ROTATE_270 = 27849;
inline constexpr unsigned ID_FULL_BRIGHTNESS_UP = 27909;   // .. 27914: brightness, contrast, gamma up/down
inline constexpr unsigned ID_FULL_GAMMA_DOWN = 27914;
inline constexpr unsigned ID_FULL_DISPLAY_TOGGLE = 27990;
inline constexpr unsigned ID_EDIT_COPY = 57634;
inline constexpr unsigned ID_EDIT_PASTE = 57637;

inline constexpr int FULL_TEMPLATE_ID = 12;                // document template, menu and icon
inline constexpr unsigned IDS_CANNOT_SHOW_FILE = 30296;    // the file cannot be shown
inline constexpr unsigned IDS_NO_RECORD_LOCATION = 30433;  // the record's location cannot be read
inline constexpr unsigned IDB_MISSING_PICTURE = 138;       // the 80 x 80 missing picture
inline constexpr unsigned IDI_FULL_IMAGE = 12;             // the frame's icon
inline constexpr int FULL_MEDIA_BAR_ID = 65280;            // the media bar's child id

// The mouse tools, known by their shared cursors.
inline constexpr unsigned IDC_TOOL_ZOOM_IN = 131;
inline constexpr unsigned IDC_TOOL_ZOOM_OUT = 134;
inline constexpr unsigned IDC_TOOL_PAN = 135;
inline constexpr unsigned IDC_TOOL_SELECT = 133;
inline constexpr unsigned IDC_MEDIA = 136;

// One record's file at full size: an image with zoom, display rotation and adjustments, or a
// movie or sound with the media bar under it.
//
// Invariants: m_bMovieMode and m_bSoundMode are never both set; m_pImage is null in the media
// modes and whenever m_bFailed is set; a movie or sound is open through the media helpers
// under m_strPath exactly while its mode is set and m_bFailed is clear. The selection is in
// pixels of the image as drawn (record and display rotation applied), normalised and inside
// the image, or empty. Every LoadCurrentRecord ends with the frame shown.
class CFullView : public platform::framework::ScrollView, public IRecordWindow {
    Q_OBJECT
public:
    CFullView();
    ~CFullView() override;

    std::int32_t GetRecordID() const { return m_nRecord; }
    std::int32_t GetWindowRecordID() const override { return m_nRecord; }
    CKesDoc* GetDocument() const;
    CFullFrame* GetFullFrame() const;

    void LoadCurrentRecord();
    // Reads the record's RecModTime; true (and the stamp kept) when it differs from the one
    // read when the record was loaded.
    bool CheckRecordStamp();

    void OnInitialUpdate() override;
    void OnUpdate(platform::framework::View* pSender, platform::framework::LPARAM lHint, platform::framework::Object* pHint) override;
    void OnActivateView(bool activate, platform::framework::View* pActivateView, platform::framework::View* pDeactiveView) override;
    void OnDraw(QPainter& painter) override;
    bool OnPreparePrinting(platform::framework::PrintInfo& info) override;
    void OnPrint(QPainter& painter, platform::framework::PrintInfo& info) override;
    void OnEndPrinting(QPainter& painter, platform::framework::PrintInfo& info) override;
    void OnEndPrintPreview() override;

    // ---- zoom and tools ------------------------------------------------------------------------
    void ZoomStep(bool in);
    void ZoomAt(int x, int y, bool in);
    void FitToWindow();
    void SetTool(unsigned tool);
    void UpdateScrollSizes();
    // The image's size as drawn (record and display rotation applied); 0 x 0 without one.
    QSize ImageSize() const;
    fullview::Size64 ZoomedImageSize() const;
    QPoint ImageOrigin() const;   // of the image in the client area, document pixels
    bool HasImage() const { return m_pImage != nullptr; }
    bool IsImageMode() const { return !m_bMovieMode && !m_bSoundMode; }
    bool IsImageShown() const { return HasImage() && IsImageMode() && !m_bFailed; }
    bool ZoomedLargerThanClient() const;
    void SetSelection(const QRect& selection);
    bool CopySelection();         // the selection, or the whole image when there is none
    // The image pixels turned to the record's rotation plus the display rotation (once).
    bool TurnForDisplay();
    // The 40 x 40 picture of the minimised frame.
    QPixmap MakeMiniature();
    // The caption text the frame shows after "Source File:  ".
    void BuildCaption();

    // The main window's client size the opening zoom fits into; tests may replace it.
    static std::function<QSize()> s_mainClientSize;

    // ---- members ----------------------------------------------------------------------------------
    QPixmap m_miniature;                  // the minimised frame's picture; made on first need
    bool m_bMovieMode = false;            // a movie is shown
    bool m_bSoundMode = false;            // a sound is shown
    QString m_strPath;                    // the record's location, then the resolved path
    QString m_strVolume;                  // the record's volume name
    fullview::Zoom m_zoom;                // numerator / denominator
    unsigned m_nTool = IDC_TOOL_ZOOM_IN;  // the mouse tool
    unsigned m_nPrevTool = IDC_TOOL_ZOOM_IN;  // the tool to return to after a selection
    QPoint m_ptAnchor{-1, -1};            // start of a selection or pan drag; (-1, -1) none
    unsigned m_nShiftTool = 0;            // the tool to restore when Shift is released; 0 none
    unsigned m_nControlTool = 0;          // the tool to restore when Ctrl is released; 0 none
    bool m_bRightButton = false;          // the right button zooms the other way
    bool m_bFailed = false;               // the record's file cannot be shown
    QRect m_rcSelection;                  // image pixels; empty when none
    QRect m_rcDrawingArea;                // the rectangle the image is centred in
    int m_nDisplayRotation = 0;           // 0, 90, 180 or 270 on top of the record's turn
    std::unique_ptr<DIB> m_pImage;        // the image shown
    std::int32_t m_nRecord = -1;          // the record shown; -1 none
    CMediaBar* m_pMediaBar = nullptr;     // child FULL_MEDIA_BAR_ID
    QString m_strMessage;                 // shown when the file cannot be shown
    bool m_bRestoreMaximized = false;     // maximise the frame again after print preview
    CDateTimeValue m_recordStamp;         // the record's RecModTime when it was loaded
    bool m_bUpdateScroll = false;         // the next paint recomputes the scroll sizes
    int m_nLoadedRotation = 0;            // the pixels' turn as loaded (record and camera turn)
    QString m_strCaption;                 // caption text for the frame
    int m_nPrintFactor = 1;               // printer / screen pixels while printing, else 1

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void OnFilePrintPreview() override;

private:
    void RegisterCommands();
    void LoadImageMode();
    void LoadMovieMode();
    void LoadSoundMode();
    // A movie or sound that did not open (MCI error `rc`): closed, the bar hidden, the window
    // at its message size with the error's text.
    void MediaOpenFailed(int rc);
    void CloseMedia();
    void ShowFrame();
    bool IsMdiMaximized() const;
    void LeftButtonDown(const QPoint& point);
    void RightButtonDown(const QPoint& point);
    void LeftButtonUp(const QPoint& point);
    void UpdateCursor();
    QRect SelectionFrom(const QPoint& anchor, const QPoint& point) const;
    void DrawSelectionOutline(QPainter& painter);
    void Adjust(unsigned command);
    void SetDisplayRotation(int degrees);
    void SizeFrameToImage();
    bool m_bMediaOpen = false;            // the last media open succeeded
};
