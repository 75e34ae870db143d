#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrin::test {

// How a simulated modem carries voice (independent of the provider's own coding).
enum class SimCoding { Linear16, Ulaw, Alaw, Linear8 };

struct SimCompression {
    int id;
    std::string line;  // as AT+VSM=? lists it
    SimCoding coding;
};

// What tells voice-modem chipsets apart, as far as a line notices.
struct ModemProfile {
    std::string name;
    std::string model = "SIMULATED V.253 MODEM";
    std::string classes = "0,1,8";  // AT+FCLASS=? (empty: ERROR)
    bool voice = true;              // AT+FCLASS=8 answers OK
    bool vcid = true;               // AT+VCID=1 works
    bool hashCid = false;           // AT#CID=1 works
    std::vector<SimCompression> compressions;
    bool fullDuplex = true;    // AT+VTR
    bool vls = true;           // AT+VLS=1 goes off hook (else only ATA does)
    std::string ata = "VCON";  // ATA's answer
    // Software flow control after ATZ, until AT+IFC says otherwise: such a modem takes the
    // XON and XOFF bytes in what the host sends as flow control, not as voice.
    bool xonXoff = false;
};

// A V.253 voice modem on a pseudo-terminal, scripted by the test: it answers the provider's AT
// commands as its profile says, sends what the test tells it (rings, caller-ID lines, the
// caller's voice and DLE events), and keeps what the provider did (commands, audio played).
// A thread of its own serves the terminal; every method is safe from the test's thread.
class SimModem {
  public:
    explicit SimModem(ModemProfile profile);
    ~SimModem();
    SimModem(const SimModem&) = delete;
    SimModem& operator=(const SimModem&) = delete;

    // The terminal's device path, for the line's modem= key.
    const std::string& path() const { return path_; }

    void line(const std::string& text);  // a line of output, e.g. "RING" or "NMBR = 5551234"
    // The caller's voice (8000 Hz), sent in the chosen compression, now or once audio runs.
    void speak(const std::vector<int16_t>& samples);
    void event(char code);              // DLE + code: a key, 'b' busy tone, 'd' dial tone, ...
    void setAnswering(bool answering);  // a modem that answers nothing
    // A key pressed while the modem turns from sending to command mode: its DLE pair comes just
    // before the "OK" that ends the host's sending, among the modem's answers.
    void keyAtTurn(char code);

    std::vector<std::string> commands() const;
    bool received(const std::string& command) const;
    std::vector<int16_t> heard() const;  // what the provider played (VTX/VTR), decoded
    std::string mode() const;            // "command", "vtx", "vrx" or "vtr"
    bool offHook() const;
    int compression() const;  // the AT+VSM id taken, -1 before
    // Whether the line has read everything the modem sent.
    bool delivered() const;

    // Waits until `done` holds, at most `limit`; whether it did.
    bool waitUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  private:
    void serve();
    void onByte(char c);
    void onCommand(const std::string& command);
    void answer(const std::string& text);
    void sendSpeech();
    void write(const std::string& bytes);

    ModemProfile profile_;
    int master_ = -1, slave_ = -1, wake_ = -1;
    std::string path_;
    std::thread thread_;
    bool stop_ = false;

    mutable std::mutex mutex_;
    std::string out_;                // to send, written by the thread
    std::atomic<size_t> unsent_{0};  // what the thread has taken from out_ and not yet written
    std::vector<std::string> commands_;
    std::vector<int16_t> heard_, speech_;
    std::string input_, mode_ = "command";
    bool echo_ = true, offHook_ = false, xonXoff_ = false, answering_ = true, afterDle_ = false,
         lowByte_ = false;
    uint8_t low_ = 0;
    int compression_ = -1;
    char turnKey_ = 0;
    SimCoding coding_ = SimCoding::Linear16;
};

}  // namespace kestrin::test
