/*
 * Makes the small media files the tests play and decode, so that the expected picture at a given
 * time is known in advance. A movie is built by filling YUV planes with one colour per frame,
 * encoding them as MJPEG through FFmpeg and muxing the packets into an AVI; a WAV is assembled
 * byte by byte. FrameColour links both sides: the writer paints with it, and tests compare decoded
 * pixels against it through Near, because lossy encoding shifts the channels slightly.
 */
#include "tests/platform/media/MovieFixture.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace kes::test {

namespace {

int Clamp(double v)
{
    // Adding 0.5 rounds positive values to the nearest integer. The clamp matters for pure blue,
    // whose u is 255.5 and would round to 256, which memset would store as 0.
    return std::clamp(static_cast<int>(v + 0.5), 0, 255);
}

}  // namespace

QColor FrameColour(int frame)
{
    static const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan,
                                     Qt::magenta, Qt::white, QColor(128, 0, 0), QColor(0, 128, 0),
                                     QColor(0, 0, 128)};
    // Expects a frame of zero or more; the palette repeats after ten, so frame 12 is blue again.
    return colours[frame % 10];
}

bool WriteStandardMovie(const QString& path)
{
    std::vector<QColor> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(FrameColour(i));
    return WriteTestMovie(path, 160, 120, 10, frames);
}

bool WriteTestMovie(const QString& path, int width, int height, int fps, const std::vector<QColor>& frames)
{
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "avi", name.constData()) < 0)
        return false;
    // avformat_free_context does not close the output file, so the deleter does that first. This
    // also covers the early returns, where pb is still null if the file was not opened yet.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format(out, [](AVFormatContext* c) {
        if (c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    });
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return false;
    AVStream* stream = avformat_new_stream(out, nullptr);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> enc(avcodec_alloc_context3(codec),
                                                                    [](AVCodecContext* c) { avcodec_free_context(&c); });
    if (!stream || !enc)
        return false;
    enc->width = width;
    enc->height = height;
    enc->time_base = AVRational{1, fps};
    enc->framerate = AVRational{fps, 1};
    enc->pix_fmt = AV_PIX_FMT_YUVJ420P;
    // Asks for a fixed quality instead of a bit rate; a low scale keeps the solid colours close to
    // what was painted.
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = FF_QP2LAMBDA * 2;
    if (avcodec_open2(enc.get(), codec, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, enc.get()) < 0)
        return false;
    stream->time_base = enc->time_base;
    if (avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out, nullptr) < 0)
        return false;
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    frame->format = enc->pix_fmt;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    auto drain = [&] {
        while (avcodec_receive_packet(enc.get(), packet.get()) == 0) {
            // Writing the header may change the stream's time base, so packet times are converted
            // from the encoder's 1/fps units to whatever the muxer settled on.
            av_packet_rescale_ts(packet.get(), enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(out, packet.get());
        }
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The encoder may still hold a reference to the previous picture's buffer; this gives the
        // frame its own copy before the planes are overwritten.
        if (av_frame_make_writable(frame.get()) < 0)
            return false;
        const double r = frames[i].red(), g = frames[i].green(), b = frames[i].blue();
        // Full-range JPEG conversion, matching the YUVJ pixel format. Red (255, 0, 0) becomes y
        // 76, u 85 and v 255.
        const int y = Clamp(0.299 * r + 0.587 * g + 0.114 * b);
        const int u = Clamp(-0.168736 * r - 0.331264 * g + 0.5 * b + 128);
        const int v = Clamp(0.5 * r - 0.418688 * g - 0.081312 * b + 128);
        for (int row = 0; row < height; ++row)
            std::memset(frame->data[0] + row * frame->linesize[0], y, width);
        // The chroma planes have half the width and height, rounded up for odd sizes: 80 x 60 for
        // a 160 x 120 picture.
        for (int row = 0; row < (height + 1) / 2; ++row) {
            std::memset(frame->data[1] + row * frame->linesize[1], u, (width + 1) / 2);
            std::memset(frame->data[2] + row * frame->linesize[2], v, (width + 1) / 2);
        }
        frame->pts = static_cast<long long>(i);
        if (avcodec_send_frame(enc.get(), frame.get()) < 0)
            return false;
        drain();
    }
    // A null frame tells the encoder that no more input comes, so the drain after it collects the
    // packets still held back.
    avcodec_send_frame(enc.get(), nullptr);
    drain();
    return av_write_trailer(out) == 0;
}

bool WriteTestWav(const QString& path, int ms)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const quint32 rate = 8000;
    const quint32 samples = rate * static_cast<quint32>(ms) / 1000;
    QByteArray d;
    auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) d.append(char(v >> (8 * i))); };
    auto u16 = [&](quint16 v) { d.append(char(v)); d.append(char(v >> 8)); };
    d.append("RIFF");
    // The size counts what follows this field: 4 bytes of WAVE, 24 of the fmt chunk and 8 of the
    // data chunk's header, then the samples. For 200 ms that is 1600 samples, hence 3236.
    u32(36 + samples * 2);
    d.append("WAVEfmt ");
    u32(16);
    u16(1);           // PCM
    u16(1);           // mono
    u32(rate);
    u32(rate * 2);    // bytes a second
    u16(2);           // bytes a sample
    u16(16);          // bits a sample
    d.append("data");
    u32(samples * 2);
    // Twenty samples up and twenty down make a period of 40, a 200 Hz tone at 8000 samples a
    // second.
    for (quint32 i = 0; i < samples; ++i)
        u16(static_cast<quint16>(static_cast<qint16>(i % 40 < 20 ? 3000 : -3000)));
    return file.write(d) == d.size();
}

bool Near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace kes::test
