// Deflate and inflate. The encoder is deterministic (ties go to the nearest
// match, the lowest symbol, the first of the equally short blocks), so a
// display gives one stream wherever it is encoded. The inflater follows the
// RFC's own decoding (canonical codes read bit by bit), checks every count
// and distance against what it has, and stops at its output limit.
#include "machine/deflate.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace sv {

namespace {

constexpr int MaxBits = 15;           // longest literal/length or distance code
constexpr int MaxCodeLengthBits = 7;  // longest code of the code lengths' code
constexpr int LiteralCodes = 286;     // 0-255, end of block (256), lengths 257-285
constexpr int DistanceCodes = 30;
constexpr int CodeLengthCodes = 19;
constexpr int EndOfBlock = 256;
constexpr int MinMatch = 3, MaxMatch = 258, Window = 32768;
// Candidates tried per position: every one in a display's few kilobytes.
constexpr int MaxChain = 4096;
// Rounds of pricing a parse by the codes of the one before.
constexpr int ParseRounds = 6;

constexpr std::array<int, 29> LengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> DistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                              33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                              1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> DistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists its code-length code's lengths.
constexpr std::array<int, CodeLengthCodes> CodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                              11, 4,  12, 3, 13, 2, 14, 1, 15};

// ---- Encoding ----

class BitWriter {
public:
    void put(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (used_ == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (1 << used_));
            used_ = (used_ + 1) % 8;
        }
    }
    void alignToByte() { used_ = 0; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    int used_ = 0;  // bits used in the last byte; 0: it is full (or there is none)
};

// A literal (distance 0) or a match of `value` bytes `distance` back.
struct Token {
    int value;
    int distance;
};

std::vector<Token> findMatches(std::span<const std::uint8_t> data) {
    const int n = static_cast<int>(data.size());
    constexpr int HashSize = 1 << 15;
    std::vector<int> head(HashSize, -1), previous(data.size(), -1);
    auto hash = [&](int i) { return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (HashSize - 1); };
    int inserted = 0;
    auto insertUpTo = [&](int end) {
        for (; inserted < end && inserted + MinMatch <= n; ++inserted) {
            const int h = hash(inserted);
            previous[inserted] = head[h];
            head[h] = inserted;
        }
    };
    // The longest match at i among the positions before it (the nearest of
    // equally long ones).
    auto longest = [&](int i, int& distance) {
        int best = 0;
        if (i + MinMatch > n) return 0;
        insertUpTo(i);
        const int limit = std::min(MaxMatch, n - i);
        int steps = MaxChain;
        for (int j = head[hash(i)]; j >= 0 && i - j <= Window && steps-- > 0; j = previous[j]) {
            if (best > 0 && data[j + best] != data[i + best]) continue;  // cannot be longer
            int length = 0;
            while (length < limit && data[j + length] == data[i + length]) ++length;
            if (length > best) {
                best = length;
                distance = i - j;
                if (best == limit) break;
            }
        }
        return best >= MinMatch ? best : 0;
    };

    std::vector<Token> tokens;
    for (int i = 0; i < n;) {
        int distance = 0, next = 0;
        const int length = longest(i, distance);
        if (length > 0 && length < MaxMatch && longest(i + 1, next) > length) {
            tokens.push_back({data[i], 0});  // a longer match starts one byte on
            ++i;
        } else if (length > 0) {
            tokens.push_back({length, distance});
            i += length;
        } else {
            tokens.push_back({data[i], 0});
            ++i;
        }
    }
    return tokens;
}

int lengthCode(int length) {
    if (length == MaxMatch) return 28;
    int k = 0;
    while (k + 1 < 28 && LengthBase[k + 1] <= length) ++k;
    return k;
}

int distanceCode(int distance) {
    int k = 0;
    while (k + 1 < DistanceCodes && DistanceBase[k + 1] <= distance) ++k;
    return k;
}

