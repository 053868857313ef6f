// TPublic: a record of named values whose members are made at run time.
// Values are added with Add and then read and assigned as if they were
// declared members (o:nLinEjec, o:nLinEjec := 5), by the program and by print
// scripts alike. Names compare in upper case, without surrounding blanks.
//
//   data        default  meaning
//   lAutomatic  .T.      assigning an absent name adds it
//   aVars       {}       pairs {NAME, value}, in order of addition
//   nPos        0        position of the last name looked up (0: none)
//   cName       ""       that name, as the caller wrote it
//
// Messages: New([lAutomatic]) End Add(cName, x) Del(cName) Get(cName)
// Set(cName, x) GetPos(cName) Release IsDef(cName) Clone nCount Save
// Restore(aSaved); any other message reads or assigns the member of that
// name. A read of an absent name raises error 1004, an assignment that may
// not add one 1005 (both through the error handler).
//
// The looked-up position always belongs to the looked-up name: every change
// that moves or drops pairs (Del, Release, Restore) clears both, and so does
// a failed lookup.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xb/runtime.h"
#include "xb/value.h"

namespace ui {

class TPublic final : public xb::Object, public std::enable_shared_from_this<TPublic> {
 public:
  explicit TPublic(bool automatic = true) : automatic_(automatic) {}

  std::string className() const override { return "TPUBLIC"; }
  xb::Value send(xb::Runtime& rt, std::string_view message, std::vector<xb::Value>& args) override;

  // The same operations for C++ callers.
  void add(std::string_view name, xb::Value value);
  void del(std::string_view name);
  // Raise 1004 / 1005 through rt when the name is absent.
  xb::Value get(xb::Runtime& rt, std::string_view name);
  void set(xb::Runtime& rt, std::string_view name, xb::Value value);
  int getPos(std::string_view name);  // 0 when absent
  bool isDef(std::string_view name) { return getPos(name) > 0; }
  void release();
  int count() const { return static_cast<int>(vars_.size()); }
  // A copy of the pairs, as an xBase list of {name, value}.
  xb::Value save() const;
  void restore(const xb::Value& saved);

  bool automatic() const { return automatic_; }
  int lookedUpPos() const { return pos_; }
  const std::string& lookedUpName() const { return name_; }

 private:
  int find(std::string_view name);  // through the looked-up name; 0 when absent
  void forget() {
    pos_ = 0;
    name_.clear();
  }
  xb::Value self() { return xb::Value::object(shared_from_this()); }

  bool automatic_ = true;
  std::vector<std::pair<std::string, xb::Value>> vars_;
  int pos_ = 0;
  std::string name_;
};

// A new record, as TPublic():New(lAutomatic) makes it.
std::shared_ptr<TPublic> newTPublic(bool automatic = true);

// Registers TPUBLIC (the class function: TPublic() gives a new record).
void registerRecord(xb::Runtime& rt);

}  // namespace ui
