// The table workload as print scripts and the program drive it: every step
// is xBase lines run through the runtime's line runner (each line compiled
// through the macro cache and evaluated, as a script line is), over a real
// table, memo file and compound index. Prints each step's time.
//
//   lines_bench [records] [folder] [shared] [shown]
//
// Steps (records = 200,000 by default):
//   append      records appends of a 6-field record, a memo every tenth
//   delete      every twentieth record deleted; deleted records are hidden
//               (SET DELETED ON, the program's setting) unless "shown"
//   tags        three tags built over the table
//   seek        50,000 seeks on the first tag
//   replace     records replaces with the three tags open (key fields change)
//   scan        a natural scan (no order) and an in-order scan of one tag,
//               each a code-block line run once per record (no ":=" in
//               it: a line holding one is an assignment, never a scan)
//   append+tags records / 10 appends with the three tags open
#include <cctype>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/lines.h"
#include "xb/runtime.h"
#include "step_timer.h"

using Clock = std::chrono::steady_clock;

namespace {

using bench::Start;

void report(const char* what, double count, const Start& t0) {
  bench::report(what, count, t0, 24);
  // For profiling one step: `perf record -k CLOCK_MONOTONIC` with
  // LINES_BENCH_STAMPS set, then `perf report --time <from>,<to>`.
  if (std::getenv("LINES_BENCH_STAMPS")) {
    auto mono = [](Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); };
    std::fprintf(stderr, "%s: --time %.6f,%.6f\n", what, mono(t0.wall), mono(Clock::now()));
  }
}

// Runs one line; an error ends the benchmark (a broken step measures nothing).
void line(xb::LineRun& run, std::string_view text) {
  std::optional<std::string> out = run.run(text);
  if (out && out->starts_with("E\t")) {
    std::fprintf(stderr, "line failed: %.*s\n  %s\n", int(text.size()), text.data(), out->c_str());
    std::exit(1);
  }
}

// The number a check line left in G_REP.
double result(xb::Runtime& rt) {
  xb::Value* v = rt.findVariable("G_REP");
  return v && v->isNumber() ? v->asNumber() : -1;
}

// True when the line just run left .T. in G_REP (the run's own variable
// stays in place for the whole run).
bool leftTrue(const xb::Value* gRep) { return gRep && gRep->isLogical() && gRep->asLogical(); }

