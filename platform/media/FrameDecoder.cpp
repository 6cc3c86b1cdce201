/*
 * Opens a movie with libavformat, seeks back to a key frame, decodes forward from there and keeps
 * the picture that covers the wanted time. DecodeFrame does the search and hands the chosen
 * picture to ToImage, which scales and converts it with libswscale. Early exits report through
 * Fail, and the unique_ptr deleters release whatever was opened by then. Nothing is kept between
 * calls except the libraries' log level, which is set for the whole process.
 */
#include "platform/media/FrameDecoder.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

namespace {

struct FormatCloser {
    // The library call nulls the pointer it is given; here that is just the parameter's copy.
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleCloser {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Returns false in every case, so a caller can report and leave in one statement. A negative rc
// adds the library's own text after a colon; 0 or more leaves the plain message.
bool Fail(QString* error, const char* what, int rc = 0)
{
    if (error) {
        *error = QString::fromLatin1(what);
        if (rc < 0) {
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(rc, text, sizeof text);
            *error += QStringLiteral(": ") + QString::fromUtf8(text);
        }
    }
    return false;
}

// Converts a decoded picture to RGB32 at the wanted size.
bool ToImage(const AVFrame* f, const QSize& size, QImage& out, QString* error)
{
    // One side below 1 makes the whole size empty, so 640x0 gives the picture's own width and
    // height.
    const int w = size.isEmpty() ? f->width : size.width();
    const int h = size.isEmpty() ? f->height : size.height();
    std::unique_ptr<SwsContext, ScaleCloser> sws(
        sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h, AV_PIX_FMT_RGB32,
                       SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws)
        return Fail(error, "the picture cannot be converted");
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return Fail(error, "not enough memory for the picture");
    // RGB32 is packed into one plane, so the other three stay null.
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    // sws_scale returns the number of rows written; fewer than h means an incomplete picture.
    if (sws_scale(sws.get(), f->data, f->linesize, 0, f->height, planes, strides) != h)
        return Fail(error, "the picture cannot be converted");
    out = image;
    return true;
}

}  // namespace

bool DecodeFrame(const QString& path, long long positionMs, const QSize& size, QImage& frame, QString* error)
{
    // Cleared first, so a failure leaves a null image and not the caller's old one.
    frame = QImage();
    av_log_set_level(AV_LOG_QUIET);
    // A FIFO or a device would block the open or never end: regular files only.
    if (!QFileInfo(path).isFile())
        return Fail(error, "the file cannot be opened");
    // "file:" keeps a name such as "http://..." or "concat:..." a plain file name.
    const QByteArray url = "file:" + QFile::encodeName(path);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, url.constData(), nullptr, &options);
    // Entries the open did not use are still in the dictionary and are freed here on success and
    // failure alike.
    av_dict_free(&options);
    if (rc < 0)
        return Fail(error, "the file cannot be opened", rc);
    // A failed open frees its context itself, so ownership starts only after the check.
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if ((rc = avformat_find_stream_info(format.get(), nullptr)) < 0)
        return Fail(error, "the file is not a movie", rc);
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return Fail(error, "the file has no picture that can be decoded", index);
    AVStream* stream = format->streams[index];
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return Fail(error, "not enough memory for the decoder");
    if ((rc = avcodec_parameters_to_context(decoder.get(), stream->codecpar)) < 0 ||
        (rc = avcodec_open2(decoder.get(), codec, nullptr)) < 0)
        return Fail(error, "the picture cannot be decoded", rc);

    // The stream's own time of the wanted position; a seek lands on the key frame before it.
    const AVRational ms{1, 1000};
    // Counted in stream ticks from the stream's start, rounded down: with a time base of 1/24, 100
    // ms is 2.4 ticks and becomes 2, the picture that began at 83 ms.
    const long long wanted = positionMs > 0 ? av_rescale_q_rnd(positionMs, ms, stream->time_base, AV_ROUND_DOWN) : 0;
    const long long start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // The result is not checked: if the seek fails, reading goes on from the beginning and the
    // search below still applies.
    if (positionMs > 0)
        av_seek_frame(format.get(), index, start + wanted, AVSEEK_FLAG_BACKWARD);

    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> decoded(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameCloser> chosen(av_frame_alloc());
    if (!packet || !decoded || !chosen)
        return Fail(error, "not enough memory for the picture");
    bool have = false;
    bool done = false;
    // Takes each decoded picture: the last one that starts at or before the wanted time wins;
    // the first one after it ends the search (and is used when none came before it).
    auto take = [&]() {
        // With pictures at 0, 40 and 80 ms and 50 ms wanted, 0 is taken, 40 replaces it and 80
        // ends the search, so 40 is used. A picture without any timestamp counts as not after.
        while (!done && avcodec_receive_frame(decoder.get(), decoded.get()) == 0) {
            long long t = decoded->best_effort_timestamp;
            if (t == AV_NOPTS_VALUE)
                t = decoded->pts;
            const bool after = t != AV_NOPTS_VALUE && t - start > wanted;
            if (after && have) {
                done = true;
            } else {
                // av_frame_move_ref overwrites its target without releasing it, so the earlier
                // choice has to be released first.
                av_frame_unref(chosen.get());
                av_frame_move_ref(chosen.get(), decoded.get());
                have = true;
                done = after;
            }
            av_frame_unref(decoded.get());
        }
    };
    while (!done && av_read_frame(format.get(), packet.get()) >= 0) {
        // A packet the decoder rejects is skipped, so one damaged packet does not end the search.
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            take();
        av_packet_unref(packet.get());
    }
    if (!done) {
        // A null packet starts draining. Without it a position near the end could miss the last
        // pictures, which the decoder holds back for reordering.
        avcodec_send_packet(decoder.get(), nullptr);   // the pictures still held by the decoder
        take();
    }
    if (!have)
        return Fail(error, "the movie has no picture at that place");
    return ToImage(chosen.get(), size, frame, error);
}

}  // namespace platform::media
