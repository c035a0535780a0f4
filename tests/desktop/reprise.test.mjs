// Sharing comes back with the window: closed, then killed mid-evening, the window reopens with the
// sharing server on the same address and the phone carries on without the owner touching Équipe;
// when another program took that port meanwhile, the window names the new address.
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { lancerNavigateur } from '../e2e/outils.mjs';
import {
  AIDES_PAGE,
  LIRE_ARTICLES,
  PREMIER_DEMARRAGE,
  Session,
  attendre,
  creerArticle,
  partagerEtInviter,
  preparerBureau,
  processusHote,
  rejoindreEtPersonnaliser,
} from './outils.mjs';

const DEVERROUILLER = `
  await attendre(() => bouton("Déverrouiller l'application"), 'écran de déverrouillage');
  saisir('Compte', 'Awa');
  saisir('Code PIN', '482915');
  cliquer("Déverrouiller l'application");
  await attendre(() => bouton('Équipe'), 'cadre');`;

/** Holds `port` on 127.0.0.1 as another program would, dropping whoever connects. */
function occuper(port) {
  return new Promise((ok, ko) => {
    const serveur = createServer((connexion) => connexion.destroy());
    serveur.once('error', ko);
    serveur.listen(port, '127.0.0.1', () => ok(serveur));
  });
}

describe('sharing comes back with the window', () => {
  let bureau;
  let navigateur;

  before(async () => {
    bureau = await preparerBureau({ env: { VELMOR_WIFI_ECOUTE: '127.0.0.1' } });
    navigateur = await lancerNavigateur();
  });

  after(async () => {
    await navigateur?.close();
    await bureau?.fermer();
  });

  test('after a close and a kill, on the same port; elsewhere, said on home and in Équipe', async () => {
    const profil = join(bureau.tmp.chemin, 'profil');
    let principal = await Session.ouvrir(bureau.pilote, profil);
    const contexte = await navigateur.newContext({ viewport: { width: 390, height: 844 }, locale: 'fr-FR' });
    let occupant = null;
    // The window's sharing once it is on again: no one signs in first.
    const partageActif = () =>
      attendre(async () => {
        const s = JSON.parse((await principal.invoquer('etat_serveur_wifi', {})).valeur);
        return s.actif && s;
      }, 'le partage repris');
    try {
      await principal.executerAsync(`${AIDES_PAGE}${PREMIER_DEMARRAGE}`);
      const { code, port } = await partagerEtInviter(principal);
      const telephone = await contexte.newPage();
      telephone.setDefaultTimeout(30000);
      // The address the server answers for (it checks the Host it is asked for).
      await telephone.goto(`http://127.0.0.1:${port}/rejoindre-equipe?invite=${code}`);
      await rejoindreEtPersonnaliser(telephone);

      // The phone saves a record while the window is away; it reaches the window once it is back.
      await telephone.getByRole('navigation', { name: 'Modules principaux' }).getByRole('button', { name: 'Carte & Stock' }).click();
      const ferme = async (arret, nom) => {
        await arret();
        await telephone.getByText(/Hors ligne \(brouillons locaux actifs\)/).waitFor();
        await creerArticle(telephone, nom);
        principal = await Session.ouvrir(bureau.pilote, profil);
        const repris = await partageActif();
        assert.equal(repris.port, port);
        assert.equal(repris.port_occupe, undefined);
        await telephone.getByText(/Connecté au Wi-Fi équipe · Paul Mba/).waitFor();
        await attendre(async () => Object.values(await principal.executerAsync(LIRE_ARTICLES)).includes(nom), `« ${nom} » sur la fenêtre`);
      };

      await ferme(() => principal.fermer(), 'Après fermeture');
      await ferme(async () => {
        for (const pid of processusHote(profil)) process.kill(pid, 'SIGKILL');
        await attendre(() => processusHote(profil).length === 0, 'la fin du processus tué');
        // The driver's session went with the window.
        await principal.commande('DELETE', '').catch(() => undefined);
      }, 'Après arrêt brutal');

      // Another program takes the port while the window is closed: sharing moves and says so.
      await principal.fermer();
      occupant = await occuper(port);
      principal = await Session.ouvrir(bureau.pilote, profil);
      const deplace = await partageActif();
      assert.notEqual(deplace.port, port);
      assert.equal(deplace.port_occupe, port);
      const avis = `Le port ${port} est occupé : le partage Wi-Fi écoute maintenant sur ${deplace.url_base}. Les téléphones doivent rescanner le code QR.`;
      const vus = await principal.executerAsync(`${AIDES_PAGE}${DEVERROUILLER}
        const qr = () => document.querySelector('.velmor-avis-partage img[alt="QR Code du partage Wi-Fi ${deplace.url_base}"]');
        await attendre(() => texte().includes(${JSON.stringify(avis)}) && qr(), "l'avis sur l'accueil");
        cliquer('Équipe');
        await attendre(() => bouton('Arrêter le partage Wi-Fi'), 'équipe');
        return { equipe: texte().includes(${JSON.stringify(avis)}) && qr() !== null };`);
      assert.deepEqual(vus, { equipe: true });
      // The phone, still on the old address, is told where to look.
      await telephone.getByText(/Hors ligne \(brouillons locaux actifs\)/).waitFor();
      await telephone.getByText('scannez le nouveau code QR affiché sur sa fenêtre', { exact: false }).waitFor();
    } finally {
      occupant?.close();
      await contexte.close();
      if (processusHote(profil).length > 0) await principal.fermer();
    }
  });
});
