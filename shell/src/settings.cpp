#include "shell/settings.h"

#include <cctype>

#include "gui/alert.h"
#include "gui/services.h"
#include "host/codepage.h"
#include "host/dir.h"
#include "host/profile.h"
#include "xb/error.h"
#include "xb/registry.h"
#include "xb/runtime.h"

namespace shell {
namespace {

using xb::Value;

std::string trimmed(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

Value fnSetTerminal(xb::Runtime& rt, xb::Args&) { return Value::text(readWorkstationSettings(rt)); }

Value fnChechaPrimVez(xb::Runtime& rt, xb::Args&) {
  showFirstRunNotice(rt);
  return {};
}

const xb::FunctionEntry kSettingsFunctions[] = {
    {"SETTERMINAL", fnSetTerminal},
    {"CHECHAPRIMVEZ", fnChechaPrimVez},
};

}  // namespace

bool driveCWorkstationFileExists() { return host::fileExists(kDriveCWorkstationFile); }

std::string workstationFilePath() {
  return driveCWorkstationFileExists() ? kDriveCWorkstationFile : kLocalWorkstationFile;
}

bool iniLogical(std::string_view text) { return host::upper1252(text) == ".T."; }

WorkstationSettings readWorkstationFile(std::string_view path) {
  WorkstationSettings w;
  w.identity = host::readProfileString(path, "main", "Drn", " ");
  w.marginText = host::readProfileString(path, "impresora", "nMrgIz", " ");
  w.firstRunNotice = iniLogical(host::readProfileString(path, "impresora", "lPriVez", ".T."));
  return w;
}

bool isServerIdentity(std::string_view identity) {
  return host::upper1252(trimmed(identity)).starts_with(kServerIdentity);
}

std::string applyCommandLineIdentity(std::string identity, std::string_view argument) {
  if (argument.size() == 12 && argument.front() == '0') return std::string(argument);
  return identity;
}

std::string readWorkstationSettings(xb::Runtime& rt) {
  xb::Frame frame(rt, "SETTERMINAL");
  rt.declarePublic("nMrgI", Value::integer(0));

  WorkstationSettings w;
  if (driveCWorkstationFileExists()) {
    w = readWorkstationFile(kDriveCWorkstationFile);
    if (isServerIdentity(w.identity)) {
      kit::ALERT(host::cp1252("Error en las Identificaciones de Red"));
      throw xb::QuitException{};
    }
  } else {
    // The program folder's file may carry the server's identity: the
    // server itself runs the program from there.
    w = readWorkstationFile(kLocalWorkstationFile);
  }
  rt.declarePublic("lPriVez", Value::logical(w.firstRunNotice));

  std::vector<Value> args{Value::text(w.marginText)};
  Value margin = rt.callFunction("VAL", args);
  rt.declarePublic("nMrgI", margin.isNumber() ? margin : Value::integer(0));

  std::string argument;
  if (Value* p = rt.findVariable("cProgram"); p && p->isText()) argument = p->asText();
  return applyCommandLineIdentity(w.identity, argument);
}

std::string rtfToText(std::string_view rtf) {
  std::string out;
  // Depth of each open group and whether its content is shown.
  std::vector<bool> hidden{false};
  std::size_t i = 0;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  while (i < rtf.size()) {
    char c = rtf[i];
    if (c == '{') {
      hidden.push_back(hidden.back());
      ++i;
      continue;
    }
    if (c == '}') {
      if (hidden.size() > 1) hidden.pop_back();
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      if (!hidden.back()) out += c;
      ++i;
      continue;
    }
    // A control symbol or word.
    ++i;
    if (i >= rtf.size()) break;
    char s = rtf[i];
    if (s == '\\' || s == '{' || s == '}') {
      if (!hidden.back()) out += s;
      ++i;
      continue;
    }
    if (s == '\'') {
      if (i + 2 < rtf.size() + 0 && hex(rtf[i + 1]) >= 0 && hex(rtf[i + 2]) >= 0) {
        if (!hidden.back()) out += static_cast<char>(hex(rtf[i + 1]) * 16 + hex(rtf[i + 2]));
        i += 3;
      } else {
        ++i;
      }
      continue;
    }
    if (s == '*') {  // an optional destination this viewer does not know
      hidden.back() = true;
      ++i;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(s))) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i]))) ++i;
    std::string word(rtf.substr(start, i - start));
    if (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
      ++i;
      while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i]))) ++i;
    }
    if (i < rtf.size() && rtf[i] == ' ') ++i;  // the delimiter belongs to the word
    if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
        word == "pict" || word == "header" || word == "footer") {
      hidden.back() = true;
    } else if (!hidden.back()) {
      if (word == "par" || word == "line") out += "\r\n";
      else if (word == "tab") out += '\t';
    }
  }
  return out;
}

void registerSettings(xb::Runtime& rt) { rt.functions().add(kSettingsFunctions); }

}  // namespace shell
