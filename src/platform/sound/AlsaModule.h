#pragma once

#include <QString>
#include <memory>

#include "platform/sound/Backend.h"

namespace platform::sound {

// The ALSA backend, from its own loadable module: ALSA is mapped into the process only once this
// has been called, which happens only where no sound server answers. Returns null when the module
// is missing or does not load (`why` says why). The module stays loaded for the rest of the
// process. GUI thread only.
std::shared_ptr<Backend> loadAlsaBackend(QString* why = nullptr);

// The name of the module's entry point: `platform::sound::Backend* kestrin_alsa_backend()`, a new
// backend that the caller owns.
inline constexpr const char* kAlsaEntry = "kestrin_alsa_backend";

}  // namespace platform::sound
