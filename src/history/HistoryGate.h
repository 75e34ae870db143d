#pragma once

#include <memory>
#include <mutex>

#include "history/BlockList.h"
#include "history/HistoryStore.h"
#include "platform/telephony/CallGate.h"

namespace kestrin::history {

// The telephony service's call gate, from the owner's block list: a blocked caller is refused
// by the line before the machine sees the call, and every call refused (blocked, or while the
// machine was off) gets its row in the history and its line in the log.
//
// Any thread, as the gate is asked: the answer comes from the list in memory, and the report
// is handed to the store's thread. The store makes it (HistoryStore::gate()) and detaches it
// as it ends; a gate that outlives its store lets every call through and reports nothing.
class HistoryGate : public platform::telephony::CallGate {
  public:
    explicit HistoryGate(HistoryStore& store);

    bool blocks(const QString& number) const override;
    bool screens() const override;
    void refused(const platform::telephony::RefusedCall& call) override;
    void detach();

  private:
    std::mutex mutex_;
    HistoryStore* store_;
    std::shared_ptr<BlockList> list_;
};

}  // namespace kestrin::history
