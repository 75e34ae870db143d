#pragma once

#include <QString>

namespace kestrin {

// The machine's five settings, kept once: where the store keeps them, each key with its
// default. The machine's load, the Setup dialog and the tests all read this table, so a default
// cannot differ between them.
struct Setting {
    const char* key;
    const char* defaultValue;  // what a setting that was never stored reads as
    const char* meaning;
};

namespace settings {

inline const QString application = QStringLiteral("Kestrin");
inline const QString section = QStringLiteral("Settings");

inline constexpr Setting MaxMessage{"MaxMessage", "60", "the longest message, in seconds"};
inline constexpr Setting NumRings{"NumRings", "5", "rings before answering, no message waiting"};
inline constexpr Setting TollSaver{"TollSaver", "3", "rings before answering, a message waiting"};
inline constexpr Setting Secret{"Secret", "", "the remote code, in its protected form"};
inline constexpr Setting Card{"Card", "", "the name of the line answered on"};

inline constexpr Setting all[] = {MaxMessage, NumRings, TollSaver, Secret, Card};

// Settings of what the program adds to the machine, in a group of their own beside the five.
inline const QString additions = QStringLiteral("Additions");
inline constexpr Setting Announce{"Announce", "1",
                                  "remote playback says the count, each message's time and caller, "
                                  "and the end (1), or plays the messages silently (0)"};
// The switch's value: "1", "true", "on", "yes" or "0", "false", "off", "no" (any case); any
// other text says so in the log and reads as the default.
bool readSwitch(const Setting& s);

QString key(const Setting& s);
QString defaultValue(const Setting& s);
// The stored text, or the default when none is stored.
QString read(const Setting& s);
// The stored text, "" when none is stored.
QString stored(const Setting& s);
void write(const Setting& s, const QString& value);
void remove(const Setting& s);

}  // namespace settings
}  // namespace kestrin
