/*
 * Reads a movie's picture size, frame time and length from its container and stream data, without
 * producing any picture. ProbeVideo opens the file, fills the facts as far as they are known and
 * closes it again, keeping no handle.
 */
#include "platform/media/VideoProbe.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace platform::media {

bool ProbeVideo(const QString& path, VideoFacts& facts)
{
    // Resets to the "unknown" defaults, which remain for whatever the file does not state.
    facts = VideoFacts{};
    av_log_set_level(AV_LOG_QUIET);
    // A FIFO or a device would block the open or never end: regular files only.
    if (!QFileInfo(path).isFile())
        return false;
    // "file:" keeps a name such as "http://..." or "concat:..." a plain file name.
    const QByteArray url = "file:" + QFile::encodeName(path);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* context = nullptr;
    const int rc = avformat_open_input(&context, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
        return false;
    bool ok = false;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        const int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVCodecParameters* par = context->streams[index]->codecpar;
            facts.width = par->width;
            facts.height = par->height;
            // The average rate is preferred and the stream's base rate is the fallback. A rate of
            // 24000/1001 gives about 41.7 ms per frame.
            AVRational rate = context->streams[index]->avg_frame_rate;
            if (rate.num <= 0 || rate.den <= 0)
                rate = context->streams[index]->r_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                facts.frameMs = 1000.0 * rate.den / rate.num;
            ok = par->width > 0 && par->height > 0;
        }
        // Filled even without a video stream, so the length of a sound file is known although the
        // result is false. AV_TIME_BASE counts microseconds: 5000000 becomes 5000 ms.
        if (context->duration != AV_NOPTS_VALUE && context->duration >= 0)
            facts.durationMs = context->duration / (AV_TIME_BASE / 1000);
    }
    avformat_close_input(&context);
    return ok;
}

}  // namespace platform::media
