// What the real desktop window writes to the documents folder: the PDF of a list, which opens, and an
// encrypted backup built by the page's writing worker, which an independent implementation decrypts.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { AIDES_PAGE, PREMIER_DEMARRAGE, Session, attendre, preparerBureau } from './outils.mjs';
import { DECHIFFRER_PY } from '../e2e/outils.mjs';

describe('documents in the desktop window', () => {
  let tmp;
  let pilote;
  let maison;
  let traceOuverture;

  let bureau;

  before(async () => {
    bureau = await preparerBureau({ ouvreur: true });
    ({ tmp, pilote, maison, traceOuverture } = bureau);
  });

  after(async () => {
    await bureau?.fermer();
  });

  test('the PDF of a list lands in Documents and opens', async () => {
    const session = await Session.ouvrir(pilote, join(tmp.chemin, 'profil'));
    try {
      await session.executerAsync(`${AIDES_PAGE}${PREMIER_DEMARRAGE}
        cliquer('Charger des exemples (5 modules)');
        await attendre(() => [...document.querySelectorAll('button')].some((b) => b.textContent.startsWith('Carte, plats et boissons')), 'registres');
        [...document.querySelectorAll('button')].find((b) => b.textContent.startsWith('Carte, plats et boissons')).click();
        await attendre(() => bouton('Aperçu') && texte().includes('4 éléments'), 'la liste');
        cliquer('Aperçu');
        await attendre(() => bouton('Externe'), "l'aperçu");
        cliquer('Externe');
        await attendre(() => /Fichier enregistré dans : .*carte-stock-\\d{4}-\\d{2}-\\d{2}-\\d{2}h\\d{2}m\\d{2}-paysage\\.pdf/.test(texte()), 'le message d’enregistrement');`);

      const dossier = join(maison, 'Documents', 'VELMOR Kadro Pro');
      const fichiers = readdirSync(dossier).filter((f) => /^carte-stock-\d{4}-\d{2}-\d{2}-\d{2}h\d{2}m\d{2}-paysage\.pdf$/.test(f));
      assert.equal(fichiers.length, 1);
      const chemin = join(dossier, fichiers[0]);
      assert.match(execFileSync('pdfinfo', [chemin], { encoding: 'utf8' }), /Page size:\s+841\.89 x 595\.28 pts \(A4\)/);
      const texte = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' });
      assert.match(texte, /ÉTAT — CARTE, PLATS ET BOISSONS/);
      assert.match(texte, /TOTAL \(4\)/);
      assert.match(texte, /A4 Paysage · Page 1 sur 1/);
      const ouvertures = await attendre(() => existsSync(traceOuverture) && readFileSync(traceOuverture, 'utf8').trim().split('\n').map((l) => JSON.parse(l)), "l'ouverture");
      assert.deepEqual(ouvertures, [[chemin]]);
    } finally {
      await session.fermer();
    }
  });

  test('an encrypted backup lands in Documents and decrypts', async () => {
    const session = await Session.ouvrir(pilote, join(tmp.chemin, 'profil-sauvegarde'));
    try {
      await session.executerAsync(`${AIDES_PAGE}${PREMIER_DEMARRAGE}
        cliquer('Charger des exemples (5 modules)');
        await attendre(() => document.querySelector('[data-testid="total-enregistrements"]')?.textContent === '16', 'les exemples');
        cliquer('Paramètres');
        await attendre(() => bouton('Exporter sauvegarde AES-256-GCM'), 'les paramètres');
        cliquer('Exporter sauvegarde AES-256-GCM');
        await attendre(() => champ('Phrase secrète'), 'le dialogue');
        saisir('Phrase secrète', 'saka-saka');
        cliquer('Chiffrer et enregistrer');
        await attendre(() => /Sauvegarde chiffrée AES-256-GCM créée\\. .*kpr-sauvegarde-\\d{13}\\.velmor\\.json/.test(texte()), 'le message d’enregistrement');`);

      const dossier = join(maison, 'Documents', 'VELMOR Kadro Pro');
      const fichiers = readdirSync(dossier).filter((f) => /^kpr-sauvegarde-\d{13}\.velmor\.json$/.test(f));
      assert.equal(fichiers.length, 1);
      const clair = JSON.parse(execFileSync('/usr/bin/python3', ['-I', '-c', DECHIFFRER_PY, join(dossier, fichiers[0]), 'saka-saka'], { encoding: 'utf8' }));
      assert.equal(clair.tables_additions.length + clair.carte_boissons.length + clair.clients_habitues.length + clair.appro_casiers.length + clair.caisse_maquis.length, 16);
    } finally {
      await session.fermer();
    }
  });
});
