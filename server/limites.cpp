/*
 * Implements the two guessing limits over sliding windows of failure times held in oldest-first
 * deques, plus maps capped in size. Each call takes "now" in milliseconds and, before deciding,
 * drops state the window has left behind. A handler asks attente, blocage, verrouille or accueille
 * before checking a code or PIN, then records the outcome with echec, refus or succes. When a
 * capped map is full, only an entry that limits nobody is dropped to make room. The owner's view
 * comes from resume and verrous, and restaurer reads the locks back from verrous' output.
 */
#include "server/limites.h"

#include <algorithm>

#include "server/http/transport.h"
#include "server/json_outils.h"

namespace velmor {

using nlohmann::json;

namespace {

// Because the deque is oldest first, popping stops at the first time still inside the window; with
// fenetre 600000 and maintenant 1000000, times up to 400000 go.
void sortir_de_fenetre(std::deque<std::int64_t>& instants, std::int64_t maintenant, std::int64_t fenetre) {
  while (!instants.empty() && instants.front() <= maintenant - fenetre) instants.pop_front();
}

// The entry with the oldest `derniere_ms` among those `peut_partir` accepts, or end().
template <typename Table, typename Predicat>
auto plus_ancienne(Table& table, Predicat peut_partir) {
  auto choisie = table.end();
  // Strict comparison: among equal `derniere_ms` the first entry in map order is chosen.
  for (auto it = table.begin(); it != table.end(); ++it)
    if (peut_partir(it->second) && (choisie == table.end() || it->second.derniere_ms < choisie->second.derniere_ms))
      choisie = it;
  return choisie;
}

}  // namespace

// An address is erased only once it has no failure in the window and was last seen at least
// kHistoriqueCodesMs ago, so resume can still show it for the hour.
void LimiteCodes::oublier(std::int64_t maintenant) {
  sortir_de_fenetre(echecs_, maintenant, kFenetreCodesMs);
  for (auto it = adresses_.begin(); it != adresses_.end();) {
    sortir_de_fenetre(it->second.echecs, maintenant, kFenetreCodesMs);
    bool ancienne = it->second.echecs.empty() && it->second.derniere_ms <= maintenant - kHistoriqueCodesMs;
    it = ancienne ? adresses_.erase(it) : std::next(it);
  }
}

LimiteCodes::ParAdresse* LimiteCodes::entree(std::uint32_t adresse, std::int64_t maintenant) {
  oublier(maintenant);
  // Eviction happens only for a new address on a full table; an existing address always gets its
  // entry back.
  if (!adresses_.contains(adresse) && adresses_.size() >= kAdressesMax) {
    // Only an entry without a failure in the window may go: it is history, not a limit.
    auto historique = plus_ancienne(adresses_, [](const ParAdresse& e) { return e.echecs.empty(); });
    if (historique == adresses_.end()) return nullptr;
    adresses_.erase(historique);
  }
  // operator[] creates an empty entry for a new address, and `derniere_ms` is refreshed on every
  // call, refused attempts included.
  ParAdresse& e = adresses_[adresse];
  e.derniere_ms = maintenant;
  return &e;
}

std::optional<std::int64_t> LimiteCodes::attente(std::uint32_t adresse, std::int64_t maintenant) {
  oublier(maintenant);
  auto it = adresses_.find(adresse);
  // Free again once its own failures and the server's are under their limits.
  std::int64_t libre = maintenant;
  if (it != adresses_.end()) {
    const auto& siens = it->second.echecs;
    // With 10 failures kept, the oldest of them leaves the window first: failures from 100000
    // onward, with maintenant 300000, free the address at 700000, a wait of 400000.
    if (siens.size() >= kCodesParAdresse) libre = siens[siens.size() - kCodesParAdresse] + kFenetreCodesMs;
  }
  // echec caps `echecs_` at kCodesServeur, so when full this reads its oldest time plus the
  // window.
  if (echecs_.size() >= kCodesServeur)
    libre = std::max(libre, echecs_[echecs_.size() - kCodesServeur] + kFenetreCodesMs);
  if (libre <= maintenant) return std::nullopt;
  return libre - maintenant;
}

// Same room test as entree, without creating or evicting anything.
bool LimiteCodes::accueille(std::uint32_t adresse, std::int64_t maintenant) {
  oublier(maintenant);
  return adresses_.contains(adresse) || adresses_.size() < kAdressesMax ||
         std::any_of(adresses_.begin(), adresses_.end(), [](const auto& e) { return e.second.echecs.empty(); });
}

void LimiteCodes::echec(std::uint32_t adresse, std::int64_t maintenant) {
  // The server's count holds even when the address has no room of its own.
  echecs_.push_back(maintenant);
  // Capped at kCodesServeur, which is all attente reads.
  if (echecs_.size() > kCodesServeur) echecs_.pop_front();
  ParAdresse* e = entree(adresse, maintenant);
  if (e == nullptr) return;
  e->echecs.push_back(maintenant);
  // Only the last kCodesParAdresse times matter to attente; `echecs_total` below keeps counting
  // and never drops.
  if (e->echecs.size() > kCodesParAdresse) e->echecs.pop_front();
  ++e->echecs_total;
}

void LimiteCodes::refus(std::uint32_t adresse, std::int64_t maintenant) {
  if (ParAdresse* e = entree(adresse, maintenant)) ++e->refusees;
}

// Const, so it does not trim: it filters by `derniere_ms` within the hour itself.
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

// An entry past its block time reads as free while oublier has not yet removed it.
std::optional<std::int64_t> LimiteConnexions::blocage(const std::string& identifiant, std::uint32_t adresse,
                                                      std::int64_t maintenant) const {
  auto it = paires_.find({identifiant, adresse});
  if (it == paires_.end() || it->second.bloque_jusqu_ms <= maintenant) return std::nullopt;
  return it->second.bloque_jusqu_ms - maintenant;
}

bool LimiteConnexions::verrouille(const std::string& identifiant) const {
  auto it = identifiants_.find(identifiant);
  return it != identifiants_.end() && it->second.verrouille;
}

void LimiteConnexions::oublier(std::int64_t maintenant) {
  for (auto it = paires_.begin(); it != paires_.end();) {
    // A blocked pair is kept whatever its age; an unblocked one goes after kOubliPaireMs without a
    // failure.
    bool oubliee = it->second.bloque_jusqu_ms <= maintenant && it->second.derniere_ms <= maintenant - kOubliPaireMs;
    it = oubliee ? paires_.erase(it) : std::next(it);
  }
}

// A new identifier is refused on a full table only when every entry is an account's, matching what
// entree could evict.
bool LimiteConnexions::accueille(const std::string& identifiant, std::uint32_t adresse, std::int64_t maintenant) {
  // The identifier's budget must have room as well, or its guesses would go uncounted.
  if (!identifiants_.contains(identifiant) && identifiants_.size() >= kIdentifiantsMax &&
      std::all_of(identifiants_.begin(), identifiants_.end(), [](const auto& e) { return e.second.compte_existant; }))
    return false;
  // A known pair always has room, so oublier and the counts are skipped for it.
  if (paires_.contains({identifiant, adresse})) return true;
  oublier(maintenant);
  if (paires_.size() >= kPairesMax) return false;
  std::size_t siennes = 0;
  // Linear count of this address's pairs over the whole table.
  for (const auto& [cle, paire] : paires_) siennes += cle.second == adresse;
  return siennes < kPairesParAdresseMax;
}

std::int64_t LimiteConnexions::delai(const std::string& identifiant, std::int64_t maintenant) {
  auto it = identifiants_.find(identifiant);
  if (it == identifiants_.end()) return 0;
  sortir_de_fenetre(it->second.recents, maintenant, kFenetreIdentifiantMs);
  std::int64_t n = static_cast<std::int64_t>(it->second.recents.size());
  // Eight failures in the window give (8 - 5) * 100 = 300 ms; `recents` is capped at 32, and the
  // 2700 that would give is clamped to 2000.
  return std::clamp<std::int64_t>((n - kEchecsAvantBlocage) * kDelaiParEchecMs, 0, kDelaiMaxMs);
}

LimiteConnexions::ParIdentifiant* LimiteConnexions::entree(const std::string& identifiant, bool compte_existant) {
  if (!identifiants_.contains(identifiant) && identifiants_.size() >= kIdentifiantsMax) {
    // An unknown identifier's entry protects no account: the oldest makes room.
    auto inconnu = plus_ancienne(identifiants_, [](const ParIdentifiant& e) { return !e.compte_existant; });
    if (inconnu == identifiants_.end()) return nullptr;
    identifiants_.erase(inconnu);
  }
  ParIdentifiant& e = identifiants_[identifiant];
  // The flag takes the latest caller's value, so an identifier that later matches an account stops
  // being first to go.
  e.compte_existant = compte_existant;
  return &e;
}

void LimiteConnexions::echec(const std::string& identifiant, std::uint32_t adresse, std::int64_t maintenant,
                             bool compte_existant) {
  // Without room the pair is not counted, but the identifier's budget and delay below still are.
  if (accueille(identifiant, adresse, maintenant)) {
    Paire& p = paires_[{identifiant, adresse}];
    ++p.nombre;
    p.derniere_ms = maintenant;
    if (p.nombre >= kEchecsAvantBlocage) {
      std::int64_t duree = kBlocageInitialMs;
      // Each failure past the fifth doubles the block: 5 give 30000, 6 give 60000, and 10 reach
      // 960000, cut to 900000 by the min below.
      for (int i = kEchecsAvantBlocage; i < p.nombre && duree < kBlocageMaxMs; ++i) duree *= 2;
      p.bloque_jusqu_ms = maintenant + std::min(duree, kBlocageMaxMs);
    }
  }
  ParIdentifiant* e = entree(identifiant, compte_existant);
  if (e == nullptr) return;
  e->derniere_ms = maintenant;
  e->recents.push_back(maintenant);
  if (e->recents.size() > kEchecsIdentifiantMax) e->recents.pop_front();
  // The lock time is set only the first time, so failures after the lock leave it unchanged.
  if (++e->echecs >= kEchecsAvantVerrou && !e->verrouille) {
    e->verrouille = true;
    e->verrouille_le_ms = maintenant;
  }
}

// Clears the pair's block and the budget count, but not `recents` nor an existing lock.
void LimiteConnexions::succes(const std::string& identifiant, std::uint32_t adresse) {
  paires_.erase({identifiant, adresse});
  // Its recent failures still slow the answers down.
  if (auto it = identifiants_.find(identifiant); it != identifiants_.end()) it->second.echecs = 0;
}

bool LimiteConnexions::lever(const std::string& identifiant) {
  auto it = identifiants_.find(identifiant);
  if (it == identifiants_.end() || !it->second.verrouille) return false;
  // The whole entry goes, `recents` included, so the delay restarts from zero.
  identifiants_.erase(it);
  // Its pairs go too, so that the real device is not held back by a guest's failures.
  for (auto p = paires_.begin(); p != paires_.end();)
    p = p->first.first == identifiant ? paires_.erase(p) : std::next(p);
  return true;
}

json LimiteConnexions::verrous() const {
  std::vector<std::pair<std::int64_t, json>> liste;
  for (const auto& [identifiant, e] : identifiants_)
    if (e.verrouille)
      liste.emplace_back(e.verrouille_le_ms, json{{"identifiant", identifiant},
                                                  {"echecs", e.echecs},
                                                  {"verrouille_le_ms", e.verrouille_le_ms},
                                                  {"compte_existant", e.compte_existant}});
  // Stable, so locks with the same time stay in identifier order.
  std::stable_sort(liste.begin(), liste.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  json sortie = json::array();
  for (auto& [quand, v] : liste) sortie.push_back(std::move(v));
  return sortie;
}

void LimiteConnexions::restaurer(const json& verrous) {
  if (!verrous.is_array()) return;
  for (const json& v : verrous) {
    if (!est_texte(v, "identifiant") || texte(v, "identifiant").empty()) continue;
    // Without a clear "no", a lock is an account's and never makes room.
    const json* existant = membre(v, "compte_existant");
    // Only a literal false marks an unknown identifier; anything else, absent included, counts as
    // an account.
    ParIdentifiant* e = entree(texte(v, "identifiant"), !(existant != nullptr && *existant == false));
    // With no room left, this and the remaining locks are not restored.
    if (e == nullptr) return;
    e->verrouille = true;
    std::uint64_t echecs = entier_positif(v, "echecs").value_or(kEchecsAvantVerrou);
    // A stored count is kept within [kEchecsAvantVerrou, 1000000]; absent or negative reads as
    // kEchecsAvantVerrou.
    e->echecs = static_cast<int>(std::clamp<std::uint64_t>(echecs, kEchecsAvantVerrou, 1000000));
    e->verrouille_le_ms = millisecondes(v, "verrouille_le_ms");
  }
}

}  // namespace velmor
