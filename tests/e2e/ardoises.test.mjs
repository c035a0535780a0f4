// Regulars' tabs over one evening as an owner lives it in Chromium: bills put on two regulars'
// tabs (one regular made from the bill form), a payback, a bill's rest then the same tab, and a
// ceiling passed; every balance is checked against a hand count of what was entered.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { accueil, environnement, ouvrirModule, premierDemarrage, remplir } from './outils.mjs';

let env;
before(async () => {
  env = await environnement();
});
after(async () => {
  await env?.fermer();
});

const montant = (n) => `${String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '\u00A0')} FCFA`;
const montantRe = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '\\s');

/** A bill of beers at `prix` each; `client` typed (a regular's name) unless a new regular is made with "+". */
async function addition(page, { client, nouveau, quantite, prix, encaisse = 0, mode = 'Ardoise habitué', statut = 'Ardoise' }) {
  await page.getByRole('button', { name: 'Ajouter Addition table' }).click();
  if (nouveau) {
    await page.getByRole('button', { name: 'Créer rapidement : Client habitué' }).click();
    const d = page.getByRole('dialog', { name: 'Création rapide — Client habitué' });
    await d.getByLabel('Nom / Surnom *').fill(nouveau.nom);
    await d.getByLabel('Téléphone *').fill('06 600 00 01');
    await d.getByLabel('Plat / Boisson favori *').fill('Bière glacée');
    await d.getByLabel('Plafond ardoise *').fill(String(nouveau.plafond));
    await d.getByRole('button', { name: 'Créer et sélectionner' }).click();
    await d.waitFor({ state: 'detached' });
    assert.equal(await page.getByLabel('Client / Habitué *').inputValue(), nouveau.nom);
  } else {
    await page.getByLabel('Client / Habitué *').fill(client);
  }
  await page.getByLabel('Article principal *').fill('Bière locale glacée 65 cl');
  await page.getByLabel('Serveuse / Bar *').fill('Grâce');
  await remplir(page, 'Quantité servie *', quantite);
  await remplir(page, 'Prix unitaire (FCFA) *', prix);
  await remplir(page, 'Montant encaissé (FCFA) *', encaisse);
  await page.getByLabel('Mode paiement *').selectOption(mode);
  await page.getByLabel('Statut addition *').selectOption(statut);
  await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
}

async function soldesListe(page) {
  await ouvrirModule(page, 'Habitués, ardoises et réservations');
  const soldes = {};
  for (const [nom, ligne] of [['Essomba', page.locator('tr', { hasText: 'Essomba' })], ['Armel', page.locator('tr', { hasText: 'HAB-KPR-002' })]]) {
    await ligne.waitFor();
    // The row ends with "Ardoise due" just before its actions.
    const cellules = await ligne.locator('td').allTextContents();
    soldes[nom] = cellules.filter((t) => /FCFA$/.test(t.trim())).at(-1).trim();
  }
  return soldes;
}

/** Opens a record's sheet and its settlement dialog; returns the dialog. */
async function ouvrirReglement(page, ligne, libelle) {
  await ligne.getByRole('button', { name: 'Ouvrir' }).click();
  await page.getByRole('button', { name: libelle }).click();
  return page.getByRole('dialog', { name: libelle });
}

