#include "video/segments.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mathematics.h>
}

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

namespace sv {

namespace {

// The encoder's work in each frame of the video, as the writer shares it
// out, in units of one picture's encoding; measured on the demo at
// 1600x1200 (one thread, 3.6 ms a unit): a new picture 1, a tenth more for
// turning it into the frame, and 0.4 more for each tenth of it changed; a
// still's first refinement 1.35 and the others 1; a repeat made without
// the encoder nearly nothing.
std::vector<double> frameWork(std::span<const float> changes, std::int64_t frames) {
    std::vector<double> work(static_cast<std::size_t>(frames), 1.0);
    const std::size_t known = std::min(work.size(), changes.size());
    for (std::size_t first = 0; first < known;) {
        std::size_t end = first + 1;  // the picture's frames: [first, end)
        while (end < known && changes[end] == 0) ++end;
        const std::size_t length = end - first;
        const std::size_t refined = length >= StillFrames ? std::min<std::size_t>(length - 1, StillRefinements) : 0;
        work[first] = 1.1 + 4 * changes[first];
        for (std::size_t i = first + 1; i < end; ++i) work[i] = i - first > refined ? 0.02 : i == first + 1 ? 1.35 : 1;
        first = end;
    }
    return work;
}

}  // namespace

SegmentPlan planSegments(std::int64_t frames, int cores, int workers, std::span<const float> changes,
                         int memoryWorkers) {
    // Measured on 15 quiet cores, the demo at 1600x1200: one worker of one
    // thread per core exports at 17x real time, workers of 3 threads at 14x
    // (x264's threads gain little on this content, and the replays and the
    // sound are cheap), so each core gets a worker of its own, as many as
    // the memory takes.
    constexpr int ThreadsPerWorker = 1;
    cores = std::max(1, cores);
    if (workers <= 0) {
        workers = std::max(1, cores / ThreadsPerWorker);
        if (memoryWorkers > 0) workers = std::min(workers, memoryWorkers);
    }
    const std::int64_t fit = std::max<std::int64_t>(1, frames / MinStretchFrames);
    workers = static_cast<int>(std::min<std::int64_t>(workers, fit));
    SegmentPlan plan;
    plan.workers = workers;
    plan.threads = std::max(1, cores / workers);
    if (workers == 1) return plan;

    const std::vector<double> work = frameWork(changes, frames);
    std::vector<double> before(work.size() + 1, 0.0);  // the work of the frames before each
    for (std::size_t i = 0; i < work.size(); ++i) before[i + 1] = before[i] + work[i];
    const double total = before.back();
    // Guided scheduling: a stretch of most of a share for each worker, then
    // each the rest over the workers, down to a twentieth of a share. In a
    // model of cores 10 % apart, the last worker then ends about 3 % after
    // an even share, against 10 % with a stretch a worker.
    constexpr double FirstShare = 0.9;
    const double share = total / workers;
    std::vector<double> cuts;
    for (int k = 1; k <= workers; ++k) cuts.push_back(k * FirstShare * share);
    while (cuts.back() < total) cuts.push_back(cuts.back() + std::max((total - cuts.back()) / workers, share / 20));
    cuts.pop_back();  // the last stretch ends with the video

    // Each cut at the first frame past its work, no stretch shorter than a
    // second.
    plan.starts = {0};
    std::size_t i = 0;
    for (double cut : cuts) {
        const std::int64_t least = plan.starts.back() + MinPieceFrames;
        while (i < work.size() && before[i] < cut) ++i;
        const std::int64_t at = std::max<std::int64_t>(static_cast<std::int64_t>(i), least);
        if (at > frames - MinPieceFrames) break;
        plan.starts.push_back(at);
    }
    // Each cut is a key frame, coded whole: moved up to a second, to where
    // the picture changes most (where the single encoder would code much
    // of it afresh too), rather than into a still that would keep the key
    // frame's coding for as long as it lasts; but only over frames that
    // move little work from one stretch to the next (stills, mostly).
    auto change = [&](std::int64_t f) {
        return f < static_cast<std::int64_t>(changes.size()) ? changes[static_cast<std::size_t>(f)] : 0.0f;
    };
    const double slack = 0.01 * share;
    constexpr std::int64_t Reach = RunRecorder::FramesPerSecond;
    for (std::size_t k = 1; k < plan.starts.size(); ++k) {
        const std::int64_t cut = plan.starts[k];
        const std::int64_t low = std::max(cut - Reach, plan.starts[k - 1] + MinPieceFrames);
        const std::int64_t next = k + 1 < plan.starts.size() ? plan.starts[k + 1] : frames;
        const std::int64_t high = std::min(cut + Reach, next - MinPieceFrames);
        std::int64_t best = cut;
        for (std::int64_t j = low; j <= high; ++j) {
            if (std::abs(before[static_cast<std::size_t>(j)] - before[static_cast<std::size_t>(cut)]) > slack) continue;
            if (change(j) > change(best) || (change(j) == change(best) && std::abs(j - cut) < std::abs(best - cut)))
                best = j;
        }
        plan.starts[k] = best;
    }
    // A worker for each stretch at most: one with none would only start an encoder.
    plan.workers = std::min(plan.workers, plan.stretches());
    plan.threads = std::max(1, cores / plan.workers);
    return plan;
}

std::int64_t availableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::int64_t kb = 0;
    while (in >> key >> kb) {
        if (key == "MemAvailable:") return kb * 1024;
        in.ignore(256, '\n');
    }
    return 0;
}

