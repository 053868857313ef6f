// A program folder with the forms' tables, a runtime as the program makes
// it, and a declarant under the cursor of the declarants table (the alias
// DatosDecl, as the declarants window keeps it open), for the tests of the
// form engine and the income-tax forms.
#pragma once

#include <QTableView>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "gui/xbase_bridge.h"
#include "gui_test.h"
#include "host/paths.h"
#include "engine/engine.h"
#include "xb/lib_areas.h"
#include "xb/runtime.h"

namespace forms::test {

struct Declarant {
  std::string kind = "J";  // TIP_DECLA
  double number = 900123456;
  std::string digit = "7";
  std::string company = "COMERCIALIZADORA ANDINA S.A.";
  std::string surname1, surname2, name1, name2;
  bool incomeAndAssetsOnly = false;
};

// A natural person, whose return is form 6: JUAN CARLOS PEREZ, 79555444-1.
inline Declarant naturalPerson() {
  Declarant d;
  d.kind = "N";
  d.number = 79555444;
  d.digit = "1";
  d.company = "";
  d.surname1 = "PEREZ";
  d.name1 = "JUAN";
  d.name2 = "CARLOS";
  return d;
}

// Driving an open form as the user does, whichever fixture opened it.
// Moves the grid's cursor to line n: to the top, then down.
void goToLine(xb::Runtime& rt, int form, int n);
// Types text into the current value cell and confirms it with Enter.
void typeIntoCell(xb::Runtime& rt, int form, const std::string& text);
// Clicks the bar button with that tooltip.
void pressBarButton(xb::Runtime& rt, int form, const char* tooltipUtf8);

class FormTest : public kit::test::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A catalogued table's file ("DATRTAJR"), as a path under the program
  // folder ("DATA/DatRtaJr.dbf"); "" when the catalogue has no such table.
  static std::string tablePath(const char* tableVar);
  // Creates a table (by its catalogue variable, "DATIMPIC") with its index
  // when the program folder lacks it.
  void createTable(const char* tableVar);
  // Opens a table under an alias, as a master window keeps it, and appends a
  // record with these fields; the table stays open on it.
  void openOnNewRecord(const char* tableVar, const char* alias, const std::map<std::string, xb::Value>& fields);
  // Adds a declarant to DATA\DatDecla.dbf.
  void addDeclarant(const Declarant& d);
  // Opens the declarants table under DatosDecl, standing on that declarant
  // (on no record when number is 0).
  void openDeclarants(double number);
  void closeDeclarants();

  xb::Value call(const std::string& name, std::vector<xb::Value> args = {});
  xb::Value eval(const std::string& expression);

  // The stored return of a declarant in a return table (Windows-style name
  // relative to the program folder); null when it has none.
  std::unique_ptr<dbf::Table> storedReturn(const std::string& table, double number);
  // Value i of a stored return, by the positional rule.
  static double storedValue(dbf::Table& t, const FormConstants& constants, int i);
  // Writes fields of a declarant's stored return in the table a catalogue
  // variable names ("DATRTAJR"), appending it when missing, as the program
  // does (its index file follows).
  void storeReturn(const char* tableVar, double number, const std::string& digit,
                   const std::map<std::string, xb::Value>& fields);
  // The same for the first return whose fields hold `key` (texts compared
  // without trailing blanks); a return appended holds the key.
  void storeReturn(const char* tableVar, const std::map<std::string, xb::Value>& key,
                   const std::map<std::string, xb::Value>& fields);
  int returnCount(const std::string& table);

  // Opens form n for the declarant under the cursor and runs drive inside
  // it; drive must close it.
  void withForm(int form, std::function<void(QWidget*)> drive);
  // The text of a grid cell (column 0 the concept, 2 the value), trimmed.
  QString cell(int form, int line, int column);
  void typeLine(int form, int line, const std::string& text) {
    goToLine(form, line);
    typeIntoCell(form, text);
  }

  // The open form's window and grid (while a form is open).
  FormWindow* window(int form);
  QTableView* gridView(int form);
  void goToLine(int form, int n) { forms::test::goToLine(*rt, form, n); }
  void typeIntoCell(int form, const std::string& text) { forms::test::typeIntoCell(*rt, form, text); }
  void pressBarButton(int form, const char* tooltipUtf8) { forms::test::pressBarButton(*rt, form, tooltipUtf8); }

  std::filesystem::path folder;
  std::optional<host::PathScope> paths;
  std::unique_ptr<xb::Runtime> rt;
  std::unique_ptr<xb::DbfAreas> areas;
  std::optional<kit::RuntimeBinding> binding;
  // Run-time errors that reached the error block, as "code operation".
  std::vector<std::string> errors;
};

}  // namespace forms::test
