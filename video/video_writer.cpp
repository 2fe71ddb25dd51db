#include "video/video_writer.h"

#include "machine/output_file.h"
#include "video/repeated_frames.h"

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
#include <deque>
#include <limits>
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

std::optional<VideoQuality> parseVideoQuality(std::string_view text) {
    if (text == "small") return VideoQuality::Small;
    if (text == "normal") return VideoQuality::Normal;
    if (text == "high") return VideoQuality::High;
    return std::nullopt;
}

EncoderSettings videoEncoderSettings(VideoFormat format, VideoQuality quality) {
    // Flat colours and hard edges: a low constant quality keeps every block
    // clean, and a fast preset keeps the export quicker than real time.
    // No B-frames: the last pictures' decoding times would then fall
    // behind their showing times, and the container end the track early.
    // No macroblock tree and no look-ahead: on the demo at 1600x1200 the
    // encoder then takes 60 % of the memory (89 MB against 146 MB), 3 % less
    // time, and gives 1.4 dB more PSNR for a file 10 % larger.
    const int q = static_cast<int>(quality);
    if (format == VideoFormat::Mp4) {
        constexpr const char* Crf[] = {"31", "18", "14"};
        return {"libx264",
                {{"preset", "veryfast"}, {"crf", Crf[q]}, {"bf", "0"}, {"mbtree", "0"}, {"rc-lookahead", "0"}}};
    }
    // VP9 tuned for screen content (flat areas, sharp edges, pictures that
    // stay): at cpu-used 7 it matches x264's PSNR at each quality within
    // 1.2x its size (bench/video --format webm), about as fast.
    constexpr const char* Crf[] = {"56", "36", "28"};
    return {"libvpx-vp9",
            {{"deadline", "realtime"},
             {"cpu-used", "7"},
             {"row-mt", "1"},
             {"tune-content", "screen"},
             {"crf", Crf[q]},
             {"b", "0"}}};
}

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// How much finer a part's key frame is coded, in steps of H.264's 51 (VP9's
// encoder takes the same share of its own range). Measured on the example
// show at 640x480 in three parts: 3 steps bring the joined video from 0.6 dB
// below the single encoder's to 0.2 dB above, in both formats.
constexpr double KeyFrameFiner = 1.5;

}  // namespace

// One output stream: its encoder, its track in the container, and the one
// way packets go from the first to the second.
struct OutputStream {
    AVCodecContext* encoder = nullptr;
    AVStream* track = nullptr;

    ~OutputStream() { avcodec_free_context(&encoder); }
};

struct VideoWriter::Codec {
    std::string path;
    OutputFile file;  // the temporary beside it, locked while it is written
    VideoFormat format = VideoFormat::Mp4;
    AVFormatContext* container = nullptr;
    OutputStream video, sound;
    AVFrame* picture = nullptr;
    AVFrame* samples = nullptr;
    AVPacket* packet = nullptr;
    SwrContext* resampler = nullptr;
    int soundFrameSize = 0;
    bool smallLastFrame = false;
    std::vector<std::int16_t> pendingSamples;  // less than one audio frame
    std::int64_t samplesSent = 0;
    // H.264: each distinct picture goes to the encoder once, its repeats
    // are made here (repeated_frames.h) as its packet comes out.
    std::optional<RepeatedFrames> repeats;
    struct Shown {
        std::int64_t first, frames;
    };
    std::deque<Shown> shown;  // sent to the encoder, its packet not yet out

    ~Codec() {
        av_packet_free(&packet);
        av_frame_free(&picture);
        av_frame_free(&samples);
        swr_free(&resampler);
        if (container) {
            if (container->pb) avio_closep(&container->pb);
            avformat_free_context(container);
        }
    }

    [[noreturn]] void fail(const std::string& what, int code = 0) const {
        throw VideoError("cannot write the video " + path + ": " + what + (code ? ": " + avError(code) : ""));
    }
    void check(int code, const char* what) const {
        if (code < 0) fail(what, code);
    }

