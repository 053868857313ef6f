// Test support for the property and vehicle windows and their forms: the
// declarants' scratch installation with the property, vehicle and return
// tables, this module's routines registered and its screens wired to the
// main window's commands, and its windows closed at the end.
#pragma once

#include "decl_fixture.h"
#include "gui/window.h"
#include "property_vehicle/records.h"
#include "shell/mainwin.h"

namespace propveh::test {

using declarants::test::activate;
using declarants::test::checked;
using declarants::test::clickItem;
using declarants::test::item;
using declarants::test::shown;
using declarants::test::typeInto;
using declarants::test::visible;

// Creates the tables and registers the records' routines into a fixture of
// the declarants (the plain one or one of its kin).
template <class Base>
class PropertyVehicleTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    for (const char* var : {"DATPREDI", "DATVEHIC", "DATIMPRE", "DATIMVEH"}) this->createTable(var);
    propveh::registerRecords(*this->rt);
    // The main window's commands of this module, as the program wires them.
    shell::MainWindowHooks& screens = shell::mainWindowHooks(*this->rt);
    screens.propertyRecords = [](xb::Runtime& rt) { propveh::openWindow(rt, Subject::Property); };
    screens.vehicleRecords = [](xb::Runtime& rt) { propveh::openWindow(rt, Subject::Vehicle); };
  }
  void TearDown() override {
    for (Subject s : {Subject::Property, Subject::Vehicle})
      if (kit::TMdiChild* w = propveh::window(s)) w->End();
    Base::TearDown();
  }
};

}  // namespace propveh::test
