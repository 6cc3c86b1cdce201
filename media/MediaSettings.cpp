/*
 * Keeps one program-wide MediaSettings, built with its defaults on first use and replaced whole.
 */
#include "media/MediaSettings.h"

namespace {
MediaSettings& Settings()
{
    static MediaSettings settings;
    return settings;
}
}  // namespace

const MediaSettings& GetMediaSettings()
{
    return Settings();
}

void SetMediaSettings(const MediaSettings& settings)
{
    Settings() = settings;
}
