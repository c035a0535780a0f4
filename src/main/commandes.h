#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmor {

// Thrown by a host command to reject the page's call with this French text.
struct RefusCommande : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class TypeArgument { texte, booleen, port };

struct Argument {
  std::string nom;
  TypeArgument type;
};

using ExecutionCommande = std::function<nlohmann::json(const nlohmann::json& args)>;

// Either the command's JSON answer or the text the page's promise is rejected with.
struct ResultatCommande {
  std::variant<nlohmann::json, std::string> valeur;
  bool ok() const { return valeur.index() == 0; }
  const nlohmann::json& reponse() const { return std::get<0>(valeur); }
  const std::string& erreur() const { return std::get<1>(valeur); }
};

// Maps command names to their code. Arguments are checked against the declared list
// before any command code runs; arguments not declared are ignored.
class TableCommandes {
 public:
  void ajouter(std::string nom, std::vector<Argument> arguments, ExecutionCommande execution);

  bool contient(std::string_view nom) const;

  // Never throws: every failure, including a command's exception, becomes a rejection text.
  // An object answer is handed over as its JSON text, which the page parses.
  ResultatCommande appeler(std::string_view nom, const nlohmann::json& args) const;

 private:
  struct Commande {
    std::vector<Argument> arguments;
    ExecutionCommande execution;
  };
  std::map<std::string, Commande, std::less<>> commandes_;
};

}  // namespace velmor
