// Writing and reading display links.
#include "editing/display_link.h"

#include "editing/display_file_format.h"
#include "machine/deflate.h"
#include "machine/memory_image.h"
#include "shell/bank.h"
#include "shell/skylines.h"
#include "shell/steps.h"

#include <algorithm>
#include <cctype>

namespace sv {

namespace {

// Version 1's canonical bytes:
//   routine count (varint), then per routine its tool number and repeat
//   count (zigzag varints); song count (varint), then each song number
//   (zigzag varint); the skyline choice's length (varint) and characters;
//   for skyline "4", the picture's 3300 bytes with its 40 rows of 80 bytes
//   written column by column (byte column 0 from the top row down, then
//   column 1, ...): a skyline's buildings stand in columns, and their
//   windows repeat down them, so deflate finds longer and nearer matches.
constexpr std::size_t SkyBytes = bank::UserSkylineSavedBytes;
constexpr std::size_t PictureStart = 4;  // the image header: width and height
constexpr std::size_t RowBytes = 320 / 4;
constexpr std::size_t PictureEnd = PictureStart + bank::UserSkylineRows * RowBytes;
static_assert(PictureEnd <= SkyBytes);
constexpr std::size_t CrcBytes = 4;

void putVarint(std::vector<std::uint8_t>& out, std::uint32_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

std::uint32_t zigzag(std::int16_t v) {
    const auto wide = static_cast<std::int32_t>(v);
    return static_cast<std::uint32_t>((wide << 1) ^ (wide >> 31));
}

// The picture's rows as columns, and back; the bytes around them stay.
constexpr std::size_t Rows = bank::UserSkylineRows;
std::vector<std::uint8_t> toColumns(std::span<const std::uint8_t> sky) {
    std::vector<std::uint8_t> out(sky.begin(), sky.end());
    for (std::size_t row = 0; row < Rows; ++row)
        for (std::size_t col = 0; col < RowBytes; ++col)
            out[PictureStart + col * Rows + row] = sky[PictureStart + row * RowBytes + col];
    return out;
}
std::vector<std::uint8_t> fromColumns(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> sky(bytes.begin(), bytes.end());
    for (std::size_t row = 0; row < Rows; ++row)
        for (std::size_t col = 0; col < RowBytes; ++col)
            sky[PictureStart + row * RowBytes + col] = bytes[PictureStart + col * Rows + row];
    return sky;
}

// Reads canonical bytes; any deviation (a varint not at its shortest, a
// number past 16 bits, bytes missing or left over) is a damaged link.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == in_.size(); }

    std::uint32_t varint(std::uint32_t max) {
        std::uint32_t v = 0;
        for (int shift = 0; ok_; shift += 7) {
            if (at_ >= in_.size() || shift > 14) return bad();
            const std::uint8_t b = in_[at_++];
            if (shift > 0 && b == 0) return bad();  // not the shortest form
            v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        return v <= max ? v : bad();
    }
    std::int16_t int16() {
        const std::uint32_t z = varint(0xFFFF);
        return static_cast<std::int16_t>(static_cast<std::int32_t>(z >> 1) ^ -static_cast<std::int32_t>(z & 1));
    }
    std::span<const std::uint8_t> bytes(std::size_t n) {
        if (!ok_ || in_.size() - at_ < n) {
            bad();
            return {};
        }
        at_ += n;
        return in_.subspan(at_ - n, n);
    }

private:
    std::uint32_t bad() {
        ok_ = false;
        return 0;
    }
    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

std::optional<SavedDisplay> readCanonical(std::span<const std::uint8_t> bytes) {
    Reader in(bytes);
    SavedDisplay saved;
    DisplayFile& d = saved.display;
    // Counts past a display file's would fail its checks anyway; bounding
    // them here keeps the loops to what the bytes can hold.
    d.routines.resize(std::min<std::size_t>(in.varint(0x7FFF), bytes.size() / 2));
    for (auto& r : d.routines) {
        r.tool = in.int16();
        r.repeat = in.int16();
    }
    d.songs.resize(std::min<std::size_t>(in.varint(0x7FFF), bytes.size()));
    for (auto& s : d.songs) s = in.int16();
    const auto skyline = in.bytes(in.varint(static_cast<std::uint32_t>(MaxLinkPayloadBytes)));
    d.skyline.assign(skyline.begin(), skyline.end());
    if (skylines::drawnByUser(d.skyline)) {
        const auto picture = in.bytes(SkyBytes);
        if (in.ok()) saved.sky = fromColumns(picture);
    }
    if (!in.ok() || !in.atEnd()) return std::nullopt;
    return saved;
}

std::optional<SavedDisplay> refuse(std::string* reason, std::string why) {
    if (reason) *reason = std::move(why);
    return std::nullopt;
}

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// What a link's tag says when it is not this program's: a later version's
// tag (digits and a dot), or none at all.
std::string unknownTag(std::string_view fragment) {
    const auto dot = fragment.find('.');
    const std::string_view tag = fragment.substr(0, dot);
    const bool version = dot != std::string_view::npos && !tag.empty() && tag.size() <= 6 &&
                         std::all_of(tag.begin(), tag.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (version && tag != "0")
        return "it was made by a newer STARVELLO (link version " + std::string(tag) + "; this one reads version " +
               std::string(LinkTag.substr(0, LinkTag.size() - 1)) + ")";
    return "it is not a STARVELLO display link";
}

}  // namespace

std::vector<std::uint8_t> canonicalDisplayBytes(const SavedDisplay& saved) {
    const DisplayFile& d = saved.display;
    std::vector<std::uint8_t> out;
    putVarint(out, static_cast<std::uint32_t>(d.routines.size()));
    for (const auto& r : d.routines) {
        putVarint(out, zigzag(r.tool));
        putVarint(out, zigzag(r.repeat));
    }
    putVarint(out, static_cast<std::uint32_t>(d.songs.size()));
    for (auto s : d.songs) putVarint(out, zigzag(s));
    putVarint(out, static_cast<std::uint32_t>(d.skyline.size()));
    out.insert(out.end(), d.skyline.begin(), d.skyline.end());
    if (skylines::drawnByUser(d.skyline)) {
        std::vector<std::uint8_t> sky(SkyBytes, 0);
        std::copy_n(saved.sky.begin(), std::min(saved.sky.size(), SkyBytes), sky.begin());
        const auto columns = toColumns(sky);
        out.insert(out.end(), columns.begin(), columns.end());
    }
    return out;
}

std::string displayLink(const SavedDisplay& display) {
    const auto bytes = canonicalDisplayBytes(display);
    auto stream = deflate(bytes);
    const std::uint32_t crc = crc32(bytes);
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(crc >> shift));
    return std::string(LinkTag) + encodeBase64Url(stream);
}

namespace {

// The fragment with the page's words still before it.
std::string_view wholeFragment(std::string_view link) {
    const auto hash = link.find('#');
    return hash == std::string_view::npos ? link : link.substr(hash + 1);
}

}  // namespace

std::string_view linkFragment(std::string_view link) {
    std::string_view fragment = wholeFragment(link);
    const auto comma = fragment.rfind(',');
    return comma == std::string_view::npos ? fragment : fragment.substr(comma + 1);
}

bool linkHasWord(std::string_view link, std::string_view word) {
    std::string_view words = wholeFragment(link);
    words = words.substr(0, words.size() - linkFragment(link).size());
    for (std::size_t at = 0; at < words.size();) {
        const auto end = words.find(',', at);
        if (words.substr(at, end - at) == word) return true;
        at = end + 1;
    }
    return false;
}

std::optional<SavedDisplay> readDisplayLink(std::string_view link, std::string* reason) {
    const std::string_view fragment = linkFragment(link);
    if (fragment.empty()) return refuse(reason, "the link holds no display");
    if (fragment.size() > MaxLinkCharacters) return refuse(reason, "it is longer than any display's link");
    if (fragment.substr(0, LinkTag.size()) != LinkTag) return refuse(reason, unknownTag(fragment));
    const std::string_view body = fragment.substr(LinkTag.size());
    const std::string cut = "it is cut short", changed = "it was changed or damaged on the way";
    if (body.find_first_not_of(Alphabet) != std::string_view::npos)
        return refuse(reason, "it has characters no display link has: " + changed);
    const auto stream = decodeBase64Url(body);
    if (!stream) return refuse(reason, cut);
    if (stream->size() <= CrcBytes) return refuse(reason, cut);
    const auto data = std::span(*stream).first(stream->size() - CrcBytes);
    InflateFault fault = InflateFault::None;
    const auto bytes = inflate(data, MaxLinkPayloadBytes, &fault);
    if (!bytes) {
        if (fault == InflateFault::TooLarge) return refuse(reason, "it inflates to more than any display holds");
        return refuse(reason, fault == InflateFault::Truncated ? cut : changed);
    }
    std::uint32_t crc = 0;
    for (std::size_t k = 0; k < CrcBytes; ++k) crc = crc << 8 | (*stream)[data.size() + k];
    if (crc != crc32(*bytes)) return refuse(reason, changed);
    auto saved = readCanonical(*bytes);
    if (!saved || canonicalDisplayBytes(*saved) != *bytes) return refuse(reason, changed);

    // The display is checked as the load step checks its files.
    struct NoFiles : Files {
        std::optional<std::string> read(const std::string&, std::size_t) override { return std::nullopt; }
        bool write(const std::string&, std::string_view) override { return false; }
        bool remove(const std::string&) override { return false; }
        std::optional<std::vector<std::string>> list(std::string_view) override { return std::vector<std::string>{}; }
    } none;
    LinkedDisplayFiles files(none, "link", *saved);
    std::string why;
    auto checked = readDisplay(files, "link", &why);
    if (!checked) return refuse(reason, why);
    return checked;
}

void openSharedDisplay(const SavedDisplay& display, State& state, Machine& machine, bool loop) {
    loadProgramData(state, machine);
    applyDisplay(display.display, state);
    std::copy(display.sky.begin(), display.sky.end(), state.images.slot(Slot::UserSkyline).begin());
    state.lastKey.clear();
    state.continuousAnswer = loop ? "y" : "n";
}

std::optional<SavedDisplay> currentDisplay(const State& state) {
    // The construction set clears the skyline choice as it starts, and the
    // skyline selection sets it as the display is done: until then the
    // state holds the new routines over the old display's count.
    if (state.routineCount <= 0 || state.demoChosen() || state.skylineChoice.empty() ||
        state.currentRoutine > state.routineCount)
        return std::nullopt;
    SavedDisplay saved{displayFromState(state), {}};
    if (skylines::drawnByUser(saved.display.skyline)) {
        const auto picture = state.images.bank(Slot::UserSkyline).bytes.first(SkyBytes);
        saved.sky.assign(picture.begin(), picture.end());
    }
    return saved;
}

std::string encodeBase64Url(std::span<const std::uint8_t> bytes) {
    std::string out;
    std::uint32_t bits = 0;
    int held = 0;
    for (std::uint8_t b : bytes) {
        bits = bits << 8 | b;
        held += 8;
        while (held >= 6) {
            held -= 6;
            out += Alphabet[(bits >> held) & 63];
        }
    }
    if (held > 0) out += Alphabet[(bits << (6 - held)) & 63];
    return out;
}

std::optional<std::vector<std::uint8_t>> decodeBase64Url(std::string_view text) {
    if (text.size() % 4 == 1) return std::nullopt;  // no byte count ends so
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        const auto v = Alphabet.find(c);
        if (v == std::string_view::npos) return std::nullopt;
        bits = (bits << 6 | static_cast<std::uint32_t>(v)) & 0xFFFFFF;
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> held));
        }
    }
    if ((bits & ((1u << held) - 1)) != 0) return std::nullopt;  // bits past the last byte
    return out;
}

