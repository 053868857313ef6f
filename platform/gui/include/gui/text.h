// Where the runtime's byte strings meet Qt.
//
// Texts inside the program are Windows-1252 bytes (some stored in code page
// 850); Qt wants Unicode. Every text a kit control shows or returns passes
// through these functions, and nowhere else is a byte string turned into a
// QString. A Spanish literal of the C++ sources becomes runtime bytes through
// host::cp1252.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kit {

QString toQt(std::string_view cp1252);
std::string fromQt(const QString& text);  // unmappable characters become '?'

// The display rule for texts that may be stored in code page 850: a text
// holding any byte from 0x81 to 0xA8 is converted from 850 to 1252, any other
// text is returned as it is.
std::string oemToAnsi(std::string_view text);

// A caption as the user reads it: "&Salir" is "Salir", "&&" a plain "&".
QString withoutAccelerators(const QString& caption);

}  // namespace kit
