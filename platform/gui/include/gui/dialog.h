// TDialog: a dialog built from a template of the current resource library or
// in code.
//
// From a template, every item gets a plain Qt widget at once (labels, fields,
// buttons ...). A kit control redefined on the item (new TGet(dlg, 101, ...))
// takes the item's place, geometry and tab position. Push buttons with ids
// IDOK and IDCANCEL that nobody redefined close the dialog with their id.
//
// Activate runs the init block once the controls exist, shows the dialog
// (modal by default, through the responder) and returns nResult. Every close
// -- End, Esc, the close box, a stock button -- asks the valid block first;
// false keeps the dialog open.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gui/colors.h"
#include "gui/gdi.h"
#include "gui/resources.h"

namespace kit {

class Control;

class TDialog : public QDialog {
  Q_OBJECT
 public:
  // From the template cResName of the current library; throws ResourceError
  // when there is none by that name.
  explicit TDialog(const std::string& cResName, QWidget* parent = nullptr);
  // Built in code, from nTop, nLeft to nBottom, nRight: template units of the
  // dialog font, or pixels when lPixel.
  TDialog(int nTop, int nLeft, int nBottom, int nRight, const std::string& cTitle, QWidget* parent = nullptr,
          bool lPixel = false);
  ~TDialog() override;

  struct Activation {
    bool centered = true;
    bool modal = true;
    std::function<void(TDialog&)> init;
    std::function<bool(TDialog&)> valid;
    std::function<void(TDialog&, QPainter&)> paint;  // after the background
  };
  // Modal: returns nResult once closed. Non-modal: shows it and returns 0;
  // the dialog then deletes itself when it closes (make it with new).
  int Activate(Activation how);
  int Activate() { return Activate(Activation{}); }
  // Closes with nResult, when the valid block allows; true when it closed.
  bool End(int nResult = IDCANCEL);

  int nResult() const { return result_; }
  const std::string& cResName() const { return resName_; }
  const DialogTemplate* dialogTemplate() const { return template_ ? &*template_ : nullptr; }

  std::string cTitle() const;
  void SetTitle(const std::string& cp1252);
  Color nClrText() const { return clrText_; }
  Color nClrPane() const { return clrPane_; }
  void SetColor(Color text, Color pane);
  void SetBrush(const TBrush& brush);
  const TBrush& oBrush() const { return brush_; }
  const TFont& oFont() const { return font_; }
  void SetFont(const TFont& font);

  // The widget standing for template item nId now, nullptr when none.
  QWidget* item(int nId) const;
  // The kit control on item nId, nullptr when none or not a kit control.
  Control* control(int nId) const;
  // The template item nId; throws ResourceError when the template lacks it.
  const TemplateItem& templateItem(int nId) const;
  // Puts w in the place of item nId: geometry, visibility, enabled state and
  // tab position; the item's default widget is deleted. Returns the item.
  const TemplateItem& redefine(int nId, QWidget* w);
  // Pixel rectangle of a template rectangle in this dialog's font.
  QRect toPixels(int x, int y, int cx, int cy) const;

  // Enables each control whose WHEN block answers true and disables the
  // others; runs when the dialog starts and after a field is left.
  void AEvalWhen();

  // Controls made in code on this dialog, for ids and tab order.
  void AddControl(Control* c);
  const std::vector<Control*>& aControls() const { return controls_; }
  // Every control of the dialog in the order it was created: the template's
  // items in template order (a redefined item in its item's place, labels
  // without an id included), then the kit controls made in code.
  std::vector<QWidget*> controlsInCreationOrder() const;

 protected:
  void done(int r) override;
  void reject() override;
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void buildFromTemplate();
  QWidget* makeDefaultWidget(const TemplateItem& it);
  void applyTabOrder();
  bool askValid();
  void centre();

  std::string resName_;
  std::optional<DialogTemplate> template_;
  std::map<int, QWidget*> items_;
  std::vector<int> order_;                 // template order of ids, for tab order
  std::vector<QWidget*> templateWidgets_;  // the items' first widgets, in template order
  std::vector<Control*> controls_;
  Activation how_;
  int result_ = 0;
  bool closing_ = false;
  bool forced_ = false;
  Color clrText_;
  Color clrPane_;
  TBrush brush_;
  TFont font_;

  friend int execModalDialog(TDialog&);
  friend class TDialogForce;

 public:
  // Closes at once, skipping the valid block (the responder's last resort).
  void forceClose(int nResult);
};

}  // namespace kit
