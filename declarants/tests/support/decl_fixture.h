// Test support for the declarants module: a scratch installation with the
// declarant table and the six return tables (created from the structure
// catalogue, with their tags), a runtime set up as the program sets it up
// (library, work areas, the base library, the error handler, this module),
// the resource scripts of the repository, and a bare main window for the
// declarants window to live in.
#pragma once

#include <QString>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/xbase_bridge.h"
#include "gui_test.h"
#include "host/paths.h"
#include "xb/lib_areas.h"
#include "xb/runtime.h"
#include "xb/value.h"

class QWidget;

namespace kit {
class TBtnBmp;
class TDialog;
class TMdiFrame;
class TSBrowse;
}  // namespace kit

namespace declarants::test {

// Field values of a record to add: texts as they are, numbers, logicals.
using Fields = std::map<std::string, xb::Value>;

class DeclarantsTest : public kit::test::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the table named by the catalogue variable (DATPREDI ...) empty,
  // with its tags.
  void createTable(const std::string& tableVar);
  // Adds a record to the table named by the variable (DATDECLA, DATRTAJR ...)
  // through its own work area, index files kept. Returns its record number.
  int addRecord(const std::string& tableVar, const std::string& indexVar, const Fields& fields);
  // A declarant: kind "J" with a company name, or "N" with surname and name.
  int addDeclarant(double docNum, const std::string& digit, const std::string& kind, const std::string& name,
                   Fields more = {});
  // A stored return of a declarant in one of the six return tables.
  int addReturn(const std::string& tableVar, double docNum, const std::string& digit, const std::string& year,
                const std::string& period = "");
  // The records of a table as "field=value" texts read with fresh opens,
  // deleted ones marked; fields of interest only.
  struct Row {
    bool deleted = false;
    std::map<std::string, std::string> text;  // trimmed texts, numbers as Str()
  };
  std::vector<Row> rows(const std::string& tableVar, const std::vector<std::string>& fields);

  // The local time the program reads from now on.
  void setClock(int year, int month, int day, int hour, int minute, int second);
  // Evaluates an expression text; calls a registered function.
  xb::Value eval(const std::string& text);
  xb::Value call(const std::string& name, std::vector<xb::Value> args = {});

  // The host path of a Windows-style name in the installation.
  std::string hostPath(const std::string& windowsName) const;

  std::filesystem::path folder;
  std::optional<host::PathScope> paths;
  std::unique_ptr<xb::Runtime> rt;
  std::unique_ptr<xb::DbfAreas> areas;
  std::optional<kit::RuntimeBinding> binding;
  kit::TMdiFrame* frame = nullptr;
  std::vector<int> endCodes;  // exits the error handler asked for
};

// Widgets of a dialog by template id, for driving it.
QWidget* item(QWidget* dialog, int id);
// What an item shows (trimmed), whether a radio button or check box is
// checked, whether an item is shown.
std::string shown(QWidget* dialog, int id);
bool checked(QWidget* dialog, int id);
bool visible(QWidget* dialog, int id);
// Types into a field as the user would: focus (the cursor at the field's
// start), text, then Tab to leave it.
void typeInto(QWidget* dialog, int id, const char* utf8Text);
// Clicks a kit button (or any widget) of the dialog at its centre.
void clickItem(QWidget* dialog, int id);
// Makes the dialog the active window, so focus moves run its fields' blocks.
void activate(QWidget* window);

// A master-data window (declarants, properties, vehicles) used as the user
// uses it: the bar button with that tooltip (a failure when there is none),
// clicked; the index-th entry of "Ordenado por:" chosen with the keys; a
// column of its grid as shown, row by row, trimmed.
kit::TBtnBmp* barButton(QWidget* window, const char* tooltipUtf8);
void pressBarButton(QWidget* window, const char* tooltipUtf8);
void chooseOrder(QWidget* window, int index);
std::vector<std::string> column(kit::TSBrowse* grid, int nCol);

// Another workstation: a second process on the same installation, holding
// one record of a table locked (as a save in progress does) until released.
class OtherWorkstation {
 public:
  // table: the Windows-style file name; record: its record number; change:
  // "FIELD=VALUE" written into the record before it is let go.
  OtherWorkstation(const std::filesystem::path& folder, const std::string& table, int record,
                   const std::string& change = {});
  ~OtherWorkstation();
  OtherWorkstation(const OtherWorkstation&) = delete;
  OtherWorkstation& operator=(const OtherWorkstation&) = delete;
  bool holding() const { return holding_; }
  // Lets the record go (the other save ends) and waits for the process.
  void release();

 private:
  int pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  bool holding_ = false;
};

}  // namespace declarants::test
