#pragma once

#include "platform/framework/ChildFrame.h"

#include <QSize>

#include <cstdint>

// The frame of an Info Sheet: sized from "ThumbSize" when it opens, placed in a cascade that
// steps 16 pixels (modulo 64) with every new sheet, never smaller than its minimum, titled
// with the record's caption.
class CRecFrame : public platform::framework::ChildFrame {
    Q_OBJECT
public:
    CRecFrame();

    void ActivateFrame() override;
    void OnUpdateFrameTitle() override;
    void OnDestroy() override;

    static QSize CreationSize(int thumbSize);
    static QSize MinimumSize(int thumbSize);     // the smallest a sheet opens at
    static QSize MinimumTrackSize(int thumbSize);  // the smallest the user can make it

    std::int32_t m_nRecordID = -1;  // the record shown, for the title
    bool m_bFirstActivation = true;

    static int s_nCascadeX, s_nCascadeY;  // where the next sheet opens
};
