// Entry-field pictures and the edit buffer of TGet, apart from any widget.
//
// A picture is an optional function part "@" + letters, then, after a blank,
// an optional template: "@!", "@ 99", "@RE 99,999,999,999", "@! 99-99-9999",
// "@K 999", "999,999.99".
//   functions  !  upper-case every letter typed
//              R  template literals are shown but are not part of a text value
//              E  European numbers: "," for decimals, "." between thousands
//              K  the first key typed clears the field (always so for numbers)
//              Z  zero shows as blanks (when not being edited)
//              )  negative numbers shown in parentheses (when not being edited)
//              B  numbers shown left-aligned (when not being edited)
//   template   9 a digit (and a sign in numbers)   # a digit, blank or sign
//              A a letter   N a letter or digit   X anything   ! anything, upper case
//              L  T/F/Y/N   Y  Y/N   , and . in numbers: separators and the point
//              any other character is a literal the cursor skips
// Without a template: texts take one X (or !) per character of the value,
// numbers ten integer digits (and two decimals when the value has a
// fraction), dates "99-99-9999", logicals "L".
//
// Entry is in overwrite mode unless insert mode is switched on (the Insert
// key switches it for every field, as one setting). A number typed into a
// field just entered replaces the old one and its digits gather at the right
// of the integer part (so "860512" in "99,999,999,999" reads 860,512);
// after the point, or once the cursor was moved, keys overwrite in place.
// A selection (kept by the widget) is replaced by what is typed and erased
// by Backspace or Delete.
#pragma once

#include <string>

#include "gui/value.h"

namespace kit {

class EditBuffer {
 public:
  EditBuffer() = default;
  EditBuffer(const std::string& picture, const Value& value);

  // Text shown while not editing (the value formatted by the picture).
  std::string display() const;
  // Starts editing: the buffer shows the value, the cursor at the first
  // editable place.
  void begin();
  const std::string& buffer() const { return buf_; }
  int cursor() const { return pos_; }
  bool changed() const { return changed_; }

  // Editing keys; false when the key is refused (not editable here).
  bool type(char c);  // a Windows-1252 character
  bool backspace();
  bool del();
  void home();
  void end();
  void left();
  void right();
  // Nearest editable place at or after pos, but never past the end of what
  // the field holds: a click in the blank tail lands right after the text.
  // A click is no cursor key: a field still to be cleared by the first key
  // stays so.
  void moveTo(int pos);
  // Where End goes: right after the last character that is not blank (past
  // the end when the field is full).
  int endPosition() const;
  // Erases the places [from, to) of the buffer, as a selection is erased:
  // the rest of each run of a text closes up; a number keeps its other
  // digits, gathered at the right as in a fresh entry. False when nothing
  // editable lies in the range.
  bool erase(int from, int to);

  // The buffer's value, of the type the field was made with; the value given
  // when nothing was edited.
  Value value() const;
  // False when the buffer cannot become a value (a date that does not exist).
  bool valid() const;
  // Loads a new value (program side); leaves editing state reset.
  void setValue(const Value& v);

  static bool insertMode();
  static void setInsertMode(bool on);

 private:
  bool editable(int i) const;
  bool accepts(int i, char& c) const;
  int nextEditable(int from) const;
  int prevEditable(int from) const;
  void toDecimalPoint();
  std::string formatNumber(double n, bool forEdit) const;
  void renderSeparators();

  enum class Type { Text, Number, Date, Logical } type_ = Type::Text;
  std::string functions_;
  std::string template_;
  std::string buf_;
  int pos_ = 0;
  bool clearOnKey_ = false;
  bool changed_ = false;
  // Fresh numeric entry: digits typed after the clearing key gather at the
  // right of the integer part, as on a calculator, until the point or a
  // cursor key.
  bool fresh_ = false;
  std::string freshDigits_;
  bool freshNegative_ = false;
  void renderFresh();
  Value value_;
};

// Julian day numbers of dates (the xBase numbering: 2451545 is 2000-01-01);
// a date that does not exist gives the empty date.
Date dateFromYmd(int y, int m, int d);
void ymdFromDate(Date date, int& y, int& m, int& d);

}  // namespace kit
