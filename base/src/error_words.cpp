// The user's words for the engine's and the runtime's failures: standard
// descriptions in Spanish and what is wrong with a table, for every layer
// that tells the user about a file.
#include "base/error_words.h"

#include <cctype>
#include <utility>

#include "dbf/gencode.h"
#include "host/codepage.h"

namespace base {

namespace {

// The user's words for the runtime's and the engine's standard descriptions,
// which are the xBase family's English ones.
const char* spanishDescription(int genCode) {
  switch (genCode) {
    case xb::kErrArg:
      return "Error de argumento";
    case xb::kErrBound:
      return "Error de rango";
    case xb::kErrStrOverflow:
      return "Desbordamiento de cadena";
    case xb::kErrNumOverflow:
      return "Desbordamiento numérico";
    case xb::kErrZeroDiv:
      return "División por cero";
    case xb::kErrNumErr:
      return "Error numérico";
    case xb::kErrSyntax:
      return "Error de sintaxis";
    case xb::kErrCompTooComplex:
      return "Operación demasiado compleja";
    case xb::kErrMem:
      return "Error de memoria";
    case xb::kErrNoFunc:
      return "Función no definida";
    case xb::kErrNoMethod:
      return "Método no exportado";
    case xb::kErrNoVar:
      return "La variable no existe";
    case xb::kErrNoAlias:
      return "El alias no existe";
    case xb::kErrNoVarMethod:
      return "Variable no exportada";
    case xb::kErrDupAlias:
      return "El alias ya está en uso";
    case xb::kErrCreate:
      return "Error de creación";
    case xb::kErrOpen:
      return "Error de apertura";
    case xb::kErrClose:
      return "Error de cierre";
    case xb::kErrRead:
      return "Error de lectura";
    case xb::kErrWrite:
      return "Error de escritura";
    case xb::kErrPrint:
      return "Error de impresión";
    case xb::kErrUnsupported:
      return "Operación no soportada";
    case xb::kErrLimit:
      return "Límite excedido";
    case xb::kErrCorruption:
      return "Archivo dañado";
    case xb::kErrDataType:
      return "Tipo de dato incorrecto";
    case xb::kErrDataWidth:
      return "Ancho de dato incorrecto";
    case xb::kErrNoTable:
      return "Área de trabajo sin tabla";
    case xb::kErrNoOrder:
      return "Área de trabajo sin índice";
    case xb::kErrShared:
      return "Se requiere uso exclusivo";
    case xb::kErrUnlocked:
      return "Se requiere bloqueo";
    case xb::kErrReadOnly:
      return "Escritura no permitida";
    case xb::kErrAppendLock:
      return "Falló el bloqueo al agregar";
    case xb::kErrLock:
      return "Falló el bloqueo";
    default:
      return nullptr;
  }
}

// A place in a file as the engine names it ("page 0x400", "record 17",
// "tag DOCUMENTO") in the user's words; other texts as they are.
std::string spanishWhere(const std::string& where) {
  static const std::pair<const char*, const char*> words[] = {{"page", "página"},     {"header", "cabecera"},
                                                              {"record", "registro"}, {"block", "bloque"},
                                                              {"tag", "orden"},       {"field", "campo"}};
  for (const auto& [english, spanish] : words) {
    const std::string e = english;
    if (where.compare(0, e.size(), e) == 0 &&
        (where.size() == e.size() || !std::isalpha(static_cast<unsigned char>(where[e.size()]))))
      return host::cp1252(spanish) + where.substr(e.size());
  }
  return where;
}

// Where in a file the engine found the damage: "(page 0x400)", "(header)".
std::string spanishPlace(const std::string& place) {
  if (place.size() < 2 || place.front() != '(') return place;
  return "(" + spanishWhere(place.substr(1));
}

}  // namespace

std::string shownDescription(const xb::Error& err) {
  const std::string& d = err.description;
  if (d.empty()) {
    const char* spanish = spanishDescription(err.genCode);
    return spanish ? host::cp1252(spanish) : std::string(xb::genCodeDescription(err.genCode));
  }
  // A standard text, maybe followed by " (where)"; the codes run to 41.
  for (int code = 1; code <= xb::kErrLock; ++code) {
    const char* spanish = spanishDescription(code);
    const std::string_view english = xb::genCodeDescription(code);
    if (!spanish || d.compare(0, english.size(), english) != 0) continue;
    const std::string rest = d.substr(english.size());
    if (rest.empty()) return host::cp1252(spanish);
    if (rest.compare(0, 2, " (") == 0) return host::cp1252(spanish) + " " + spanishPlace(rest.substr(1));
  }
  return d;  // the program's own words
}

std::string fileProblem(const dbf::Status& st) {
  auto tagName = [&] { return st.where().compare(0, 4, "tag ") == 0 ? st.where().substr(4) : st.where(); };
  switch (st.code) {
    case dbf::Errc::ok:
      return {};
    case dbf::Errc::notFound:
      return "no se encuentra";
    case dbf::Errc::sharing:
    case dbf::Errc::lockRefused:
    case dbf::Errc::appendLocked:
      return host::cp1252("está en uso en otra terminal");
    case dbf::Errc::accessDenied:
      return "no se puede abrir: no hay permiso";
    case dbf::Errc::io:
      return "no se pudo leer" + (st.osError ? " (error " + std::to_string(st.osError) + " del sistema)" : "");
    case dbf::Errc::corrupt:
      // The engine's words for a table that ends before its last record.
      if (st.detail() == "record count past the end of the file")
        return host::cp1252("está cortado: termina antes de su último registro");
      if (st.where().empty()) return host::cp1252("está dañado");
      return host::cp1252("está dañado (") + spanishWhere(st.where()) + ")";
    case dbf::Errc::tagRefused:
      return "tiene un orden cuya clave no se puede evaluar (" + tagName() + ")";
    case dbf::Errc::noOrder:
      return "no tiene el orden " + tagName();
    default: {
      const dbf::ErrorInfo info = dbf::errorInfo(st);
      const char* spanish = spanishDescription(info.genCode);
      return host::cp1252("no se puede usar (") + (spanish ? host::cp1252(spanish) : info.description) + ")";
    }
  }
}

}  // namespace base
