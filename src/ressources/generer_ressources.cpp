// Build-time tool: compresses every file of the built page (gzip, zlib's best level) into
// a C++ source holding the sorted resource table. Runs on the build machine, also when the
// table is for Windows. Usage: generer_ressources <dist folder> <output .cpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "commun/gzip.h"
#include "ressources.h"

namespace fs = std::filesystem;
using velmor::compresser_gzip;
using velmor::echec;
using velmor::Erreur;
using velmor::Resultat;

namespace {

struct Fichier {
  std::string chemin;
  std::string contenu;
};

Resultat<std::string> lire(const fs::path& chemin) {
  std::ifstream entree(chemin, std::ios::binary);
  std::ostringstream tampon;
  tampon << entree.rdbuf();
  if (!entree && !entree.eof()) return echec("lecture impossible : " + chemin.string());
  return tampon.str();
}

// Octal escapes always take three digits, so a following digit can never join them.
void ecrire_litteral(std::ostream& sortie, std::string_view octets) {
  std::size_t colonne = 0;
  sortie << "\"";
  for (unsigned char c : octets) {
    if (colonne >= 100) {
      sortie << "\"\n    \"";
      colonne = 0;
    }
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      sortie << static_cast<char>(c);
      colonne += 1;
    } else {
      char echappe[5];
      std::snprintf(echappe, sizeof echappe, "\\%03o", c);
      sortie << echappe;
      colonne += 4;
    }
  }
  sortie << "\"";
}

void ecrire_texte(std::ostream& sortie, std::string_view texte) { ecrire_litteral(sortie, texte); }

int arret(const Erreur& erreur) {
  std::cerr << "generer_ressources : " << erreur.message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage : generer_ressources <dossier dist> <source .cpp>\n";
    return 2;
  }
  const fs::path racine = argv[1];
  const fs::path cible = argv[2];
  try {
    std::vector<Fichier> fichiers;
    if (fs::is_directory(racine)) {
      for (const auto& entree : fs::recursive_directory_iterator(racine)) {
        if (!entree.is_regular_file()) continue;
        auto contenu = lire(entree.path());
        if (!contenu) return arret(contenu.erreur());
        fichiers.push_back({fs::relative(entree.path(), racine).generic_string(), std::move(*contenu)});
      }
    } else {
      std::cerr << "generer_ressources : " << racine << " absent, table vide\n";
    }
    std::sort(fichiers.begin(), fichiers.end(), [](const Fichier& a, const Fichier& b) { return a.chemin < b.chemin; });

    std::ostringstream source;
    source << "// Generated at build time from the built page; do not edit.\n"
           << "#include \"table_ressources.h\"\n\n"
           << "namespace velmor::detail {\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < fichiers.size(); ++i) {
      source << "// " << fichiers[i].chemin << "\nconst char donnees_" << i << "[] =\n    ";
      // gzip rather than a bare zlib stream: the same bytes can go to a browser as they are.
      auto compresse = compresser_gzip(fichiers[i].contenu);
      if (!compresse) return arret(compresse.erreur());
      ecrire_litteral(source, *compresse);
      source << ";\n\n";
    }
    source << "}  // namespace\n\n";
    if (fichiers.empty()) {
      source << "std::span<const EntreeRessource> table_ressources() { return {}; }\n";
    } else {
      source << "const EntreeRessource entrees[] = {\n";
      for (std::size_t i = 0; i < fichiers.size(); ++i) {
        source << "    {";
        ecrire_texte(source, fichiers[i].chemin);
        source << ", ";
        ecrire_texte(source, velmor::type_media(fichiers[i].chemin));
        source << ", donnees_" << i << ", sizeof(donnees_" << i << ") - 1, " << fichiers[i].contenu.size() << "u},\n";
      }
      source << "};\n\nstd::span<const EntreeRessource> table_ressources() { return entrees; }\n";
    }
    source << "\n}  // namespace velmor::detail\n";

    const std::string texte = source.str();
    const fs::path temporaire = cible.string() + ".tmp";
    {
      std::ofstream sortie(temporaire, std::ios::binary | std::ios::trunc);
      sortie << texte;
      if (!sortie.flush()) return arret(echec("écriture impossible : " + temporaire.string()));
    }
    fs::rename(temporaire, cible);
  } catch (const std::exception& e) {
    // The file system library throws.
    return arret(echec(e.what()));
  }
  return 0;
}
