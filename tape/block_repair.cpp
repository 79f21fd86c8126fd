#include "tape/block_repair.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "decoder/block_reader.h"
#include "decoder/cycles.h"
#include "tape/block_checks.h"

namespace {
// A reading as the vote sees it.
struct Voter {
    const TapeBlock* block;
    size_t length;   // bytes read
    size_t trusted;  // bytes before its first failed frame
    size_t asked;    // what its header asks for; 0 when its header did not come through
};

// The values offered for one byte, most votes first, then in order of preference.
struct Ballot {
    std::vector<uint8_t> values;
    std::vector<int> counts;
    int total = 0;

    void add(uint8_t value)
    {
        ++total;
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i] == value) {
                ++counts[i];
                return;
            }
        }
        values.push_back(value);
        counts.push_back(1);
    }
    void rank()
    {
        std::vector<size_t> order(values.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return counts[a] > counts[b]; });
        std::vector<uint8_t> v;
        std::vector<int> c;
        for (size_t i : order) {
            v.push_back(values[i]);
            c.push_back(counts[i]);
        }
        values = v;
        counts = c;
    }
    // At least two readings share the value, and no other value has as many.
    bool decided() const { return !counts.empty() && counts[0] >= 2 && (counts.size() == 1 || counts[1] < counts[0]); }
    // Every reading that reached the byte gives the same value, and two or more did.
    bool unanimous() const { return values.size() == 1 && total >= 2; }
};

Voter voter_of(const TapeBlock& block)
{
    const size_t length = block.length();
    const size_t first_error = block.reading.first_error;
    return {&block, length, std::min(length, first_error), tape_block_asked_length(block.bytes(), length)};
}

// The bytes the readings give for positions 0 to length, each reading's
// bytes after its first failed frame only when its header asks for length
// (none of them, when length is not yet known).
std::vector<Ballot> vote(const std::vector<Voter>& voters, size_t length, bool length_known)
{
    std::vector<Ballot> ballots(length);
    for (const Voter& v : voters) {
        const size_t counted = length_known && v.asked == length && v.length >= length ? v.length : v.trusted;
        for (size_t p = 0; p < std::min(counted, length); ++p)
            ballots[p].add(v.block->bytes()[p]);
    }
    for (Ballot& b : ballots)
        b.rank();
    return ballots;
}

// The length most of the headers that came through ask for, the first of them on a tie; 0 when none did.
size_t common_length(const std::vector<Voter>& voters)
{
    std::map<size_t, int> count;
    for (const Voter& v : voters)
        if (v.asked > 0)
            ++count[v.asked];
    size_t best = 0;
    int most = 0;
    for (const Voter& v : voters) {
        if (v.asked > 0 && count[v.asked] > most) {
            best = v.asked;
            most = count[v.asked];
        }
    }
    return best;
}

// The block the vote's first choices make; false when some byte has no vote at all.
bool first_choices(const std::vector<Ballot>& ballots, std::vector<uint8_t>& block)
{
    block.clear();
    for (const Ballot& b : ballots) {
        if (b.values.empty())
            return false;
        block.push_back(b.values[0]);
    }
    return true;
}

