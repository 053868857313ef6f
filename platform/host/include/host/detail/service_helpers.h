// What the real services are built from (tones, /proc and lpstat parsing,
// tool search, child processes), apart so tests can check each one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/services.h"

namespace host::detail {

// A mono 16-bit PCM wave file holding a sine tone.
std::string makeToneWave(int frequencyHz, int durationMs, int sampleRate = 22050);

// VmRSS and VmHWM of a /proc/<pid>/status text, in bytes.
MemoryUse parseProcStatus(std::string_view statusText);

// Names from "lpstat -e" (one per line) and the default from "lpstat -d".
std::vector<std::string> parsePrinterList(std::string_view lpstatE);
std::string parseDefaultPrinter(std::string_view lpstatD);

// An executable tool by bare name in the given folders, or an absolute path
// as it is; nothing for relative paths with a folder part.
std::optional<std::filesystem::path> findTool(std::string_view name, const std::vector<std::filesystem::path>& folders);

// Starts argv[0] with the arguments (no shell). stdinData, when given, is
// written to the child's standard input. With wait, returns only when the
// child has ended, and true only when it exited with status 0; without,
// true when it started. capture receives the child's standard output.
struct SpawnOptions {
  bool wait = false;
  const std::string* stdinData = nullptr;
  std::string* capture = nullptr;
};
bool spawnProgram(const std::vector<std::string>& argv, const SpawnOptions& options);

// Reaps children started without waiting that have ended since.
void reapFinishedChildren();

// The place of the single-instance lock and socket name for a folder.
std::filesystem::path instanceLockPath(const std::filesystem::path& programFolder);
std::string instanceSocketName(const std::filesystem::path& programFolder);

}  // namespace host::detail
