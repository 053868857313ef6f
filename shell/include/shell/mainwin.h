// The program's main window: a maximised MDI frame with the menu bar, the
// button bar of thirteen buttons, the message bar, the contact and web
// labels and the logo painted in the middle. INICIA builds it and runs its
// event loop until the user confirms "Desea terminar su sesión ?".
//
// The commands are data (barCommands, menuCommands). A command that opens a
// screen calls its slot of the runtime's MainWindowHooks, a C++ call: the
// screens of the shell and the layers below it are in place from the start,
// the program wires those of the modules above the shell. While a slot is
// empty the command tells the user that the screen is not available yet.
// The routine names of the same screens (DATOSBASEDEC ...) stay registered
// for print scripts and data files; the menu never goes through them. The
// calculator and the help viewer are outside programs, started through the
// host's configured commands ("calculadora", "ayuda").
//
// Also here: the small window services other screens call (EXISTEWIND,
// EXPLODEELDLG1/2, ANIMATEWINDOW) and the kit settings the program fixes
// (GETSYSFONT, ISAPPTHEMED, SETHELPFILE, HELPINDEX, DBFNTX).
#pragma once

#include <QPoint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/colors.h"

class QMenu;
class QWidget;

namespace kit {
class TMdiFrame;
class TBtnBmp;
}  // namespace kit

namespace xb {
class Runtime;
}

