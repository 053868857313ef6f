// Prepares the declarants tests' installation once per build: prepare_declarants_folder FOLDER.
#include "decl_folder.h"
#include "prepared_folder.h"

int main(int argc, char** argv) {
  return setup::test::preparedFolderMain(argc, argv, declarants::test::prepareDeclarantsFolder);
}