std::int64_t workerMemory(VideoSize size) {
    return 45 * (std::int64_t{1} << 20) + 21 * static_cast<std::int64_t>(size.width) * size.height;
}

int workersForMemory(VideoSize size, std::int64_t available) {
    if (available <= 0) return 0;
    const std::int64_t budget = std::min<std::int64_t>(available / 2, std::int64_t{2} << 30);
    return static_cast<int>(std::clamp<std::int64_t>(budget / workerMemory(size), 1, 1024));
}

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// One part, open for reading, and its stream of the kind wanted.
struct Input {
    AVFormatContext* context = nullptr;
    AVStream* stream = nullptr;
    AVPacket* next = nullptr;  // its stream's next packet, once read
    bool more = false;         // whether `next` holds one
    ~Input() {
        av_packet_free(&next);
        avformat_close_input(&context);
    }
};

struct Join {
    const JoinSettings& settings;
    AVFormatContext* container = nullptr;
    ~Join() {
        if (container) {
            if (container->pb) avio_closep(&container->pb);
            avformat_free_context(container);
        }
    }

    [[noreturn]] void fail(const std::string& what, int code = 0) const {
        throw VideoError("cannot write the video " + settings.name + ": " + what + (code ? ": " + avError(code) : ""));
    }
    void check(int code, const char* what) const {
        if (code < 0) fail(what, code);
    }

    void open(Input& in, const std::string& file, AVMediaType type) {
        const std::string url = "file:" + file;
        check(avformat_open_input(&in.context, url.c_str(), nullptr, nullptr), "cannot read a part");
        // No probing (avformat_find_stream_info): these are our own parts,
        // whose headers hold all the join needs, and probing decodes
        // pictures of each (0.12 s for the demo's 15 parts).
        for (unsigned i = 0; i < in.context->nb_streams; ++i)
            if (in.context->streams[i]->codecpar->codec_type == type) in.stream = in.context->streams[i];
        if (!in.stream) fail("a part has no " + std::string(av_get_media_type_string(type)));
        if (!(in.next = av_packet_alloc())) fail("out of memory");
    }

    // Reads `in`'s next packet of its stream into in.next; in.more is false
    // at its end.
    void read(Input& in) {
        for (;;) {
            const int code = av_read_frame(in.context, in.next);
            in.more = code != AVERROR_EOF;
            if (!in.more) return;
            check(code, "cannot read a part");
            if (in.next->stream_index == in.stream->index) return;
            av_packet_unref(in.next);
        }
    }

    AVStream* addStream(const AVStream* from, AVRational timeBase) {
        AVStream* out = avformat_new_stream(container, nullptr);
        if (!out) fail("out of memory");
        check(avcodec_parameters_copy(out->codecpar, from->codecpar), "out of memory");
        out->codecpar->codec_tag = 0;
        out->time_base = timeBase;
        return out;
    }

    // The chapters, in the video's time (grid frames from its start), the
    // last ending with the video.
    void addChapters() {
        const auto& chapters = settings.chapters;
        for (std::size_t i = 0; i < chapters.size(); ++i) {
            auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
            if (!chapter) fail("out of memory");
            chapter->id = static_cast<std::int64_t>(i) + 1;
            chapter->time_base = {1, RunRecorder::FramesPerSecond};
            const std::int64_t end = i + 1 < chapters.size() ? chapters[i + 1].start - settings.from : settings.frames;
            chapter->start = std::clamp<std::int64_t>(chapters[i].start - settings.from, 0, settings.frames);
            chapter->end = std::clamp<std::int64_t>(end, 0, settings.frames);
            av_dict_set(&chapter->metadata, "title", chapters[i].title.c_str(), 0);
            int count = static_cast<int>(container->nb_chapters);
            av_dynarray_add(&container->chapters, &count, chapter);
            if (!container->chapters) fail("out of memory");
            container->nb_chapters = static_cast<unsigned>(count);
        }
    }

    void write(AVPacket* packet, AVRational from, const AVStream* to) {
        av_packet_rescale_ts(packet, from, to->time_base);
        packet->stream_index = to->index;
        packet->pos = -1;
        check(av_interleaved_write_frame(container, packet), "writing failed");
    }
};