// Huffman code lengths for the frequencies, none longer than maxBits. A
// tree too deep is built again from halved frequencies until it fits.
std::vector<int> codeLengths(std::vector<std::uint32_t> freq, int maxBits) {
    const int symbols = static_cast<int>(freq.size());
    for (;;) {
        std::vector<int> leaves;
        for (int s = 0; s < symbols; ++s)
            if (freq[s] > 0) leaves.push_back(s);
        std::vector<int> lengths(freq.size(), 0);
        if (leaves.size() == 1) lengths[leaves[0]] = 1;
        if (leaves.size() <= 1) return lengths;
        std::stable_sort(leaves.begin(), leaves.end(), [&](int a, int b) { return freq[a] < freq[b]; });
        // Two queues: the sorted leaves, and the internal nodes as they are
        // made (in order of weight). Node k < leaves: leaf; else internal.
        const int leafCount = static_cast<int>(leaves.size());
        std::vector<std::uint64_t> weight;
        for (int s : leaves) weight.push_back(freq[s]);
        std::vector<int> parent(static_cast<std::size_t>(2 * leafCount - 1), -1);
        int nextLeaf = 0, nextNode = leafCount;
        auto take = [&]() {
            const int built = static_cast<int>(weight.size());
            if (nextLeaf < leafCount && (nextNode >= built || weight[nextLeaf] <= weight[nextNode])) return nextLeaf++;
            return nextNode++;
        };
        while (static_cast<int>(weight.size()) < 2 * leafCount - 1) {
            const int a = take(), b = take();
            const int node = static_cast<int>(weight.size());
            weight.push_back(weight[a] + weight[b]);
            parent[a] = parent[b] = node;
        }
        std::vector<int> depth(parent.size(), 0);
        for (int k = static_cast<int>(parent.size()) - 2; k >= 0; --k) depth[k] = depth[parent[k]] + 1;
        int deepest = 0;
        for (int k = 0; k < leafCount; ++k) {
            lengths[leaves[k]] = depth[k];
            deepest = std::max(deepest, depth[k]);
        }
        if (deepest <= maxBits) return lengths;
        for (auto& f : freq)
            if (f > 0) f = (f + 1) / 2;
    }
}

// The canonical code of each length (RFC 1951, 3.2.2), bit-reversed for
// writing least significant bit first.
std::vector<std::uint32_t> canonicalCodes(const std::vector<int>& lengths) {
    std::array<int, MaxBits + 2> count{};
    for (int l : lengths) ++count[l];
    count[0] = 0;
    std::array<std::uint32_t, MaxBits + 2> next{};
    std::uint32_t code = 0;
    for (int bits = 1; bits <= MaxBits; ++bits) {
        code = (code + static_cast<std::uint32_t>(count[bits - 1])) << 1;
        next[bits] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const int l = lengths[s];
        if (l == 0) continue;
        std::uint32_t c = next[l]++, reversed = 0;
        for (int i = 0; i < l; ++i) reversed |= ((c >> i) & 1) << (l - 1 - i);
        codes[s] = reversed;
    }
    return codes;
}

struct Code {
    std::vector<int> lengths;
    std::vector<std::uint32_t> codes;
    void put(BitWriter& out, int symbol) const { out.put(codes[symbol], lengths[symbol]); }
};

Code makeCode(std::vector<int> lengths) { return {lengths, canonicalCodes(lengths)}; }

// A code from frequencies with at least two symbols, so that it is complete
// (some inflaters refuse a code of one symbol).
Code buildCode(std::vector<std::uint32_t> freq, int maxBits) {
    int used = 0;
    for (auto f : freq) used += f > 0;
    for (std::size_t s = 0; used < 2 && s < freq.size(); ++s)
        if (freq[s] == 0) {
            freq[s] = 1;
            ++used;
        }
    return makeCode(codeLengths(std::move(freq), maxBits));
}

void putTokens(BitWriter& out, const std::vector<Token>& tokens, const Code& literals, const Code& distances) {
    for (const Token& t : tokens) {
        if (t.distance == 0) {
            literals.put(out, t.value);
            continue;
        }
        const int lc = lengthCode(t.value);
        literals.put(out, 257 + lc);
        out.put(static_cast<std::uint32_t>(t.value - LengthBase[lc]), LengthExtra[lc]);
        const int dc = distanceCode(t.distance);
        distances.put(out, dc);
        out.put(static_cast<std::uint32_t>(t.distance - DistanceBase[dc]), DistanceExtra[dc]);
    }
    literals.put(out, EndOfBlock);
}

