#pragma once

#include "platform/framework/Dialog.h"

#include <QImage>
#include <QSize>

class CMavEngine;
class QSlider;

// The card images (template 213): player options, the index grid, the image box with its
// bounds from the player screen, quality and sharpness, with previews of the sample image.
class CMavImageDlg : public platform::framework::Dialog {
public:
    static constexpr unsigned IDD = 213;
    static constexpr int IDC_SIZE_PREVIEW = 1247;
    static constexpr int IDC_QUALITY_PREVIEW = 1269;
    static constexpr int IDC_SHARPNESS_PREVIEW = 1256;

    explicit CMavImageDlg(QWidget* parent = nullptr);
    ~CMavImageDlg() override;

    // Shows the dialog on the engine's values; OK writes them back.
    int Run(CMavEngine& engine);

    // The grid choice (index of combo box 1265) of a grid, and the grid of a choice.
    static int GridChoice(int width, int height);
    static QSize GridOfChoice(int choice);
    // The largest card image of a player screen ("Resolution"); the smallest is half of it.
    static QSize MaxImageSize(int resolution);

    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;

    // Sets the image box, each side clamped to its bounds, and shows it.
    void SetSize(int width, int height);
    // A new width (or height) with the other side following the screen's aspect.
    void SetWidthKeepingAspect(int width);
    void SetHeightKeepingAspect(int height);
    void SetQuality(int quality);     // clamped to 1..100
    void SetSharpness(int sharpness); // clamped to 1..255
    void OnDefaults();
    void MakePreviews();              // remakes what the current values changed
    QImage Preview(int controlId) const;

    int m_b3DPads = 0, m_bDecompressAll = 0, m_bApply = 1, m_bGreyScale = 0;
    int m_nGridChoice = 6;
    int m_nResolution = 0;
    int m_nWidth = 800, m_nHeight = 600;
    int m_nQuality = 100;
    int m_nSharpness = 200;
    QSize m_maxSize, m_minSize;

private:
    class PreviewBox;
    QSlider* Slider(int id) const;
    void ShowValues();
    void ConnectControls();
    PreviewBox* PreviewControl(int id) const;

    bool m_bShowing = false;          // the controls are being set by code
    QImage m_sample;                  // the sample scaled to the size preview's control
    QSize m_previewSize;              // values the size preview was made for
    int m_nPreviewQuality = -1, m_nPreviewSharpness = -1, m_bPreviewApply = -1;
    int m_nQualityPreview = -1, m_nSharpnessPreview = -1;
};
