#pragma once
// Sharing that was on when the window closed, or when the program crashed, starts again at the
// next launch on the same port, so that phones find it at the address they know. One small file
// in the data folder holds that port while sharing is on; only the owner's stop removes it.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "commun/resultat.h"

namespace velmor {

// The file in the data folder.
std::filesystem::path fichier_reprise_partage(const std::filesystem::path& dossier_donnees);

// The port sharing listened on when the program last ended; none when the owner had stopped it,
// when no file is given, or when the file is not one of ours.
std::optional<std::uint16_t> port_a_reprendre(const std::filesystem::path& fichier);

// At each start: the port actually bound. Replaced whole, so a crash leaves the old or the new.
Resultat<> garder_port_partage(const std::filesystem::path& fichier, std::uint16_t port);

// At the owner's stop.
Resultat<> oublier_port_partage(const std::filesystem::path& fichier);

}  // namespace velmor
