/*
 * Tests the bridge between xBase runtime values and the grid and printer classes. Array rows wrap
 * the runtime array itself, so cells the grid assigns and rows the runtime appends are seen on
 * both sides once the model reloads. Code blocks are adapted into the grid's VALID, post-edit,
 * colour and WHEN callbacks, and grid and printer objects are bound to runtime variables so that
 * messages sent from xBase text act on the live widget and printer.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <cmath>

#include "gui/browse.h"
#include "gui/browse_model.h"
#include "gui/browse_object.h"
#include "gui/printer.h"
#include "gui/browse_xbase.h"
#include "gui_test.h"
#include "xb/runtime.h"

namespace kit {
namespace {

// Builds one row as a three-element array of text, number and logical; the number carries width 14
// and 0 decimals, which the first test checks survive an assignment.
xb::Value line(const char* text, double value, bool total) {
  return xb::arrayOf({xb::Value::text(text), xb::Value::number(value, 14, 0), xb::Value::logical(total)});
}

TEST(XbGridTest, ArrayRowsShareTheRuntimeArrayAndKeepNumberFormats) {
  test::ensureApplication();
  xb::Value lines = xb::arrayOf({line("Ingresos", 1500, false), line("Total", 1500, true)});
  auto rows = std::make_shared<XbArrayRows>(lines.asArray());
  BrowseSetup def;
  def.columns.push_back(TSColumn::Element(1, "Concepto"));
  def.columns.push_back(TSColumn::Element(2, "Valor", 0, Align::Right, "@) 9,999,999"));
  // Column elements are 1-based, so element 1 is the text and element 2 the formatted number of
  // each row.
  ArrayModel m(def, rows);
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(m.rowCount(), 2);
  EXPECT_EQ(m.data(m.index(0, 0)).toString(), "Ingresos");

  // Row 1, element 2 is written through the model; reading it back from the runtime array proves
  // the rows share storage rather than holding a snapshot.
  EXPECT_TRUE(m.assign(1, 2, -2000.0));
  const xb::Value& cell = lines.items()[0].items()[1];
  EXPECT_EQ(cell.asNumber(), -2000.0);
  EXPECT_EQ(cell.width(), 14) << "the element keeps its width";

  // The runtime changes the array; the grid shows it after a reload.
  lines.items().push_back(line("Otro", 7, false));
  // Rows appended on the runtime side are not counted until reload, so rowCount goes from 2 to 3
  // only here.
  m.reload();
  EXPECT_EQ(m.rowCount(), 3);
  EXPECT_EQ(fromXb(xb::Value::date(2451545)), GridValue(Date{2451545}));
  // A whole array has no grid counterpart and converts to nil.
  EXPECT_TRUE(isNil(fromXb(lines)));
  EXPECT_EQ(toXb(GridValue(std::string("x"))).asText(), "x");
}

TEST(XbGridTest, XBaseBlocksDriveValidationAndColours) {
  xb::Runtime rt;
  // VALID rounding to thousands, as a form's value cell does; refusing 0.
  auto valid = xbValid(rt, xb::makeNativeBlock([](xb::Runtime&, std::vector<xb::Value>& a) {
                         double v = a.at(0).asNumber();
                         if (v == 0) return xb::Value::logical(false);
                         return xb::Value::number(std::round(v / 1000) * 1000);
                       }));
  GridValue typed = 1499.0;
  // The adapter writes the block's numeric result back into the argument, so typed changes in
  // place.
  EXPECT_TRUE(valid(typed));
  EXPECT_EQ(typed, GridValue(1000.0));
  GridValue zero = 0.0;
  EXPECT_FALSE(valid(zero));

  std::vector<std::pair<double, bool>> posts;
  // The block receives the new value and a logical flag as its two arguments; its nil result is
  // ignored.
  auto post = xbPostEdit(rt, xb::makeNativeBlock([&](xb::Runtime&, std::vector<xb::Value>& a) {
                           posts.emplace_back(a.at(0).asNumber(), a.at(1).asLogical());
                           return xb::Value();
                         }));
  post(GridValue(5.0), true);
  EXPECT_EQ(posts, (std::vector<std::pair<double, bool>>{{5.0, true}}));

  // An integer result becomes a single colour and a two-element array becomes a Grade, with
  // element 1 as its start and element 2 as its end.
  auto color = xbColor(rt, xb::makeNativeBlock([](xb::Runtime&, std::vector<xb::Value>& a) {
                         if (a.at(0).asNumber() == 1) return xb::Value::integer(255);
                         return xb::arrayOf({xb::Value::integer(0xFFFFFF), xb::Value::integer(0x00E400)});
                       }));
  EXPECT_EQ(std::get<std::uint32_t>(color(1, 1)), 255u);
  Grade g = std::get<Grade>(color(2, 1));
  EXPECT_EQ(g.from, 0xFFFFFFu);
  EXPECT_EQ(g.to, 0x00E400u);

  auto when =
      xbWhen(rt, xb::makeNativeBlock([](xb::Runtime&, std::vector<xb::Value>&) { return xb::Value::logical(false); }));
  EXPECT_FALSE(when());
}

TEST(XbGridTest, GridsAndPrintersAnswerXBaseMessages) {
  test::ensureApplication();
  xb::Runtime rt;
  xb::Value lines = xb::arrayOf({line("Uno", 1, false), line("Dos", 2, false), line("Tres", 3, true)});
  auto* window = new QWidget;
  auto* grid = new TSBrowse(window);
  grid->SetArray(std::make_shared<XbArrayRows>(lines.asArray()));
  grid->AddColumn(TSColumn::Element(1, "Concepto"));
  // Binding the grid to a runtime variable lets xBase expressions address it by name, and browseOf
  // maps the variable back to the same widget.
  rt.assign("oBrw", browseObject(*grid));
  EXPECT_EQ(browseOf(rt.variable("oBrw")), grid);

  EXPECT_EQ(rt.evalText("oBrw:nLen").asNumber(), 3);
  // GoDown moves the cursor from row 1 to row 2, so nAt indexes the second array element.
  rt.evalText("oBrw:GoDown()");
  EXPECT_EQ(rt.evalText("oBrw:nAt").asNumber(), 2);
  EXPECT_EQ(rt.evalText("oBrw:aArray[oBrw:nAt][1]").asText(), "Dos");
  // The runtime's array is the grid's: a change there shows after Refresh.
  rt.evalText("oBrw:aArray[3][1] := 'Total'");
  rt.evalText("oBrw:Refresh()");
  EXPECT_EQ(grid->model()->data(grid->model()->index(2, 0)).toString(), "Total");

  TPrinter prn("Hoja");
  rt.assign("oPrn", printerObject(prn));
  // The printer object reports the printer's horizontal resolution and converts centimetres to
  // pixels; index [2] takes the second coordinate of the converted pair.
  EXPECT_EQ(rt.evalText("oPrn:nHorzRes").asNumber(), 2550);
  EXPECT_EQ(rt.evalText("oPrn:Cmtr2Pix(2.54, 1.27)[2]").asNumber(), 150);
  rt.evalText("oPrn:Say(10, 20, 'Hola')");
  EXPECT_EQ(rt.evalText("oPrn:nPage").asNumber(), 1);

  // The object keeps no owning reference, so once the window deletes the grid every message falls
  // back to nil.
  delete window;  // the grid goes with its window; its object then answers nil
  EXPECT_EQ(browseOf(rt.variable("oBrw")), nullptr);
  EXPECT_TRUE(rt.evalText("oBrw:nAt").isNil());
}

}  // namespace
}  // namespace kit
