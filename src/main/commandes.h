#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "commun/resultat.h"

namespace velmor {

enum class TypeArgument { texte, booleen, port };

struct Argument {
  std::string nom;
  TypeArgument type;
};

// A command's JSON answer, or the text the page's promise is rejected with.
using ExecutionCommande = std::function<Resultat<nlohmann::json>(const nlohmann::json& args)>;

// Maps command names to their code. Arguments are checked against the declared list
// before any command code runs; arguments not declared are ignored.
class TableCommandes {
 public:
  void ajouter(std::string nom, std::vector<Argument> arguments, ExecutionCommande execution);

  bool contient(std::string_view nom) const;

  // Never throws: every failure, including an exception a library throws within a command,
  // becomes a rejection text. An object answer is handed over as its JSON text.
  Resultat<nlohmann::json> appeler(std::string_view nom, const nlohmann::json& args) const;

 private:
  struct Commande {
    std::vector<Argument> arguments;
    ExecutionCommande execution;
  };
  std::map<std::string, Commande, std::less<>> commandes_;
};

}  // namespace velmor