bool sameParameters(const AVCodecParameters* a, const AVCodecParameters* b) {
    return a->codec_id == b->codec_id && a->width == b->width && a->height == b->height &&
           a->extradata_size == b->extradata_size &&
           (a->extradata_size == 0 || std::memcmp(a->extradata, b->extradata, a->extradata_size) == 0);
}

}  // namespace

void joinParts(const JoinSettings& settings, std::span<const std::string> videoParts, const std::string& soundPart) {
    av_log_set_level(AV_LOG_FATAL);  // failures are reported as our own messages
    Join j{settings};
    if (videoParts.empty()) j.fail("no pictures");
    std::vector<std::unique_ptr<Input>> pictures;
    for (const std::string& file : videoParts) {
        pictures.push_back(std::make_unique<Input>());
        j.open(*pictures.back(), file, AVMEDIA_TYPE_VIDEO);
        if (!sameParameters(pictures.front()->stream->codecpar, pictures.back()->stream->codecpar))
            j.fail("its parts were encoded differently");
    }
    Input sound;
    j.open(sound, soundPart, AVMEDIA_TYPE_AUDIO);

    const std::string url = "file:" + settings.output;
    const bool mp4 = settings.format == VideoFormat::Mp4;
    j.check(avformat_alloc_output_context2(&j.container, nullptr, mp4 ? "mp4" : "webm", url.c_str()),
            "no such container");
    // The time bases the single encoder gives its tracks: the grid, and the sound's.
    const AVRational grid{1, RunRecorder::FramesPerSecond};
    AVStream* video = j.addStream(pictures.front()->stream, grid);
    AVStream* audio = j.addStream(sound.stream, sound.stream->time_base);

    j.check(avio_open(&j.container->pb, url.c_str(), AVIO_FLAG_WRITE), "cannot open the file");
    // As the single encoder writes it: MP4's chapters before its header,
    // the sound's priming before time 0, the index at the front.
    if (mp4) j.addChapters();
    j.container->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    AVDictionary* muxing = nullptr;
    if (mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);
    int code = avformat_write_header(j.container, &muxing);
    av_dict_free(&muxing);
    j.check(code, "cannot write the header");

    // Both streams in time order: the pictures frame by frame from the part
    // that holds each (their timestamps are the video's), the sound beside.
    for (auto& in : pictures) j.read(*in);
    std::int64_t frames = 0, fullSound = 0;
    // The part whose next picture is frame `frames` of the grid (a part's
    // time base may be coarser: each time is taken to the grid's), if any.
    auto holder = [&]() -> Input* {
        for (auto& in : pictures)
            if (in->more && av_rescale_q(in->next->pts, in->stream->time_base, grid) == frames) return in.get();
        return nullptr;
    };
    Input* from = holder();
    j.read(sound);
    for (;;) {
        const bool morePictures = std::any_of(pictures.begin(), pictures.end(), [](auto& in) { return in->more; });
        if (morePictures && !from) j.fail("a part does not hold the frames it should");
        if (!morePictures && !sound.more) break;
        if (from && (!sound.more || av_compare_ts(from->next->pts, from->stream->time_base, sound.next->dts,
                                                  sound.stream->time_base) <= 0)) {
            // Every frame of the grid once (no picture is reordered:
            // decoding time is showing time).
            AVPacket* picture = from->next;
            picture->pts = picture->dts = frames++;
            picture->duration = 1;
            j.write(picture, grid, video);
            j.read(*from);
            from = holder();
        } else {
            // The sound's last packet is cut short where the video ends:
            // MP4 keeps that in its edit list, WebM wants it on the packet.
            fullSound = std::max(fullSound, sound.next->duration);
            if (!mp4 && sound.next->duration > 0 && sound.next->duration < fullSound &&
                !av_packet_get_side_data(sound.next, AV_PKT_DATA_SKIP_SAMPLES, nullptr)) {
                std::uint8_t* skip = av_packet_new_side_data(sound.next, AV_PKT_DATA_SKIP_SAMPLES, 10);
                if (!skip) j.fail("out of memory");
                AV_WL32(skip + 4, static_cast<std::uint32_t>(av_rescale_q(fullSound - sound.next->duration,
                                                                          sound.stream->time_base,
                                                                          {1, sound.stream->codecpar->sample_rate})));
            }
            j.write(sound.next, sound.stream->time_base, audio);
            j.read(sound);
        }
    }
    if (frames != settings.frames)
        j.fail("its parts hold " + std::to_string(frames) + " frames, not " + std::to_string(settings.frames));
    // WebM writes chapters met after its start in its trailer.
    if (!mp4) j.addChapters();
    j.check(av_write_trailer(j.container), "writing failed");
    j.check(avio_closep(&j.container->pb), "writing failed");
}

}  // namespace sv
