// The real server on 127.0.0.1, spoken to in raw HTTP: the listener, the routes end to end,
// and the connection layer (time-outs, shares per address, slow readers, stopping).

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "outils_test.h"
#include "server/commandes_wifi.h"
#include "server/fichiers_statiques.h"
#include "server/http/serveur_http.h"

namespace velmor::test {
namespace {

std::uint16_t port_au_hasard() {
  static std::mt19937 generateur(std::random_device{}());
  return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(20000, 60000)(generateur));
}

int occuper(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int un = 1;  // as the server does: old connections in TIME_WAIT do not count
  option_socket(fd, SOL_SOCKET, SO_REUSEADDR, un);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 1) != 0) {
    fermer_socket(fd);
    return -1;
  }
  return fd;
}

class ServeurReel : public testing::Test {
 protected:
  DossierTemporaire dossier;
  Horloge horloge;
  std::unique_ptr<WifiRuntime> runtime;
  std::uint16_t port = 0;

  void SetUp() override { creer(5000); }
  void creer(int delai_ms, const std::function<void(OptionsWifi&)>& regler = {}) {
    OptionsWifi options = options_test(horloge, dossier.chemin());
    options.ressources = [](std::string_view chemin) -> std::optional<FichierServi> {
      if (chemin == "index.html") return FichierServi{"<head></head>", "text/html"};
      if (chemin == "gros.js") return FichierServi{std::string(kGrosFichier, 'g'), "text/javascript"};
      return std::nullopt;
    };
    options.connexions.delai_socket_ms = delai_ms;
    if (regler) regler(options);
    runtime = std::make_unique<WifiRuntime>(std::move(options));
  }
  static constexpr std::size_t kGrosFichier = 8 << 20;
  // The Host line a browser on this machine sends.
  std::string hote() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }
  json demarrer(std::uint16_t demande, const json& snapshot = snapshot_exemple()) {
    json statut = demarrer_serveur_wifi(*runtime, {{"port", demande}, {"snapshotJson", snapshot.dump()}}).valeur();
    port = statut["port"];
    return statut;
  }
  std::string ouvrir_session(const std::string& identifiant) {
    std::string corps = identifiants(identifiant).dump();
    ReponseBrute r = http(
        port, "POST /api/wifi/login HTTP/1.1\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps);
    EXPECT_EQ(r.statut, 200) << r.corps;
    return json::parse(r.corps)["token"];
  }
};

