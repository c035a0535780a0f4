#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// One argument quoted for a Windows command line, so that the program's parser
// (CommandLineToArgvW and the C runtime's) reads it back unchanged.
std::string argument_cite(std::string_view argument);

// The command line that starts the browser's app window: the page's address, a profile
// of the application's own, and no first-run or default-browser questions.
std::string ligne_commande_navigateur(std::string_view programme, std::string_view adresse,
                                      std::string_view dossier_profil);

}  // namespace velmor
