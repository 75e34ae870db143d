#pragma once

#include <memory>
#include <vector>

#include "platform/Error.h"

namespace platform::telephony {

// A snapshot list with 1-based items, as the telephony object hands them out.
template <class T>
class ITCollection {
  public:
    explicit ITCollection(std::vector<std::shared_ptr<T>> items) : items_(std::move(items)) {}

    long Count() const { return static_cast<long>(items_.size()); }

    std::shared_ptr<T> Item(long index) const {
        if (index < 1 || index > Count())
            throw Error(QStringLiteral("The collection has no item %1.").arg(index));
        return items_[static_cast<size_t>(index - 1)];
    }

  private:
    std::vector<std::shared_ptr<T>> items_;
};

}  // namespace platform::telephony