test('tabs follow the bills, a payback cannot credit twice, and the ceiling fires on the real balance', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage();
  try {
    await premierDemarrage(page);
    await page.getByRole('button', { name: 'Charger des exemples (5 modules)' }).click();
    await page.getByTestId('total-enregistrements').filter({ hasText: '16' }).waitFor();
    // The samples: M. Armel Nkounkou owes the 5 000 left on sample bill ADD-KPR-102.
    const du = { Essomba: 0, Armel: 5000 };
    await page.getByTestId('ardoises-en-cours').filter({ hasText: montant(5000) }).waitFor();

    await ouvrirModule(page, 'Tables, additions et ventes');
    // A tab must name a regular of the register.
    await addition(page, { client: 'Quelqu’un', quantite: 1, prix: 1000 });
    await page.getByText('« Quelqu’un » ne figure pas dans « Habitués » : choisissez dans la liste ou créez-le avec « + ».').waitFor();
    await page.getByRole('button', { name: 'Annuler', exact: true }).click();
    const abandon = page.getByRole('button', { name: 'Abandonner' });
    if (await abandon.isVisible()) await abandon.click();

    // Essomba, new, made from the bill: 2 beers at 1 400 on his tab. Armel: 1 500 on his.
    await addition(page, { nouveau: { nom: 'Essomba', plafond: 10000 }, quantite: 2, prix: 1400 });
    await page.getByText('Enregistrement créé avec succès.', { exact: true }).waitFor();
    du.Essomba += 2 * 1400;
    await addition(page, { client: 'm. armel nkounkou', quantite: 1, prix: 1500 });
    await page.getByText('Enregistrement créé avec succès.', { exact: true }).waitFor();
    du.Armel += 1500;

    // A 9 000 bill with 5 000 paid is never saved "Payé".
    await addition(page, { client: 'Table 3', quantite: 6, prix: 1500, encaisse: 5000, mode: 'Espèces', statut: 'Payé' });
    await page.getByText(/^« Payé » est impossible tant que « Reste \/ Ardoise » n'est pas à zéro/).waitFor();
    await page.getByRole('button', { name: 'Annuler', exact: true }).click();
    if (await abandon.isVisible()) await abandon.click();

    await accueil(page);
    await page.getByTestId('ardoises-en-cours').filter({ hasText: montant(du.Essomba + du.Armel) }).waitFor();
    await page.getByText('2 habitué(s) · 0 au-delà du plafond').waitFor();
    assert.deepEqual(await soldesListe(page), { Essomba: montant(du.Essomba), Armel: montant(du.Armel) });

    // Armel pays back 2 000: more than he owes is refused, then 2 000 go on his oldest bill.
    let d = await ouvrirReglement(page, page.locator('tr', { hasText: 'HAB-KPR-002' }), 'Encaisser un règlement');
    await d.locator('dl').getByText('M. Armel Nkounkou').waitFor();
    assert.match(await d.locator('dl').textContent(), new RegExp(`Ardoise due${montantRe(du.Armel)}\\sFCFA`));
    await remplir(d, 'Montant (FCFA)', du.Armel + 1000);
    await d.getByRole('button', { name: 'Encaisser un règlement' }).click();
    await d.getByText(new RegExp(`^Le montant dépasse ce que doit M\\. Armel Nkounkou \\(${montantRe(du.Armel)}\\sFCFA\\)`)).waitFor();
    await remplir(d, 'Montant (FCFA)', 2000);
    await d.getByRole('button', { name: 'Encaisser un règlement' }).click();
    await page.getByText(`Règlement de ${montant(2000)} (Espèces) encaissé et inscrit en caisse.`).waitFor();
    du.Armel -= 2000;

    // Essomba's bill: its rest paid, then his tab offers nothing more to pay.
    await ouvrirModule(page, 'Tables, additions et ventes');
    d = await ouvrirReglement(page, page.locator('tr', { hasText: 'Essomba' }), 'Encaisser le reste');
    assert.match(await d.locator('dl').textContent(), new RegExp(`HabituéEssombaArdoise due${montantRe(2800)}\\sFCFAReste de l'addition${montantRe(2800)}\\sFCFA`));
    await d.getByRole('button', { name: 'Encaisser le reste' }).click();
    await page.getByText(`Règlement de ${montant(2800)} (Espèces) encaissé et inscrit en caisse.`).waitFor();
    du.Essomba -= 2800;
    await page.locator('.velmor-fiche').getByText('Payé', { exact: true }).first().waitFor();

    await ouvrirModule(page, 'Habitués, ardoises et réservations');
    d = await ouvrirReglement(page, page.locator('tr', { hasText: 'Essomba' }), 'Encaisser un règlement');
    assert.match(await d.locator('dl').textContent(), /Ardoise due0\sFCFA/);
    await remplir(d, 'Montant (FCFA)', 2000);
    await d.getByRole('button', { name: 'Encaisser un règlement' }).click();
    await d.getByText(/^Le montant dépasse ce que doit Essomba \(0\sFCFA\)\. Cochez « Avance »/).waitFor();
    await d.getByRole('button', { name: 'Annuler' }).click();

    // 9 beers at 1 500 on Essomba's tab: 13 500 against his 10 000 ceiling.
    await ouvrirModule(page, 'Tables, additions et ventes');
    await addition(page, { client: 'Essomba', quantite: 9, prix: 1500 });
    du.Essomba += 9 * 1500;
    await page.getByText(new RegExp(`Attention : l'ardoise de Essomba \\(${montantRe(du.Essomba)}\\sFCFA\\) dépasse déjà son plafond de 10\\s000\\sFCFA\\. L'addition est bien enregistrée\\.`)).waitFor();

    assert.deepEqual(await soldesListe(page), { Essomba: montant(13500), Armel: montant(4500) });
    assert.deepEqual(du, { Essomba: 13500, Armel: 4500 });
    await page.locator('tr', { hasText: 'Essomba' }).getByText('Plafond dépassé').waitFor();
    assert.equal(await page.locator('tr', { hasText: 'HAB-KPR-002' }).getByText('Plafond dépassé').count(), 0);

    await accueil(page);
    await page.getByTestId('ardoises-en-cours').filter({ hasText: montant(du.Essomba + du.Armel) }).waitFor();
    await page.getByText('2 habitué(s) · 1 au-delà du plafond').waitFor();
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});