// Every match worth pricing at each position, found once for all rounds:
// for rising lengths, the nearest distance that reaches each. An entry
// (length, distance) stands for the lengths from the entry before's + 1 (from
// MinMatch, for the first) up to `length`, all nearest at `distance`.
struct Reach {
    int length, distance;
};
struct Matches {
    std::vector<std::size_t> first;  // position i's entries: first[i] to first[i + 1]
    std::vector<Reach> reaches;
};

Matches allMatches(std::span<const std::uint8_t> data) {
    const int n = static_cast<int>(data.size());
    constexpr int HashSize = 1 << 15;
    std::vector<int> head(HashSize, -1), previous(data.size(), -1);
    auto hash = [&](int i) { return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (HashSize - 1); };
    Matches m;
    m.first.reserve(data.size() + 1);
    for (int i = 0; i < n; ++i) {
        m.first.push_back(m.reaches.size());
        if (i + MinMatch > n) continue;
        int best = MinMatch - 1, steps = MaxChain;
        const int limit = std::min(MaxMatch, n - i);
        for (int j = head[hash(i)]; j >= 0 && i - j <= Window && steps-- > 0 && best < limit; j = previous[j]) {
            if (data[j + best] != data[i + best]) continue;  // cannot be longer
            int length = 0;
            while (length < limit && data[j + length] == data[i + length]) ++length;
            if (length > best) {
                m.reaches.push_back({length, i - j});
                best = length;
            }
        }
        previous[i] = head[hash(i)];
        head[hash(i)] = i;
    }
    m.first.push_back(m.reaches.size());
    return m;
}

// The cheapest parse of `data` for the given code lengths (a symbol the
// codes leave out costs as much as the longest code), found backwards: the
// cost from each position to the end, taking a literal or, for every length
// a match there can have, the nearest match of that length.
std::vector<Token> cheapestParse(std::span<const std::uint8_t> data, const Matches& matches, const Code& literals,
                                 const Code& distances) {
    const int n = static_cast<int>(data.size());
    auto bits = [](const Code& code, int symbol) { return code.lengths[symbol] > 0 ? code.lengths[symbol] : MaxBits; };
    std::array<int, MaxMatch + 1> lengthCost{};
    for (int l = MinMatch; l <= MaxMatch; ++l) {
        const int lc = lengthCode(l);
        lengthCost[l] = bits(literals, 257 + lc) + LengthExtra[lc];
    }
    std::vector<std::int64_t> cost(data.size() + 1, 0);
    std::vector<Token> choice(data.size());
    for (int i = n - 1; i >= 0; --i) {
        cost[i] = cost[i + 1] + bits(literals, data[i]);
        choice[i] = {data[i], 0};
        int from = MinMatch;
        for (auto k = matches.first[i]; k < matches.first[i + 1]; ++k) {
            const Reach r = matches.reaches[k];
            const int dc = distanceCode(r.distance);
            const int distanceCost = bits(distances, dc) + DistanceExtra[dc];
            for (int l = from; l <= r.length; ++l) {
                const std::int64_t c = cost[i + l] + lengthCost[l] + distanceCost;
                if (c < cost[i]) {
                    cost[i] = c;
                    choice[i] = {l, r.distance};
                }
            }
            from = r.length + 1;
        }
    }
    std::vector<Token> tokens;
    for (int i = 0; i < n; i += choice[i].distance == 0 ? 1 : choice[i].value) tokens.push_back(choice[i]);
    return tokens;
}

