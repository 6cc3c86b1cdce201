#pragma once

#include "platform/framework/Dialog.h"

#include <QRect>
#include <QString>

class CMediaBar;
class DIB;

// The frame grab: a movie plays in a dialog with the media bar and, on OK, the picture at the
// bar's position becomes the image of the target. DoModal gives DIB::GRAB_OK (1) when a frame
// was taken, DIB::GRAB_CANCELLED (2) when cancelled, DIB::GRAB_CANNOT_PLAY (4) when the movie
// cannot be opened for playing.
//
// Invariants: while the dialog is open the movie is open through the media helpers under
// m_strPath (closed when the dialog goes); m_rcDest is the picture's place in the placeholder,
// m_rcMovie the same rectangle as the movie's destination; both start as (0, 0, 1, 1).
class CFrameGrabDlg : public platform::framework::Dialog {
public:
    static constexpr unsigned IDD = 167;
    static constexpr int IDC_PLACEHOLDER = 1270;
    static constexpr int IDC_MEDIA_BAR = 65534;

    CFrameGrabDlg(QWidget* parent, const QString& path, DIB& target);
    ~CFrameGrabDlg() override;

    int DoModal() override;
    bool OnInitDialog() override;
    void OnOK() override;

    // Where a movie of `source` size goes in an area: doubled when twice its size fits, made
    // smaller keeping its proportions when it is larger than the area, centred.
    static QRect FitMovie(const QSize& source, const QSize& area);

    QString m_str1, m_str2;          // texts of the caller
    CMediaBar* m_pBar = nullptr;     // owned by the placeholder
    QString m_strPath;               // the movie
    DIB* m_pTarget;                  // receives the frame
    QRect m_rcDest{0, 0, 1, 1};
    QRect m_rcMovie{0, 0, 1, 1};

private:
    void CloseMovie();
    int m_nEarlyResult = 0;          // set when the dialog ends before it shows
    bool m_bOpen = false;            // the movie is open through the helpers
};

// Takes the first picture of a movie without any window: the fast way for unattended adds.
int GrabFirstFrame(DIB& target, const QString& path);

// Joins the frame grab to the image object (DIB::SetFrameGrabber): the dialog over the active
// window, or the first picture while fast grabbing is on. Called once at start-up.
void InstallFrameGrabber();
// Fast grabbing: movie thumbnails take the first picture without a dialog.
void SetFastFrameGrab(bool fast);
bool IsFastFrameGrab();

// Fast grabbing on (or as given) for a scope, e.g. one fast batch of added files.
class CFastFrameGrabScope {
public:
    explicit CFastFrameGrabScope(bool fast = true);
    ~CFastFrameGrabScope();
    CFastFrameGrabScope(const CFastFrameGrabScope&) = delete;
    CFastFrameGrabScope& operator=(const CFastFrameGrabScope&) = delete;

private:
    bool m_bPrevious;
};
