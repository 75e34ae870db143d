#pragma once

// A private PulseAudio server for one test, with PULSE_SERVER naming it for the test's length.
// In SetUp:
//     pulse_.start();
//     if (IsSkipped() || HasFatalFailure()) return;
// The test is skipped where no server can be run, and fails where one is installed but does not
// start: that is a broken test machine, not a reason to pass quietly.
#include <gtest/gtest.h>

#include <memory>

#include "support/PulseServer.h"

namespace kestrin::test {

class PrivatePulse {
  public:
    void start() {
        if (auto why = PulseServer::missing()) GTEST_SKIP() << why->toStdString();
        server_ = std::make_unique<PulseServer>();
        ASSERT_TRUE(server_->running())
            << "The PulseAudio server for the sound tests did not start: "
            << server_->error().toStdString();
        variable_ = std::make_unique<PulseServerVariable>(server_->address());
    }

    bool running() const { return server_ && server_->running(); }
    PulseServer* operator->() const { return server_.get(); }
    PulseServer& operator*() const { return *server_; }

  private:
    std::unique_ptr<PulseServer> server_;
    std::unique_ptr<PulseServerVariable> variable_;  // let go before the server stops
};

}  // namespace kestrin::test
