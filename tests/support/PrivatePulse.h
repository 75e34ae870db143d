#pragma once

// A private sound server for one test, with PULSE_SERVER naming it for the test's length:
// PulseAudio unless the test asks for PipeWire's pulse server. In SetUp:
//     pulse_.start();
//     if (IsSkipped() || HasFatalFailure()) return;
// The test is skipped where no server can be run, and fails where one is installed but does not
// start: that is a broken test machine, not a reason to pass quietly.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "support/PipeWireServer.h"
#include "support/PulseServer.h"
#include "support/SoundServer.h"

namespace kestrin::test {

enum class ServerKind { PulseAudio, PipeWire };

inline const char* nameOf(ServerKind kind) {
    return kind == ServerKind::PipeWire ? "PipeWire" : "PulseAudio";
}
inline std::ostream& operator<<(std::ostream& os, ServerKind kind) {
    return os << nameOf(kind);
}

class PrivatePulse {
  public:
    void start(ServerKind kind = ServerKind::PulseAudio) {
        auto why =
            kind == ServerKind::PipeWire ? PipeWireServer::missing() : PulseServer::missing();
        if (why) GTEST_SKIP() << why->toStdString();
        if (kind == ServerKind::PipeWire)
            server_ = std::make_unique<PipeWireServer>();
        else
            server_ = std::make_unique<PulseServer>();
        ASSERT_TRUE(server_->running())
            << "The " << nameOf(kind)
            << " server for the sound tests did not start: " << server_->error().toStdString();
        variable_ = std::make_unique<PulseServerVariable>(server_->address());
    }

    bool running() const { return server_ && server_->running(); }
    SoundServer* operator->() const { return server_.get(); }
    SoundServer& operator*() const { return *server_; }

  private:
    std::unique_ptr<SoundServer> server_;
    std::unique_ptr<PulseServerVariable> variable_;  // let go before the server stops
};

}  // namespace kestrin::test
