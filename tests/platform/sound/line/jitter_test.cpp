// The caller's audio on its way from RTP packets to the line's 20 ms frames: packets of any
// length, out of order, twice (by timestamp or by sequence number), lost or from a sender whose
// clock jumped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sound/line/JitterBuffer.h"

namespace platform {
namespace {

using sound::JitterBuffer;

// Every timestamp is counted from here, so each case also crosses the 32-bit wrap.
constexpr uint32_t kBase = 0xFFFFFF00u;
constexpr size_t kTenMs = 80;

// A packet whose samples all carry its letter, `ms` long, its first sample at `ts`; its
// sequence number `seq`, or one of its own.
struct Packet {
    char mark;
    int64_t ts;
    int ms = 20;
    int seq = -1;
};
// Packets that arrive, then ticks of the media clock.
struct Round {
    std::vector<Packet> arrive;
    int ticks;
};
struct Case {
    const char* what;
    size_t prefill, maxDepth;
    std::vector<Round> rounds;
    // One character per 10 ms handed out: the packet's letter, '.' for silence, '?' for a
    // 10 ms stretch that mixes samples; spaces between frames are for reading only.
    std::string heard;
};

std::string run(const Case& c) {
    JitterBuffer jb(c.prefill, c.maxDepth);
    std::string heard;
    std::vector<int16_t> samples;
    int16_t frame[JitterBuffer::kFrame];
    uint16_t own = 30000;  // far from the numbers the cases give
    for (const Round& r : c.rounds) {
        for (const Packet& p : r.arrive) {
            samples.assign(static_cast<size_t>(p.ms) * 8, static_cast<int16_t>(p.mark));
            const uint16_t seq = p.seq < 0 ? own++ : static_cast<uint16_t>(p.seq);
            jb.put(seq, static_cast<uint32_t>(kBase + p.ts), samples.data(), samples.size());
        }
        for (int t = 0; t < r.ticks; ++t) {
            jb.get(frame);
            for (size_t h = 0; h < JitterBuffer::kFrame; h += kTenMs) {
                const int16_t v = frame[h];
                bool same = true;
                for (size_t i = h; i < h + kTenMs; ++i) same = same && frame[i] == v;
                heard += !same ? '?' : v == 0 ? '.' : static_cast<char>(v);
            }
        }
    }
    return heard;
}

std::string withoutSpaces(std::string s) {
    std::erase(s, ' ');
    return s;
}

TEST(JitterBuffer, PlacesEveryPacketByItsTimestamp) {
    const std::vector<Case> cases = {
        {"20 ms packets",
         3,
         10,
         {{{{'a', 0}, {'b', 160}, {'c', 320}, {'d', 480}}, 5}},
         "aa bb cc dd .."},
        {"10 ms packets",
         3,
         10,
         {{{{'a', 0, 10},
            {'b', 80, 10},
            {'c', 160, 10},
            {'d', 240, 10},
            {'e', 320, 10},
            {'f', 400, 10}},
           4}},
         "ab cd ef .."},
        // A packet longer than a frame needs that much more held before play starts.
        {"30 ms packets",
         3,
         10,
         {{{{'a', 0, 30}, {'b', 240, 30}}, 1}, {{{'c', 480, 30}}, 5}},
         ".. aa ab bb cc c."},
        {"60 ms packets",
         3,
         10,
         {{{{'a', 0, 60}}, 1}, {{{'b', 480, 60}}, 6}},
         ".. aa aa aa bb bb bb"},
        {"mixed lengths",
         3,
         10,
         {{{{'a', 0, 10}, {'b', 80, 30}, {'c', 320, 20}, {'d', 480, 60}}, 7}},
         "ab bb cc dd dd dd .."},
        {"reordered, a lost packet is silence",
         3,
         10,
         {{{{'a', 0}, {'c', 320}, {'b', 160}, {'e', 640}}, 5}},
         "aa bb cc .. ee"},
        {"reordered 30 ms packets, a lost one is 30 ms of silence",
         3,
         10,
         {{{{'c', 480, 30}, {'a', 0, 30}, {'e', 960, 30}, {'b', 240, 30}}, 7}},
         "aa ab bb cc c. .. ee"},
        {"an earlier packet that comes while filling plays first",
         2,
         10,
         {{{{'b', 160}}, 1}, {{{'a', 0}}, 3}},
         ".. aa bb .."},
        {"a duplicate counts once towards the prefill and the first copy stays",
         3,
         10,
         {{{{'a', 0}, {'x', 0}, {'b', 160}, {'b', 160}}, 1}, {{{'c', 320}}, 3}},
         ".. aa bb cc"},
        {"a packet whose sequence number is held adds nothing, whatever its timestamp",
         2,
         10,
         {{{{'a', 0, 20, 7}, {'b', 160, 20, 8}, {'x', 320, 60, 7}, {'y', 480, 20, 8}}, 1},
          {{{'c', 320, 20, 9}, {'d', 480, 20, 10}, {'z', 640, 20, 9}}, 3}},
         "aa bb cc dd"},
        {"sequence numbers wrap",
         1,
         10,
         {{{{'a', 0, 20, 65534}, {'b', 160, 20, 65535}}, 2}, {{{'c', 320, 20, 0}}, 2}},
         "aa bb cc .."},
        {"a played packet's number dated ahead of the newest adds nothing, across the wrap",
         1,
         10,
         {{{{'a', 0, 20, 65535}, {'b', 160, 20, 0}}, 2},
          {{{'x', 320, 20, 0}, {'y', 480, 20, 65535}, {'c', 320, 20, 1}}, 2}},
         "aa bb cc .."},
        {"a sender that renumbers from far behind is heard",
         1,
         10,
         {{{{'a', 0, 20, 5000}, {'b', 160, 20, 5001}}, 2}, {{{'c', 320, 20, 100}}, 2}},
         "aa bb cc .."},
        {"an overlapping copy adds only what was missing",
         1,
         10,
         {{{{'a', 0}, {'x', 0, 30}, {'b', 240, 10}}, 2}},
         "aa xb"},
        {"a late packet is dropped, one that straddles the play-out point keeps its rest",
         1,
         10,
         {{{{'a', 0}}, 1}, {{{'z', -160}, {'s', 80, 30}}, 2}},
         "aa ss .."},
        {"after running dry it waits for a prefill, and a new talk spurt keeps its timestamps",
         2,
         10,
         {{{{'a', 0}}, 1}, {{{'b', 160}}, 3}, {{{'c', 40000}}, 1}, {{{'d', 40160}}, 2}},
         ".. aa bb .. .. cc dd"},
        {"audio that comes just in time after the buffer emptied plays on time",
         1,
         10,
         {{{{'a', 0}}, 1}, {{{'b', 160}}, 1}},
         "aa bb"},
        {"a sender faster than the clock loses its oldest audio beyond the depth",
         1,
         3,
         {{{{'a', 0}}, 1},
          {{{'b', 160}, {'c', 320}, {'d', 480}, {'e', 640}, {'f', 800}, {'g', 960}}, 3}},
         "aa ee ff gg"},
        {"a jump forward while audio is held starts afresh",
         1,
         10,
         {{{{'a', 0}, {'b', 160}}, 1}, {{{'r', 1000000}}, 2}},
         "aa rr .."},
        {"a jump backward while audio is held starts afresh",
         1,
         10,
         {{{{'a', 0}, {'b', 160}}, 1}, {{{'r', -1000000}, {'s', -1000000 + 160}}, 2}},
         "aa rr ss"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c), withoutSpaces(c.heard)) << c.what;
}

}  // namespace
}  // namespace platform
