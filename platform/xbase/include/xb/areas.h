// What expressions need of the open tables: the current work area, aliases,
// fields by name and number. The table engine's adapter implements it and
// hands it to Runtime::setWorkAreas(); tests use a fake.
//
// Areas are numbered from 1; 0 means "none". Field positions are 1-based; 0
// means "no such field". Names arrive in any case and compare without it.
#pragma once

#include <cstdint>
#include <string_view>

#include "xb/value.h"

namespace xb {

class Runtime;

struct FieldInfo {
  char type = 'C';  // C N D L M
  int length = 0;
  int decimals = 0;
};

// Where one compiled assignment found its field the last time: kept by the
// caller, read and filled only by the WorkAreas that is writing the field.
struct FieldSlot {
  std::uint64_t owner = 0;  // 0: nothing found yet
  std::uint64_t layout = 0;
  std::uint64_t generation = 0;
  void* area = nullptr;
  int pos = 0;
};

class WorkAreas {
 public:
  virtual ~WorkAreas() = default;

  virtual int currentArea() const = 0;                        // 0 when none is selected
  virtual int areaOfAlias(std::string_view alias) const = 0;  // 0 when no area has it
  virtual void selectArea(int area) = 0;                      // only numbers from currentArea()/areaOfAlias()
  virtual int fieldPos(int area, std::string_view name) const = 0;
  virtual FieldInfo fieldInfo(int area, int pos) const = 0;

  // Field values as the runtime sees them: C and M texts (trailing blanks
  // kept), N numbers with the field's width and decimals, D dates, L logicals.
  // Errors (no table, wrong type, lock required) go through rt.raise().
  virtual Value fieldGet(Runtime& rt, int area, int pos) = 0;
  virtual void fieldPut(Runtime& rt, int area, int pos, const Value& v) = 0;
  // `name := v` for a field of the current area, as fieldPut() writes it;
  // false, nothing written, when the current area has no such field. The
  // slot keeps the lookup for the next call of the same caller; a change of
  // the current area or of the layout looks again.
  virtual bool putCurrentField(Runtime& rt, FieldSlot& slot, std::string_view name, const Value& v);

  // Changes whenever any area opens, closes or changes structure, so a
  // compiled expression knows when its resolved field positions are stale.
  virtual std::uint64_t layoutVersion() const = 0;
};

// Selects again, when it ends, the work area that was current when it began;
// given an area, selects that one meanwhile. Code of every layer that moves
// the current area for its own table work keeps the caller's this way.
class KeepArea {
 public:
  explicit KeepArea(WorkAreas* areas) : areas_(areas), saved_(areas ? areas->currentArea() : 0) {}
  explicit KeepArea(Runtime& rt);
  KeepArea(WorkAreas* areas, int select) : KeepArea(areas) {
    if (areas_) areas_->selectArea(select);
  }
  ~KeepArea() {
    if (areas_) areas_->selectArea(saved_);
  }
  KeepArea(const KeepArea&) = delete;
  KeepArea& operator=(const KeepArea&) = delete;

  int saved() const { return saved_; }

 private:
  WorkAreas* areas_;
  int saved_;
};

}  // namespace xb
