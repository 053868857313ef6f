// Prepares the import tests' installation once per build: prepare_import_folder FOLDER.
#include "prepared_folder.h"

int main(int argc, char** argv) {
  return setup::test::preparedFolderMain(argc, argv, setup::test::prepareInstallationOnly);
}