// At most most candidates, the vote's first choices first: then each byte
// in doubt taking another value offered for it, one byte at a time; then
// each reading that gives certainties, with its own values where the vote is
// in doubt, its least certain bits changed one at a time. Bytes vouched for
// stay as they are.
std::vector<std::vector<uint8_t>> candidates(const std::vector<Ballot>& ballots, const std::vector<Voter>& voters,
                                             const std::vector<uint8_t>& first, const std::vector<bool>& vouched,
                                             size_t most)
{
    std::vector<std::vector<uint8_t>> found{first};
    for (size_t p = 0; p < ballots.size() && found.size() < most; ++p) {
        if (ballots[p].decided() || vouched[p])
            continue;
        for (size_t option = 1; option < ballots[p].values.size() && found.size() < most; ++option) {
            found.push_back(first);
            found.back()[p] = ballots[p].values[option];
        }
    }
    // A reading with certainties is trusted where the vote is in doubt: its
    // least certain bit is most often the one bit it got wrong, and the vote's
    // first choice there may be another reading's mistake.
    std::vector<std::vector<uint8_t>> bases;
    // (certainty, base, byte, bit) of every bit of the bases that the reading gives.
    std::vector<std::tuple<uint8_t, size_t, size_t, int>> doubtful;
    for (const Voter& v : voters) {
        const std::vector<uint8_t>& certainty = v.block->reading.bit_certainty;
        if (certainty.empty())
            continue;
        std::vector<uint8_t> base = first;
        const size_t reached = std::min(first.size(), v.length);
        for (size_t p = 0; p < reached; ++p) {
            if (!ballots[p].decided() && !vouched[p])
                base[p] = v.block->bytes()[p];
        }
        for (size_t p = 0; p < reached && 8 * p + 7 < certainty.size(); ++p) {
            if (v.block->bytes()[p] != base[p] || vouched[p])
                continue;
            for (int bit = 0; bit < 8; ++bit)
                doubtful.emplace_back(certainty[8 * p + static_cast<size_t>(bit)], bases.size(), p, bit);
        }
        bases.push_back(std::move(base));
    }
    std::stable_sort(doubtful.begin(), doubtful.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    for (const auto& [sure, base, p, bit] : doubtful) {
        if (found.size() >= most || sure == kCertain)
            break;
        std::vector<uint8_t> flipped = bases[base];
        flipped[p] = static_cast<uint8_t>(flipped[p] ^ (1u << bit));
        if (std::find(found.begin(), found.end(), flipped) == found.end())
            found.push_back(flipped);
    }
    return found;
}

// A block without a data CRC: true when its header asks that.
bool has_no_data_check(const std::vector<uint8_t>& block)
{
    const size_t name_end = 1 + tape_block_name_length(block.data(), block.size());
    return name_end + kBlockFlagAt < block.size() && (block[name_end + kBlockFlagAt] & kFlagNoData);
}

// Marks in vouched, and sets in first, the bytes that a reading's own CRC
// vouches for: its header when the header's CRC passes and asks for length
// bytes, its data when the data's CRC passes where the block's header puts
// it. Those stand whatever the vote says, for two readings can share a
// mistake. A section looked at that the first choices do not hold could
// pass by chance, as a candidate could: such looks are returned, to be
// taken from the candidates', and stop where only the first choices' is left.
size_t take_vouched(const std::vector<Voter>& voters, size_t length, std::vector<uint8_t>& first,
                    std::vector<bool>& vouched)
{
    size_t looks = 0;
    std::vector<std::vector<uint8_t>> seen;
    // Whether a reading's bytes from to to may be looked at, counting the look when it is one.
    const auto may_look = [&](const uint8_t* bytes, size_t from, size_t to) {
        std::vector<uint8_t> section(bytes + from, bytes + to);
        if (std::equal(section.begin(), section.end(), first.begin() + static_cast<long>(from)) ||
            std::find(seen.begin(), seen.end(), section) != seen.end())
            return true;
        if (looks + 1 >= static_cast<size_t>(kMostCandidates))
            return false;
        seen.push_back(std::move(section));
        ++looks;
        return true;
    };
    // The reading's bytes from to to stand.
    const auto stand = [&](const uint8_t* bytes, size_t from, size_t to) {
        std::copy(bytes + from, bytes + to, first.begin() + static_cast<long>(from));
        std::fill(vouched.begin() + static_cast<long>(from), vouched.begin() + static_cast<long>(to), true);
    };
    for (const Voter& v : voters) {
        const uint8_t* bytes = v.block->bytes();
        const size_t header_end = 1 + tape_block_name_length(bytes, v.length) + kDataAt;
        if (v.length < header_end || header_end > length || !may_look(bytes, 0, header_end))
            continue;
        if (v.asked == length) {
            stand(bytes, 0, header_end);
            break;
        }
    }
    if (has_no_data_check(first))
        return looks;
    const size_t data_at = 1 + tape_block_name_length(first.data(), first.size()) + kDataAt;
    if (data_at + 2 > length)
        return looks;
    for (const Voter& v : voters) {
        const uint8_t* bytes = v.block->bytes();
        if (v.length < length || !may_look(bytes, data_at, length))
            continue;
        if (tape_crc16_follows(bytes + data_at, length - 2 - data_at)) {
            stand(bytes, data_at, length);
            break;
        }
    }
    return looks;
}

// True when candidate is whole: its header asks for exactly its bytes and both its CRCs pass.
bool whole(const std::vector<uint8_t>& candidate)
{
    return tape_block_asked_length(candidate.data(), candidate.size()) == candidate.size() &&
           !tape_block_is_bad(candidate.data(), candidate.size());
}

}  // namespace

