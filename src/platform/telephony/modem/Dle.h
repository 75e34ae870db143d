#pragma once

#include <string>
#include <utility>

namespace platform::telephony::modem {

constexpr char kDle = 0x10;
constexpr char kEtx = 0x03;

// Voice data for the modem: every DLE byte doubled, so that the modem never reads a data byte as
// the start of a command.
void appendShielded(const std::string& data, std::string& out);

// Splits the modem's voice stream into data and events. Data bytes (a doubled DLE is one data
// byte) collect in data(); DLE ETX ends the stream; DLE and any other character is an event
// (a key, a tone, a loop drop).
class DleReader {
  public:
    enum class Result { More, Event, End };
    // Reads one byte; Event with event() set, End at DLE ETX, else More.
    Result feed(char byte);
    char event() const { return event_; }
    std::string takeData() { return std::exchange(data_, {}); }
    void reset() {
        afterDle_ = false;
        data_.clear();
    }

  private:
    bool afterDle_ = false;
    char event_ = 0;
    std::string data_;
};

}  // namespace platform::telephony::modem
