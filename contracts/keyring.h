#pragma once

namespace pubs::settings {

// Whether a system keyring can take a password now: a secret service (or KWallet) runs on the
// desktop's session bus or can be started there. Asks the bus only, so no keyring opens or
// asks to be unlocked.
bool keyringAvailable();

}  // namespace pubs::settings