std::vector<std::uint8_t> fixedBlock(const std::vector<Token>& tokens) {
    std::vector<int> lit(288);
    for (int s = 0; s < 288; ++s) lit[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    BitWriter out;
    out.put(1, 1);  // the last block
    out.put(1, 2);  // fixed codes
    putTokens(out, tokens, makeCode(lit), makeCode(std::vector<int>(DistanceCodes, 5)));
    return std::move(out.bytes());
}

// Run-length codes of the lengths: 16 repeats the last length 3-6 times,
// 17 and 18 give 3-10 and 11-138 zeros. Each item: symbol, extra value.
std::vector<std::pair<int, int>> runLengths(const std::vector<int>& lengths) {
    std::vector<std::pair<int, int>> items;
    for (std::size_t i = 0; i < lengths.size();) {
        const int l = lengths[i];
        std::size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == l) ++run;
        i += run;
        if (l == 0) {
            while (run >= 11) {
                const auto n = std::min<std::size_t>(run, 138);
                items.push_back({18, static_cast<int>(n - 11)});
                run -= n;
            }
            if (run >= 3) {
                items.push_back({17, static_cast<int>(run - 3)});
                run = 0;
            }
        } else {
            items.push_back({l, 0});
            --run;
            while (run >= 3) {
                const auto n = std::min<std::size_t>(run, 6);
                items.push_back({16, static_cast<int>(n - 3)});
                run -= n;
            }
        }
        for (; run > 0; --run) items.push_back({l, 0});
    }
    return items;
}

// The literal/length and distance codes that fit the tokens best.
std::pair<Code, Code> codesFor(const std::vector<Token>& tokens) {
    std::vector<std::uint32_t> litFreq(LiteralCodes, 0), distFreq(DistanceCodes, 0);
    for (const Token& t : tokens) {
        if (t.distance == 0) {
            ++litFreq[t.value];
        } else {
            ++litFreq[257 + lengthCode(t.value)];
            ++distFreq[distanceCode(t.distance)];
        }
    }
    ++litFreq[EndOfBlock];
    return {buildCode(litFreq, MaxBits), buildCode(distFreq, MaxBits)};
}

std::vector<std::uint8_t> dynamicBlock(const std::vector<Token>& tokens) {
    const auto [literals, distances] = codesFor(tokens);

    int hlit = LiteralCodes, hdist = DistanceCodes;
    while (hlit > 257 && literals.lengths[hlit - 1] == 0) --hlit;
    while (hdist > 1 && distances.lengths[hdist - 1] == 0) --hdist;
    std::vector<int> all(literals.lengths.begin(), literals.lengths.begin() + hlit);
    all.insert(all.end(), distances.lengths.begin(), distances.lengths.begin() + hdist);
    const auto items = runLengths(all);
    std::vector<std::uint32_t> clFreq(CodeLengthCodes, 0);
    for (const auto& [symbol, extra] : items) ++clFreq[symbol];
    const Code lengthsCode = buildCode(clFreq, MaxCodeLengthBits);
    int hclen = CodeLengthCodes;
    while (hclen > 4 && lengthsCode.lengths[CodeLengthOrder[hclen - 1]] == 0) --hclen;

    BitWriter out;
    out.put(1, 1);
    out.put(2, 2);  // dynamic codes
    out.put(static_cast<std::uint32_t>(hlit - 257), 5);
    out.put(static_cast<std::uint32_t>(hdist - 1), 5);
    out.put(static_cast<std::uint32_t>(hclen - 4), 4);
    for (int k = 0; k < hclen; ++k) out.put(static_cast<std::uint32_t>(lengthsCode.lengths[CodeLengthOrder[k]]), 3);
    for (const auto& [symbol, extra] : items) {
        lengthsCode.put(out, symbol);
        if (symbol == 16) out.put(static_cast<std::uint32_t>(extra), 2);
        if (symbol == 17) out.put(static_cast<std::uint32_t>(extra), 3);
        if (symbol == 18) out.put(static_cast<std::uint32_t>(extra), 7);
    }
    putTokens(out, tokens, literals, distances);
    return std::move(out.bytes());
}