    void createTemporary() {
        // Always a file: the MP4 muxer goes back to move its index.
        if (auto why = file.open(path, OutputFile::Devices::Replace); !why.empty())
            throw VideoError("cannot write the video " + path + ": " + why);
    }

    void open(OutputStream& out, const AVCodec* codec, AVDictionary** options, void (*setUp)(AVCodecContext*, void*),
              void* data) {
        AVDictionary* again = nullptr;
        av_dict_copy(&again, *options, 0);
        auto start = [&](AVDictionary** settings, bool oneThread) {
            avcodec_free_context(&out.encoder);
            out.encoder = avcodec_alloc_context3(codec);
            if (!out.encoder) return AVERROR(ENOMEM);
            setUp(out.encoder, data);
            if (oneThread) out.encoder->thread_count = 1;
            if (container->oformat->flags & AVFMT_GLOBALHEADER) out.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            return avcodec_open2(out.encoder, codec, settings);
        };
        int code = start(options, false);
        // Threads count as processes (ulimit -u): without room for them,
        // the encoder runs in this thread alone.
        if (code < 0 && out.encoder && out.encoder->thread_count != 1) code = start(&again, true);
        av_dict_free(&again);
        if (!out.encoder) fail("out of memory");
        if (code < 0) fail(std::string("cannot start the ") + codec->name + " encoder", code);
        out.track = avformat_new_stream(container, nullptr);
        if (!out.track) fail("out of memory");
        check(avcodec_parameters_from_context(out.track->codecpar, out.encoder), "cannot describe a stream");
        out.track->time_base = out.encoder->time_base;
    }

    // Sends `frame` (nullptr: the end) to the stream's encoder and writes
    // every packet it has ready.
    void send(OutputStream& out, const AVFrame* frame) {
        check(avcodec_send_frame(out.encoder, frame), "encoding failed");
        for (;;) {
            int code = avcodec_receive_packet(out.encoder, packet);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
            check(code, "encoding failed");
            if (&out == &video && repeats)
                writeWithRepeats();
            else
                write(out, packet);
        }
    }

    // Marks `frame` to be coded KeyFrameFiner steps finer than the rest
    // (`on`), or not: a region of interest that covers it all.
    void finer(AVFrame* frame, bool on, VideoSize size) {
        av_frame_remove_side_data(frame, AV_FRAME_DATA_REGIONS_OF_INTEREST);
        if (!on) return;
        AVFrameSideData* data =
            av_frame_new_side_data(frame, AV_FRAME_DATA_REGIONS_OF_INTEREST, sizeof(AVRegionOfInterest));
        if (!data) fail("out of memory");
        AVRegionOfInterest region{};
        region.self_size = sizeof region;
        region.right = size.width;
        region.bottom = size.height;
        region.qoffset = av_d2q(-KeyFrameFiner / 51, 1000);
        std::memcpy(data->data, &region, sizeof region);
    }

    void write(OutputStream& out, AVPacket* p) {
        av_packet_rescale_ts(p, out.encoder->time_base, out.track->time_base);
        p->stream_index = out.track->index;
        check(av_interleaved_write_frame(container, p), "writing failed");
    }

    // A picture's packet, renumbered, and its repeats after it.
    void writeWithRepeats() {
        auto put = [&](std::span<const std::uint8_t> data, std::int64_t pts, bool key) {
            AVPacket* p = av_packet_alloc();
            if (!p || av_new_packet(p, static_cast<int>(data.size())) < 0) {
                av_packet_free(&p);
                fail("out of memory");
            }
            std::copy(data.begin(), data.end(), p->data);
            p->pts = p->dts = pts;
            p->duration = 1;
            if (key) p->flags |= AV_PKT_FLAG_KEY;
            try {
                write(video, p);
            } catch (...) {
                av_packet_free(&p);
                throw;
            }
            av_packet_free(&p);
        };
        if (shown.empty() || shown.front().first != packet->pts) fail("the encoder's pictures came out of order");
        const Shown done = shown.front();
        shown.pop_front();
        put(repeats->renumber({packet->data, static_cast<std::size_t>(packet->size)}), done.first,
            packet->flags & AV_PKT_FLAG_KEY);
        av_packet_unref(packet);
        for (std::int64_t k = 1; k < done.frames; ++k) put(repeats->repeat(), done.first + k, false);
    }

