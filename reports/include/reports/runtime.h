// The report runtime that report scripts call: the report start, the
// pre-print dialog (order, interval, criteria, dates, destination), the
// filter it makes and the run of the report's body script, the destination
// and print-choice dialogs and the lookup list over the current work area.
//
//   INFORM1(cName)            report variables, then the report script
//   PANTAINF1(aOrders, aFields, aHeaders, cTitle, aCriteria, [lDates],
//             [lNomina], [lDate2], [n], [lInterval], [lCriteria],
//             [aOrderNums], [lCloseOnPrint], [nOrder], [cAlias])
//   ACTLZPARAM(...)           the selection as a 10-element array; sets cTitFiltro
//   IMPFAC(aParams, cBody)    filter, body script, filter cleared
//   CNTCOPIAS()               {option, copies, cancelled}
//   SELECCFRM([c1], [c2])     0, 1 or 2; Cancelar stops the calling script
//   BROWSAUX1(xValue, aFields, aHeaders, cTitle, [nWidthAdd], [nHeightAdd])
//   PONEINDEX ACTUACDATO ULTIMNOMI FULLFECNOM PICTLISTB MSGLIST
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "reports/lookup.h"
#include "xb/value.h"

namespace xb {
class Runtime;
}

namespace reports {

// IMPFAC: the selection as the current area's filter, the body script run
// under it, the filter cleared. "Condición no se cumple" and nothing run
// when the criteria leave no record.
void printFiltered(xb::Runtime& rt, const xb::Value& params, const std::string& body);

// BROWSAUX1 over the current work area: the first field's value on the
// chosen record (where the area is left), or xValue when nothing is chosen.
xb::Value browseArea(xb::Runtime& rt, const xb::Value& xValue, const std::vector<std::string>& fields,
                     const std::vector<std::string>& headers, const std::string& title, int widthAdd = 0,
                     int heightAdd = 0);

// The lookup list over rows, as BROWSAUX1 shows it: the grid in the
// program-wide list font oFontLbx and the list colours; as PICTLISTB does,
// the list font then becomes "Ms Sans Serif" 5 x -1 for the lists after it.
std::optional<int> lookupList(xb::Runtime& rt, const std::vector<std::vector<std::string>>& rows,
                              const std::vector<std::string>& headers, ListLook look);

void registerReportRuntime(xb::Runtime& rt);

}  // namespace reports
