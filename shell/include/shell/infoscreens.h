// The information screens of the main window: the tax-calendar viewer (a
// tree of taxes beside a rich-text page per tax), the about box, the list of
// the maker's other products, the product showcase, the support links and the
// internet check used before the maker's web site is opened. None touches a
// table.
//
// Installation files (program folder): JPG\CalDian1.rtf .. CalDian9.rtf, the
// calendar pages; JPG\IMAGE1.JPG .. IMAGE10.JPG, the showcase pictures. A
// missing page shows an empty viewer, a missing picture an empty area.
//
// Addresses: the maker's site is webAddress() (mainwin.h); the contact page
// and the forum are "/contacto01.html" and "/phpbb3/index.php" of that site.
#pragma once

#include <string>
#include <vector>

namespace kit {
class TFont;
}

namespace xb {
class Runtime;
}

namespace ui {
class TTreeView;
}

namespace shell {

inline constexpr const char* kCalendarTitle = "Calendario Tributario 2011";
inline constexpr const char* kAboutTitle = "Dornavelle Tributario 2011";
inline constexpr const char* kAboutVersion = "v.11.01";
inline constexpr const char* kProductsTitle = "Otros Productos Dornavelle";

// One node of the tax-calendar tree: its text (UTF-8), its parent's row in
// this table (-1 for a top-level node), bitmaps when open and closed, and its
// page ("" for none).
struct CalendarNode {
  const char* text;
  int parent;
  int bmpOpen, bmpClose;
  const char* page;
};
const std::vector<CalendarNode>& calendarNodes();
const std::vector<std::string>& calendarBitmaps();

// ARMARTREE: fills the tree, brings it up to date and gives it the focus.
void buildCalendarTree(ui::TTreeView& tree);
// The page of the node a tree row shows ("" when none).
std::string calendarPage(const ui::TTreeView& tree, int row);

// The maker's products listed by the other-products window.
const std::vector<std::string>& otherProducts();

// SOPORTE(n): 1 the contact page, 2 the forum; any other n nothing. The
// address opened, or "" when none.
std::string supportAddress(xb::Runtime& rt, int n);
// SOPORTE(n): opens that address in the browser; tells the user when it
// could not.
void openSupport(xb::Runtime& rt, int n);

void showTaxCalendar(xb::Runtime& rt);                                                  // CALENDDIAN
void showAbout(xb::Runtime& rt, const std::string& title, const std::string& version);  // ACERCADE
void showOtherProducts(xb::Runtime& rt);                                                // OTROSPRODU
void showProductShowcase(xb::Runtime& rt);                                              // MSGPRODUCTOS
bool internetConnected();                                                               // ESTAMOSCONECTADOSAINTERNET

// CALENDDIAN ARMARTREE DERECHOSAUT ACERCADE OTROSPRODU PRODDORNAVEL
// MSGPRODUCTOS SOPORTE ESTAMOSCONECTADOSAINTERNET
void registerInfoScreens(xb::Runtime& rt);

}  // namespace shell