std::vector<std::uint8_t> storedBlocks(std::span<const std::uint8_t> data) {
    BitWriter out;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
        out.put(at + n == data.size() ? 1 : 0, 1);
        out.put(0, 2);
        out.alignToByte();
        auto& bytes = out.bytes();
        const auto len = static_cast<std::uint16_t>(n), nlen = static_cast<std::uint16_t>(~n);
        for (std::uint16_t v : {len, nlen}) {
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        bytes.insert(bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                     data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    return std::move(out.bytes());
}

// ---- Decoding ----

struct Fault {
    InflateFault why;
};

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}
    int bit() {
        if (at_ >= in_.size()) throw Fault{InflateFault::Truncated};
        const int b = (in_[at_] >> used_) & 1;
        if (++used_ == 8) {
            used_ = 0;
            ++at_;
        }
        return b;
    }
    int bits(int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) v |= bit() << i;
        return v;
    }
    // Skips to the next byte boundary; the bits skipped must be zero only
    // at the end of the stream (a stored block's may be anything).
    void alignToByte() {
        if (used_ != 0) {
            used_ = 0;
            ++at_;
        }
    }
    std::uint8_t byte() {
        if (at_ >= in_.size()) throw Fault{InflateFault::Truncated};
        return in_[at_++];
    }
    bool endsCleanly() const {
        if (used_ != 0 && (in_[at_] >> used_) != 0) return false;
        return at_ + (used_ != 0 ? 1 : 0) == in_.size();
    }

private:
    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
    int used_ = 0;
};

struct Huffman {
    std::array<int, MaxBits + 1> count{};
    std::vector<int> symbol;
};

// Builds the decoding table; < 0 when the lengths over-subscribe the code,
// > 0 when they leave it incomplete, 0 when it is complete.
int buildHuffman(Huffman& h, std::span<const int> lengths) {
    h.count.fill(0);
    for (int l : lengths) ++h.count[l];
    if (h.count[0] == static_cast<int>(lengths.size())) return 0;
    int left = 1;
    for (int bits = 1; bits <= MaxBits; ++bits) {
        left = (left << 1) - h.count[bits];
        if (left < 0) return left;
    }
    std::array<int, MaxBits + 1> offset{};
    for (int bits = 1; bits < MaxBits; ++bits) offset[bits + 1] = offset[bits] + h.count[bits];
    h.symbol.assign(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] != 0) h.symbol[offset[lengths[s]]++] = static_cast<int>(s);
    return left;
}

