#include "server/limites.h"

#include <algorithm>

#include "server/http/transport.h"

namespace velmor {

using nlohmann::json;

namespace {

void sortir_de_fenetre(std::deque<std::int64_t>& instants, std::int64_t maintenant, std::int64_t fenetre) {
  while (!instants.empty() && instants.front() <= maintenant - fenetre) instants.pop_front();
}

}  // namespace

void LimiteCodes::oublier(std::int64_t maintenant) {
  sortir_de_fenetre(echecs_, maintenant, kFenetreCodesMs);
  for (auto it = adresses_.begin(); it != adresses_.end();) {
    sortir_de_fenetre(it->second.echecs, maintenant, kFenetreCodesMs);
    bool ancienne = it->second.echecs.empty() && it->second.derniere_ms <= maintenant - kHistoriqueCodesMs;
    it = ancienne ? adresses_.erase(it) : std::next(it);
  }
}

LimiteCodes::ParAdresse& LimiteCodes::entree(std::uint32_t adresse, std::int64_t maintenant) {
  oublier(maintenant);
  if (!adresses_.contains(adresse) && adresses_.size() >= kAdressesMax) {
    auto plus_ancienne = std::min_element(adresses_.begin(), adresses_.end(), [](const auto& a, const auto& b) {
      return a.second.derniere_ms < b.second.derniere_ms;
    });
    adresses_.erase(plus_ancienne);
  }
  ParAdresse& e = adresses_[adresse];
  e.derniere_ms = maintenant;
  return e;
}

std::optional<std::int64_t> LimiteCodes::attente(std::uint32_t adresse, std::int64_t maintenant) {
  oublier(maintenant);
  auto it = adresses_.find(adresse);
  if (it == adresses_.end() || it->second.echecs.empty()) return std::nullopt;
  const auto& siens = it->second.echecs;
  // Free again once its own failures are under the limit, and either the server's are
  // under theirs or its own have all left the window.
  std::int64_t propre = siens.size() >= kCodesParAdresse ? siens[siens.size() - kCodesParAdresse] + kFenetreCodesMs
                                                         : maintenant;
  std::int64_t serveur =
      echecs_.size() >= kCodesServeur ? echecs_[echecs_.size() - kCodesServeur] + kFenetreCodesMs : maintenant;
  std::int64_t libre = std::max(propre, std::min(serveur, siens.back() + kFenetreCodesMs));
  if (libre <= maintenant) return std::nullopt;
  return libre - maintenant;
}

void LimiteCodes::echec(std::uint32_t adresse, std::int64_t maintenant) {
  ParAdresse& e = entree(adresse, maintenant);
  e.echecs.push_back(maintenant);
  if (e.echecs.size() > kCodesParAdresse) e.echecs.pop_front();
  ++e.echecs_total;
  echecs_.push_back(maintenant);
  if (echecs_.size() > kCodesServeur) echecs_.pop_front();
}

void LimiteCodes::refus(std::uint32_t adresse, std::int64_t maintenant) { ++entree(adresse, maintenant).refusees; }

json LimiteCodes::resume(std::int64_t maintenant) const {
  std::vector<std::pair<std::uint32_t, const ParAdresse*>> recentes;
  for (const auto& [adresse, e] : adresses_)
    if (e.derniere_ms > maintenant - kHistoriqueCodesMs) recentes.emplace_back(adresse, &e);
  std::sort(recentes.begin(), recentes.end(),
            [](const auto& a, const auto& b) { return a.second->derniere_ms > b.second->derniere_ms; });
  json liste = json::array();
  for (const auto& [adresse, e] : recentes)
    liste.push_back({{"adresse", texte_ipv4(adresse)},
                     {"echecs", e->echecs_total},
                     {"refusees", e->refusees},
                     {"derniere_ms", e->derniere_ms}});
  return liste;
}

std::optional<std::int64_t> LimiteConnexions::blocage(const std::string& identifiant, std::uint32_t adresse,
                                                      std::int64_t maintenant) const {
  auto it = paires_.find({identifiant, adresse});
  if (it == paires_.end() || it->second.bloque_jusqu_ms <= maintenant) return std::nullopt;
  return it->second.bloque_jusqu_ms - maintenant;
}

std::int64_t LimiteConnexions::delai(const std::string& identifiant, std::int64_t maintenant) {
  auto it = identifiants_.find(identifiant);
  if (it == identifiants_.end()) return 0;
  sortir_de_fenetre(it->second, maintenant, kFenetreIdentifiantMs);
  std::int64_t n = static_cast<std::int64_t>(it->second.size());
  if (n == 0) identifiants_.erase(it);
  return std::clamp<std::int64_t>((n - kEchecsAvantBlocage) * kDelaiParEchecMs, 0, kDelaiMaxMs);
}

void LimiteConnexions::echec(const std::string& identifiant, std::uint32_t adresse, std::int64_t maintenant) {
  auto cle = std::make_pair(identifiant, adresse);
  if (!paires_.contains(cle) && paires_.size() >= kPairesMax) {
    auto plus_ancienne = std::min_element(paires_.begin(), paires_.end(), [](const auto& a, const auto& b) {
      return std::max(a.second.derniere_ms, a.second.bloque_jusqu_ms) <
             std::max(b.second.derniere_ms, b.second.bloque_jusqu_ms);
    });
    paires_.erase(plus_ancienne);
  }
  Paire& p = paires_[cle];
  ++p.nombre;
  p.derniere_ms = maintenant;
  if (p.nombre >= kEchecsAvantBlocage) {
    std::int64_t duree = kBlocageInitialMs;
    for (int i = kEchecsAvantBlocage; i < p.nombre && duree < kBlocageMaxMs; ++i) duree *= 2;
    p.bloque_jusqu_ms = maintenant + std::min(duree, kBlocageMaxMs);
  }
  auto& recents = identifiants_[identifiant];
  recents.push_back(maintenant);
  if (recents.size() > kEchecsIdentifiantMax) recents.pop_front();
}

void LimiteConnexions::succes(const std::string& identifiant, std::uint32_t adresse) {
  paires_.erase({identifiant, adresse});
}

}  // namespace velmor
