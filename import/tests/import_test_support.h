// Fixture of the import's tests: the table routines' fixture (a runtime with
// the engine, the opener and the catalogue routines in a scratch program
// folder) plus a drive root holding copies of the accounting product's
// editions from tests/fixtures/import/drive, whose indexes our engine builds,
// a declarants table open under DatosDecl and the import's routines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "import/context.h"
#include "opener_test_support.h"
#include "xb/value.h"

namespace xb {
class DbfAreas;
}
namespace host {
class PathScope;
}

namespace imp::test {

// Parameter tables by file name (Windows-style), through the engine of the
// test's runtime, for any fixture.
// Writes the slots (1-based) and the formula of the record of a line code.
void writeLineParameters(xb::DbfAreas& areas, const std::string& file, const std::string& code,
                         const std::vector<std::pair<int, std::string>>& accounts, const std::string& formula = {});
// Fills the empty table with one record per code.
void fillParameterRecords(xb::DbfAreas& areas, const std::string& file, const std::vector<std::string>& codes);
// VALOR of the record of that code; -1 when there is none.
double storedLineValue(xb::DbfAreas& areas, const std::string& file, const std::string& code);

// For a test whose declarant stands under DatosDecl: the Quadrantis edition
// on a drive root under folder, the declarant's folder 00000123 and its
// source the edition's first company, whose parameter table parmFile gets
// one record per code.
void sourceFirstCompany(xb::Runtime& rt, xb::DbfAreas& areas, host::PathScope& paths,
                        const std::filesystem::path& folder, const std::string& parmFile,
                        const std::vector<std::string>& codes);

// Answers the import's period box: checks the period offered (the
// declarant's last), types `typed` and presses Ok.
void answerPeriodBox(kit::test::ModalScript& modal, const char* typed, const char* offered = "03");

class ImportTest : public base::test::TablesTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Copies the editions asked for to the drive root (with the files that
  // tell they are installed) and builds VKMAEX1.cdx and VKNOMX1.cdx in every
  // company folder; sets LHAYQUADRANT and LHAYCONTABLE.
  void installEditions(bool quadrantis = true, bool dozireda = true);
  // Both editions installed and a declarant whose source company is the
  // fixture's first company (its folder tree and tables made).
  void withFirstCompany();
  // DATA\DatDecla.dbf from the catalogue, one declarant, open under
  // DatosDecl on that declarant.
  void openDeclarant(const SourceChoice& stored = {}, const std::string& carpeta = "00000123");
  // A field of the declarant record.
  std::string declarantField(const std::string& name);
  // The value of a program-wide variable as text ("" when it is not text).
  std::string global(const std::string& name);
  // The declarant's context as loaded by ACTUDATIMPOR.
  void loadDeclarantContext();
  // Program-folder path of a Windows-style relative name.
  bool exists(const std::string& windowsPath);

 public:
  // Writes a parameter record (slots 1-based) of the open table under
  // ParmFor1, or of the table named by file.
  void setParameters(const std::string& file, const std::string& code,
                     const std::vector<std::pair<int, std::string>>& accounts, const std::string& formula = {});
  // Fills the empty parameter table file with one record per code.
  void parameterRecords(const std::string& file, const std::vector<std::string>& codes);
  // VALOR of the record of that code in file.
  double storedValue(const std::string& file, const std::string& code);

 protected:
  std::filesystem::path drive;
};

}  // namespace imp::test
