#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::telephony {

// The rows of lines.ini as its readers see them: the SIP provider's and the modem provider's
// readers share these rules, so a file means the same to both and their faults read alike.
// One [group] per line; `;` and `#` start a comment row; a value in double quotes keeps the
// spaces at its ends.

struct IniKey {
    int row = 0;  // from 1, as the owner's editor counts
    QString key;  // in lower case
    QString value;
};

struct IniGroup {
    int row = 0;
    QString title;
    std::vector<IniKey> keys;

    bool has(const QString& key) const;
    // A group with a modem= key is a landline, read by the modem provider.
    bool isModem() const { return has(QStringLiteral("modem")); }
};

struct IniRows {
    std::vector<IniGroup> groups;
    // Rows that belong to no line: neither a [group] nor a key=value, or a key before the first
    // [group]. Never a value, which may be a password.
    QStringList problems;
};

IniRows tokeniseLines(const QString& text);

// The words of a fault in one key's value: `line 3, key "listen": <what>`.
QString keyProblem(const IniKey& key, const QString& what);

// What is wrong with a value, or nothing when it was taken.
using Fault = std::optional<QString>;

// The value readers both providers use, with the same words for the same fault.
Fault readPort(const QString& text, uint16_t& out);
Fault readSeconds(const QString& text, double lo, double hi, int& outMs);
// "lo-hi", whole numbers, lo <= hi, each within [min, max].
Fault readRange(const QString& text, uint min, uint max, uint& lo, uint& hi);
Fault readYesNo(const QString& text, bool& out);
Fault noSuchKey();

// $XDG_CONFIG_HOME/Kestrin/lines.ini (through the user's configuration folder).
QString linesIniPath();

}  // namespace platform::telephony
