#pragma once

#include "platform/framework/CommandTarget.h"

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class DIB;

namespace platform::media {
class Player;
}

// A child window that previews one file in a box: an image as a thumbnail, a movie playing
// once, a sound playing under the sound picture.
//
// Invariants: m_strPath is the file shown (empty: none); the image exists only for an image
// or sound file that loaded; a movie or sound chain step > 0 means the player holds the file;
// m_rcMovie is empty unless the movie was placed.
class CPreviewWnd : public QWidget, public platform::framework::CommandTarget {
public:
    static constexpr int kId = 1270;                // the child id inside the placeholder
    static constexpr unsigned ID_PREVIEW_LOAD = 27823;   // the deferred image load
    enum State { STATE_SHOWN = 0, STATE_LOADING = 1, STATE_MEDIA_FAILED = 2, STATE_IMAGE_FAILED = 3 };

    CPreviewWnd();
    ~CPreviewWnd() override;

    bool CreateInPlaceholder(QWidget* placeholder);
    void SetFile(const QString& path);

    std::unique_ptr<DIB> m_pImage;   // the image shown, or none
    int m_nState = STATE_SHOWN;
    QString m_strPath;               // the file shown
    QRect m_rcMovie;                 // where the movie plays
    int m_nMovieStep = 0;            // 0..5: the movie chain's next step
    int m_nSoundStep = 0;            // 0..2: the sound chain's next step
    QRect m_rcPreview;               // the preview area: the placeholder's client less 2 pixels

    platform::media::Player* Player() const { return m_pPlayer.get(); }
    // The size an image of w x h is drawn at in a box of side `box`.
    static QSize ImageDrawSize(int w, int h, int box, bool dontScaleUp);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void LoadImage();
    void CloseMedia();
    void MovieStep();
    void SoundStep();
    void OpenPlayer();  // the first step of either chain
    void Fail();

    std::unique_ptr<platform::media::Player> m_pPlayer;
    QSize m_sizeSource;                 // the movie's own size
};