TEST_F(ServeurReel, AnswersOverHttpFromStartToPull) {
  json statut = demarrer(port_au_hasard());
  EXPECT_EQ(statut["actif"], true);
  EXPECT_EQ(statut["url_base"], "http://" + statut["ip"].get<std::string>() + ":" + std::to_string(port));

  ReponseBrute info = http(port, "GET /api/wifi/info HTTP/1.1\r\n\r\n");
  std::string corps_attendu = json{
      {"mode_principal", true},
      {"app_nom", "VELMOR Kadro Pro"},
      {"app_version", "1.0.0"},
      {"structure_nom", "Maquis Le Baobab"},
      {"revision", 2},
      {"heure_ms", horloge()}}.dump();
  EXPECT_EQ(info.tete, "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                           std::to_string(corps_attendu.size()) +
                           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(info.corps, corps_attendu);

  struct Cas {
    std::string requete;
    int statut;
    std::string corps;
  } cas[] = {
      {"OPTIONS /api/wifi/mutate HTTP/1.1\r\nOrigin: http://x\r\n\r\n", 204, ""},
      {"GET /api/wifi/login HTTP/1.1\r\n\r\n", 200, "<head>" + std::string(kMarqueurSecondaire) + "</head>"},
      {"GET /rejoindre-equipe?invite=ABC123 HTTP/1.1\r\n\r\n", 200,
       "<head>" + std::string(kMarqueurSecondaire) + "</head>"},
      {"PUT /api/wifi/info HTTP/1.1\r\n\r\n", 405, "Method Not Allowed"},
      {"GET /assets/../../etc/passwd.js HTTP/1.1\r\n\r\n", 404, "Not Found"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.requete);
    ReponseBrute r = http(port, c.requete);
    EXPECT_EQ(r.statut, c.statut);
    EXPECT_EQ(r.corps, c.corps);
    EXPECT_EQ(r.tete.find("Access-Control"), std::string::npos);
  }

  std::string jeton = ouvrir_session("caisse bar");
  ReponseBrute snapshot = http(port, "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer " + jeton + "\r\n\r\n");
  ASSERT_EQ(snapshot.statut, 200);
  EXPECT_EQ(json::parse(snapshot.corps)["tables"], snapshot_exemple()["tables"]);

  std::string mutation =
      json{{"type", "upsert"}, {"table", "tables_additions"}, {"op_uuid", "op-1"}, {"record", {{"id", "n1"}}}}.dump();
  ReponseBrute ecrit = http(port, "POST /api/wifi/mutate HTTP/1.1\r\nauthorization: bearer " + jeton +
                                      "\r\nContent-Length: " + std::to_string(mutation.size()) + "\r\n\r\n" + mutation);
  EXPECT_EQ(ecrit.statut, 200) << ecrit.corps;
  json tire = tirer_mutations_wifi(*runtime, json::object()).valeur();
  ASSERT_EQ(tire["mutations"].size(), 1u);
  EXPECT_EQ(tire["mutations"][0]["utilisateur"], "Caisse Bar");
  EXPECT_EQ(tire["sessions"].size(), 1u);
}

TEST_F(ServeurReel, HeadSentInSmallPacketsIsAssembled) {
  demarrer(port_au_hasard());
  int fd = connecter(port);
  ASSERT_GE(fd, 0);
  int un = 1;
  option_socket(fd, IPPROTO_TCP, TCP_NODELAY, un);
  std::string requete = "GET /api/wifi/salt?identifiant=Caisse%20Bar HTTP/1.1\r\n" + hote() + "\r\n";
  for (std::size_t i = 0; i < requete.size(); i += 3) {
    envoyer(fd, std::string_view(requete).substr(i, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ReponseBrute r = decouper(lire_tout(fd));
  fermer_socket(fd);
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(json::parse(r.corps)["a_mot_de_passe"], true);
}

TEST_F(ServeurReel, HeadThatNeverEndsIsClosedWithoutAnswerAfterTheTimeOut) {
  creer(200);
  demarrer(port_au_hasard());
  int fd = connecter(port);
  ASSERT_GE(fd, 0);
  envoyer(fd, "GET / HTTP/1.1\r\nHost: x\r\n");
  EXPECT_EQ(lire_tout(fd), "");
  fermer_socket(fd);
  // The server is still there for the next one.
  EXPECT_EQ(http(port, "GET /api/wifi/info HTTP/1.1\r\n\r\n").statut, 200);
}

TEST_F(ServeurReel, ClosingTheHostEndsOpenConnections) {
  creer(60000);
  demarrer(port_au_hasard());
  int muet = connecter(port);
  ASSERT_GE(muet, 0);
  envoyer(muet, "GET / HTTP/1.1\r\n");
  EXPECT_EQ(http(port, "GET /api/wifi/info HTTP/1.1\r\n\r\n").statut, 200);  // threads stay ready
  runtime.reset();  // returns without waiting for the silent client's time-out
  EXPECT_EQ(lire_tout(muet), "");
  fermer_socket(muet);
}

TEST_F(ServeurReel, TakenPortsFallBackToTheNineNextThenToAFreeOne) {
  std::uint16_t base = 0;
  std::vector<int> occupes;
  for (int essai = 0; essai < 50 && base == 0; ++essai) {
    std::uint16_t b = port_au_hasard();
    for (int i = 0; i < 10; ++i) {
      int fd = occuper(static_cast<std::uint16_t>(b + i));
      if (fd < 0) break;
      occupes.push_back(fd);
    }
    if (occupes.size() == 10)
      base = b;
    else
      for (int fd : std::exchange(occupes, {})) fermer_socket(fd);
  }
  ASSERT_NE(base, 0);

  fermer_socket(occupes[4]);
  EXPECT_EQ(demarrer(base)["port"], base + 4);
  arreter_serveur_wifi(*runtime, json::object()).valeur();
  occupes[4] = occuper(static_cast<std::uint16_t>(base + 4));
  ASSERT_GE(occupes[4], 0);

  json statut = demarrer(base);
  EXPECT_TRUE(port < base || port >= base + 10) << port;
  EXPECT_EQ(statut["url_base"].get<std::string>().substr(statut["url_base"].get<std::string>().rfind(':') + 1),
            std::to_string(port));
  EXPECT_EQ(http(port, "GET /api/wifi/info HTTP/1.1\r\n\r\n").statut, 200);
  for (int fd : occupes) fermer_socket(fd);
}

TEST_F(ServeurReel, PortZeroMeansTheDefaultPort) {
  int essai = occuper(47820);
  if (essai < 0) GTEST_SKIP() << "47820 is taken on this machine";
  fermer_socket(essai);
  EXPECT_EQ(demarrer(0)["port"], 47820);
}

TEST_F(ServeurReel, StartingTwiceKeepsOneListenerAndStoppingKeepsTheState) {
  demarrer(port_au_hasard());
  std::uint16_t premier = port;
  std::string jeton = ouvrir_session("gerant");
  runtime->etat.mutations.push_back({{"op_uuid", "en-attente"}});

  // Running: the snapshot and the state file apply, no second listener.
  json fichier = json::parse(std::ifstream(runtime->fichier_etat()));
  fichier["revision"] = 500;
  std::ofstream(runtime->fichier_etat()) << fichier.dump();
  json statut = demarrer(port_au_hasard());
  EXPECT_EQ(port, premier);
  EXPECT_EQ(statut["revision"], 500);
  EXPECT_EQ(statut["sessions"].size(), 1u);

  EXPECT_TRUE(arreter_serveur_wifi(*runtime, json::object()).valeur().is_null());
  EXPECT_EQ(connecter(premier), -1);  // listener closed on return
  EXPECT_EQ(etat_serveur_wifi(*runtime, json::object()).valeur()["url_base"], "");
  // Not JSON: ignored, the server starts with the state it had.
  json relance = demarrer_serveur_wifi(*runtime, {{"port", premier}, {"snapshotJson", "pas du json"}}).valeur();
  port = relance["port"];
  EXPECT_EQ(relance["revision"], 500);
  EXPECT_EQ(runtime->etat.mutations.size(), 1u);
  ReponseBrute r = http(port, "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer " + jeton + "\r\n\r\n");
  EXPECT_EQ(r.statut, 200);
}

// A phone reading a large snapshot slowly must not keep the state locked: the answer is
// built under the mutex and written after it is released.
TEST_F(ServeurReel, ASlowReaderDoesNotHoldTheStateLocked) {
  demarrer(port_au_hasard());
  {
    std::lock_guard verrou(runtime->verrou);
    json& lignes = runtime->etat.tables["clients_habitues"] = json::array();
    for (int i = 0; i < 200; ++i) lignes.push_back({{"id", i}, {"texte", std::string(32000, 'x')}});
    runtime->etat.invalider_cache();  // 6.4 MB: more than both socket buffers can hold
  }
  std::string jeton = ouvrir_session("caisse bar");

  int fd = connecter(port, 4096);
  ASSERT_GE(fd, 0);
  envoyer(fd, "GET /api/wifi/snapshot HTTP/1.1\r\n" + hote() + "Authorization: Bearer " + jeton + "\r\n\r\n");
  // The answer is being written (encoding 6.4 MB takes long under ThreadSanitizer on a busy machine).
  char octet;
  ssize_t lu = -1;
  for (int essai = 0; essai < 6 && lu < 0; ++essai) lu = ::recv(fd, &octet, 1, MSG_PEEK);
  ASSERT_EQ(lu, 1);

  ASSERT_TRUE(runtime->verrou.try_lock());
  runtime->verrou.unlock();
  EXPECT_EQ(etat_serveur_wifi(*runtime, json::object()).valeur()["actif"], true);
  fermer_socket(fd);
}

// Whether the server closed `fd` within `ms` milliseconds (end of stream or reset).
bool fermee_par_le_serveur(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, ms) != 1) return false;
  char octet;
  return ::recv(fd, &octet, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
}

constexpr std::uint32_t kLocal2 = 0x7F000002, kLocal3 = 0x7F000003, kLocal4 = 0x7F000004;

// Connections from `depuis` whose head never ends.
std::vector<int> tenir(std::uint16_t port, std::uint32_t depuis, int nombre) {
  std::vector<int> tenues;
  for (int i = 0; i < nombre; ++i) {
    int fd = connecter(port, 0, depuis);
    if (fd < 0) break;
    envoyer(fd, "GET / HTTP/1.1\r\n");
    tenues.push_back(fd);
  }
  return tenues;
}

bool attendre_ouvertes(WifiRuntime& runtime, std::size_t n) {
  for (int i = 0; i < 500 && runtime.serveur->ouvertes() != n; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return runtime.serveur->ouvertes() == n;
}

// One device floods from its address: it keeps its share, the others are served at once.
TEST_F(ServeurReel, AFloodingAddressHoldsItsShareAndAnotherIsServed) {
  creer(60000, [](OptionsWifi& o) { o.connexions.delai_requete_ms = 60000; });
  demarrer(port_au_hasard());
  ASSERT_EQ(runtime->options.connexions.par_adresse, 16u);
  std::vector<int> tenues = tenir(port, kLocal2, 300);
  ASSERT_EQ(tenues.size(), 300u);
  ASSERT_TRUE(attendre_ouvertes(*runtime, 16));
  // Over its share: closed unanswered at once.
  int refusee = connecter(port, 0, kLocal2);
  envoyer(refusee, "GET /api/wifi/info HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(fermee_par_le_serveur(refusee, 5000));
  fermer_socket(refusee);

  auto debut = std::chrono::steady_clock::now();
  ReponseBrute r = http(port, "GET /api/wifi/info HTTP/1.1\r\n\r\n", 0x7F000001);
  EXPECT_EQ(r.statut, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(1));
  for (int fd : tenues) fermer_socket(fd);
}

// At the total cap a newcomer takes the oldest waiting slot of the address holding the most.
TEST_F(ServeurReel, AtTheTotalCapANewcomerTakesASlotFromTheLargestHolder) {
  creer(60000, [](OptionsWifi& o) {
    o.connexions.delai_requete_ms = 60000;
    o.connexions.max = 8;
    o.connexions.par_adresse = 5;
  });
  demarrer(port_au_hasard());
  std::vector<int> de2 = tenir(port, kLocal2, 5);
  ASSERT_TRUE(attendre_ouvertes(*runtime, 5));
  std::vector<int> de3 = tenir(port, kLocal3, 3);
  ASSERT_TRUE(attendre_ouvertes(*runtime, 8));

  EXPECT_EQ(http(port, "GET /api/wifi/info HTTP/1.1\r\n\r\n", kLocal4).statut, 200);
  EXPECT_TRUE(fermee_par_le_serveur(de2[0], 5000));  // the oldest of the largest holder
  for (std::size_t i = 1; i < de2.size(); ++i) EXPECT_FALSE(fermee_par_le_serveur(de2[i], 0));
  for (int fd : de3) EXPECT_FALSE(fermee_par_le_serveur(fd, 0));
  // Even shares: .2 and .3 hold 4 each. A fifth from .2 finds nobody holding more than it
  // would, and is closed; a newcomer from elsewhere is still served.
  ASSERT_TRUE(attendre_ouvertes(*runtime, 7));
  std::vector<int> encore = tenir(port, kLocal3, 1);
  ASSERT_TRUE(attendre_ouvertes(*runtime, 8));
  int refusee = connecter(port, 0, kLocal2);
  envoyer(refusee, "GET /api/wifi/info HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(fermee_par_le_serveur(refusee, 5000));
  EXPECT_EQ(lire_tout(refusee), "");
  fermer_socket(refusee);
  EXPECT_EQ(http(port, "GET /api/wifi/info HTTP/1.1\r\n\r\n", kLocal4).statut, 200);
  for (auto* v : {&de2, &de3, &encore})
    for (int fd : *v) fermer_socket(fd);
}

// A client reading its answer a little at a time is cut once the minimum rate is missed.
TEST_F(ServeurReel, AnAnswerReadTooSlowlyIsCutAtItsDeadline) {
  creer(60000, [](OptionsWifi& o) {
    o.connexions.delai_requete_ms = 200;
    o.connexions.debit_min_octets_s = 8 << 20;  // the 8 MiB file must leave within about 1.2 s
  });
  demarrer(port_au_hasard());
  int fd = connecter(port, 4096);
  envoyer(fd, "GET /gros.js HTTP/1.1\r\n" + hote() + "\r\n");
  // The server lets go of it while the client is still far from the end (what the system
  // has already queued keeps flowing after that).
  std::size_t recus = 0;
  char tampon[4096];
  auto debut = std::chrono::steady_clock::now();
  while (runtime->serveur->ouvertes() > 0 && std::chrono::steady_clock::now() - debut < std::chrono::seconds(10)) {
    ssize_t n = ::recv(fd, tampon, sizeof tampon, 0);
    if (n <= 0) break;
    recus += static_cast<std::size_t>(n);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(3));
  EXPECT_LT(recus, kGrosFichier / 2);
  fermer_socket(fd);
  EXPECT_TRUE(attendre_ouvertes(*runtime, 0));
}

// What the head alone settles is answered before the body is read, and the answer can be
// read whole while the client is still sending.
TEST_F(ServeurReel, LargeBodiesOnSmallRoutesAndChangesWithoutSessionAreRefusedOnTheirHead) {
  demarrer(port_au_hasard());
  auto tete_seule = [&](std::string chemin, std::string jeton) {
    int fd = connecter(port);
    std::string tete = "POST " + chemin + " HTTP/1.1\r\n" + hote() + "Content-Length: 1048576\r\n";
    if (!jeton.empty()) tete += "Authorization: Bearer " + jeton + "\r\n";
    envoyer(fd, tete + "\r\n" + std::string(30000, '{'));
    ReponseBrute r = decouper(lire_tout(fd));
    fermer_socket(fd);
    return r;
  };
  for (const char* chemin : {"/api/wifi/login", "/api/wifi/rejoindre", "/api/wifi/logout"}) {
    SCOPED_TRACE(chemin);
    ReponseBrute r = tete_seule(chemin, "");
    ASSERT_EQ(r.statut, 413);
    EXPECT_NE(r.tete.find("HTTP/1.1 413 Payload Too Large\r\n"), std::string::npos);
    EXPECT_EQ(json::parse(r.corps)["erreur"], "Requête trop volumineuse pour ce serveur.");
  }
  ReponseBrute sans = tete_seule("/api/wifi/mutate", std::string(64, 'z'));
  ASSERT_EQ(sans.statut, 401);
  EXPECT_EQ(json::parse(sans.corps)["erreur"], "Session inconnue ou expirée.");

  // With a session, the body is awaited and the change applied.
  std::string jeton = ouvrir_session("gerant");
  std::string corps =
      json{{"type", "upsert"}, {"table", "carte_boissons"}, {"op_uuid", "op-lent"}, {"record", {{"id", "r7"}}}}.dump();
  int fd = connecter(port);
  envoyer(fd, "POST /api/wifi/mutate HTTP/1.1\r\n" + hote() + "Authorization: Bearer " + jeton +
                  "\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  envoyer(fd, corps);
  ReponseBrute r = decouper(lire_tout(fd));
  fermer_socket(fd);
  EXPECT_EQ(r.statut, 200) << r.corps;
  // 16 KiB is still read on a small route.
  std::string petit = identifiants("gerant").dump();
  petit += std::string(16384 - petit.size(), ' ');
  EXPECT_EQ(http(port, "POST /api/wifi/login HTTP/1.1\r\nContent-Length: 16384\r\n\r\n" + petit).statut, 200);
}

// A guest guessing the manager's PIN from other addresses slows his sign-in, never refuses it.
TEST_F(ServeurReel, GuessingFromOtherAddressesDelaysTheRightPinWithoutRefusingIt) {
  demarrer(port_au_hasard());
  auto connexion = [&](std::string pin, std::uint32_t depuis) {
    std::string corps = identifiants("gerant", pin).dump();
    return http(port, "POST /api/wifi/login HTTP/1.1\r\nContent-Length: " + std::to_string(corps.size()) +
                          "\r\n\r\n" + corps,
                depuis);
  };
  for (std::uint32_t depuis : {kLocal2, kLocal3})
    for (int i = 0; i < 5; ++i) EXPECT_EQ(connexion(std::string(64, 'f'), depuis).statut, 401);
  EXPECT_NE(json::parse(connexion(std::string(64, 'a'), kLocal2).corps)["erreur"].get<std::string>().find(
                "Trop de tentatives incorrectes depuis cet appareil"),
            std::string::npos);
  auto debut = std::chrono::steady_clock::now();
  EXPECT_EQ(connexion(std::string(64, 'a'), 0x7F000001).statut, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(500));
}

// Each byte comes well within the socket time-out, but the request as a whole is late.
TEST_F(ServeurReel, ARequestIsCutAtItsDeadlineHoweverItsBytesTrickleIn) {
  creer(60000, [](OptionsWifi& o) { o.connexions.delai_requete_ms = 300; });
  demarrer(port_au_hasard());
  // A head that never ends: closed without answer.
  int tete = connecter(port);
  envoyer(tete, "GET / HTTP/1.1\r\nX-Lent: ");
  for (int i = 0; i < 500 && !fermee_par_le_serveur(tete, 0); ++i) {
    envoyer(tete, "a");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fermee_par_le_serveur(tete, 0));
  fermer_socket(tete);

  // A body that stops short: at the deadline it is refused, never handed on cut.
  int corps = connecter(port);
  envoyer(corps, "POST /api/wifi/login HTTP/1.1\r\n" + hote() + "Content-Length: 1000\r\n\r\n{\"identifiant\":\"patron");
  ReponseBrute r = decouper(lire_tout(corps));
  fermer_socket(corps);
  ASSERT_EQ(r.statut, 400);
  EXPECT_EQ(json::parse(r.corps)["erreur"], "Corps de requête incomplet.");
}

// Devices that ask for a large file and read nothing hold their connection, not a thread.
TEST_F(ServeurReel, ClientsThatDoNotReadTheirAnswerHoldNoThread) {
  creer(60000);
  demarrer(port_au_hasard());
  std::vector<int> muets;
  for (int i = 0; i < 12; ++i) {
    int fd = connecter(port, 4096);
    ASSERT_GE(fd, 0);
    envoyer(fd, "GET /gros.js HTTP/1.1\r\n" + hote() + "\r\n");
    muets.push_back(fd);
  }
  for (int fd : muets) {
    char octet;
    ASSERT_EQ(::recv(fd, &octet, 1, MSG_PEEK), 1);  // its answer is being written
  }
  for (int i = 0; i < 20; ++i) EXPECT_EQ(http(port, "GET /api/wifi/info HTTP/1.1\r\n\r\n").statut, 200);

  // Read at last, each answer is whole. All at once: read one after the other, the last ones
  // would wait past the socket time-out where the system buffers little (Wine).
  std::vector<ReponseBrute> reponses(muets.size());
  std::vector<std::thread> lecteurs;
  for (std::size_t i = 0; i < muets.size(); ++i)
    lecteurs.emplace_back([&, i] { reponses[i] = decouper(lire_tout(muets[i])); });
  for (auto& l : lecteurs) l.join();
  for (std::size_t i = 0; i < muets.size(); ++i) {
    fermer_socket(muets[i]);
    EXPECT_EQ(reponses[i].statut, 200);
    EXPECT_EQ(reponses[i].corps.size(), kGrosFichier);
  }
}

TEST_F(ServeurReel, StoppingLetsAcceptedConnectionsFinish) {
  demarrer(port_au_hasard());
  int fd = connecter(port);
  envoyer(fd, "GET /api/wifi/in");
  for (int i = 0; i < 500 && runtime->serveur->ouvertes() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(runtime->serveur->ouvertes(), 1u);  // accepted, still reading
  arreter_serveur_wifi(*runtime, json::object()).valeur();
  EXPECT_EQ(connecter(port), -1);
  envoyer(fd, "fo HTTP/1.1\r\n" + hote() + "\r\n");
  EXPECT_EQ(decouper(lire_tout(fd)).statut, 200);
  fermer_socket(fd);
  // And a new start serves again.
  demarrer(port);
  EXPECT_EQ(http(port, "GET /api/wifi/info HTTP/1.1\r\n\r\n").statut, 200);
}

// Phones replaying their queue at once after a lost answer, while the principal pulls:
// each change applies once and reaches the principal once.
TEST_F(ServeurReel, ConcurrentRepeatsOfTheSameChangesApplyEachOnce) {
  demarrer(port_au_hasard());
  std::string jeton = ouvrir_session("gerant");
  std::uint64_t revision = etat_serveur_wifi(*runtime, json::object()).valeur()["revision"];
  constexpr int kFils = 8, kParFil = 30, kOperations = 40;
  std::vector<std::vector<ReponseBrute>> reponses(kFils);
  std::vector<std::thread> fils;
  for (int f = 0; f < kFils; ++f) {
    fils.emplace_back([&, f] {
      for (int i = 0; i < kParFil; ++i) {
        int k = (f * 7 + i) % kOperations;
        json corps = k % 5 == 4 ? json{{"type", "delete"}, {"id", "r" + std::to_string(k)}}
                                : json{{"type", "upsert"}, {"record", {{"id", "r" + std::to_string(k)}}}};
        corps["table"] = kTablesExemple[k % 5];
        corps["op_uuid"] = "op-" + std::to_string(k);
        std::string texte = corps.dump();
        reponses[f].push_back(http(port, "POST /api/wifi/mutate HTTP/1.1\r\nAuthorization: Bearer " + jeton +
                                             "\r\nContent-Length: " + std::to_string(texte.size()) + "\r\n\r\n" +
                                             texte));
      }
    });
  }
  std::atomic<bool> fini{false};
  std::multiset<std::string> ops;
  std::thread principal([&] {
    json confirmes = json::array();  // as the window does: what the last pull gave, once stored
    while (true) {
      bool dernier = fini.load();  // one more pull after the devices are done
      json tire = tirer_mutations_wifi(*runtime, {{"confirmes", confirmes}}).valeur();
      confirmes = json::array();
      for (const json& m : tire["mutations"]) {
        ops.insert(m["op_uuid"].get<std::string>());
        confirmes.push_back(m["op_uuid"]);
      }
      if (dernier) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (auto& t : fils) t.join();
  fini = true;
  principal.join();

  int appliquees = 0;
  for (const auto& liste : reponses) {
    for (const ReponseBrute& r : liste) {
      ASSERT_EQ(r.statut, 200) << r.corps;
      if (!json::parse(r.corps).value("idempotent", false)) ++appliquees;
    }
  }
  EXPECT_EQ(appliquees, kOperations);
  EXPECT_EQ(ops.size(), static_cast<std::size_t>(kOperations));
  EXPECT_EQ(std::set<std::string>(ops.begin(), ops.end()).size(), ops.size());
  EXPECT_EQ(etat_serveur_wifi(*runtime, json::object()).valeur()["revision"], revision + kOperations);
  std::lock_guard verrou(runtime->verrou);
  for (int k = 0; k < kOperations; ++k) {
    if (k % 5 == 4) continue;  // deleted
    int ecrits = 0;
    for (const json& ligne : runtime->etat.tables[kTablesExemple[k % 5]]) {
      if (ligne["id"] != "r" + std::to_string(k)) continue;
      ++ecrits;
      EXPECT_EQ(ligne["version_enregistrement"], 1) << ligne;
    }
    EXPECT_EQ(ecrits, 1) << k;
  }
}

// Only names of this server are answered: another name that resolves here (DNS rebinding)
// gets 421 and nothing runs, not even a sign-in with the right PIN.
TEST_F(ServeurReel, OnlyTheServersOwnHostIsAnswered) {
  json statut = demarrer(port_au_hasard());
  std::string annoncee = statut["ip"];
  std::string p = std::to_string(port);
  std::string corps = identifiants("gerant").dump();
  auto connexion = [&](const std::string& hote) {
    return http(port, "POST /api/wifi/login HTTP/1.1\r\nHost: " + hote + "\r\nContent-Length: " +
                          std::to_string(corps.size()) + "\r\n\r\n" + corps);
  };
  for (std::string hote : std::vector<std::string>{"evil.example", "evil.example:" + p, "127.0.0.1",
                                                  "127.0.0.1:" + std::to_string(port + 1),
                           "192.0.2.1:" + p}) {
    SCOPED_TRACE(hote);
    ReponseBrute r = connexion(hote);
    ASSERT_EQ(r.statut, 421);
    EXPECT_NE(r.tete.find("HTTP/1.1 421 Misdirected Request\r\n"), std::string::npos);
    EXPECT_EQ(json::parse(r.corps), (json{{"ok", false}, {"erreur", "Adresse non reconnue par ce serveur."}}));
    EXPECT_EQ(http(port, "GET / HTTP/1.1\r\nHost: " + hote + "\r\n\r\n").statut, 421);
  }
  EXPECT_EQ(tirer_mutations_wifi(*runtime, json::object()).valeur()["sessions"].size(), 0u);
  for (std::string hote : std::vector<std::string>{"127.0.0.1:" + p, "localhost:" + p, "LOCALHOST:" + p, annoncee + ":" + p}) {
    SCOPED_TRACE(hote);
    EXPECT_EQ(connexion(hote).statut, 200);
  }
}

// What a strict reader refuses is answered with its status and read whole, never reset.
TEST_F(ServeurReel, AmbiguousOrOversizedRequestsAreRefusedOnTheWire) {
  demarrer(port_au_hasard());
  std::string jeton = ouvrir_session("gerant");
  std::string session = "Authorization: Bearer " + jeton + "\r\n";
  std::string changement =
      json{{"type", "upsert"}, {"table", "carte_boissons"}, {"op_uuid", "op-x"}, {"record", {{"id", "rx"}}}}.dump();
  std::string longueur = "Content-Length: " + std::to_string(changement.size()) + "\r\n";
  struct Cas {
    std::string requete;
    int statut;
  } cas[] = {
      {"POST /api/wifi/mutate HTTP/1.1\r\n" + hote() + session + longueur + "Transfer-Encoding: chunked\r\n\r\n" +
           changement,
       400},
      {"POST /api/wifi/mutate HTTP/1.1\r\n" + hote() + session + longueur + "Content-Length: 5\r\n\r\n" + changement,
       400},
      {"POST /api/wifi/mutate HTTP/1.1\r\n" + hote() + session + "Content-Length: -1\r\n\r\n" + changement, 400},
      {"GET /api/wifi/info HTTP/1.1\n" + hote() + "\n", 400},
      {"GET /api/wifi/info HTTP/1.1\r\n" + hote() + "X-Plie: a\r\n  b\r\n\r\n", 400},
      {"GET /api/wifi/info HTTP/1.1\r\n" + hote() + "X: " + std::string(70 * 1024, 'a') + "\r\n\r\n", 431},
      // Over the route's limit: refused, never cut to it.
      {"POST /api/wifi/mutate HTTP/1.1\r\n" + hote() + session + "Content-Length: 4194305\r\n\r\n" +
           std::string(1 << 20, ' '),
       413},
      {"GET /api/wifi/info HTTP/1.1\r\n" + hote() + "Content-Length: 3\r\n\r\nabc", 413},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.requete.substr(0, 100));
    ReponseBrute r = http(port, c.requete);
    ASSERT_EQ(r.statut, c.statut) << r.tete;
    EXPECT_FALSE(json::parse(r.corps)["erreur"].get<std::string>().empty());
  }
  // None of them reached the state; the well-formed change does.
  EXPECT_EQ(tirer_mutations_wifi(*runtime, json::object()).valeur()["mutations"].size(), 0u);
  EXPECT_EQ(http(port, "POST /api/wifi/mutate HTTP/1.1\r\n" + session + longueur + "\r\n" + changement).statut, 200);
}

}  // namespace
}  // namespace velmor::test
