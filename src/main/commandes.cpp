/*
 * Checks a call against its command's declared arguments before running it. appeler finds the
 * command by name and takes null arguments as an empty object. It then tests each declared
 * argument in order with type_accepte and stops at the first one that is missing or of the wrong
 * type, wording the expected type through attendu. The command runs inside try, so any exception
 * becomes a rejection through refus.
 */
#include "commandes.h"

#include <utility>

namespace velmor {

namespace {

using nlohmann::json;

bool type_accepte(TypeArgument type, const json& valeur) {
  switch (type) {
    case TypeArgument::texte:
      return valeur.is_string();
    case TypeArgument::booleen:
      return valeur.is_boolean();
    case TypeArgument::port:
      // Fractions are floats in JSON and refused here, even 80.0.
      if (valeur.is_number_unsigned()) return valeur.get<std::uint64_t>() <= 65535;
      // Negative values arrive here as signed integers: -1 fails and 443 passes, while 70000 fails
      // in either branch.
      if (valeur.is_number_integer()) {
        const auto n = valeur.get<std::int64_t>();
        return n >= 0 && n <= 65535;
      }
      return false;
  }
  return false;
}

std::string attendu(TypeArgument type) {
  switch (type) {
    case TypeArgument::texte:
      return "un texte";
    case TypeArgument::booleen:
      return "un booléen";
    case TypeArgument::port:
      return "un entier de 0 à 65535";
  }
  return "";
}

Erreur refus(std::string texte) { return Erreur{std::move(texte)}; }

}  // namespace

void TableCommandes::ajouter(std::string nom, std::vector<Argument> arguments, ExecutionCommande execution) {
  commandes_[std::move(nom)] = Commande{std::move(arguments), std::move(execution)};
}

bool TableCommandes::contient(std::string_view nom) const { return commandes_.find(nom) != commandes_.end(); }

Resultat<json> TableCommandes::appeler(std::string_view nom, const json& args) const {
  const auto it = commandes_.find(nom);
  if (it == commandes_.end()) return refus("Commande inconnue : " + std::string(nom));
  const auto& commande = it->second;

  // Static so the reference recus stays valid; a call without arguments passes only when the
  // command declares none.
  static const json vide = json::object();
  const json& recus = args.is_null() ? vide : args;
  if (!recus.is_object()) return refus("Arguments invalides pour " + it->first + " : un objet est attendu");
  for (const auto& argument : commande.arguments) {
    const auto valeur = recus.find(argument.nom);
    if (valeur == recus.end()) return refus("Argument manquant pour " + it->first + " : " + argument.nom);
    if (!type_accepte(argument.type, *valeur)) {
      return refus("Argument invalide pour " + it->first + " : " + argument.nom + " doit être " +
                   attendu(argument.type));
    }
  }

  try {
    Resultat<json> resultat = commande.execution(recus);
    if (!resultat) return resultat;
    json reponse = std::move(*resultat);
    // Only objects become text; strings, arrays, numbers and null go back as JSON values. The
    // replace handler puts U+FFFD in place of invalid UTF-8 instead of throwing.
    if (reponse.is_object()) reponse = reponse.dump(-1, ' ', false, json::error_handler_t::replace);
    return reponse;
  } catch (const std::exception& e) {
    return refus(e.what());
  } catch (...) {
    return refus("Erreur interne de la commande " + it->first);
  }
}

}  // namespace velmor