// ---- The link's display in front of a folder ----

LinkedDisplayFiles::LinkedDisplayFiles(Files& behind, std::string name, const SavedDisplay& display)
    : behind_(behind), name_(std::move(name)), fir_(writeDisplayFile(display.display)) {
    if (skylines::drawnByUser(display.display.skyline)) sky_ = encodeMemoryImage(display.sky);
}

std::optional<std::string> LinkedDisplayFiles::read(const std::string& name, std::size_t limit) {
    for (const auto& [file, data] : {std::pair{name_ + ".fir", &fir_}, std::pair{name_ + ".sky", &sky_}}) {
        if (name != file) continue;
        if (data->empty()) break;
        if (data->size() > limit) {
            fail("larger than " + std::to_string(limit) + " bytes");
            return std::nullopt;
        }
        return *data;
    }
    auto data = behind_.read(name, limit);
    passOn(data.has_value());
    return data;
}

bool LinkedDisplayFiles::write(const std::string& name, std::string_view data) {
    return passOn(behind_.write(name, data));
}

bool LinkedDisplayFiles::writeAll(std::span<const FileData> files) { return passOn(behind_.writeAll(files)); }

bool LinkedDisplayFiles::remove(const std::string& name) { return passOn(behind_.remove(name)); }

std::optional<std::vector<std::string>> LinkedDisplayFiles::list(std::string_view pattern) {
    auto names = behind_.list(pattern);
    if (!passOn(names.has_value())) return std::nullopt;
    std::string lower(pattern);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "*.fir" && std::find(names->begin(), names->end(), name_ + ".fir") == names->end()) {
        names->push_back(name_ + ".fir");
        std::sort(names->begin(), names->end());
    }
    return names;
}

void LinkedDisplayFiles::settle() { behind_.settle(); }

bool LinkedDisplayFiles::passOn(bool ok) {
    if (!ok) {
        const auto& why = behind_.lastFailure();
        fail(why.reason, why.missing, why.file);
    }
    return ok;
}

}  // namespace sv