int decodeSymbol(BitReader& in, const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (int bits = 1; bits <= MaxBits; ++bits) {
        code |= in.bit();
        const int count = h.count[bits];
        if (code - count < first) return h.symbol[index + (code - first)];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    throw Fault{InflateFault::Corrupt};  // a code the lengths leave unused
}

class Inflater {
public:
    Inflater(std::span<const std::uint8_t> in, std::size_t limit) : in_(in), limit_(limit) {}

    std::vector<std::uint8_t> run() {
        bool last = false;
        while (!last) {
            last = in_.bit() == 1;
            switch (in_.bits(2)) {
            case 0: stored(); break;
            case 1: fixed(); break;
            case 2: dynamic(); break;
            default: throw Fault{InflateFault::Corrupt};
            }
        }
        if (!in_.endsCleanly()) throw Fault{InflateFault::Trailing};
        return std::move(out_);
    }

private:
    void emit(std::uint8_t b) {
        if (out_.size() >= limit_) throw Fault{InflateFault::TooLarge};
        out_.push_back(b);
    }

    void stored() {
        in_.alignToByte();
        const int len = in_.byte() | in_.byte() << 8;
        const int nlen = in_.byte() | in_.byte() << 8;
        if (len != (~nlen & 0xFFFF)) throw Fault{InflateFault::Corrupt};
        if (static_cast<std::size_t>(len) > limit_ - out_.size()) throw Fault{InflateFault::TooLarge};
        for (int i = 0; i < len; ++i) out_.push_back(in_.byte());
    }

    void fixed() {
        std::array<int, 288> lit{};
        for (int s = 0; s < 288; ++s) lit[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        std::array<int, DistanceCodes> dist{};
        dist.fill(5);
        Huffman literals, distances;
        buildHuffman(literals, lit);
        buildHuffman(distances, dist);
        codes(literals, distances);
    }

    void dynamic() {
        const int hlit = in_.bits(5) + 257, hdist = in_.bits(5) + 1, hclen = in_.bits(4) + 4;
        if (hlit > LiteralCodes || hdist > DistanceCodes) throw Fault{InflateFault::Corrupt};
        std::array<int, CodeLengthCodes> clLengths{};
        for (int k = 0; k < hclen; ++k) clLengths[CodeLengthOrder[k]] = in_.bits(3);
        Huffman lengthCode;
        if (buildHuffman(lengthCode, clLengths) != 0) throw Fault{InflateFault::Corrupt};

        std::array<int, LiteralCodes + DistanceCodes> lengths{};
        for (int at = 0; at < hlit + hdist;) {
            const int symbol = decodeSymbol(in_, lengthCode);
            if (symbol < 16) {
                lengths[at++] = symbol;
                continue;
            }
            int value = 0, repeat = 0;
            if (symbol == 16) {
                if (at == 0) throw Fault{InflateFault::Corrupt};  // nothing to repeat
                value = lengths[at - 1];
                repeat = 3 + in_.bits(2);
            } else if (symbol == 17) {
                repeat = 3 + in_.bits(3);
            } else {
                repeat = 11 + in_.bits(7);
            }
            if (at + repeat > hlit + hdist) throw Fault{InflateFault::Corrupt};
            while (repeat-- > 0) lengths[at++] = value;
        }
        if (lengths[EndOfBlock] == 0) throw Fault{InflateFault::Corrupt};  // a block that cannot end
        Huffman literals, distances;
        const std::span<const int> all(lengths);
        // An incomplete code is taken only as a single code of one bit.
        const int litStatus = buildHuffman(literals, all.first(static_cast<std::size_t>(hlit)));
        if (litStatus < 0 || (litStatus > 0 && hlit - literals.count[0] != 1)) throw Fault{InflateFault::Corrupt};
        const int distStatus =
            buildHuffman(distances, all.subspan(static_cast<std::size_t>(hlit), static_cast<std::size_t>(hdist)));
        if (distStatus < 0 || (distStatus > 0 && hdist - distances.count[0] != 1)) throw Fault{InflateFault::Corrupt};
        codes(literals, distances);
    }

    void codes(const Huffman& literals, const Huffman& distances) {
        for (;;) {
            const int symbol = decodeSymbol(in_, literals);
            if (symbol < 256) {
                emit(static_cast<std::uint8_t>(symbol));
                continue;
            }
            if (symbol == EndOfBlock) return;
            const int lc = symbol - 257;
            if (lc >= 29) throw Fault{InflateFault::Corrupt};
            const int length = LengthBase[lc] + in_.bits(LengthExtra[lc]);
            const int dc = decodeSymbol(in_, distances);
            if (dc >= DistanceCodes) throw Fault{InflateFault::Corrupt};
            const auto distance = static_cast<std::size_t>(DistanceBase[dc] + in_.bits(DistanceExtra[dc]));
            if (distance > out_.size()) throw Fault{InflateFault::Corrupt};
            for (int i = 0; i < length; ++i) emit(out_[out_.size() - distance]);
        }
    }

    BitReader in_;
    std::size_t limit_;
    std::vector<std::uint8_t> out_;
};

}  // namespace

std::vector<std::uint8_t> deflate(std::span<const std::uint8_t> data) {
    auto tokens = findMatches(data);
    std::vector<std::uint8_t> best = dynamicBlock(tokens);
    for (auto other : {fixedBlock(tokens), storedBlocks(data)})
        if (other.size() < best.size()) best = std::move(other);
    // Parses priced by the codes of the parse before them: each round's
    // codes fit its parse, and the next parse fits those codes.
    const Matches matches = allMatches(data);
    for (int round = 0; round < ParseRounds; ++round) {
        const auto [literals, distances] = codesFor(tokens);
        tokens = cheapestParse(data, matches, literals, distances);
        auto block = dynamicBlock(tokens);
        if (block.size() < best.size()) best = std::move(block);
    }
    return best;
}

std::optional<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> stream, std::size_t limit,
                                                 InflateFault* fault) {
    try {
        auto out = Inflater(stream, limit).run();
        if (fault) *fault = InflateFault::None;
        return out;
    } catch (const Fault& f) {
        if (fault) *fault = f.why;
        return std::nullopt;
    }
}

std::uint32_t crc32(std::span<const std::uint8_t> data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace sv
