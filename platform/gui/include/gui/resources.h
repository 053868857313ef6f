// Resource libraries: dialog templates and named images, read at run time
// from resource scripts in the standard Windows resource-definition syntax.
//
// A library name such as "DrnProd.DLL" stands for the script "DrnProd.rc" in
// the resource folder (the program folder unless set), found without regard
// to case. Scripts are Windows-1252 text. Understood:
//   #define NAME number, comments // and /* */; other # lines are skipped.
//   name DIALOG|DIALOGEX x, y, cx, cy [, helpid]
//     STYLE expr | EXSTYLE expr | CAPTION "text" | FONT size, "face" [, ...]
//     MENU, CLASS, LANGUAGE, CHARACTERISTICS, VERSION lines are skipped
//   BEGIN|{ items END|}, items being
//     LTEXT|RTEXT|CTEXT|PUSHBUTTON|DEFPUSHBUTTON|GROUPBOX|CHECKBOX|
//     AUTOCHECKBOX|RADIOBUTTON|AUTORADIOBUTTON "text", id, x, y, cx, cy [, style [, exstyle]]
//     EDITTEXT|COMBOBOX|LISTBOX id, x, y, cx, cy [, style [, exstyle]]
//     ICON name, id, x, y [, cx, cy [, style [, exstyle]]]
//     CONTROL "text", id, "class", style, x, y, cx, cy [, exstyle]
//   name BITMAP|ICON|CURSOR "file"   (relative to the script's folder)
// Styles are expressions of the usual constants joined by "|", with NOT to
// drop one of a statement's default styles. An unknown constant, a missing
// comma or an unterminated block is an error naming the file and line.
//
// Template units become pixels through fixed base units of the dialog font,
// so layouts are the same on every machine: for the classic 8-point dialog
// font the base units are 6 pixels across and 13 down, and
//   x px = x du * 6 / 4,  y px = y du * 13 / 8   (each rounded to nearest);
// other point sizes scale both base units by size / 8.
#pragma once

#include <QRect>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/in_force.h"

namespace kit {

class ResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ItemKind {
  LText,
  RText,
  CText,
  EditText,
  PushButton,
  DefPushButton,
  GroupBox,
  CheckBox,
  AutoCheckBox,
  RadioButton,
  AutoRadioButton,
  ComboBox,
  ListBox,
  Icon,
  Control,
};

struct TemplateItem {
  ItemKind kind = ItemKind::Control;
  std::string text;  // caption, or the icon's resource name
  int id = -1;
  std::string className;  // CONTROL only: "Static", "Edit", "Button", kit classes ...
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // template units
  int line = 0;                      // where it stands in the script
};

struct DialogTemplate {
  std::string name;
  bool extended = false;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  std::string caption;
  int fontSize = 8;
  std::string fontName = "MS Sans Serif";
  std::vector<TemplateItem> items;

  const TemplateItem* item(int id) const;
};

class ResourceLibrary {
 public:
  // Parses a script; folder is where its image files are looked up.
  static ResourceLibrary parse(std::string_view text, const std::string& sourceName, const std::string& folder);
  static ResourceLibrary load(const std::string& scriptPath);

  const std::string& name() const { return name_; }
  // Lookups ignore case; nullptr / "" when absent.
  const DialogTemplate* dialog(const std::string& name) const;
  std::string bitmapFile(const std::string& name) const;
  std::string iconFile(const std::string& name) const;
  std::string cursorFile(const std::string& name) const;
  std::vector<std::string> dialogNames() const;

 private:
  friend class ScriptParser;
  std::string name_;
  std::map<std::string, DialogTemplate> dialogs_;  // keys upper case
  std::map<std::string, std::string> bitmaps_, icons_, cursors_;
};

// The libraries the program has read and the one in use. The store in force
// is that of the innermost live ResourceScope, else the program's own; a
// test makes a ResourceScope and drops it instead of resetting the store.
class ResourceStore {
 public:
  // folder: where library scripts are found (host path; empty: the
  // program folder at the time of each first load).
  explicit ResourceStore(std::string folder = {}) : folder_(std::move(folder)) {}

  // Changes the folder; libraries read from the old one are forgotten.
  void setFolder(std::string folder);
  // Chooses the library that templates and images come from; reads its
  // script on first use. Returns the previous library's name. Throws
  // ResourceError when the script is missing or faulty.
  std::string select(const std::string& library);
  // The current library; an empty one before any select.
  const ResourceLibrary& current() const { return current_; }
  // Makes an already parsed library the current one (tests, tools).
  void use(ResourceLibrary lib);

 private:
  std::string folder_;
  std::map<std::string, ResourceLibrary> loaded_;  // keys: base name upper case
  ResourceLibrary current_;
  std::string currentName_;
};

ResourceStore& resourceStore();

// Owns a ResourceStore and keeps it in force while it lives.
class ResourceScope {
 public:
  explicit ResourceScope(std::string folder = {}) : store_(std::move(folder)), inForce_(store_) {}
  ResourceStore& store() { return store_; }

 private:
  ResourceStore store_;
  host::InForce<ResourceStore> inForce_;
};

// The same, on the store in force.
void setResourceFolder(const std::string& folder);
std::string SetResources(const std::string& library);
const ResourceLibrary& resources();
void useResources(ResourceLibrary lib);

// Pixel rectangle of a template rectangle for a dialog font of size points.
QRect dialogUnitsToPixels(int x, int y, int cx, int cy, int fontSize = 8);

// Window style constants the scripts name (also used by code that builds
// dialogs without a template).
std::uint32_t styleConstant(std::string_view name, bool* known = nullptr);

constexpr std::uint32_t WS_TABSTOP = 0x00010000, WS_GROUP = 0x00020000, WS_BORDER = 0x00800000,
                        WS_DISABLED = 0x08000000, WS_VISIBLE = 0x10000000, WS_CHILD = 0x40000000,
                        WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000;
constexpr std::uint32_t ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_UPPERCASE = 0x8, ES_PASSWORD = 0x20,
                        ES_READONLY = 0x800;
constexpr std::uint32_t SS_CENTER = 0x1, SS_RIGHT = 0x2;
constexpr std::uint32_t CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3;
constexpr int IDOK = 1, IDCANCEL = 2;

}  // namespace kit
