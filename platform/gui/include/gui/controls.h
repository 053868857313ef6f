// The kit's standard controls, each over a Qt widget.
//
// Every control has two constructors, as the program makes them: on a
// parent at a pixel rectangle, or on item nId of a template dialog, whose
// place, size and tab position it takes.
//
// Value controls read and write through a Binding (gui/value.h). A change
// the user makes writes the binding and then runs bChange; a change the
// program makes (VarPut, Refresh, SetCheck, Select ...) runs no block.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <functional>
#include <string>
#include <vector>

#include "gui/control.h"
#include "gui/picture.h"
#include "gui/value.h"

namespace kit {

class TDialog;

// A value as the program shows it without a picture: texts as they are,
// numbers as Str() would (integers without decimals), dates dd-mm-yyyy,
// logicals .T./.F., Nil as "".
std::string valueText(const Value& v);
// With a picture, as an entry field would show it.
std::string valueText(const Value& v, const std::string& cPicture);

class TSay : public QLabel, public Control {
  Q_OBJECT
 public:
  TSay(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, std::function<Value()> bText,
       std::string cPicture = {});
  TSay(TDialog* dialog, int nId, std::function<Value()> bText = {}, std::string cPicture = {});

  void Refresh() override;  // re-evaluates the text block
  void SetText(const std::string& cp1252) override;
  std::string GetText() const override;

  std::function<Value()> bGet;
  std::string cPicture;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class TGet : public QLineEdit, public Control {
  Q_OBJECT
 public:
  TGet(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, Binding bSetGet, std::string cPicture = {});
  TGet(TDialog* dialog, int nId, Binding bSetGet, std::string cPicture = {});

  // The program's side: read, write (no block runs), re-read the binding.
  Value VarGet() const;
  void VarPut(const Value& v);
  void Refresh() override;
  void SetText(const std::string& cp1252) override;  // a text value
  std::string GetText() const override;              // what is shown
  void SetPicture(const std::string& cPicture);
  const std::string& cPicture() const { return picture_; }
  bool lChanged() const { return buffer_.changed(); }
  const EditBuffer& buffer() const { return buffer_; }
  void SetColor(Color text, Color pane) override;
  // Leaves the field where it stands, as moving the focus away would: the
  // picture's check, the value written, the VALID block, the lost-focus
  // block. False when the field refuses what it holds; it then stays in
  // edit. True at once when the field is not being edited.
  bool Commit();

  // Runs after the beep when the picture refuses a typed character (a digit
  // past the field's last place, a letter where a digit goes), so the screen
  // may tell the user why.
  std::function<void(char)> bRefused;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void applyColors() override;

 private:
  void setup();
  void enterEditing();
  bool leave();
  void show(bool editing);
  void assign();
  void typeText(const QString& text);
  bool eraseSelection();
  void extendSelection(int from);

  Binding binding_;
  std::string picture_;
  EditBuffer buffer_;
  bool editing_ = false;
  bool refocusing_ = false;
};

class TCheckBox : public QCheckBox, public Control {
  Q_OBJECT
 public:
  TCheckBox(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, Binding bSetGet, const std::string& cPrompt);
  TCheckBox(TDialog* dialog, int nId, Binding bSetGet);

  bool GetCheck() const { return isChecked(); }
  void SetCheck(bool on);  // program side
  void Refresh() override;
  void SetText(const std::string& cp1252) override;

 private:
  void setup();
  Binding binding_;
};

// A group of radio buttons over one number: option n (1-based) is chosen.
class TRadMenu : public QObject, public Control {
  Q_OBJECT
 public:
  // Over items aIds of a template dialog.
  TRadMenu(TDialog* dialog, const std::vector<int>& aIds, Binding bSetGet);
  // In code: one button per prompt, stacked nItemHeight apart.
  TRadMenu(QWidget* parent, int nTop, int nLeft, int nWidth, int nItemHeight, const std::vector<std::string>& aPrompts,
           Binding bSetGet);

  int nOption() const;
  void SetOption(int n);  // program side
  void Refresh() override;
  const std::vector<QRadioButton*>& aItems() const { return items_; }
  void EnableItem(int n, bool on);

 private:
  void setup();
  void showOption(int n);
  Binding binding_;
  std::vector<QRadioButton*> items_;
  QWidget* host_;
};

class TComboBox : public QComboBox, public Control {
  Q_OBJECT
 public:
  // The bound value is the chosen item's text, or its position (1-based)
  // when the bound value is a number.
  TComboBox(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, Binding bSetGet,
            const std::vector<std::string>& aItems);
  TComboBox(TDialog* dialog, int nId, Binding bSetGet, const std::vector<std::string>& aItems);

  void SetItems(const std::vector<std::string>& aItems);
  std::vector<std::string> aItems() const;
  int nAt() const { return currentIndex() + 1; }
  void Select(int n);  // program side, 1-based
  void Refresh() override;
  std::string GetText() const override;

