/*
 * Table-driven checks of nettoyer_segment: each input is cleaned into one path segment or replaced
 * by the given default. A second test covers the default used when no default is passed.
 */
#include <gtest/gtest.h>

#include "commun/nettoyer_segment.h"

namespace {

struct Cas {
  const char* entree;
  const char* defaut;
  const char* attendu;
};

TEST(NettoyerSegment, CasDeReference) {
  // Accented letters, brackets, slashes, tabs and emoji each become one underscore. Results that
  // are empty, only dots, or contain ".." fall back to the default, and leading or trailing spaces
  // and dots are trimmed.
  const Cas cas[] = {
      {"Récapitulatif été (2024).pdf", "document-velmor.pdf", "R_capitulatif _t_ _2024_.pdf"},
      {"...", "document-velmor.pdf", "document-velmor.pdf"},
      {"a..b", "document-velmor.pdf", "document-velmor.pdf"},
      {"  .rapport.pdf.  ", "document-velmor.pdf", "rapport.pdf"},
      {"", "VELMOR", "VELMOR"},
      // Spaces are trimmed before dots, so inner spaces survive at the ends.
      {". . .", "VELMOR", " . "},
      {"....", "VELMOR", "VELMOR"},
      {"VELMOR Kadro Pro", "VELMOR", "VELMOR Kadro Pro"},
      {"../../etc/passwd", "x", "x"},
      {"dossier/sous\\nom", "x", "dossier_sous_nom"},
      {"tab\there", "x", "tab_here"},
      {"emoji 😀 ok", "x", "emoji _ ok"},
      {"com.velmor.kadro_pro", "com.velmor.app", "com.velmor.kadro_pro"},
      {"\xff\xfe", "x", "__"},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(velmor::nettoyer_segment(c.entree, c.defaut), c.attendu) << "entrée : " << c.entree;
  }
}

TEST(NettoyerSegment, DefautVelmorSansSecondArgument) {
  EXPECT_EQ(velmor::nettoyer_segment("  "), "VELMOR");
  EXPECT_EQ(velmor::nettoyer_segment("Kadro"), "Kadro");
}

}  // namespace