BlockRepair repair_block(const std::vector<const TapeBlock*>& readings)
{
    BlockRepair repair;
    if (readings.size() < 2)
        return repair;
    std::vector<Voter> voters;
    for (const TapeBlock* r : readings)
        voters.push_back(voter_of(*r));

    // The block's length, from the headers that came through, or from one the readings agree on before their
    // failures.
    size_t length = common_length(voters);
    if (length == 0) {
        // No header came through: the first of the candidates the readings make before their failures whose header
        // does tells the length.
        size_t longest = 0;
        for (const Voter& v : voters)
            longest = std::max(longest, v.trusted);
        const std::vector<Ballot> header = vote(voters, longest, false);
        std::vector<uint8_t> first;
        if (first_choices(header, first)) {
            for (const std::vector<uint8_t>& candidate :
                 candidates(header, voters, first, std::vector<bool>(first.size(), false), kMostCandidates)) {
                if ((length = tape_block_asked_length(candidate.data(), candidate.size())) > 0)
                    break;
            }
        }
    }
    if (length == 0 || length > kBlockBufferSize)
        return repair;

    const std::vector<Ballot> ballots = vote(voters, length, true);
    std::vector<uint8_t> first;
    if (!first_choices(ballots, first))
        return repair;
    std::vector<bool> vouched(first.size(), false);
    const size_t looks = take_vouched(voters, length, first, vouched);
    const size_t most = static_cast<size_t>(kMostCandidates) - looks;
    int passed = 0;
    for (const std::vector<uint8_t>& candidate : candidates(ballots, voters, first, vouched, most)) {
        if (whole(candidate)) {
            ++passed;
            repair.bytes = candidate;
        }
    }
    if (passed != 1)
        return repair;
    // Nothing checks the data of a block without a data CRC: its readings must agree on all of it.
    if (has_no_data_check(repair.bytes)) {
        const size_t name_end = 1 + tape_block_name_length(repair.bytes.data(), repair.bytes.size());
        const size_t data_length = tape_block_data_length(repair.bytes.data(), repair.bytes.size(), name_end);
        const std::vector<Ballot> data = vote(voters, length + data_length, true);
        for (size_t p = length; p < data.size(); ++p) {
            if (!data[p].unanimous())
                return repair;
            repair.bytes.push_back(data[p].values[0]);
        }
    }
    repair.repaired = true;
    // Measures that read a block alike count once: what they saw is one reading of it.
    std::vector<const std::vector<uint8_t>*> distinct;
    for (const TapeBlock* r : readings) {
        if (std::none_of(distinct.begin(), distinct.end(),
                         [r](const std::vector<uint8_t>* d) { return *d == r->reading.bytes; }))
            distinct.push_back(&r->reading.bytes);
    }
    repair.readings = distinct.size();
    for (size_t p = 0; p < ballots.size(); ++p)
        repair.bytes_by_vote += !ballots[p].unanimous() || ballots[p].values[0] != repair.bytes[p];
    return repair;
}
