// Key codes as the program's key blocks see them: the Windows virtual-key
// numbers (13 Enter, 27 Esc, 38 up ...), whatever Qt calls the key.
#pragma once

namespace kit {

enum VirtualKey : int {
  VK_BACK = 8,
  VK_TAB = 9,
  VK_RETURN = 13,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_END = 35,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_INSERT = 45,
  VK_DELETE = 46,
  VK_F1 = 112,
  VK_F12 = 123,
};

// Qt::Key to a virtual-key number; letters give their upper-case code,
// digits their character code; 0 for keys the program never sees.
int virtualKeyFromQt(int qtKey);

}  // namespace kit
