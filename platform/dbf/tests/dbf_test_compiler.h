// A stand-in for the runtime's expression compiler: the key and condition
// texts the tests use, written in C++.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "dbf/expr.h"
#include "dbf/workarea.h"

namespace dbftest {

class TestCompiler : public dbf::ExprCompiler {
 public:
  TestCompiler();  // knows the fixtures' key texts
  ~TestCompiler() override;
  void addKey(const std::string& text, std::function<dbf::KeyValue(dbf::WorkArea&)> fn) { keys_[norm(text)] = fn; }
  void addCondition(const std::string& text, std::function<bool(dbf::WorkArea&)> fn) { conds_[norm(text)] = fn; }
  dbf::Status compileKey(std::string_view text, dbf::WorkArea& area,
                         std::unique_ptr<dbf::CompiledKey>* out) override;
  dbf::Status compileCondition(std::string_view text, dbf::WorkArea& area,
                               std::unique_ptr<dbf::CompiledCondition>* out) override;

 private:
  static std::string norm(std::string_view text);
  std::map<std::string, std::function<dbf::KeyValue(dbf::WorkArea&)>> keys_;
  std::map<std::string, std::function<bool(dbf::WorkArea&)>> conds_;
};

// Field readers for key lambdas.
std::string str(dbf::WorkArea& a, const char* field);
double num(dbf::WorkArea& a, const char* field);

}  // namespace dbftest
