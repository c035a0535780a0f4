// The register screen as a user meets it in Chromium: bills, deletion, CSV round trip, phone.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { demarrerAvecExemples, environnement, ouvrirModule } from './outils.mjs';

let env;
before(async () => {
  env = await environnement();
});
after(async () => {
  await env?.fermer();
});

const montant = (n) => `${String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '\u00A0')} FCFA`;

const valeurIndicateur = (page, libelle) =>
  page.locator('.velmor-indicateur', { has: page.getByText(libelle, { exact: true }) }).locator('.velmor-indicateur-valeur');

async function attendreTexte(locator, texte) {
  await locator.filter({ hasText: texte }).waitFor();
}

test('a bill typed from an article reference moves the indicators', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage();
  try {
    await demarrerAvecExemples(page);
    await ouvrirModule(page, 'Tables, additions et ventes');
    assert.equal(await valeurIndicateur(page, 'Total total addition').textContent(), montant(37500));

    await page.getByRole('button', { name: 'Ajouter Addition table' }).click();
    await page.getByLabel('Client / Habitué *').fill('Groupe du vendredi');
    await page.getByLabel('Article principal *').fill('Poulet DG maison spécial maquis');
    assert.equal(await page.getByLabel('Prix unitaire (FCFA) *').inputValue(), '6\u202F000');
    await page.getByLabel('Serveuse / Bar *').fill('Grâce');
    await page.getByLabel('Quantité servie *').fill('2');
    await page.getByLabel('Montant encaissé (FCFA) *').fill('10000');
    assert.equal(await page.getByLabel('Total addition (FCFA)').inputValue(), montant(12000));
    assert.equal(await page.getByLabel('Reste / Ardoise (FCFA)').inputValue(), montant(2000));
    // 2 000 still to pay: the bill stays in service, it cannot be saved "Payé".
    await page.getByLabel('Statut addition *').selectOption('En service');
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();

    await page.getByText('Enregistrement créé avec succès.').waitFor();
    // The real bill alone feeds the indicators now; the samples stay listed.
    await attendreTexte(valeurIndicateur(page, 'Total total addition'), montant(12000));
    assert.equal(await valeurIndicateur(page, 'Reste à recouvrer').textContent(), montant(2000));
    assert.equal(await valeurIndicateur(page, 'Total additions').textContent(), '1');
    await page.getByText('4 éléments', { exact: true }).waitFor();
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});

test('a selection is deleted after confirmation', async () => {
  const { contexte, page } = await env.ouvrirPage();
  try {
    await demarrerAvecExemples(page);
    await ouvrirModule(page, 'Carte, plats et boissons');
    await page.getByRole('checkbox', { name: 'Sélectionner KPR-ART-001' }).check();
    await page.getByRole('checkbox', { name: 'Sélectionner KPR-ART-003' }).check();
    await page.getByRole('button', { name: 'Supprimer (2)' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Confirmer la suppression' });
    await dialogue.getByText('Voulez-vous supprimer définitivement 2 élément(s) sélectionné(s) ?', { exact: false }).waitFor();
    await dialogue.getByRole('button', { name: 'Confirmer la suppression' }).click();
    await page.getByText('2 élément(s) supprimé(s) définitivement.').waitFor();
    await page.getByText('2 éléments (exemples)').waitFor();
    assert.equal(await page.getByRole('checkbox', { name: 'Sélectionner KPR-ART-001' }).count(), 0);
    assert.equal(await page.getByRole('checkbox', { name: 'Sélectionner KPR-ART-002' }).count(), 1);
  } finally {
    await contexte.close();
  }
});

test('the exported CSV comes back through the import', async () => {
  const { contexte, page } = await env.ouvrirPage({ acceptDownloads: true });
  try {
    await demarrerAvecExemples(page);
    await ouvrirModule(page, 'Carte, plats et boissons');
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'CSV', exact: true }).click(),
    ]);
    const nom = telechargement.suggestedFilename();
    assert.match(nom, /^module1-\d{2}-\d{2}-\d{4}\.csv$/);
    await page.getByText(`4 ligne(s) CSV exportée(s). Fichier « ${nom} » téléchargé.`).waitFor();
    const chemin = await telechargement.path();
    const texte = await readFile(chemin, 'utf8');
    assert.ok(texte.startsWith('\uFEFFCode article;Plat ou boisson;Famille carte;'));
    assert.equal(texte.split('\r\n').length, 5);

    // By default a row whose code is stored is refused; the import screen can choose to update instead.
    await page.getByTestId('fichier-csv').setInputFiles(chemin);
    await page.getByText(/^0 ligne\(s\) importée\(s\) depuis le fichier CSV\. 4 ligne\(s\) refusée\(s\) : ligne 2 : Le code « KPR-ART-\d+ » existe déjà/).waitFor();
    await page.getByRole('button', { name: 'Importer CSV' }).click();
    await page.getByRole('radio', { name: 'Mettre à jour la fiche existante' }).check();
    const [selecteur] = await Promise.all([
      page.waitForEvent('filechooser'),
      page.getByRole('button', { name: 'Choisir le fichier CSV' }).click(),
    ]);
    await selecteur.setFiles(chemin);
    await page.getByText('4 ligne(s) importée(s) depuis le fichier CSV, dont 4 fiche(s) mise(s) à jour.').waitFor();
    await page.getByText('4 éléments', { exact: true }).waitFor();
    await page.getByRole('searchbox', { name: 'Rechercher dans Carte, plats et boissons' }).fill('KPR-ART-002');
    await page.getByText('1 élément', { exact: true }).waitFor();
  } finally {
    await contexte.close();
  }
});

