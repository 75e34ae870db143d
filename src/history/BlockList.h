#pragma once

#include <QString>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrin::history {

// One entry of the block list: an exact number ("0301234567"), or a prefix ending in a star
// ("0900*") that blocks every number it begins.
struct BlockEntry {
    qint64 id = 0;  // the database's, 0 until stored
    QString pattern;
    QString name;        // the owner's note of who it is
    qint64 addedMs = 0;  // when it was added, milliseconds since the epoch (UTC)
    int calls = 0;       // calls blocked by it since
};

// The pattern an owner's text stands for (spaces around it dropped), or why it cannot be one:
// empty, a star alone (which would block every caller), or a star anywhere but at the end.
std::optional<QString> blockPattern(const QString& text, QString* why = nullptr);
bool patternMatches(const QString& pattern, const QString& number);

// The block list as the call gate reads it, from any thread: a copy in memory, replaced whole
// when the owner changes it, so that asking costs no database work.
class BlockList {
  public:
    // Which entry blocks this caller (its id), -1 for a withheld number while those are
    // blocked, none when the call may go on. `number` is "" for a withheld one.
    std::optional<qint64> match(const QString& number) const;
    void set(std::vector<BlockEntry> entries, bool blockWithheld);
    // Whether it blocks anyone at all.
    bool blocksAnyone() const;

  private:
    mutable std::mutex mutex_;
    std::vector<BlockEntry> entries_;
    bool blockWithheld_ = false;
};

}  // namespace kestrin::history
