/*
 * Simulates a voice modem on the master side of a pseudo-terminal. One thread writes out what is
 * queued in out_ and passes incoming bytes to onByte, which collects command lines for onCommand
 * or decodes voice into heard_, depending on mode_. Replies are queued by write(), which wakes the
 * thread through an eventfd. The public methods take mutex_ and the private helpers, serve()
 * aside, expect it to be held already, because it is not recursive.
 */
#include "support/SimModem.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace kestrin::test {

namespace {

// In voice data DLE starts a two-byte code: DLE ETX ends the stream, and a doubled DLE stands for
// one data byte 0x10.
constexpr char kDle = 0x10, kEtx = 0x03, kXon = 0x11, kXoff = 0x13;

int16_t ulawSample(uint8_t b) {
    const int u = ~b & 0xFF;
    const int mag = (((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7);
    return static_cast<int16_t>((u & 0x80) ? 0x84 - mag : mag - 0x84);
}

// 0xD5 becomes 0x80 after the XOR, so e and m are 0 and the sample is 8; 0xAA becomes 0xFF and
// gives 504 << 6, or 32256.
int16_t alawSample(uint8_t b) {
    const int a = b ^ 0x55;
    const int e = (a >> 4) & 7, m = a & 0x0F;
    const int mag = e == 0 ? (m << 4) + 8 : ((m << 4) + 0x108) << (e - 1);
    return static_cast<int16_t>((a & 0x80) ? mag : -mag);
}

// The code whose value lies nearest the sample: slow, and sure.
uint8_t nearest(int16_t s, int16_t (*decode)(uint8_t)) {
    // The starting error exceeds any real one, so the first code is taken. On a tie the lower code
    // stays: for mu-law, 0 gives 0x7F although 0xFF decodes to 0 as well.
    int best = 0, bestError = 1 << 30;
    for (int c = 0; c < 256; ++c) {
        const int error = std::abs(decode(static_cast<uint8_t>(c)) - s);
        if (error < bestError) bestError = error, best = c;
    }
    return static_cast<uint8_t>(best);
}

}  // namespace

SimModem::SimModem(ModemProfile profile) : profile_(std::move(profile)) {
    // Non-blocking, so that a full terminal cannot hold serve() inside a write while the
    // destructor waits for it.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    path_ = ::ptsname(master_);
    // Held open for the modem's whole life, so the terminal stays when the line closes it; raw,
    // as the line sets it, so nothing is echoed before the line opens it.
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    struct termios tio {};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Started last, since serve() uses master_ and wake_ at once.
    thread_ = std::thread([this] { serve(); });
}

SimModem::~SimModem() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // An eventfd takes writes of eight bytes. This one ends the endless poll in serve(), which
    // then sees stop_; the descriptors are closed after the join because the thread uses them
    // until then.
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(wake_);
    ::close(slave_);
    ::close(master_);
}

void SimModem::serve() {
    for (;;) {
        std::string out;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            // Taking the whole queue lets the slow writing go on without the lock. unsent_ is set
            // under the same lock, so delivered() cannot find out_ empty and miss the bytes just
            // taken.
            out = std::exchange(out_, {});
            unsent_ = out.size();
        }
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(master_, out.data() + done, out.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                unsent_ = out.size() - done;
            } else {
                {
                    // A line that reads no more (it has closed the device) must not keep the
                    // modem from ending.
                    std::lock_guard lock(mutex_);
                    if (stop_) return;
                }
                // Waits for room, but at most 100 ms, so that stop_ is looked at again even if
                // nobody reads.
                struct pollfd p {
                    master_, POLLOUT, 0
                };
                ::poll(&p, 1, 100);
            }
        }
        // No wake-up is lost between emptying out_ and this poll: the eventfd keeps its count, so
        // the poll returns at once.
        struct pollfd p[2] = {{wake_, POLLIN, 0}, {master_, POLLIN, 0}};
        if (::poll(p, 2, -1) <= 0) continue;
        if (p[0].revents) {
            // Reading resets the count, so several wake-ups may merge into one; the next round
            // sends all that they queued.
            uint64_t n;
            (void)!::read(wake_, &n, sizeof n);
        }
        if (p[1].revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            std::lock_guard lock(mutex_);
            // A failed read gives -1 and the loop does nothing. mode_ may change in mid-buffer, so
            // bytes behind a command's CR can already count as voice.
            for (ssize_t i = 0; i < n; ++i) onByte(buffer[i]);
        }
    }
}

