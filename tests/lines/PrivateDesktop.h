#pragma once

// What the keyring's test program runs in, made before any thread starts or anything connects
// to a session bus: a network namespace of its own for kamailio, and a keyring of its own.
#include "support/PrivateKeyring.h"
#include "support/PrivateNetwork.h"

namespace kestrin::lines {

inline const bool isolated = siptest::enterPrivateNetwork();
inline const test::PrivateKeyring& keyringDaemons = test::PrivateKeyring::instance();

}  // namespace kestrin::lines
