/*
 * Turns an owner's text into a block pattern and tests callers against the patterns in force.
 * `set` swaps the list and the withheld flag under one lock, so `match` and `blocksAnyone` see
 * both from the same change.
 */
#include "history/BlockList.h"

#include <QCoreApplication>

namespace kestrin::history {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(kestrin::BlockList)
};
}  // namespace

std::optional<QString> blockPattern(const QString& text, QString* why) {
    const QString p = text.trimmed();
    QString problem;
    // The first star has to be the last character: "0900*" has it at index 4 of 5 characters and
    // passes, "09*0*" at index 2 and fails.
    if (p.isEmpty() || p == QLatin1String("*"))
        problem = Text::tr("Enter a number, or the beginning of numbers followed by *.");
    else if (p.indexOf(QLatin1Char('*')) != p.size() - 1 && p.contains(QLatin1Char('*')))
        problem = Text::tr("A * can only stand at the end, for every number that begins so.");
    if (problem.isEmpty()) return p;
    if (why) *why = problem;
    return std::nullopt;
}

bool patternMatches(const QString& pattern, const QString& number) {
    if (number.isEmpty() || pattern.isEmpty()) return false;
    // "0900*" is compared as "0900", so it matches "09001234" and "0900" itself.
    if (pattern.endsWith(QLatin1Char('*'))) return number.startsWith(pattern.chopped(1));
    return number == pattern;
}

std::optional<qint64> BlockList::match(const QString& number) const {
    std::lock_guard lock(mutex_);
    if (number.isEmpty()) return blockWithheld_ ? std::optional<qint64>(-1) : std::nullopt;
    // The first matching entry wins, in the order given to `set`.
    for (const BlockEntry& e : entries_)
        if (patternMatches(e.pattern, number)) return e.id;
    return std::nullopt;
}

bool BlockList::blocksAnyone() const {
    std::lock_guard lock(mutex_);
    return blockWithheld_ || !entries_.empty();
}

void BlockList::set(std::vector<BlockEntry> entries, bool blockWithheld) {
    std::lock_guard lock(mutex_);
    entries_ = std::move(entries);
    blockWithheld_ = blockWithheld;
}

}  // namespace kestrin::history
