// The bar's Wi-Fi with two real parts: the desktop window as principal, a phone as Chromium
// opening the sharing server's address (not a secure context, like a phone on the LAN).
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { lancerNavigateur } from '../e2e/outils.mjs';
import {
  AIDES_PAGE,
  LIRE_ARTICLES,
  PREMIER_DEMARRAGE,
  Session,
  attendre,
  creerArticle as creerArticleSur,
  partagerEtInviter,
  preparerBureau,
  rejoindreEtPersonnaliser,
} from './outils.mjs';

const NAVIGATEUR_TELEPHONE =
  'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36';

/** The principal's journal, read from its store in chain order. */
const LIRE_JOURNAL = `
  const base = await new Promise((ok, ko) => { const r = indexedDB.open('velmor_com_velmor_kadro_pro'); r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error); });
  const entrees = await new Promise((ok, ko) => { const r = base.transaction('journal').objectStore('journal').index('horodatage').getAll(); r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error); });
  base.close();
  return entrees.map((e) => [e.utilisateur, e.action, e.cible]);`;

describe('phones on the bar Wi-Fi', () => {
  let bureau;
  let navigateur;

  before(async () => {
    bureau = await preparerBureau({ env: { VELMOR_WIFI_ECOUTE: '127.0.0.1', VELMOR_WIFI_HOTE: 'equipe.test' } });
    navigateur = await lancerNavigateur(['--host-resolver-rules=MAP equipe.test 127.0.0.1']);
  });

  after(async () => {
    await navigateur?.close();
    await bureau?.fermer();
  });

  test('a waiter joins, works online and offline, meets a conflict, and is revoked', async () => {
    const principal = await Session.ouvrir(bureau.pilote, join(bureau.tmp.chemin, 'profil'));
    const contexte = await navigateur.newContext({ viewport: { width: 390, height: 844 }, locale: 'fr-FR', userAgent: NAVIGATEUR_TELEPHONE });
    try {
      await principal.executerAsync(`${AIDES_PAGE}${PREMIER_DEMARRAGE}
        cliquer('Charger des exemples (5 modules)');
        await attendre(() => !bouton('Charger des exemples (5 modules)'), 'exemples');`);
      const { code, port } = await partagerEtInviter(principal);

      // The phone opens the link's address on the bar's network.
      const telephone = await contexte.newPage();
      telephone.setDefaultTimeout(20000);
      const erreurs = [];
      telephone.on('pageerror', (e) => erreurs.push(e));
      await telephone.goto(`http://equipe.test:${port}/rejoindre-equipe?invite=${code}`);
      assert.equal(await telephone.evaluate(() => window.isSecureContext), false);
      assert.equal(await telephone.getByLabel("Code d'invitation à 6 chiffres *").inputValue(), code);
      await rejoindreEtPersonnaliser(telephone);

      // A record made on the phone reaches the principal under the waiter's name.
      const creerArticle = (nom) => creerArticleSur(telephone, nom);
      await telephone.getByRole('navigation', { name: 'Modules principaux' }).getByRole('button', { name: 'Carte & Stock' }).click();
      await creerArticle('Poisson braisé du téléphone');
      await attendre(async () => Object.values(await principal.executerAsync(LIRE_ARTICLES)).includes('Poisson braisé du téléphone'), "l'article sur le principal");
      const journal = await principal.executerAsync(LIRE_JOURNAL);
      assert.ok(journal.some(([u, a, c]) => u === 'paul' && a === 'CREATION' && c.startsWith('carte_boissons:')), JSON.stringify(journal.slice(-3)));

      // What the owner saves appears on the phone.
      await principal.executerAsync(`${AIDES_PAGE}
        [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Carte, plats et boissons').click();
        await attendre(() => bouton('Ajouter Plat / Boisson'), 'la carte');
        cliquer('Ajouter Plat / Boisson');
        await attendre(() => champ('Plat ou boisson'), 'le formulaire');
        saisir('Plat ou boisson', 'Ndolè de la patronne');
        saisir('Stock disponible', '5');
        saisir('Seuil alerte', '1');
        saisir('Prix de vente', '3500');
        cliquer('Enregistrer');
        await attendre(() => texte().includes('Enregistrement créé avec succès.'), 'enregistré');`);
      await telephone.getByText('Ndolè de la patronne').first().waitFor();

      // The principal goes away: three changes queue, survive a reload, and replay in order once it
      // answers again. While the API is out of reach the page itself still loads (as from the
      // browser's cache), so only the API requests are cut on the phone's side.
      await contexte.route('**/api/wifi/**', (route) => route.abort('internetdisconnected'));
      await principal.executerAsync(`${AIDES_PAGE}
        cliquer('Équipe');
        await attendre(() => bouton('Arrêter le partage Wi-Fi'), 'équipe');
        cliquer('Arrêter le partage Wi-Fi');
        await attendre(() => bouton('Activer le partage Wi-Fi local'), 'arrêté');`);
      for (const nom of ['Hors ligne 1', 'Hors ligne 2', 'Hors ligne 3']) await creerArticle(nom);
      await telephone.getByText(/Hors ligne \(brouillons locaux actifs\).*3 opération\(s\) en attente/).waitFor();
      await principal.executerAsync(`${AIDES_PAGE}
        cliquer('Activer le partage Wi-Fi local');
        await attendre(() => /Actif · http/.test(texte()), 'partage actif');`);
      await telephone.reload();
      await telephone.getByText(/Hors ligne \(brouillons locaux actifs\).*3 opération\(s\) en attente/).waitFor();
      // The queued records show over the last tables the phone kept.
      await telephone.getByRole('navigation', { name: 'Modules principaux' }).getByRole('button', { name: 'Carte & Stock' }).click();
      await telephone.getByText('Hors ligne 3').first().waitFor();
      // Not taken by the window yet: marked, and left out of the list's totals until sent.
      await telephone.getByText('3 fiche(s) non synchronisée(s), hors totaux').waitFor();
      assert.ok((await telephone.getByText('Non synchronisé', { exact: true }).count()) >= 1);
      await contexte.unroute('**/api/wifi/**');
      await telephone.getByText(/Connecté au Wi-Fi équipe · Paul Mba/).waitFor();
      await telephone.getByText(/non synchronisée\(s\), hors totaux/).waitFor({ state: 'detached' });
      await attendre(async () => {
        const noms = Object.values(await principal.executerAsync(LIRE_ARTICLES));
        return ['Hors ligne 1', 'Hors ligne 2', 'Hors ligne 3'].every((n) => noms.includes(n));
      }, 'les trois articles rejoués');
      const articles = await principal.executerAsync(LIRE_ARTICLES);
      const ordre = (await principal.executerAsync(LIRE_JOURNAL))
        .filter(([u, a]) => u === 'paul' && a === 'CREATION')
        .map(([, , c]) => articles[c.split(':')[1]])
        .filter((n) => n.startsWith('Hors ligne'));
      assert.deepEqual(ordre, ['Hors ligne 1', 'Hors ligne 2', 'Hors ligne 3']);

      // Both sides change one record: the phone's save meets a version conflict.
      await telephone.getByRole('button', { name: 'Actions pour Ndolè de la patronne' }).click();
      await telephone.getByRole('button', { name: "Modifier l'enregistrement" }).click();
      await telephone.getByLabel('Stock disponible *').fill('4');
      await principal.executerAsync(`${AIDES_PAGE}
        [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Carte, plats et boissons').click();
        await attendre(() => texte().includes('Ndolè de la patronne'), 'la carte');
        const ligne = [...document.querySelectorAll('tr')].find((l) => l.textContent.includes('Ndolè de la patronne'));
        ligne.querySelector('button[aria-label="Modifier"]').click();
        await attendre(() => champ('Stock disponible'), 'le formulaire');
        saisir('Stock disponible', '9');
        cliquer('Mettre à jour');
        await attendre(() => texte().includes('Modifications enregistrées.'), 'enregistré');`);
      // Give the principal's cycle time to publish its version.
      await new Promise((ok) => setTimeout(ok, 2500));
      await telephone.getByRole('button', { name: 'Mettre à jour' }).click();
      const dialogue = telephone.getByRole('dialog', { name: /conflit de synchronisation/i });
      await dialogue.waitFor();
      await dialogue.getByRole('button', { name: 'Prendre la version distante' }).click();
      await dialogue.waitFor({ state: 'detached' });

      // The owner revokes the device: the phone is sent back to the join page.
      await principal.executerAsync(`${AIDES_PAGE}
        cliquer('Équipe');
        await attendre(() => bouton('Révoquer cet appareil'), 'appareil connecté');
        cliquer('Révoquer cet appareil');
        await attendre(() => bouton('Confirmer'), 'confirmation');
        cliquer('Confirmer');
        await attendre(() => texte().includes('déconnecté et révoqué immédiatement'), 'révoqué');`);
      // Back on the join page, on the sign-in tab for the same waiter.
      await telephone.getByRole('button', { name: "Se connecter à l'équipe" }).waitFor({ timeout: 45000 });
      await telephone.getByText('Session révoquée par le Propriétaire.').waitFor();
      assert.deepEqual(erreurs, []);
    } finally {
      await contexte.close();
      await principal.fermer();
    }
  });
});
