// Prepares the form tests' program folder once per build: prepare_forms_folder FOLDER.
#include <iostream>

#include "form_folder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: prepare_forms_folder FOLDER\n";
    return 2;
  }
  const std::string error = forms::test::prepareFormsFolder(argv[1]);
  if (!error.empty()) std::cerr << error << "\n";
  return error.empty() ? 0 : 1;
}
