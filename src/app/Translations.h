#pragma once

namespace kestrin {

// Loads the program's texts in the user's language (from the locale: LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), and Qt's own for its standard buttons. English needs nothing loaded.
// Call once, after the application object exists.
void installTranslations();

}  // namespace kestrin
