// The script store: print scripts packed into two files of the program
// folder, beside the loose scripts of FORMS\.
//
//   vkFuente.dbf   directory, one record per script, in text order:
//                    NOMBRE  C 12  name, upper case, blank padded
//                    BEGIN   N     offset of its text in vkFuente.dbt (0 = first byte)
//                    LENGTH  N     length of its text in bytes
//   vkFuente.dbt   the texts back to back, no header, no separators:
//                  BEGIN of a record = the sum of LENGTH of the records before it
//   VKFUENTE.CDX   one order on NOMBRE; the script runner makes it when missing
//
// Invariant, checked before any rewrite: the BEGIN offsets are contiguous in
// record order and the text file holds every LENGTH. A store that breaks it
// is refused untouched, since rewriting it would cut texts apart.
//
// Sharing: every use holds the directory open for its whole course, with the
// table engine's share lock: a rewrite (inclusion, emptying) exclusively,
// from its first read to its last write, so no other workstation reads or
// rewrites the store meanwhile and none of two rewrites at once is lost; a
// read (the runner, extraction, the list) shared, text included, so no
// rewrite begins under it. One that finds the store held tries again every
// tenth of a second; after two seconds it asks `again` whether to go on
// waiting (without one it gives up: StoreOutcome::Busy, nothing changed).
//
// A rewrite keeps the old pair whole until the new one is complete: the new
// text is written under a unique hidden name beside vkFuente.dbt, the old
// text set aside under another, the new one takes its name and only then is
// the directory rewritten in place; a failure on the way puts the old pair
// back. A loose script that moves into the store is erased only once the
// new store is in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace reports {

struct StoreEntry {
  std::string name;  // trimmed
  std::uint64_t begin = 0;
  std::uint64_t length = 0;
};

enum class StoreOutcome {
  Done,
  NoLooseScript,  // FORMS\<name> does not exist
  NotStored,      // the name is not in the directory
  BadName,        // empty, or a separator or ".." in it
  NotContiguous,  // the directory's offsets do not follow each other
  Busy,           // another workstation held the store and the user gave up
  Failed,         // a file could not be opened, read, written or renamed
};

// Asked each time the store has been held elsewhere for two seconds: true
// waits on.
using AskAgain = std::function<bool()>;

struct StoreResult {
  StoreOutcome outcome = StoreOutcome::Done;
  std::string detail;  // the failing file operation, for Failed
  bool ok() const { return outcome == StoreOutcome::Done; }
};

// A script name usable as a file of FORMS\: not empty, no "\", "/", ":" and
// no "..".
bool isPlainScriptName(std::string_view trimmedName);

// The directory in record order; fails when it cannot be read.
StoreResult readDirectory(std::vector<StoreEntry>* out, const AskAgain& again = {});

// Whether the entries follow each other from offset 0 and fit textSize.
bool entriesContiguous(const std::vector<StoreEntry>& entries, std::uint64_t textSize);

// Moves FORMS\<name> into the store: a stored script of that name keeps its
// place and takes the new text, a new one goes last. The loose file is
// erased at the end.
StoreResult includeScript(std::string_view name, const AskAgain& again = {});

// Writes the stored script to FORMS\<name>, replacing a file of that name.
StoreResult extractScript(std::string_view name, const AskAgain& again = {});

// Writes every stored script to FORMS\ (cleaned up by emptiedText) and then
// empties the store. *written receives the number of scripts written.
StoreResult emptyStore(int* written = nullptr, const AskAgain& again = {});

// A stored text as emptying writes it: runs of three line breaks become two,
// trailing line breaks (and a line break followed by one blank) go, blanks
// at both ends go, and an odd length gets one blank appended.
std::string emptiedText(std::string text);

}  // namespace reports
