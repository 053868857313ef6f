// The script store's manager window and the script editing command, both
// reached from the main window's menu. Both refuse to start while a table
// is open on this workstation, since they rewrite or hand out files the
// open tables' scripts may read.
#pragma once

namespace xb {
class Runtime;
}

namespace reports {

// MAKEVKFTE: the manager ("Incluir", "Extraer", "Vaciar", "Ejecutar",
// "Listar" over a typed name). True when refused by the guard.
bool storeManager(xb::Runtime& rt);

// EDITRPO: a script of FORMS\ chosen in a file dialog opens in the
// configured text editor (the path is one argument of its own; no shell).
// True when refused by the guard.
bool editScript(xb::Runtime& rt);

// MAKEVKFTE and EDITRPO.
void registerStoreManager(xb::Runtime& rt);

}  // namespace reports