test('on a 390×844 phone the compact table and the action sheet do the work', async () => {
  const { contexte, page, erreurs } = await env.ouvrirPage({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  try {
    await demarrerAvecExemples(page);
    await page.getByRole('navigation', { name: 'Modules principaux' }).getByRole('button', { name: 'Additions' }).click();
    await page.getByRole('heading', { level: 1, name: 'Tables, additions et ventes' }).waitFor();
    const entetes = await page.locator('.velmor-table thead th').allTextContents();
    assert.deepEqual(entetes, ['', 'Réf.', 'Total', '⋮']);
    await page.getByText('Total (3)').waitFor();
    assert.ok((await page.locator('.velmor-table tfoot').textContent()).includes(montant(37500)));

    await page.getByRole('button', { name: 'Actions pour Addition ADD-…-101 · Table 1' }).click();
    const feuille = page.getByRole('dialog', { name: 'Addition ADD-…-101 · Table 1' });
    await feuille.getByRole('button', { name: 'Ouvrir la fiche détaillée' }).click();
    await page.getByRole('heading', { name: 'Fiche Addition table — ADD-KPR-101' }).waitFor();
    await page.getByText('Fiche · Addition table').waitFor();
    await page.getByRole('button', { name: 'Retour', exact: true }).click();

    await page.getByRole('button', { name: 'Actions pour Addition ADD-…-103 · Table 3' }).click();
    await page.getByRole('dialog', { name: 'Addition ADD-…-103 · Table 3' }).getByRole('button', { name: "Modifier l'enregistrement" }).click();
    await page.getByText('Modifier · Addition table').waitFor();
    await page.getByLabel('Quantité servie *').fill('10');
    await page.getByRole('button', { name: 'Mettre à jour' }).click();
    await page.getByText('Modifications enregistrées.').waitFor();
    await attendreTexte(page.locator('.velmor-table tfoot'), montant(35500));

    await page.getByRole('button', { name: 'Actions pour Addition ADD-…-102 · Table 4' }).click();
    await page.getByRole('dialog', { name: 'Addition ADD-…-102 · Table 4' }).getByRole('button', { name: 'Supprimer' }).click();
    await page.getByRole('dialog', { name: 'Confirmer la suppression' }).getByRole('button', { name: 'Confirmer la suppression' }).click();
    await page.getByText('1 élément(s) supprimé(s) définitivement.').waitFor();
    await page.getByText('Total (2)').waitFor();
    assert.deepEqual(erreurs, []);
  } finally {
    await contexte.close();
  }
});
