#pragma once

// The sound picture shown for sound files: the shared bitmap of this id in the program's
// resources (bitmaps/214.png).
constexpr unsigned IDB_SOUND_PICTURE = 214;

// The settings the image object and the media-file information read. The application fills
// them from its "Settings" values at start-up and whenever the preferences change; until then
// the defaults below hold.
struct MediaSettings {
    bool dontScaleThumbUp = true;   // "DontScaleThumbUp": do not enlarge small images into a thumbnail box
    int pcdPage = 2;                // "PCD Page": Photo CD resolution 0..5
    int pcdColor = 1;               // "PCD Color": 0 grey, 1 full colour, 2 256 colours
};

const MediaSettings& GetMediaSettings();
void SetMediaSettings(const MediaSettings& settings);
