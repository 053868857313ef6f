// The geometry of the program's message box, computed apart from any widget
// so the sizing rules are tested as numbers. All values are pixels.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kit {

struct AlertLayout {
  int textWidth = 0, textHeight = 0;  // before the box limits
  int boxWidth = 0, boxHeight = 0;    // the text box
  bool widthCut = false, overflow = false;
  int buttonWidth = 0, buttonHeight = 0, buttonTop = 0;
  std::vector<int> buttonLefts;
  int dialogWidth = 0, dialogHeight = 0;
  int textTop = 25, textLeft = 70;
  int iconTop = 0, iconLeft = 0;
};

// lineWidths: pixel width of each shown line; captionWidths: of each button
// caption; titleWidth: of the caption bar text; charWidth/charHeight of the
// box's font; lineHeight: of a line as the text box lays it out (the
// character height when 0), so the box shows its whole text.
AlertLayout layoutAlert(const std::vector<int>& lineWidths, int charWidth, int charHeight,
                        const std::vector<int>& captionWidths, int titleWidth, int lineHeight = 0);

// The message cut into the lines the box shows: at ";" and line breaks,
// wrapped at 254 characters, trailing blanks trimmed.
std::vector<std::string> alertLines(const std::string& message);

// The box itself: a message or title left out (nullopt) takes its default,
// while an empty one is shown empty. ALERT leaves out whichever is empty.
int alertBox(const std::optional<std::string>& message, const std::vector<std::string>& options,
             const std::optional<std::string>& title, int nFocus);

}  // namespace kit