namespace shell {

// Texts are UTF-8 here; they reach the runtime through the code-page helper.
inline constexpr const char* kCloseQuestion = "Desea terminar su sesión ?";
inline constexpr const char* kCloseTitle = "Seleccione su opción";
inline constexpr const char* kDefaultMessage = "Seleccione su opción";
inline constexpr const char* kHelpFile = "ManuTrib.chm";
inline constexpr const char* kLogoFile = "Dornav3a.bmp";
// The maker's web address shown in the web label; a program-wide variable
// cWebDornavelle, when one exists, takes its place.
inline constexpr const char* kWebAddress = "https://www.dornavelle.com.co";

// The maker's web address: cWebDornavelle when set, else kWebAddress.
std::string webAddress(xb::Runtime& rt);

// What the commands open, one slot per screen.
using ScreenHook = std::function<void(xb::Runtime&)>;
struct MainWindowHooks {
  // In place from the start: the shell's own screens and those below it.
  ScreenHook calendar;         // "Calendario"
  ScreenHook taxCalendar;      // "Calendario Tributario"
  ScreenHook printerSettings;  // "Ajustes a la Impresora", "&Impresora"
  ScreenHook maintenance;      // "Automantenimiento general"
  ScreenHook products;         // "Productos Dornavelle"
  ScreenHook otherProducts;    // "&Otros Productos Dornavelle"
  ScreenHook about;            // "&Acerca de......."
  ScreenHook supportChat;      // "Chat" of the support menu
  ScreenHook supportForum;     // "Foro"
  // Wired by the program: the modules above the shell.
  ScreenHook declarants;          // "Datos Básicos Declarantes Impuestos Generales"
  ScreenHook propertyRecords;     // "... Impuesto Predial Unificado"
  ScreenHook vehicleRecords;      // "... Impuesto Vehículos Automotores"
  ScreenHook backup;              // "Respaldar/Restaurar - Backup general"
  ScreenHook reportManager;       // "&Manejador de Informes/Procesos"
  ScreenHook reportEditor;        // "&Edición de Informes/Procesos"
  ScreenHook checkDigit;          // "&Cálculo del Dígito de Verificación"
  ScreenHook previousYearImport;  // "&Importar Fichas de Dornavelle Tributario 2010"
};

// The runtime's hooks, made with the first group in place on first use.
MainWindowHooks& mainWindowHooks(xb::Runtime& rt);

// What a command does.
enum class CommandKind {
  Screen,       // calls its slot of MainWindowHooks
  Program,      // starts the configured outside program `program`
  Help,         // HELPINDEX("ManuTrib.chm", "Manual de Ayuda")
  SupportMenu,  // the two-item support menu below the button
  Close,        // closes the frame (asks first)
  TileVertical,
  TileHorizontal,
  Cascade,
  CloseAll,
};

struct Command {
  const char* bitmap;
  const char* caption;  // tooltip of a button, prompt of a menu item (UTF-8)
  CommandKind kind;
  ScreenHook MainWindowHooks::*screen = nullptr;  // a Screen's slot
  const char* program = "";                       // a Program's configured command
  bool group = false;                             // a button that starts a new group
  bool message = false;                           // a menu item that shows its caption in the message bar
};

struct MenuCommands {
  const char* prompt;  // "&Salir" has no items: it is an item of the bar itself
  std::vector<Command> items;
};

const std::vector<Command>& barCommands();
const std::vector<MenuCommands>& menuCommands();
// The two items of the support menu ("Chat", "Foro").
const std::vector<Command>& supportCommands();

// Lightening by n: each channel c becomes c + (255 - c) * n / 255, rounded
// to the nearest whole number. The menus' band colours are RGB(160,160,0)
// lightened by 96 and that lightened by 230.
kit::Color lighten(kit::Color c, int n);

// Tells the user that the screen captioned so (Windows-1252) is not
// available yet.
void notAvailableYet(const std::string& caption);

// Shows message (Windows-1252) in the main window's message bar while the
// mouse is over w, as the bars of the program's windows do.
void showMessageWhileOver(QWidget* w, const std::string& message);

// Runs one command as the bar or the menu would (the frame is needed by the
// commands that arrange or close it).
void runCommand(xb::Runtime& rt, const Command& c, kit::TMdiFrame* frame, kit::TBtnBmp* button = nullptr);

// Builds the main window without running it: frame, menu, bar, message bar,
// labels, logo; oWin is set. The caller shows it (openMainWindow) and runs it.
kit::TMdiFrame* buildMainWindow(xb::Runtime& rt);
void openMainWindow(xb::Runtime& rt, kit::TMdiFrame* frame);
// INICIA: builds, opens maximised, runs the event loop until the frame has
// closed, then releases it, turns the alternate output off and returns.
void runMainWindow(xb::Runtime& rt);
// The running main window, if any.
kit::TMdiFrame* mainWindow();

// BUILDMENU: fills the frame's menu bar from menuCommands.
void buildMenu(xb::Runtime& rt, kit::TMdiFrame* frame);
// MENUPOP1: the support menu just below the button (one pixel under its
// bottom, at its left edge).
void showSupportMenu(xb::Runtime& rt, kit::TBtnBmp* button);
QMenu* makeSupportMenu(xb::Runtime& rt, QWidget* parent);

// EXISTEWIND: an open MDI child whose caption begins with the text (bytes,
// Windows-1252); "" matches any child.
bool existsWindow(std::string_view caption);

// EXPLODEELDLG1 (left to right) and EXPLODEELDLG2 (bottom to top): shows the
// window sliding in over 600 ms. ANIMATEWINDOW's flags: AW_SLIDE 0x40000,
// AW_HOR_POSITIVE 0x1, AW_HOR_NEGATIVE 0x2, AW_VER_POSITIVE 0x4, AW_VER_NEGATIVE 0x8.
bool animateWindow(QWidget* w, int milliseconds, int flags);
// EXPLODEELDLG1 and EXPLODEELDLG2 from C++.
void slideInFromLeft(QWidget* w);
void slideInFromBottom(QWidget* w);

// SETHELPFILE / HELPINDEX. The kept file and title live with the runtime.
std::string setHelpFile(xb::Runtime& rt, const std::string* file, const std::string* title);
// Starts the configured help viewer ("ayuda") on "ms-its:" + the file;
// nothing when no help file is kept. False when nothing started.
bool helpIndex(xb::Runtime& rt, const std::string& file = {}, const std::string& title = {});

// INICIA, BUILDMENU, MENUPOP1, EXISTEWIND, EXPLODEELDLG1, EXPLODEELDLG2,
// ANIMATEWINDOW (its first argument a window object), GETSYSFONT, ISAPPTHEMED, SETHELPFILE, HELPINDEX, DBFNTX,
// RESTAURACLRSAY.
void registerMainWindow(xb::Runtime& rt);

}  // namespace shell