// A record's key of the first tag: a scattered code so the tag's inserts land
// all over the tree, as document numbers do.
constexpr const char* kCode = "\"C\" + StrZero((nI * 7919) % 1000003, 9)";

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const int records = argc > 1 ? std::atoi(argv[1]) : 200000;
  fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "lines_bench";
  bool shared = false, shown = false;
  for (int i = 3; i < argc; ++i) {
    shared = shared || std::string_view(argv[i]) == "shared";
    shown = shown || std::string_view(argv[i]) == "shown";
  }
  fs::create_directories(folder);
  fs::current_path(folder);
  // A fresh start: the table, memo and index of an earlier run, any case.
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string stem = e.path().stem().string();
    for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "BENCH") fs::remove(e.path());
  }

  xb::Runtime rt;
  xb::registerLibrary(rt);
  xb::DbfAreas areas(rt);
  xb::applyStartupSettings(rt);
  xb::LineRun run(rt);
  xb::Value& nI = rt.declarePublic("nI", xb::Value::number(0));
  rt.declarePublic("nSum", xb::Value::number(0));
  rt.declarePublic("nTot", xb::Value::number(0));

  std::printf("%d records, %s, deleted records %s, in %s\n", records, shared ? "shared" : "exclusive",
              shown ? "shown" : "hidden", folder.string().c_str());
  if (shown) line(run, "Set(11, .F.)");  // _SET_DELETED
  line(run,
       "DbCreate(\"BENCH\", {{\"CODE\", \"C\", 10, 0}, {\"NAME\", \"C\", 30, 0}, {\"AMOUNT\", \"N\", 12, 2},"
       " {\"DAY\", \"D\", 8, 0}, {\"PAID\", \"L\", 1, 0}, {\"NOTES\", \"M\", 10, 0}})");
  line(run, shared ? "DbUseArea(.T., , \"BENCH\", \"BENCH\", .T.)" : "DbUseArea(.T., , \"BENCH\", \"BENCH\", .F.)");

  // In shared mode a replace needs the record lock, as the program takes it.
  const std::string lock = shared ? "RLock(), " : "";
  const std::string fill = std::string("CODE := ") + kCode +
                           ", NAME := \"NAME \" + Str(nI % 5003, 5), AMOUNT := (nI % 100000) / 100,"
                           " DAY := SToD(\"20000101\") + nI % 9000, PAID := nI % 2 == 0,"
                           " IIf(nI % 10 == 0, NOTES := \"memo of record \" + LTrim(Str(nI)), NIL)";
  const std::string append = "DbAppend(), " + fill;

  Start t0;
  for (int i = 1; i <= records; ++i) {
    nI = xb::Value::number(i);
    line(run, append);
  }
  line(run, "DbCommit()");
  report("append", records, t0);

  const std::string remove = "DbGoto(nI), " + lock + "DbDelete()";
  t0 = Start{};
  for (int i = 20; i <= records; i += 20) {
    nI = xb::Value::number(i);
    line(run, remove);
  }
  line(run, "DbCommit()");
  if (shared) line(run, "DbUnlock()");
  report("delete", records / 20, t0);
  const int visible = shown ? records : records - records / 20;

  // Tags are built with the table held exclusively, as the program does.
  if (shared) {
    line(run, "DbCloseArea()");
    line(run, "DbUseArea(.T., , \"BENCH\", \"BENCH\", .F.)");
  }
  t0 = Start{};
  line(run, "OrdCreate(\"BENCH\", \"CODE\", \"CODE\")");
  line(run, "OrdCreate(\"BENCH\", \"NAME\", \"Upper(NAME) + DToS(DAY)\")");
  line(run, "OrdCreate(\"BENCH\", \"AMOUNT\", \"Str(AMOUNT, 12, 2) + CODE\")");
  report("tags (3)", 3.0 * records, t0);
  if (shared) {
    line(run, "DbCloseArea()");
    line(run, "DbUseArea(.T., , \"BENCH\", \"BENCH\", .T.)");
    line(run, "OrdListAdd(\"BENCH\")");
  }

  const int seeks = 50000;
  line(run, "OrdSetFocus(\"CODE\")");
  const std::string seek = std::string("DbSeek(") + kCode + ")";
  int found = 0;
  const xb::Value* gRep = rt.findVariable("G_REP");
  t0 = Start{};
  for (int k = 0; k < seeks; ++k) {
    nI = xb::Value::number(1 + (static_cast<long long>(k) * 48271) % records);
    line(run, seek);
    found += leftTrue(gRep) ? 1 : 0;
  }
  report("seek", seeks, t0);
  if (found != seeks) std::fprintf(stderr, "seek: %d of %d found\n", found, seeks);

  // Replaces touch a key field of each of the three tags.
  const std::string replace = "DbGoto(nI), " + lock +
                              "NAME := \"RENAMED \" + Str(nI % 7001, 5), AMOUNT := AMOUNT + 1,"
                              " CODE := \"R\" + SubStr(CODE, 2)";
  t0 = Start{};
  for (int k = 0; k < records; ++k) {
    nI = xb::Value::number(1 + (static_cast<long long>(k) * 16807) % records);
    line(run, replace);
  }
  line(run, "DbCommit()");
  if (shared) line(run, "DbUnlock()");
  report("replace (3 tags open)", records, t0);

  line(run, "OrdSetFocus(0)");
  line(run, "DbGoTop()");
  line(run, "nSum := 0");
  t0 = Start{};
  line(run, "{|| nSum++, nTot += AMOUNT + Len(NAME)}");
  report("natural scan", records, t0);
  line(run, "nSum");
  if (result(rt) != visible) std::fprintf(stderr, "natural scan saw %.0f records\n", result(rt));

  line(run, "OrdSetFocus(\"CODE\")");
  line(run, "nSum := 0");
  t0 = Start{};
  line(run, "{|| nSum++, nTot += AMOUNT + Len(NAME)}");
  report("index scan (CODE)", records, t0);
  line(run, "nSum");
  if (result(rt) != visible) std::fprintf(stderr, "index scan saw %.0f records\n", result(rt));

  const int more = records / 10;
  t0 = Start{};
  for (int i = records + 1; i <= records + more; ++i) {
    nI = xb::Value::number(i);
    line(run, append);
  }
  line(run, "DbCommit()");
  report("append (3 tags open)", more, t0);

  line(run, "OrdKeyCount()");
  if (result(rt) != records + more) std::fprintf(stderr, "tag holds %.0f keys\n", result(rt));
  line(run, "DbCloseAll()");
  return 0;
}
