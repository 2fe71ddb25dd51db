#include "platform/video/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace sv {

std::optional<VideoFormat> videoFormatFor(std::string_view path) {
    auto dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return std::nullopt;
    std::string ext(path.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "mp4") return VideoFormat::Mp4;
    if (ext == "webm") return VideoFormat::WebM;
    return std::nullopt;
}

EncoderSettings videoEncoderSettings(VideoFormat format) {
    // Flat colours and hard edges: a low constant quality keeps every block
    // clean, and a fast preset keeps the export quicker than real time.
    // No B-frames: with pictures of varying length on the grid, reordering
    // leaves the last pictures' decoding times far behind their showing
    // times, and the container then ends the track too early.
    if (format == VideoFormat::Mp4) return {"libx264", {{"preset", "veryfast"}, {"crf", "18"}, {"bf", "0"}}};
    return {"libvpx-vp9", {{"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}, {"crf", "24"}, {"b", "0"}}};
}

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

struct VideoWriter::Codec {
    std::string path, tempPath;
    VideoFormat format = VideoFormat::Mp4;
    AVFormatContext* container = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* samples = nullptr;
    AVPacket* packet = nullptr;
    SwrContext* resampler = nullptr;
    int soundFrameSize = 0;
    bool smallLastFrame = false;
    std::vector<std::int16_t> pendingSamples;  // less than one audio frame
    std::int64_t samplesSent = 0;
    std::map<std::int64_t, std::int64_t> durations;  // picture pts -> grid frames it lasts
    bool placed = false;                             // renamed into place

    ~Codec() {
        av_packet_free(&packet);
        av_frame_free(&picture);
        av_frame_free(&samples);
        swr_free(&resampler);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        if (container) {
            if (container->pb) avio_closep(&container->pb);
            avformat_free_context(container);
        }
        if (!placed && !tempPath.empty()) std::remove(tempPath.c_str());
    }

    [[noreturn]] void fail(const std::string& what, int code = 0) const {
        throw VideoError("cannot write the video " + path + ": " + what + (code ? ": " + avError(code) : ""));
    }
    void check(int code, const char* what) const {
        if (code < 0) fail(what, code);
    }

    void createTemporary() {
        // Beside the file, so the last step is a rename within the folder.
        std::string pattern = path + ".XXXXXX.part";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkstemps(name.data(), 5);
        if (fd < 0) throw VideoError("cannot write the video " + path + ": " + std::strerror(errno));
        tempPath = name.data();
        // mkstemps makes the file private; a video is an ordinary file.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        close(fd);
    }

    AVCodecContext* openEncoder(const AVCodec* codec, AVDictionary** options, void (*setUp)(AVCodecContext*, void*),
                                void* data) {
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        if (!ctx) fail("out of memory");
        setUp(ctx, data);
        if (container->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int code = avcodec_open2(ctx, codec, options);
        if (code < 0) {
            avcodec_free_context(&ctx);
            fail(std::string("cannot start the ") + codec->name + " encoder", code);
        }
        return ctx;
    }

    AVStream* addStream(AVCodecContext* ctx) {
        AVStream* stream = avformat_new_stream(container, nullptr);
        if (!stream) fail("out of memory");
        check(avcodec_parameters_from_context(stream->codecpar, ctx), "cannot describe a stream");
        stream->time_base = ctx->time_base;
        return stream;
    }

    void drain(AVCodecContext* ctx, AVStream* stream) {
        for (;;) {
            int code = avcodec_receive_packet(ctx, packet);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
            check(code, "encoding failed");
            if (ctx == video) {
                auto d = durations.find(packet->pts);
                if (d != durations.end()) {
                    packet->duration = d->second;
                    durations.erase(d);
                }
            }
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(container, packet), "writing failed");
        }
    }

    void sendSamples(int count) {
        check(av_frame_make_writable(samples), "out of memory");
        samples->nb_samples = count;
        const auto* in = reinterpret_cast<const std::uint8_t*>(pendingSamples.data());
        int converted = swr_convert(resampler, samples->data, count, &in, count);
        check(converted, "cannot convert the sound");
        samples->pts = samplesSent;
        samplesSent += count;
        check(avcodec_send_frame(sound, samples), "encoding failed");
        drain(sound, soundStream);
        pendingSamples.erase(pendingSamples.begin(), pendingSamples.begin() + count);
    }
};

namespace {

struct PictureSetUp {
    VideoSize size;
    int threads;
};

void setUpPicture(AVCodecContext* ctx, void* data) {
    const auto& s = *static_cast<PictureSetUp*>(data);
    ctx->width = s.size.width;
    ctx->height = s.size.height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = {1, RunRecorder::FramesPerSecond};
    ctx->framerate = {RunRecorder::FramesPerSecond, 1};
    ctx->thread_count = s.threads;
    ctx->color_range = AVCOL_RANGE_MPEG;
    ctx->colorspace = AVCOL_SPC_BT709;
    ctx->color_primaries = AVCOL_PRI_BT709;
    ctx->color_trc = AVCOL_TRC_BT709;
}

void setUpSound(AVCodecContext* ctx, void*) {
    ctx->sample_rate = Sound::SampleRate;
    av_channel_layout_default(&ctx->ch_layout, 1);
    ctx->sample_fmt = ctx->codec->sample_fmts ? ctx->codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    ctx->bit_rate = 96000;
    ctx->time_base = {1, Sound::SampleRate};
}

AVDictionary* dictionary(const std::vector<std::pair<std::string, std::string>>& options) {
    AVDictionary* d = nullptr;
    for (const auto& [key, value] : options) av_dict_set(&d, key.c_str(), value.c_str(), 0);
    return d;
}

}  // namespace

VideoWriter::VideoWriter(VideoSettings settings)
    : settings_(std::move(settings)), codec_(std::make_unique<Codec>()), converter_(settings_.size) {
    Codec& c = *codec_;
    av_log_set_level(AV_LOG_FATAL);  // failures are reported as our own messages
    c.path = settings_.path;
    auto format = videoFormatFor(c.path);
    if (!format) throw VideoError("cannot write the video " + c.path + ": its name must end in .mp4 or .webm");
    c.format = *format;
    c.createTemporary();
    c.check(avformat_alloc_output_context2(&c.container, nullptr, c.format == VideoFormat::Mp4 ? "mp4" : "webm",
                                           c.tempPath.c_str()),
            "no such container");

    EncoderSettings encoder = videoEncoderSettings(c.format);
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(encoder.codec.c_str());
    if (!videoCodec) c.fail("this FFmpeg has no " + encoder.codec + " encoder");
    PictureSetUp picture{settings_.size, settings_.threads};
    AVDictionary* options = dictionary(encoder.options);
    try {
        c.video = c.openEncoder(videoCodec, &options, setUpPicture, &picture);
    } catch (...) {
        av_dict_free(&options);
        throw;
    }
    av_dict_free(&options);
    c.videoStream = c.addStream(c.video);

    const char* soundName = c.format == VideoFormat::Mp4 ? "aac" : "libopus";
    const AVCodec* soundCodec = avcodec_find_encoder_by_name(soundName);
    if (!soundCodec) c.fail(std::string("this FFmpeg has no ") + soundName + " encoder");
    // Opus in 10 ms frames: the last one, padded, then ends the track
    // within a picture frame of the run's end.
    AVDictionary* soundOptions = nullptr;
    if (c.format == VideoFormat::WebM) av_dict_set(&soundOptions, "frame_duration", "10", 0);
    try {
        c.sound = c.openEncoder(soundCodec, &soundOptions, setUpSound, nullptr);
    } catch (...) {
        av_dict_free(&soundOptions);
        throw;
    }
    av_dict_free(&soundOptions);
    c.soundStream = c.addStream(c.sound);
    c.soundFrameSize = c.sound->frame_size > 0 ? c.sound->frame_size : 1024;
    c.smallLastFrame = (soundCodec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));

    AVChannelLayout mono{};
    av_channel_layout_default(&mono, 1);
    c.check(swr_alloc_set_opts2(&c.resampler, &c.sound->ch_layout, c.sound->sample_fmt, Sound::SampleRate, &mono,
                                AV_SAMPLE_FMT_S16, Sound::SampleRate, 0, nullptr),
            "cannot convert the sound");
    c.check(swr_init(c.resampler), "cannot convert the sound");

    c.picture = av_frame_alloc();
    c.samples = av_frame_alloc();
    c.packet = av_packet_alloc();
    if (!c.picture || !c.samples || !c.packet) c.fail("out of memory");
    c.picture->format = AV_PIX_FMT_YUV420P;
    c.picture->width = settings_.size.width;
    c.picture->height = settings_.size.height;
    c.check(av_frame_get_buffer(c.picture, 0), "out of memory");
    c.samples->format = c.sound->sample_fmt;
    c.samples->sample_rate = Sound::SampleRate;
    c.samples->nb_samples = c.soundFrameSize;
    c.check(av_channel_layout_copy(&c.samples->ch_layout, &c.sound->ch_layout), "out of memory");
    c.check(av_frame_get_buffer(c.samples, 0), "out of memory");

    c.check(avio_open(&c.container->pb, c.tempPath.c_str(), AVIO_FLAG_WRITE), "cannot open the file");
    AVDictionary* muxing = nullptr;
    // The sound encoder's priming samples come before time 0: the container
    // keeps them there (an edit list, a codec delay) rather than moving the
    // picture later.
    c.container->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    // The index at the front, so the video starts playing before it is all loaded.
    if (c.format == VideoFormat::Mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);
    int code = avformat_write_header(c.container, &muxing);
    av_dict_free(&muxing);
    c.check(code, "cannot write the header");
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::encode(const TimedPicture& timed) {
    Codec& c = *codec_;
    c.check(av_frame_make_writable(c.picture), "out of memory");
    const VideoSize size = settings_.size;
    auto plane = [&](int i, int rows) {
        return std::span<std::uint8_t>(c.picture->data[i], static_cast<std::size_t>(c.picture->linesize[i] * rows));
    };
    converter_(timed.picture, {plane(0, size.height), plane(1, size.height / 2), plane(2, size.height / 2),
                               c.picture->linesize[0], c.picture->linesize[1], c.picture->linesize[2]});
    c.picture->pts = timed.start;
    c.durations[timed.start] = timed.length;
    c.check(avcodec_send_frame(c.video, c.picture), "encoding failed");
    c.drain(c.video, c.videoStream);
    ++stats_.pictures;
}

void VideoWriter::frame(std::int64_t index, const Screen& screen) {
    if (!watch_.unchanged(screen))
        if (auto done = pictures_.offer(index, gridPicture(screen, index, FramesPerSecond))) encode(*done);
    stats_.frames = index + 1;
    if (settings_.progress) settings_.progress(static_cast<double>(index) / FramesPerSecond, stats_.frames);
}

void VideoWriter::audio(std::span<const std::int16_t> samples) {
    Codec& c = *codec_;
    c.pendingSamples.insert(c.pendingSamples.end(), samples.begin(), samples.end());
    while (static_cast<int>(c.pendingSamples.size()) >= c.soundFrameSize) c.sendSamples(c.soundFrameSize);
}

void VideoWriter::end(double seconds, const Screen& screen) {
    const std::int64_t last = frameAt(seconds, FramesPerSecond);
    for (const TimedPicture& picture : pictures_.close(last, gridPicture(screen, last, FramesPerSecond)))
        encode(picture);
    stats_.frames = last + 1;
    stats_.seconds = seconds;
    ended_ = true;
}

void VideoWriter::finish() {
    Codec& c = *codec_;
    if (!ended_) c.fail("the run did not end");
    if (!c.pendingSamples.empty()) {
        if (!c.smallLastFrame) c.pendingSamples.resize(static_cast<std::size_t>(c.soundFrameSize), 0);
        c.sendSamples(static_cast<int>(c.pendingSamples.size()));
    }
    c.check(avcodec_send_frame(c.sound, nullptr), "encoding failed");
    c.drain(c.sound, c.soundStream);
    c.check(avcodec_send_frame(c.video, nullptr), "encoding failed");
    c.drain(c.video, c.videoStream);
    c.check(av_write_trailer(c.container), "writing failed");
    c.check(avio_closep(&c.container->pb), "writing failed");
    if (std::rename(c.tempPath.c_str(), c.path.c_str()) != 0) c.fail(std::strerror(errno));
    c.placed = true;
}

}  // namespace sv
