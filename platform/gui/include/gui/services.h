// The kit's services: message boxes, beeps, choosers, waiting, text measure,
// folders, profile strings and the shell. All modal ones go through the
// responder (gui/responder.h).
//
// Texts in and out are Windows-1252 bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/colors.h"
#include "gui/gdi.h"

class QAbstractButton;
class QString;
class QWidget;

namespace kit {

// The program's message box. cMessage: ";" starts a new line. aOptions: the
// button captions ("&" marks the accelerator), one "&Aceptar" when empty.
// Message and title pass the code-page display rule (oemToAnsi); the captions
// do not. Returns the pressed button's position, 0 for Esc or the close box.
// nFocus picks the start focus: control nFocus + 1 of icon, text, buttons.
int ALERT(const std::string& cMessage = {}, const std::vector<std::string>& aOptions = {},
          const std::string& cTitle = {}, int nFocus = 1);

// Plays "DING.WAV" from the program folder, asynchronously; the default
// sound (a short tone) when the file is missing or cannot play.
void MSGBEEP();
inline constexpr int kDefaultSoundHz = 800;
inline constexpr int kDefaultSoundMs = 120;

inline constexpr const char* kMsgInfoTitle = "Informaci\xF3n";
inline constexpr const char* kMsgStopTitle = "Error";
void MsgInfo(const std::string& cText, const std::string& cTitle = kMsgInfoTitle);
void MsgStop(const std::string& cText, const std::string& cTitle = kMsgStopTitle);

// Choosers: cMask like "Tablas (*.dbf)|*.dbf|Todos (*.*)|*.*". Return the
// chosen host path (absolute; the host layer's paths accept it) or "" when
// cancelled.
std::string cGetFile(const std::string& cMask, const std::string& cTitle, const std::string& cInitial = {},
                     bool lSave = false);
std::string cGetDir(const std::string& cTitle, const std::string& cInitial = {});

// Qt's own texts (standard buttons, file choosers, the edit menu of fields)
// in Spanish, from the system's Qt translations, and dates and month names
// as in Colombia; false when the translations are not installed. The program
// calls it once after making its application.
bool useSpanishQtTexts();

// Lets pending window messages through. A call made while one is already
// running returns at once.
void SysRefresh();
// Lets pending window messages through and tells whether a key was pressed
// anywhere in the application since the previous call (true once per
// press or batch of presses); waiting loops end early on it. Presses made
// before the first call are not seen.
bool keyPressed();
// Shows the wait cursor until CursorArrow (or the next SysWait end).
void CursorWait();
void CursorArrow();
// Waits nSeconds while letting messages through.
void SysWait(double nSeconds);

// Pixel width of a text in a font (the dialog font when none).
int GetTextWidth(const std::string& cText, const TFont& font = {});
int GetTextHeight(const TFont& font = {});
// The least width of a push button that shows its caption whole in its own
// font ("&" marks take no room).
int buttonWidthFor(const QAbstractButton* button);
// The pixel width of a window title as a title bar draws it: in the
// desktop's title-bar font, bold. The window needs some 80 pixels more for
// its icon and close box.
int titleTextWidth(const QString& title);

TBitmap ReadBitmap(const std::string& cFile);
TBitmap LoadBitmap(const std::string& cResName);

bool lIsDir(const std::string& cPath);
bool lMkDir(const std::string& cPath);

std::string GetProfString(const std::string& cSection, const std::string& cEntry, const std::string& cDefault,
                          const std::string& cIniFile);
bool WritePProString(const std::string& cSection, const std::string& cEntry, const std::string& cValue,
                     const std::string& cIniFile);

// Asks the desktop to open cFile (a web address or a document, Windows-style
// path); returns > 32 on success as the program expects, 2 when it failed.
int ShellExecute(const std::string& cOperation, const std::string& cFile, const std::string& cParameters = {},
                 const std::string& cFolder = {});

}  // namespace kit
