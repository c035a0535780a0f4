// The evening at a glance as a manager lives it in Chromium: tonight's figures on the home screen,
// a tab past its ceiling, and the close-of-evening PDF read back with pdftotext.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { accueil, environnement, ouvrirModule, premierDemarrage } from './outils.mjs';

let env;
let dossier;
before(async () => {
  env = await environnement();
  dossier = mkdtempSync(join(tmpdir(), 'velmor-soiree-'));
});
after(async () => {
  await env?.fermer();
  rmSync(dossier, { recursive: true, force: true });
});

const montant = (n) => `${String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '\u00A0')} FCFA`;

async function nouvelleAddition(page, { client, quantite, encaisse, mode, statut, article = 'Poulet DG maison spécial maquis', serveuse = 'Grâce' }) {
  await page.getByRole('button', { name: 'Ajouter Addition table' }).click();
  await page.getByLabel('Client / Habitué *').fill(client);
  await page.getByLabel('Article principal *').fill(article);
  await page.getByLabel('Serveuse / Bar *').fill(serveuse);
  await page.getByLabel('Quantité servie *').fill(String(quantite));
  await page.getByLabel('Montant encaissé (FCFA) *').fill(String(encaisse));
  await page.getByLabel('Mode paiement *').selectOption(mode);
  await page.getByLabel('Statut addition *').selectOption(statut);
  await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
}