 private:
  void setup(const std::vector<std::string>& items);
  void userChose(int index);
  Binding binding_;
};

class TListBox : public QListWidget, public Control {
  Q_OBJECT
 public:
  TListBox(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, Binding bSetGet,
           const std::vector<std::string>& aItems);
  TListBox(TDialog* dialog, int nId, Binding bSetGet, const std::vector<std::string>& aItems);

  void SetItems(const std::vector<std::string>& aItems);
  void Add(const std::string& cItem);
  void Del(int n);
  int nAt() const { return currentRow() + 1; }
  int Len() const { return count(); }
  void Select(int n);  // program side, 1-based
  void Refresh() override;
  std::string GetText() const override;

 private:
  void setup(const std::vector<std::string>& items);
  Binding binding_;
};

class TGroup : public QGroupBox, public Control {
  Q_OBJECT
 public:
  TGroup(QWidget* parent, int nTop, int nLeft, int nBottom, int nRight, const std::string& cLabel);
  TGroup(TDialog* dialog, int nId, const std::string& cLabel = {});
  void SetText(const std::string& cp1252) override;
  std::string GetText() const override;
};

class TButton : public QPushButton, public Control {
  Q_OBJECT
 public:
  TButton(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, const std::string& cCaption,
          std::function<void()> bAction);
  TButton(TDialog* dialog, int nId, std::function<void()> bAction);
  void SetText(const std::string& cp1252) override;
  std::string GetText() const override;
  std::function<void()> bAction;
  // A cancel button does not ask the VALID of the field it takes the focus from.
  void SetCancel(bool on);
};

// Pages with tabs; each page is a dialog of its own, built from a template
// of the current library or empty.
class TFolder : public QTabWidget, public Control {
  Q_OBJECT
 public:
  TFolder(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, const std::vector<std::string>& aPrompts,
          const std::vector<std::string>& aDialogs = {});
  TFolder(TDialog* dialog, int nId, const std::vector<std::string>& aPrompts,
          const std::vector<std::string>& aDialogs = {});

  const std::vector<TDialog*>& aDialogs() const { return pages_; }
  int nOption() const { return currentIndex() + 1; }
  void SetOption(int n);  // program side
  // Runs with the new page number when the user turns to a page.
  std::function<void(int nOption)> bPageChange;

 private:
  void setup(const std::vector<std::string>& prompts, const std::vector<std::string>& dialogs);
  std::vector<TDialog*> pages_;
};

// A bar the user drags to share space between the controls before it and
// those after it (left/right for a vertical bar, above/below otherwise).
class TSplitter : public QWidget, public Control {
  Q_OBJECT
 public:
  TSplitter(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, bool lVertical,
            std::vector<QWidget*> aPrevCtrls, std::vector<QWidget*> aHindCtrls, int nMin, int nMax);
  int nPos() const;
  void SetPosition(int nPos);  // moves the bar and resizes both sides

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool vertical_;
  std::vector<QWidget*> prev_, next_;
  int min_, max_;
  int grab_ = -1;
};

class TRichEdit : public QTextEdit, public Control {
  Q_OBJECT
 public:
  TRichEdit(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, bool lReadOnly);
  TRichEdit(TDialog* dialog, int nId, bool lReadOnly);
  // Loads a document: RTF files are read for their text, paragraphs, bold,
  // italic and underline; other files as plain Windows-1252 text. False when
  // the file cannot be read (the viewer is then emptied).
  bool LoadFile(const std::string& cFile);
  void SetText(const std::string& cp1252) override;
  std::string GetText() const override;
};

// Before a command acts on what a window holds (a form's save or close on a
// bar button, which takes no focus): the field with the focus in `window`
// is left as if the user had moved on -- an entry field's check and VALID
// block run (TGet::Commit), a grid's open cell editor stores its value
// (TSBrowse::CommitEdit) -- while the focus stays where it is. False when
// the field refused what it holds; the command should then do nothing.
bool CommitFocusedField(QWidget* window);

// Converts the common subset of RTF to HTML (exposed for tests).
QString rtfToHtml(const std::string& rtf);

class TImage : public QLabel, public Control {
  Q_OBJECT
 public:
  TImage(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, const std::string& cFile = {});
  TImage(TDialog* dialog, int nId, const std::string& cFile = {});
  // False when the file is missing or not an image; the area is then empty.
  bool LoadImage(const std::string& cFile);
  bool LoadBmp(const std::string& cResName);
  bool empty() const;
  bool lStretch = false;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void showPixmap();
  QPixmap pixmap_;
};

class TMeter : public QProgressBar, public Control {
  Q_OBJECT
 public:
  TMeter(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, Binding bValue, double nTotal);
  TMeter(TDialog* dialog, int nId, Binding bValue, double nTotal);
  void Set(double nValue);
  void SetTotal(double nTotal);
  double nTotal() const { return total_; }
  void Refresh() override;

 private:
  void setup();
  Binding binding_;
  double total_;
};

}  // namespace kit
