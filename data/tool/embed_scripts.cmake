# Writes OUT: a C++ source that holds the files of FOLDER byte for byte
# (their CR LF line ends included), so the installation tool carries them
# wherever it runs: the print scripts of data/scripts, or with
# FUNCTION=embeddedCalendarPages the tax calendar's pages of data/calendar.
if(NOT FUNCTION)
  set(FUNCTION embeddedScripts)
endif()
get_filename_component(source "${FOLDER}" NAME)
file(GLOB scripts LIST_DIRECTORIES false "${FOLDER}/*")
list(SORT scripts)
set(body "")
foreach(path ${scripts})
  get_filename_component(name "${path}" NAME)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "      {\"${name}\", std::string({${bytes}})},\n")
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from data/${source}; do not edit.
#include \"install.h\"

namespace setup {

const std::vector<ScriptFile>& ${FUNCTION}() {
  static const std::vector<ScriptFile> scripts = {
${body}  };
  return scripts;
}

}  // namespace setup
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
