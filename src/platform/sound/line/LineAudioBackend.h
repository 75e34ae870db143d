#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/Backend.h"
#include "platform/sound/line/LineChannel.h"

namespace platform::sound {

// The sound devices of telephone lines: for line n, "WaveOut n" plays to the caller and
// "WaveIn n" captures the caller, both over the line's LineChannel. A telephony provider adds
// one backend with its lines to the sound service.
//
// Threads: built and enumerated on the GUI thread; the channels are shared with media threads.
class LineAudioBackend : public Backend {
  public:
    // Adds the devices of line `n` (its low byte, as device names carry it).
    std::shared_ptr<LineChannel> addLine(uint32_t n);
    // Takes the devices of line `n` away (a line dropped while the program runs), so that a
    // line added later with the same number gets devices of its own.
    void removeLine(uint32_t n);

    std::vector<std::shared_ptr<OutputDevice>> outputs() override { return outputs_; }
    std::vector<std::shared_ptr<InputDevice>> inputs() override { return inputs_; }

  private:
    std::vector<std::shared_ptr<OutputDevice>> outputs_;
    std::vector<std::shared_ptr<InputDevice>> inputs_;
};

}  // namespace platform::sound
