/*
 * Builds the Windows command line for the browser's app window. Each argument is quoted by
 * argument_cite only when it needs it, and the results are joined by single spaces.
 */
#include "ligne_commande.h"

namespace velmor {

std::string argument_cite(std::string_view argument) {
  // An empty argument, or one with a space, tab, newline, vertical tab or quote, is wrapped in
  // quotes. Anything else, such as a plain path, is returned unchanged.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(argument);
  std::string sortie = "\"";
  std::size_t barres = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++barres;
      continue;
    }
    // Backslashes count only before a quote: there they are doubled, and the quote escaped.
    sortie.append(c == '"' ? barres * 2 + 1 : barres, '\\');
    barres = 0;
    sortie += c;
  }
  // Trailing backslashes come right before the closing quote, so they are doubled. Example: `C:\my
  // dir\` becomes `"C:\my dir\\"`, while the inner backslash stays single.
  sortie.append(barres * 2, '\\');
  sortie += '"';
  return sortie;
}

std::string ligne_commande_navigateur(std::string_view programme, std::string_view adresse,
                                      std::string_view dossier_profil) {
  std::vector<std::string> arguments = {std::string(programme), "--app=" + std::string(adresse),
                                        "--user-data-dir=" + std::string(dossier_profil), "--no-first-run",
                                        "--no-default-browser-check"};
  std::string ligne;
  for (const auto& argument : arguments) {
    if (!ligne.empty()) ligne += ' ';
    ligne += argument_cite(argument);
  }
  return ligne;
}

}  // namespace velmor
