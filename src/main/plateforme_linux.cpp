// Linux: xdg-open for default handlers, flock for the single-instance lock.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "plateforme.h"

extern char** environ;

namespace velmor {

Resultat<> ouvrir_avec_gestionnaire(const std::string& cible) {
  // An argument vector, never a shell: the target cannot become a command.
  std::string programme = "xdg-open";
  char* argv[] = {programme.data(), const_cast<char*>(cible.c_str()), nullptr};
  // The handler (often a browser) may outlive us: it must not keep our sockets or files.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int code = posix_spawnp(&pid, programme.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (code != 0) return echec(std::generic_category().message(code));
  // Reap it off the event thread so it never lingers as a zombie.
  std::thread([pid] {
    int statut = 0;
    while (waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

Resultat<> creer_dossier_prive(const std::filesystem::path& dossier) {
  std::error_code code;
  std::filesystem::create_directories(dossier, code);
  // Its store, state file and lock are the user's business only.
  if (!code) std::filesystem::permissions(dossier, std::filesystem::perms::owner_all, code);
  if (code) return echec(code.message());
  return {};
}

Resultat<std::optional<VerrouInstance>> VerrouInstance::prendre(const std::filesystem::path& dossier) {
  const auto chemin = dossier / "velmor-kadro-pro.lock";
  const int fd = ::open(chemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return echec(std::generic_category().message(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return std::optional<VerrouInstance>();
    return echec(std::generic_category().message(code));
  }
  return std::optional<VerrouInstance>(VerrouInstance(fd));
}

VerrouInstance::VerrouInstance(VerrouInstance&& autre) noexcept : descripteur_(autre.descripteur_) {
  autre.descripteur_ = -1;
}

VerrouInstance::~VerrouInstance() {
  if (descripteur_ >= 0) ::close(static_cast<int>(descripteur_));
}

bool amener_instance_au_premier_plan(const std::filesystem::path&) { return false; }

void signaler_erreur_demarrage(const std::string&) {}

void retirer_variables_inspecteur() {
  ::unsetenv("WEBKIT_INSPECTOR_SERVER");
  ::unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

}  // namespace velmor
