// Prepares the form tests' program folder once per build: prepare_forms_folder FOLDER.
#include "form_folder.h"
#include "prepared_folder.h"

int main(int argc, char** argv) { return setup::test::preparedFolderMain(argc, argv, forms::test::prepareFormsFolder); }