    // The chapters, in the video's time (grid frames from its start).
    void addChapters(const VideoSettings& settings) {
        for (std::size_t i = 0; i < settings.chapters.size(); ++i) {
            auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
            if (!chapter) fail("out of memory");
            chapter->id = static_cast<std::int64_t>(i) + 1;
            chapter->time_base = {1, RunRecorder::FramesPerSecond};
            chapter->start = std::max<std::int64_t>(0, settings.chapters[i].start - settings.from);
            chapter->end = i + 1 < settings.chapters.size() ? settings.chapters[i + 1].start - settings.from
                                                            : std::numeric_limits<std::int64_t>::max();
            av_dict_set(&chapter->metadata, "title", settings.chapters[i].title.c_str(), 0);
            int count = static_cast<int>(container->nb_chapters);
            av_dynarray_add(&container->chapters, &count, chapter);
            if (!container->chapters) fail("out of memory");
            container->nb_chapters = static_cast<unsigned>(count);
        }
    }
    // The last chapter ends with the video; none outlasts it.
    void endChapters(std::int64_t frames) {
        for (unsigned i = 0; i < container->nb_chapters; ++i) {
            AVChapter* chapter = container->chapters[i];
            chapter->start = std::min(chapter->start, frames);
            chapter->end = std::min(chapter->end, frames);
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
        send(sound, samples);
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

// What a frame that repeats the one before looks like from `main`'s
// encoder: a second encoder of the same settings makes two equal black
// frames, the second all skipped. Nullopt when its parameter sets are not
// `main`'s or its stream cannot take repeats.
std::optional<RepeatedFrames> learnRepeats(const AVCodec* codec, const EncoderSettings& encoder, PictureSetUp setUp,
                                           const AVCodecContext* main) {
    struct Parts {
        AVCodecContext* encoder = nullptr;
        AVFrame* frame = nullptr;
        AVPacket* packet = nullptr;
        ~Parts() {
            av_packet_free(&packet);
            av_frame_free(&frame);
            avcodec_free_context(&encoder);
        }
    } p;
    p.encoder = avcodec_alloc_context3(codec);
    p.frame = av_frame_alloc();
    p.packet = av_packet_alloc();
    if (!p.encoder || !p.frame || !p.packet) return std::nullopt;
    setUpPicture(p.encoder, &setUp);
    p.encoder->flags = main->flags;
    AVDictionary* options = dictionary(encoder.options);
    const int code = avcodec_open2(p.encoder, codec, &options);
    av_dict_free(&options);
    if (code < 0 || p.encoder->extradata_size != main->extradata_size || main->extradata_size <= 0 ||
        std::memcmp(p.encoder->extradata, main->extradata, static_cast<std::size_t>(main->extradata_size)) != 0)
        return std::nullopt;
    p.frame->format = AV_PIX_FMT_YUV420P;
    p.frame->width = setUp.size.width;
    p.frame->height = setUp.size.height;
    if (av_frame_get_buffer(p.frame, 0) < 0) return std::nullopt;
    for (int i = 0; i < 3; ++i)
        std::memset(
            p.frame->data[i], i == 0 ? 16 : 128,
            static_cast<std::size_t>(p.frame->linesize[i] * (i == 0 ? setUp.size.height : setUp.size.height / 2)));
    std::vector<std::vector<std::uint8_t>> packets;
    for (int i = 0; i < 3; ++i) {
        p.frame->pts = i;
        if (avcodec_send_frame(p.encoder, i < 2 ? p.frame : nullptr) < 0) return std::nullopt;
        while (avcodec_receive_packet(p.encoder, p.packet) == 0) {
            packets.emplace_back(p.packet->data, p.packet->data + p.packet->size);
            av_packet_unref(p.packet);
        }
    }
    if (packets.size() != 2) return std::nullopt;
    return RepeatedFrames::learn({main->extradata, static_cast<std::size_t>(main->extradata_size)}, packets[1]);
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
    if (settings_.part) c.path = settings_.part->file;
    c.createTemporary();
    // Through the file protocol whatever the name looks like: "pipe:1.mp4"
    // and "md5:x.mp4" are file names too (the MP4 muxer opens the file
    // again by this name to move its index to the front).
    const std::string url = "file:" + c.file.writing();
    const char* container = settings_.part                 ? settings_.part->sound ? "mp4" : "matroska"
                            : c.format == VideoFormat::Mp4 ? "mp4"
                                                           : "webm";
    c.check(avformat_alloc_output_context2(&c.container, nullptr, container, url.c_str()), "no such container");

    EncoderSettings encoder = videoEncoderSettings(c.format, settings_.quality);
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(encoder.codec.c_str());
    if (!videoCodec) c.fail("this FFmpeg has no " + encoder.codec + " encoder");
    // A sound part has no pictures: no picture encoder.
    if (!(settings_.part && settings_.part->sound)) {
        PictureSetUp picture{settings_.size, settings_.threads};
        AVDictionary* options = dictionary(encoder.options);
        try {
            c.open(c.video, videoCodec, &options, setUpPicture, &picture);
        } catch (...) {
            av_dict_free(&options);
            throw;
        }
        av_dict_free(&options);
        if (c.format == VideoFormat::Mp4) c.repeats = learnRepeats(videoCodec, encoder, picture, c.video.encoder);
    }

    const char* soundName = c.format == VideoFormat::Mp4 ? "aac" : "libopus";
    const AVCodec* soundCodec = avcodec_find_encoder_by_name(soundName);
    if (!soundCodec) c.fail(std::string("this FFmpeg has no ") + soundName + " encoder");
    // Opus in 10 ms frames: the last one, padded, then ends the track
    // within a picture frame of the run's end.
    AVDictionary* soundOptions = nullptr;
    if (c.format == VideoFormat::WebM) av_dict_set(&soundOptions, "frame_duration", "10", 0);
    // AAC's fast coder: half the time of its default on this music, which
    // the sound's worker spends alone beside the pictures' workers.
    if (c.format == VideoFormat::Mp4) av_dict_set(&soundOptions, "aac_coder", "fast", 0);
    try {
        c.open(c.sound, soundCodec, &soundOptions, setUpSound, nullptr);
    } catch (...) {
        av_dict_free(&soundOptions);
        throw;
    }
    av_dict_free(&soundOptions);
    AVCodecContext* sound = c.sound.encoder;
    c.soundFrameSize = sound->frame_size > 0 ? sound->frame_size : 1024;
    c.smallLastFrame = (soundCodec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));

    AVChannelLayout mono{};
    av_channel_layout_default(&mono, 1);
    c.check(swr_alloc_set_opts2(&c.resampler, &sound->ch_layout, sound->sample_fmt, Sound::SampleRate, &mono,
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
    c.samples->format = sound->sample_fmt;
    c.samples->sample_rate = Sound::SampleRate;
    c.samples->nb_samples = c.soundFrameSize;
    c.check(av_channel_layout_copy(&c.samples->ch_layout, &sound->ch_layout), "out of memory");
    c.check(av_frame_get_buffer(c.samples, 0), "out of memory");

    c.check(avio_open(&c.container->pb, url.c_str(), AVIO_FLAG_WRITE), "cannot open the file");
    // MP4 makes its chapter track from the chapters there at the start.
    if (c.format == VideoFormat::Mp4 && !settings_.part) c.addChapters(settings_);
    AVDictionary* muxing = nullptr;
    // The sound encoder's priming samples come before time 0: the container
    // keeps them there (an edit list, a codec delay) rather than moving the
    // picture later.
    c.container->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    // The index at the front, so the video starts playing before it is all loaded.
    if (c.format == VideoFormat::Mp4 && !settings_.part) av_dict_set(&muxing, "movflags", "+faststart", 0);
    // A sound part's end to the sample, not to the millisecond of MP4's
    // usual edit list.
    if (settings_.part && settings_.part->sound)
        av_dict_set(&muxing, "movie_timescale", std::to_string(Sound::SampleRate).c_str(), 0);
    int code = avformat_write_header(c.container, &muxing);
    av_dict_free(&muxing);
    c.check(code, "cannot write the header");
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::encode(const TimedPicture& timed) {
    // The video's frames this picture covers; a part encodes those of its
    // stretches only, each stretch from a key frame, and converts no
    // picture it does not show.
    const std::int64_t first = timed.start - settings_.from, end = first + timed.length;
    if (!settings_.part) {
        if (first < end) send(timed.picture, first, end - first, false);
    } else {
        for (const FrameStretch& s : stretches_) {
            const std::int64_t from = std::max(first, s.first), to = std::min(end, s.end);
            if (from < to) send(timed.picture, from, to - from, from == s.first);
        }
    }
    ++stats_.pictures;
    if (settings_.poster) {
        const std::int64_t lit = litPixels(timed.picture);
        if (lit > busiestLit_) {
            busiestLit_ = lit;
            busiest_ = timed.picture;
        }
    }
}

void VideoWriter::send(const RgbImage& picture, std::int64_t first, std::int64_t frames, bool key) {
    Codec& c = *codec_;
    c.check(av_frame_make_writable(c.picture), "out of memory");
    const VideoSize size = settings_.size;
    auto plane = [&](int i, int rows) {
        return std::span<std::uint8_t>(c.picture->data[i], static_cast<std::size_t>(c.picture->linesize[i] * rows));
    };
    converter_(picture, {plane(0, size.height), plane(1, size.height / 2), plane(2, size.height / 2),
                         c.picture->linesize[0], c.picture->linesize[1], c.picture->linesize[2]});
    // Every frame of the grid, so the rate is constant: a picture that
    // stays is the same frame again. With repeats made here (H.264), the
    // encoder still gets the first few frames of a still, which it spends
    // on refining the picture; then the repeats cost nothing.
    const std::int64_t encoded = !c.repeats              ? frames
                                 : frames >= StillFrames ? std::min<std::int64_t>(frames, StillRefinements + 1)
                                                         : 1;
    // A stretch's first picture is its key frame. Coded at the usual
    // quality, a still or a quiet stretch after it would keep that quality
    // until the picture changes much, where the single encoder has refined
    // it over many frames: a few steps finer, the joined video is as good.
    for (std::int64_t k = 0; k < encoded; ++k) {
        c.picture->pts = first + k;
        c.picture->pict_type = key && k == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (key) c.finer(c.picture, k == 0, size);
        if (c.repeats) c.shown.push_back({first + k, k + 1 < encoded ? 1 : frames - k});
        c.send(c.video, c.picture);
    }
}

void VideoWriter::closePictures(std::int64_t endIndex, std::optional<RgbImage> final) {
    if (final) {
        for (const TimedPicture& picture : pictures_.close(endIndex - 1, std::move(*final))) encode(picture);
    } else if (auto picture = pictures_.finish(endIndex)) {
        encode(*picture);
    }
    stats_.frames = std::max<std::int64_t>(0, endIndex - settings_.from);
    closed_ = true;
}

void VideoWriter::frame(std::int64_t index, const Screen& screen) {
    if (closed_ || index < settings_.from) return;
    if (settings_.to >= 0 && index >= settings_.to) {
        closePictures(settings_.to, std::nullopt);
        return;
    }
    // A part looks at the screens of its own frames only (the first one it
    // looks at in a stretch is a new picture, or the last one again); the
    // sound's, at none unless for the poster.
    const std::int64_t n = index - settings_.from;
    const auto& part = settings_.part;
    const bool looked = !part ? true : part->sound ? settings_.poster : ownFrame(n);
    if (looked && !watch_.unchanged(screen))
        if (auto done = pictures_.offer(index, gridPicture(screen, index, FramesPerSecond))) encode(*done);
    stats_.frames = index + 1 - settings_.from;
    if (!settings_.progress) return;
    if (!part)
        settings_.progress(static_cast<double>(index - settings_.from) / FramesPerSecond, stats_.frames);
    else if (looked && !part->sound && (partFrames_ % 30 == 0 || n + 1 == stretches_.back().end))
        settings_.progress(static_cast<double>(n) / FramesPerSecond, partFrames_);
}

bool VideoWriter::ownFrame(std::int64_t n) {
    while (!allTaken_ && (stretches_.empty() || n >= stretches_.back().end)) {
        const std::optional<FrameStretch> next = settings_.part->take ? settings_.part->take() : std::nullopt;
        if (!next) {
            allTaken_ = true;
            break;
        }
        // In order, and none begun before the run got there: else frames
        // of it would be missing.
        if (next->first < n || next->first >= next->end || (!stretches_.empty() && next->first < stretches_.back().end))
            codec_->fail("a stretch of the video out of order");
        stretches_.push_back(*next);
    }
    if (stretches_.empty() || n < stretches_.back().first || n >= stretches_.back().end) return false;
    ++partFrames_;
    return true;
}

void VideoWriter::audio(std::span<const std::int16_t> samples) {
    if (settings_.part && !settings_.part->sound) return;
    Codec& c = *codec_;
    constexpr std::int64_t PerFrame = Sound::SampleRate / FramesPerSecond;
    const std::int64_t first = settings_.from * PerFrame;
    const std::int64_t last = settings_.to >= 0 ? settings_.to * PerFrame : INT64_MAX;  // exclusive
    const double fade = settings_.fadeSeconds * Sound::SampleRate;
    for (std::int16_t sample : samples) {
        const std::int64_t n = heard_++;
        if (n < first || n >= last) continue;
        if (fade > 0 && settings_.to >= 0 && static_cast<double>(last - n) < fade)
            sample = static_cast<std::int16_t>(std::lround(sample * (static_cast<double>(last - n) / fade)));
        c.pendingSamples.push_back(sample);
    }
    while (static_cast<int>(c.pendingSamples.size()) >= c.soundFrameSize) c.sendSamples(c.soundFrameSize);
}

void VideoWriter::end(double seconds, const Screen& screen) {
    const std::int64_t last = frameAt(seconds, FramesPerSecond);
    if (!closed_) {
        if (last < settings_.from) codec_->fail("the run ended before the video's start");
        if (settings_.to >= 0 && last >= settings_.to)
            closePictures(settings_.to, std::nullopt);
        else
            closePictures(last + 1, gridPicture(screen, last, FramesPerSecond));
    }
    stats_.seconds = seconds;
    ended_ = true;
}

RgbImage VideoWriter::poster() const {
    if (busiestLit_ < 0) return {};
    return framePicture(busiest_, settings_.size);
}

void VideoWriter::finish() {
    Codec& c = *codec_;
    if (!ended_) c.fail("the run did not end");
    if (!c.pendingSamples.empty()) {
        if (!c.smallLastFrame) c.pendingSamples.resize(static_cast<std::size_t>(c.soundFrameSize), 0);
        c.sendSamples(static_cast<int>(c.pendingSamples.size()));
    }
    c.send(c.sound, nullptr);
    if (c.video.encoder) c.send(c.video, nullptr);
    // WebM writes chapters met after its start in its trailer; their ends
    // are known now.
    if (c.format == VideoFormat::WebM && !settings_.part) c.addChapters(settings_);
    c.endChapters(stats_.frames);
    c.check(av_write_trailer(c.container), "writing failed");
    c.check(avio_closep(&c.container->pb), "writing failed");
    if (auto why = c.file.finish(); !why.empty()) c.fail(why);
}

}  // namespace sv