test('tonight on the home screen, a tab past its ceiling, and the close-of-evening PDF', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage({ acceptDownloads: true });
  try {
    await premierDemarrage(page);
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await page.getByTestId('total-enregistrements').filter({ hasText: '16' }).waitFor();
    await page.getByTestId('ardoises-en-cours').filter({ hasText: montant(5000) }).waitFor();
    assert.equal(await page.getByTestId('encaisse-jour').textContent(), montant(0));
    assert.equal(await page.getByTestId('alertes-stock').textContent(), '0');

    // The second sample regular owes 5 000: his ceiling brought down to 4 000, he is past it.
    await page.getByTestId('ardoises-en-cours').click();
    await page.getByRole('heading', { level: 1, name: 'Habitués, ardoises et réservations' }).waitFor();
    const ligne = page.locator('tr', { hasText: 'HAB-KPR-002' });
    assert.equal(await ligne.getByText('Plafond dépassé').count(), 0);
    await ligne.getByRole('button', { name: 'Modifier' }).click();
    await page.getByLabel('Plafond ardoise (FCFA) *').fill('');
    await page.getByLabel('Plafond ardoise (FCFA) *').fill('4000');
    await page.getByRole('button', { name: 'Mettre à jour', exact: true }).click();
    await page.getByText('Modifications enregistrées.').waitFor();
    await ligne.getByText('Plafond dépassé').waitFor();
    // The badge is never cut by its cell.
    const entier = await ligne.getByText('Plafond dépassé').evaluate((el) => {
      const [a, b] = [el.getBoundingClientRect(), el.closest('td').getBoundingClientRect()];
      return a.left >= b.left - 0.5 && a.right <= b.right + 0.5;
    });
    assert.equal(entier, true);
    await ligne.getByRole('button', { name: 'Ouvrir' }).click();
    await page.locator('.velmor-fiche').getByText('Plafond dépassé').waitFor();

    await ouvrirModule(page, 'Tables, additions et ventes');
    await nouvelleAddition(page, { client: 'Groupe du vendredi', quantite: 2, encaisse: 12000, mode: 'Espèces', statut: 'Payé' });
    await page.getByText('Enregistrement créé avec succès.', { exact: true }).waitFor();
    // Typed in lower case without the accents: still that regular; the sale is saved anyway.
    await nouvelleAddition(page, { client: 'm. armel  nkounkou', quantite: 1, encaisse: 0, mode: 'Ardoise habitué', statut: 'Ardoise' });
    await page.getByText(/Enregistrement créé avec succès\. Attention : l'ardoise de M\. Armel Nkounkou .* dépasse déjà son plafond/).waitFor();
    await page.getByText('5 éléments', { exact: true }).waitFor();

    await page.getByRole('checkbox', { name: 'Sélectionner ADD-KPR-103' }).check();
    await page.getByRole('button', { name: 'Supprimer (1)' }).click();
    await page.getByRole('button', { name: 'Confirmer la suppression' }).click();
    await page.getByText('1 élément(s) supprimé(s) définitivement.').waitFor();

    await accueil(page);
    await page.getByTestId('encaisse-jour').filter({ hasText: montant(12000) }).waitFor();
    assert.equal(await page.getByTestId('reste-jour').textContent(), `Reste non encaissé : ${montant(6000)}`);
    const aujourdhui = (await page.getByRole('heading', { name: /^Soirée du / }).textContent()).slice(-10);
    assert.equal(await page.getByTestId('graphique-valeur').textContent(), `${aujourdhui.slice(0, 5)} : ${montant(12000)}`);
    const graphique = page.getByRole('img', { name: 'Encaissements des 14 derniers jours' });
    assert.match(await graphique.locator('desc').textContent(), new RegExp(`${aujourdhui.slice(0, 5)} : ${montant(12000)}`));

    const [telechargement] = await Promise.all([
      page.waitForEvent('download', { timeout: 30000 }),
      page.getByRole('button', { name: 'Clôture du soir', exact: true }).click(),
    ]);
    const [j, m, a] = aujourdhui.split('/');
    assert.equal(telechargement.suggestedFilename(), `cloture-soir-${a}-${m}-${j}.pdf`);
    const chemin = join(dossier, telechargement.suggestedFilename());
    await telechargement.saveAs(chemin);
    if (process.env.VELMOR_GARDER_PDF) await telechargement.saveAs(process.env.VELMOR_GARDER_PDF);
    await page.getByText(/Clôture du soir du .* enregistrée\.|Fichier/).first().waitFor();

    assert.match(execFileSync('pdfinfo', [chemin], { encoding: 'utf8' }), /A4/);
    const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' }).replace(/\u00A0/g, ' ');
    const ligneDe = (debut) => texte.split('\n').find((l) => l.trim().startsWith(debut)) ?? '';
    assert.match(texte, new RegExp(`CLÔTURE DU SOIR — ${aujourdhui}`));
    assert.match(ligneDe('TOTAL ENCAISSÉ'), /1\s+12 000 FCFA/);
    assert.match(ligneDe('Espèces'), /1\s+12 000 FCFA/);
    // The tab brings no money: it is no payment mode, and the bill is among the new tabs.
    assert.equal(ligneDe('Ardoise habitué'), '');
    assert.match(ligneDe('MTN Mobile Money'), /0\s+0 FCFA/);
    assert.match(texte, /m\. armel nkounkou\s+0 FCFA\s+6 000 FCFA/);
    assert.match(texte, /\d\d:\d\d\s+Awa\s+Tables, additions et ventes\s+1/i);
    assert.match(texte, /Signature et cachet/);
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});

test('an evening past midnight: bills at 23:50 and 00:20, change given and a tab paid back close together', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage({ acceptDownloads: true });
  try {
    await page.clock.install({ time: new Date(2026, 11, 13, 23, 50) });
    await premierDemarrage(page);
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await page.getByTestId('total-enregistrements').filter({ hasText: '16' }).waitFor();

    await ouvrirModule(page, 'Tables, additions et ventes');
    // 10 000 handed over for a 6 000 bill: 4 000 go back, the takings count 6 000.
    await page.getByRole('button', { name: 'Ajouter Addition table' }).click();
    await page.getByLabel('Client / Habitué *').fill('Table de 23 h 50');
    await page.getByLabel('Article principal *').fill('Poulet DG maison spécial maquis');
    await page.getByLabel('Serveuse / Bar *').fill('Grâce');
    await page.getByLabel('Quantité servie *').fill('1');
    await page.getByLabel('Montant encaissé (FCFA) *').fill('10000');
    await page.getByText(`Monnaie à rendre : ${montant(4000)}`).waitFor();
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.getByText('Enregistrement créé avec succès.', { exact: true }).waitFor();

    await page.clock.setSystemTime(new Date(2026, 11, 14, 0, 20));
    await nouvelleAddition(page, { client: 'Table de 0 h 20', quantite: 1, encaisse: 6000, mode: 'MTN Mobile Money', statut: 'Payé' });
    await page.getByText('Enregistrement créé avec succès.', { exact: true }).waitFor();

    // A regular pays back his 5 000 tab in Wave.
    await ouvrirModule(page, 'Habitués, ardoises et réservations');
    await page.locator('tr', { hasText: 'HAB-KPR-002' }).getByRole('button', { name: 'Ouvrir' }).click();
    await page.getByRole('button', { name: 'Encaisser un règlement' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Encaisser un règlement' });
    assert.equal(await dialogue.getByLabel('Montant (FCFA)').inputValue(), '5000');
    await dialogue.getByLabel('Mode paiement').selectOption('Wave');
    await dialogue.getByRole('button', { name: 'Encaisser un règlement' }).click();
    await page.getByText(`Règlement de ${montant(5000)} (Wave) encaissé et inscrit en caisse.`).waitFor();

    await accueil(page);
    await page.getByRole('heading', { name: 'Soirée du 13/12/2026' }).waitFor();
    await page.getByTestId('encaisse-jour').filter({ hasText: montant(17000) }).waitFor();

    const [telechargement] = await Promise.all([
      page.waitForEvent('download', { timeout: 30000 }),
      page.getByRole('button', { name: 'Clôture du soir', exact: true }).click(),
    ]);
    assert.equal(telechargement.suggestedFilename(), 'cloture-soir-2026-12-13.pdf');
    const chemin = join(dossier, 'minuit.pdf');
    await telechargement.saveAs(chemin);
    const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' }).replace(/\u00A0/g, ' ');
    const ligneDe = (debut) => texte.split('\n').find((l) => l.trim().startsWith(debut)) ?? '';
    assert.match(ligneDe('TOTAL ENCAISSÉ'), /3\s+17 000 FCFA/);
    assert.match(ligneDe('Espèces'), /1\s+6 000 FCFA/);
    assert.match(ligneDe('MTN Mobile Money'), /1\s+6 000 FCFA/);
    assert.match(ligneDe('Wave'), /1\s+5 000 FCFA/);
    // His tab was the sample bill ADD-KPR-102's rest: the payback settles that bill.
    assert.match(texte, /REG-ADD-KPR-102\/\d{4}\s+Règlement ardoise M\. Armel Nkounkou\s+Wave\s+5 000 FCFA/);
    assert.match(ligneDe('Monnaie rendue'), /4 000 FCFA/);
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});

test("an evening's drawer and each waiter's hand-over on home and in the close, against a hand count", async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage({ acceptDownloads: true });
  try {
    await page.clock.install({ time: new Date(2026, 11, 13, 21, 0) });
    await premierDemarrage(page);
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await page.getByTestId('total-enregistrements').filter({ hasText: '16' }).waitFor();

    await ouvrirModule(page, 'Tables, additions et ventes');
    const biere = 'Bière locale glacée 65 cl';
    for (const a of [
      { client: 'Table A', article: biere, quantite: 2, encaisse: 2000, mode: 'Espèces', statut: 'Payé', serveuse: 'Grâce' },
      { client: 'Table B', article: biere, quantite: 3, encaisse: 3000, mode: 'MTN Mobile Money', statut: 'Payé', serveuse: 'Grâce' },
      // 10 000 handed over for 6 000: 4 000 go back as change.
      { client: 'Table C', quantite: 1, encaisse: 10000, mode: 'Espèces', statut: 'Payé', serveuse: 'Prisca' },
      { client: 'Tonton Bébert', article: biere, quantite: 1, encaisse: 0, mode: 'Ardoise habitué', statut: 'Ardoise', serveuse: 'Prisca' },
    ]) {
      await nouvelleAddition(page, a);
      await page.getByText(/^Enregistrement créé avec succès\./).waitFor();
    }

    // A regular pays back 2 000 of his tab in cash, taken by the owner.
    await ouvrirModule(page, 'Habitués, ardoises et réservations');
    await page.locator('tr', { hasText: 'HAB-KPR-002' }).getByRole('button', { name: 'Ouvrir' }).click();
    await page.getByRole('button', { name: 'Encaisser un règlement' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Encaisser un règlement' });
    await dialogue.getByLabel('Montant (FCFA)').fill('2000');
    await dialogue.getByLabel('Mode paiement').selectOption('Espèces');
    await dialogue.getByRole('button', { name: 'Encaisser un règlement' }).click();
    await page.getByText(`Règlement de ${montant(2000)} (Espèces) encaissé et inscrit en caisse.`).waitFor();

    // The till: a 20 000 float in, 2 000 of ice out.
    await ouvrirModule(page, 'Équipe, soirées et caisse du soir');
    for (const [type, libelle, somme] of [['Entrée', 'Fond de caisse', 20000], ['Sortie', 'Glace', 2000]]) {
      await page.getByRole('button', { name: 'Ajouter Opération caisse maquis' }).click();
      await page.getByLabel('Type mouvement *').selectOption(type);
      await page.getByLabel('Libellé opération *').fill(libelle);
      await page.getByLabel('Serveuse / Gérante *').fill('Awa');
      await page.getByLabel('Mode paiement *').selectOption('Espèces');
      await page.getByLabel('Montant (FCFA) *').fill(String(somme));
      await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
      await page.getByText(/^Enregistrement créé avec succès\./).waitFor();
    }

    // A crate delivery paid in cash, a market purchase not paid yet.
    await ouvrirModule(page, 'Casiers, marché et fournisseurs');
    for (const [fournisseur, quantite, prix, paye] of [['Dépôt brasserie', 2, 9600, 19200], ['Marché Total', 1, 15000, 0]]) {
      await page.getByRole('button', { name: 'Ajouter Livraison / Marché' }).click();
      await page.getByLabel('Dépôt / Marché *').fill(fournisseur);
      await page.getByLabel('Détail livraison *').fill('Achat du soir');
      await page.getByLabel('Quantité / Casiers *').fill(String(quantite));
      await page.getByLabel('Prix achat (FCFA) *').fill(String(prix));
      await page.getByLabel('Montant payé (FCFA) *').fill(String(paye));
      await page.getByLabel('Mode paiement', { exact: true }).selectOption('Espèces');
      await page.getByLabel('Casiers rendus *').fill('0');
      await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
      await page.getByText(/^Enregistrement créé avec succès\./).waitFor();
    }

    // By hand: cash in 2 000 + 6 000 (bills) + 2 000 (tab paid back) + 20 000 (float) = 30 000;
    // out 2 000 (ice): 28 000 before purchases, less the 19 200 delivery: 8 800 in the drawer.
    await accueil(page);
    await page.getByTestId('especes-attendues').filter({ hasText: montant(8800) }).waitFor();
    assert.equal(await page.getByTestId('especes-avant-achats').textContent(), `Avant achats : ${montant(28000)}`);
    const remise = async (nom) =>
      Object.fromEntries(
        await page.getByRole('region', { name: `Remise de ${nom}` }).locator('li').evaluateAll((lis) => lis.map((li) => [li.children[0].textContent, li.children[1].textContent])),
      );
    const grace = await remise('Grâce');
    assert.deepEqual(
      [grace['Additions prises'], grace['Total des additions'], grace['Espèces encaissées'], grace['MTN Mobile Money'], grace['Ardoises ouvertes (0)'], grace['À remettre en espèces']],
      ['2', montant(5000), montant(2000), montant(3000), montant(0), montant(2000)],
    );
    const prisca = await remise('Prisca');
    assert.deepEqual(
      [prisca['Additions prises'], prisca['Total des additions'], prisca['Espèces encaissées'], prisca['Ardoises ouvertes (1)'], prisca['À remettre en espèces']],
      ['2', montant(7000), montant(6000), montant(1000), montant(6000)],
    );
    const awa = await remise('Awa');
    assert.deepEqual([awa['Règlements encaissés (Espèces)'], awa['À remettre en espèces']], [montant(2000), montant(2000)]);

    const [telechargement] = await Promise.all([
      page.waitForEvent('download', { timeout: 30000 }),
      page.getByRole('button', { name: 'Clôture du soir', exact: true }).click(),
    ]);
    const chemin = join(dossier, 'tiroir.pdf');
    await telechargement.saveAs(chemin);
    if (process.env.VELMOR_GARDER_PDF) await telechargement.saveAs(process.env.VELMOR_GARDER_PDF);
    const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' }).replace(/\u00A0/g, ' ');
    // Each mode: in, till expenses, purchases paid, net.
    assert.match(texte, /Espèces\s+30 000 FCFA\s+2 000 FCFA\s+19 200 FCFA\s+8 800 FCFA/);
    assert.match(texte, /MTN Mobile Money\s+3 000 FCFA\s+0 FCFA\s+0 FCFA\s+3 000 FCFA/);
    assert.match(texte, /SOLDE NET\s+33 000 FCFA\s+2 000 FCFA\s+19 200 FCFA\s+11 800 FCFA/);
    assert.match(texte, /Espèces avant achats\s+28 000 FCFA/);
    assert.match(texte, /Espèces attendues en caisse\s+8 800 FCFA/);
    assert.match(texte, /Dépôt brasserie\s+19 200 FCFA\s+19 200 FCFA\s+Espèces\s+0 FCFA/);
    assert.match(texte, /Marché Total\s+15 000 FCFA\s+0 FCFA\s+—\s+15 000 FCFA/);
    // One section per person, in alphabetical order.
    const [, dAwa, deGrace, dePrisca] = texte.split(/Serveuse \/ Bar : (?:Awa|Grâce|Prisca)\n/);
    assert.match(deGrace, /Total des additions\s+5 000 FCFA[\s\S]*À remettre en espèces\s+2 000 FCFA/);
    assert.match(dePrisca, /Espèces encaissées\s+6 000 FCFA[\s\S]*Ardoises ouvertes \(1\)\s+1 000 FCFA[\s\S]*À remettre en espèces\s+6 000 FCFA/);
    assert.match(dAwa, /Règlements encaissés \(Espèces\)\s+2 000 FCFA[\s\S]*À remettre en espèces\s+2 000 FCFA/);
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});
