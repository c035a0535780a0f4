#pragma once
// The one way native code fails: a function answers a value or an error, a French text
// the user may read, with an HTTP status where one applies. Exceptions stay where a
// library throws, caught at one boundary per thread and turned into an Erreur there.
//
//   Resultat<Ecoute> r = ouvrir_ecoute(port, adresse);
//   if (!r) return r.erreur();
//   utiliser(*r);

#include <string>
#include <utility>
#include <variant>

namespace velmor {

struct Erreur {
  std::string message;
  // The HTTP status where the error goes back to a device; 0 elsewhere.
  int statut = 0;
};

template <class T = void>
class [[nodiscard]] Resultat {
 public:
  Resultat(T valeur) : contenu_(std::in_place_index<0>, std::move(valeur)) {}
  Resultat(Erreur erreur) : contenu_(std::in_place_index<1>, std::move(erreur)) {}

  bool ok() const { return contenu_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& valeur() & { return std::get<0>(contenu_); }
  const T& valeur() const& { return std::get<0>(contenu_); }
  T&& valeur() && { return std::get<0>(std::move(contenu_)); }
  T& operator*() & { return valeur(); }
  const T& operator*() const& { return valeur(); }
  T&& operator*() && { return std::move(*this).valeur(); }
  T* operator->() { return &valeur(); }
  const T* operator->() const { return &valeur(); }

  const Erreur& erreur() const { return std::get<1>(contenu_); }

 private:
  std::variant<T, Erreur> contenu_;
};

// Success without a value.
template <>
class [[nodiscard]] Resultat<void> {
 public:
  Resultat() = default;
  Resultat(Erreur erreur) : erreur_(std::move(erreur)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Erreur& erreur() const { return erreur_; }

 private:
  Erreur erreur_;
  bool ok_ = true;
};

inline Erreur echec(std::string message, int statut = 0) { return Erreur{std::move(message), statut}; }

}  // namespace velmor
