// The Windows host under Wine, driven through Chromium on its loopback address: first run, a
// record, a PDF saved by the host into Documents, a WhatsApp link handed to the shell, the
// sharing server with a phone, and requests from anyone else refused.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { partagerEtInviter, rejoindreEtPersonnaliser } from '../desktop/outils.mjs';
import { lancerNavigateur, premierDemarrage } from '../e2e/outils.mjs';
import { NAVIGATEUR_FACTICE, PORT_HOTE, attendre, cheminWindows, demarrerHoteTest, dossierTemporaire, environnementWine, registre, statutBrut } from './outils.mjs';

const LIRE_ARTICLES = async () => {
  const base = await new Promise((ok, ko) => {
    const r = indexedDB.open('velmor_com_velmor_kadro_pro');
    r.onsuccess = () => ok(r.result);
    r.onerror = () => ko(r.error);
  });
  const fiches = await new Promise((ok, ko) => {
    const r = base.transaction('carte_boissons').objectStore('carte_boissons').getAll();
    r.onsuccess = () => ok(r.result);
    r.onerror = () => ko(r.error);
  });
  base.close();
  return fiches.map((f) => f.designation);
};

describe('the Windows host under Wine', () => {
  let tmp;
  let hote;
  let navigateur;
  let trace;

  before(async () => {
    tmp = dossierTemporaire();
    trace = join(tmp.chemin, 'ouvertures.txt');
    // The shell's handlers of https addresses and of PDF files: the stand-in, which records
    // what it was given.
    const standIn = `"${cheminWindows(NAVIGATEUR_FACTICE)}" "%1"`;
    registre('HKLM\\Software\\Classes\\https\\shell\\open\\command', standIn);
    registre('HKLM\\Software\\Classes\\.pdf', 'velmor.pdf');
    registre('HKLM\\Software\\Classes\\velmor.pdf\\shell\\open\\command', standIn);
    process.env.VELMOR_TRACE_NAVIGATEUR = cheminWindows(trace);
    process.env.VELMOR_WIFI_ECOUTE = '127.0.0.1';
    // Phones reach it by a name (outside a secure context, as on the bar's Wi-Fi): the server must accept it.
    process.env.VELMOR_WIFI_HOTE = 'equipe.test';
    hote = await demarrerHoteTest(join(tmp.chemin, 'donnees'));
    navigateur = await lancerNavigateur(['--host-resolver-rules=MAP equipe.test 127.0.0.1']);
  });

  after(async () => {
    await navigateur?.close();
    if (hote) assert.equal(await hote.arreter(), 0, hote.sortie());
    tmp?.supprimer();
  });

  test('the page works through the loopback host, and only the page', async () => {
    const contexte = await navigateur.newContext({ viewport: { width: 1280, height: 800 }, locale: 'fr-FR' });
    const page = await contexte.newPage();
    page.setDefaultTimeout(30000);
    const erreurs = [];
    page.on('pageerror', (e) => erreurs.push(e));
    await page.goto(hote.adresse);
    // The secret leaves the address bar at once; the bridge is there.
    assert.equal(await page.evaluate(() => location.hash), '');
    assert.equal(await page.evaluate(() => typeof window.__VELMOR_HOTE__?.invoke), 'function');
    await premierDemarrage(page);

    // A record saved, then the list's PDF saved by the host into Wine's Documents (the home).
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await page.getByRole('button', { name: /^Carte, plats et boissons/ }).first().click();
    await page.getByRole('button', { name: 'Ajouter Plat / Boisson' }).click();
    await page.getByLabel('Plat ou boisson *').fill('Poulet DG du poste Windows');
    await page.getByLabel('Stock disponible *').fill('8');
    await page.getByLabel('Seuil alerte *').fill('2');
    await page.getByLabel('Prix de vente (FCFA) *').fill('4500');
    await page.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByText('Enregistrement créé avec succès.').first().waitFor();
    await page.getByRole('button', { name: 'Aperçu', exact: true }).click();
    await page.getByRole('button', { name: 'Externe' }).click();
    await page.getByText(/Fichier enregistré dans : .*carte-stock-\d{4}-\d{2}-\d{2}-\d{2}h\d{2}m\d{2}-paysage\.pdf/).first().waitFor();
    const documents = join(environnementWine().HOME, 'VELMOR Kadro Pro');
    const pdf = readdirSync(documents).filter((f) => /^carte-stock-\d{4}-\d{2}-\d{2}-\d{2}h\d{2}m\d{2}-paysage\.pdf$/.test(f));
    assert.equal(pdf.length, 1);
    assert.equal(readFileSync(join(documents, pdf[0])).subarray(0, 5).toString(), '%PDF-');
    // Opened afterwards through the shell's open verb, like a WhatsApp link.
    await page.evaluate(() => window.__VELMOR_HOTE__.invoke('ouvrir_url_externe', { url: 'https://wa.me/2250700000000?text=Bonsoir' }));
    const ouvertures = await attendre(() => existsSync(trace) && readFileSync(trace, 'utf8'), 'les ouvertures');
    assert.match(ouvertures, /carte-stock-\d{4}-\d{2}-\d{2}-\d{2}h\d{2}m\d{2}-paysage\.pdf/);
    await attendre(() => readFileSync(trace, 'utf8').includes('https://wa.me/2250700000000?text=Bonsoir'), 'le lien WhatsApp');

    // The sharing server started from the page; a phone joins and saves a record the page receives.
    const session = { executerAsync: (script) => page.evaluate(`(async () => { ${script} })()`) };
    const { code, port } = await partagerEtInviter(session);

    const contexteTelephone = await navigateur.newContext({ viewport: { width: 390, height: 844 }, locale: 'fr-FR' });
    const telephone = await contexteTelephone.newPage();
    telephone.setDefaultTimeout(30000);
    await telephone.goto(`http://equipe.test:${port}/rejoindre-equipe?invite=${code}`);
    await rejoindreEtPersonnaliser(telephone);
    await telephone.getByRole('navigation', { name: 'Modules principaux' }).getByRole('button', { name: 'Carte & Stock' }).click();
    await telephone.getByRole('button', { name: 'Ajouter Plat / Boisson' }).click();
    await telephone.getByLabel('Plat ou boisson *').fill('Saka-saka du téléphone');
    await telephone.getByLabel('Stock disponible *').fill('6');
    await telephone.getByLabel('Seuil alerte *').fill('1');
    await telephone.getByLabel('Prix de vente (FCFA) *').fill('2000');
    await telephone.getByRole('button', { name: 'Enregistrer' }).click();
    await attendre(async () => (await page.evaluate(LIRE_ARTICLES)).includes('Saka-saka du téléphone'), "l'article du téléphone sur le poste", 60000);
    await contexteTelephone.close();

    // Anyone else on the machine: no secret, another page's Origin, another name for 127.0.0.1.
    const hoteHttp = `127.0.0.1:${PORT_HOTE}`;
    const corps = JSON.stringify({ commande: 'etat_serveur_wifi', args: {} });
    const demande = (entetes) => statutBrut(PORT_HOTE, `POST /hote/invoke HTTP/1.1\r\n${entetes}`, corps);
    assert.equal(await demande(`Host: ${hoteHttp}\r\nOrigin: http://${hoteHttp}\r\nAuthorization: Bearer ${hote.secret}\r\n`), 200);
    assert.equal(await demande(`Host: ${hoteHttp}\r\nOrigin: http://${hoteHttp}\r\n`), 403);
    assert.equal(await demande(`Host: ${hoteHttp}\r\nOrigin: http://exemple.test\r\nAuthorization: Bearer ${hote.secret}\r\n`), 403);
    assert.equal(await demande(`Host: exemple.test:${PORT_HOTE}\r\nOrigin: http://exemple.test:${PORT_HOTE}\r\nAuthorization: Bearer ${hote.secret}\r\n`), 403);
    // A page of another origin in the same browser cannot call the host either.
    const autre = await contexte.newPage();
    await autre.goto(`http://equipe.test:${port}/`);
    const refus = await autre.evaluate(async (p) => {
      try {
        const r = await fetch(`http://127.0.0.1:${p}/hote/invoke`, { method: 'POST', body: '{"commande":"etat_serveur_wifi"}' });
        return r.status;
      } catch (e) {
        return String(e);
      }
    }, PORT_HOTE);
    assert.notEqual(refus, 200);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});