void SimModem::write(const std::string& bytes) {
    out_ += bytes;
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

void SimModem::answer(const std::string& text) {
    write("\r\n" + text + "\r\n");
}

void SimModem::onByte(char c) {
    if (mode_ == "command") {
        // The echo is queued before the command runs, so it comes ahead of the answer.
        if (echo_ && answering_) write(std::string(1, c));
        if (c == '\r') {
            onCommand(std::exchange(input_, {}));
        } else if (c != '\n') {
            input_ += c;
        }
        return;
    }
    if (mode_ == "vrx") {
        // Any byte from the host ends receiving (DLE and the character after it, as one).
        if (c == kDle && !afterDle_) {
            // The flag outlives this call, so a pair split across two reads still counts as one.
            afterDle_ = true;
            return;
        }
        afterDle_ = false;
        mode_ = "command";
        write(std::string{kDle, kEtx});
        answer("OK");
        return;
    }
    // After a DLE the byte belongs to the pair and must go on to the next branch, which clears
    // afterDle_.
    if (xonXoff_ && !afterDle_ && (c == kXon || c == kXoff)) return;
    if (afterDle_) {
        afterDle_ = false;
        if (c == kEtx) {
            if (mode_ == "vtr") write(std::string{kDle, kEtx});
            // The exchange clears the key, so it is sent at one turn and not repeated at the next.
            // It is queued before the OK below.
            if (mode_ == "vtx" && turnKey_) write(std::string{kDle, std::exchange(turnKey_, 0)});
            mode_ = "command";
            answer("OK");
            return;
        }
        // A second DLE falls through and is decoded as the data byte 0x10.
        if (c != kDle) return;  // DLE CAN and the like
    } else if (c == kDle) {
        afterDle_ = true;
        return;
    }
    const auto b = static_cast<uint8_t>(c);
    switch (coding_) {
        case SimCoding::Linear16:
            // Low byte first: 0x34 then 0x12 gives 0x1234. The half sample is kept in low_ between
            // calls, as a read may end in the middle of it.
            if (!lowByte_) {
                low_ = b;
                lowByte_ = true;
            } else {
                heard_.push_back(static_cast<int16_t>(low_ | (b << 8)));
                lowByte_ = false;
            }
            break;
        case SimCoding::Ulaw:
            heard_.push_back(ulawSample(b));
            break;
        case SimCoding::Alaw:
            heard_.push_back(alawSample(b));
            break;
        case SimCoding::Linear8:
            // Unsigned bytes centred on 128: 128 gives 0, 0 gives -32768 and 255 gives 32512.
            heard_.push_back(static_cast<int16_t>((b - 128) << 8));
            break;
    }
}

void SimModem::onCommand(const std::string& raw) {
    std::string c = raw;
    std::transform(c.begin(), c.end(), c.begin(), ::toupper);
    if (c.empty()) return;
    // Recorded in upper case, so received() must be asked in upper case, and recorded before the
    // next check, so a silent modem still shows what it was sent.
    commands_.push_back(c);
    if (!answering_) return;
    const auto ok = [&](bool yes) { answer(yes ? "OK" : "ERROR"); };
    // The reset leaves the chosen compression and any waiting speech as they are.
    if (c == "ATZ") {
        echo_ = true;
        offHook_ = false;
        xonXoff_ = profile_.xonXoff;
        ok(true);
    } else if (c == "AT+IFC=2,2" || c == "AT+IFC=0,0" || c == "AT+IFC=1,1") {
        xonXoff_ = c == "AT+IFC=1,1";
        ok(true);
    } else if (c == "ATE0") {
        echo_ = false;
        ok(true);
    } else if (c == "AT+FCLASS=?") {
        if (!profile_.classes.empty()) answer(profile_.classes);
        ok(!profile_.classes.empty());
    } else if (c == "AT+FCLASS=8") {
        ok(profile_.voice);
    } else if (c == "AT+VCID=1") {
        ok(profile_.vcid);
    } else if (c == "AT#CID=1") {
        ok(profile_.hashCid);
    } else if (c == "AT+VSM=?") {
        // This query has to be tested before the AT+VSM= prefix below, which it would match too.
        for (const auto& s : profile_.compressions) answer(s.line);
        ok(!profile_.compressions.empty());
    } else if (c.rfind("AT+VSM=", 0) == 0) {
        // atoi stops at the first character that is not a digit, so "AT+VSM=128,8000" selects id
        // 128.
        const int id = std::atoi(c.c_str() + 7);
        for (const auto& s : profile_.compressions)
            if (s.id == id) {
                compression_ = id;
                coding_ = s.coding;
                return ok(true);
            }
        ok(false);
    } else if (c == "AT+VTR=?") {
        ok(profile_.fullDuplex);
    } else if (c == "AT+VLS=1") {
        offHook_ = offHook_ || profile_.vls;
        ok(profile_.vls);
    } else if (c == "ATA") {
        offHook_ = true;
        answer(profile_.ata);
    } else if (c == "AT+VTX" || c == "AT+VRX" || (c == "AT+VTR" && profile_.fullDuplex)) {
        // Voice needs the line off hook first, through ATA or AT+VLS=1; otherwise the answer is
        // ERROR and the mode stays.
        if (!offHook_) return ok(false);
        mode_ = c == "AT+VTX" ? "vtx" : c == "AT+VRX" ? "vrx" : "vtr";
        // A DLE or half sample left from an earlier stream must not shift the first bytes of this
        // one.
        afterDle_ = lowByte_ = false;
        answer("CONNECT");
        // Speech given before now follows CONNECT in the queue; for AT+VTX the call returns at
        // once and the speech keeps waiting.
        sendSpeech();
    } else if (c == "ATH" || c == "ATH0" || c == "AT+VLS=0") {
        offHook_ = false;
        ok(true);
    } else if (c == "AT+GMM" || c == "ATI") {
        answer(profile_.model);
        ok(true);
    } else if (c == "ATS0=0" || c == "AT&D2" || c.rfind("AT+GCI=", 0) == 0 || c == "ATM0" ||
               c == "ATL1") {
        ok(true);
    } else {
        ok(false);
    }
}

void SimModem::sendSpeech() {
    // In other modes the samples stay in speech_ until a receiving mode starts, and are coded with
    // the compression chosen by then.
    if (mode_ != "vrx" && mode_ != "vtr") return;
    std::string coded;
    for (int16_t s : std::exchange(speech_, {})) {
        switch (coding_) {
            case SimCoding::Linear16:
                coded += static_cast<char>(s & 0xFF);
                coded += static_cast<char>((s >> 8) & 0xFF);
                break;
            case SimCoding::Ulaw:
                coded += static_cast<char>(nearest(s, ulawSample));
                break;
            case SimCoding::Alaw:
                coded += static_cast<char>(nearest(s, alawSample));
                break;
            case SimCoding::Linear8:
                coded += static_cast<char>((s >> 8) + 128);
                break;
        }
    }
    std::string shielded;
    for (char b : coded) {
        // Doubling keeps voice apart from DLE events: the linear sample 0x0010 is sent as 10 10
        // 00.
        shielded += b;
        if (b == kDle) shielded += kDle;
    }
    write(shielded);
}

void SimModem::line(const std::string& text) {
    std::lock_guard lock(mutex_);
    answer(text);
}

void SimModem::speak(const std::vector<int16_t>& samples) {
    std::lock_guard lock(mutex_);
    speech_.insert(speech_.end(), samples.begin(), samples.end());
    sendSpeech();
}

void SimModem::event(char code) {
    std::lock_guard lock(mutex_);
    // Sent in any mode and with its DLE not doubled, which is what marks it as an event.
    write(std::string{kDle, code});
}

void SimModem::keyAtTurn(char code) {
    std::lock_guard lock(mutex_);
    // Holds one key, so a later call replaces it; 0 means none.
    turnKey_ = code;
}

void SimModem::setAnswering(bool answering) {
    std::lock_guard lock(mutex_);
    answering_ = answering;
}

std::vector<std::string> SimModem::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

bool SimModem::received(const std::string& command) const {
    // Works on a copy from commands(), which locks by itself; holding mutex_ here would deadlock.
    const auto all = commands();
    return std::find(all.begin(), all.end(), command) != all.end();
}

std::vector<int16_t> SimModem::heard() const {
    std::lock_guard lock(mutex_);
    return heard_;
}

std::string SimModem::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

bool SimModem::offHook() const {
    std::lock_guard lock(mutex_);
    return offHook_;
}

int SimModem::compression() const {
    std::lock_guard lock(mutex_);
    return compression_;
}

bool SimModem::delivered() const {
    std::lock_guard lock(mutex_);
    int waiting = 0;
    // The terminal's side that the line reads: what is still in it has not reached the line.
    return out_.empty() && unsent_ == 0 && ::ioctl(slave_, FIONREAD, &waiting) == 0 && waiting == 0;
}

bool SimModem::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Called without mutex_, so `done` may use the locking getters. It is tried at least once,
    // even with a limit of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The modem's thread and the line's run on their own; this thread looks again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace kestrin::test
