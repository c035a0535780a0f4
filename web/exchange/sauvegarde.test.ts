import { beforeEach, describe, expect, it } from 'vitest';
import { catalogue } from '../engine/catalogue';
import { CLE_FICHES_FORMATION, db, lireMeta, lireParametre, lireTable } from '../store/base';
import { enregistrerFiche, genererExemples, lireTombstones, restaurerSauvegarde, supprimerFiches } from '../store/fiches';
import { baseVide } from '../test/store';
import {
  chiffrerSauvegarde,
  construirePayload,
  dechiffrerSauvegarde,
  enveloppeEnBase64,
  MESSAGE_PHRASE_COURTE,
  MESSAGE_RESTAURATION_ECHOUEE,
  dechiffrerFichierSauvegarde,
  payloadEnTexte,
  restaurerDepuisTexte,
  texteEnveloppe,
  type EnveloppeSauvegarde,
} from './sauvegarde';
import { travailleurFictif } from '../test/travailleur';

beforeEach(baseVide);

// Few iterations keep the tests fast; the count travels in the file like any other.
const ITER = 1000;
const PHRASE = 'manioc';

/** What a restore must leave alone or replace, as one comparable picture. */
async function etatBase() {
  const tables = Object.fromEntries(await Promise.all(catalogue.map(async (m) => [m.table, await lireTable(m.table)])));
  return {
    tables,
    structure: await lireParametre('structure'),
    comptes: await db.comptes.toArray(),
    meta: await db.meta.toArray(),
    journal: await db.journal.count(),
  };
}

async function fichier(payload: Record<string, unknown>, phrase = PHRASE, iterations = ITER) {
  return texteEnveloppe(await chiffrerSauvegarde(payload, phrase, iterations));
}

const enveloppeModifiee = (texte: string, changer: (e: Record<string, unknown>) => void) => {
  const e = JSON.parse(texte) as Record<string, unknown>;
  changer(e);
  return JSON.stringify(e);
};

describe('backup crypto', () => {
  it('round-trips with a 6-character passphrase and refuses a shorter one', async () => {
    const payload = { application: 'com.velmor.kadro_pro', accents: 'Poulet DG — ndolè ✓', n: [1, 2] };
    const e = await chiffrerSauvegarde(payload, PHRASE, ITER);
    expect(e.sel).toHaveLength(16);
    expect(e.iv).toHaveLength(12);
    expect(await dechiffrerSauvegarde(JSON.parse(texteEnveloppe(e)), PHRASE)).toEqual(payload);
    await expect(chiffrerSauvegarde(payload, 'court')).rejects.toThrow(MESSAGE_PHRASE_COURTE);
  });

  it('writes the payload as compact JSON, slice by slice, exactly as one JSON.stringify would', async () => {
    const liste = Array.from({ length: 1203 }, (_, i) => ({ id: `f${i}`, t: 'é"\\', n: i, vide: null }));
    for (const payload of [{}, { a: [] }, { application: 'x', structure: { b: [1] }, carte_boissons: liste, caisse_maquis: [], ignore: undefined }]) {
      expect(await payloadEnTexte(payload)).toBe(JSON.stringify(payload));
    }
  });

  it('draws a fresh salt and IV for every export', async () => {
    const [a, b] = [await chiffrerSauvegarde({}, PHRASE, ITER), await chiffrerSauvegarde({}, PHRASE, ITER)];
    expect(a.sel).not.toEqual(b.sel);
    expect(a.iv).not.toEqual(b.iv);
    expect(a.donnees).not.toEqual(b.donnees);
  });

  it('reads an envelope without iterations, or with zero, with 600000', async () => {
    const texte = await fichier({ ok: 1 }, PHRASE, 600000);
    for (const changer of [(e: Record<string, unknown>) => delete e.iterations, (e: Record<string, unknown>) => (e.iterations = 0)]) {
      expect(await dechiffrerSauvegarde(JSON.parse(enveloppeModifiee(texte, changer)), PHRASE)).toEqual({ ok: 1 });
    }
  });

  it('writes two-space JSON with one integer per line, and the same text in Base64 slices', async () => {
    const e: EnveloppeSauvegarde = {
      version: 1, algorithme: 'AES-256-GCM', kdf: 'PBKDF2-SHA-256', iterations: 600000,
      sel: new Uint8Array(16).fill(7), iv: new Uint8Array(12).fill(255), donnees: Uint8Array.from({ length: 300033 }, (_, i) => i % 256),
    };
    const attendu = JSON.stringify({ ...e, sel: [...e.sel], iv: [...e.iv], donnees: [...e.donnees] }, null, 2);
    const texte = texteEnveloppe(e);
    expect(texte).toBe(attendu);
    expect(texte.startsWith('{\n  "version": 1,\n  "algorithme": "AES-256-GCM",\n  "kdf": "PBKDF2-SHA-256",\n  "iterations": 600000,\n  "sel": [\n    7,\n    7,')).toBe(true);
    expect(texte.endsWith('    254,\n    255,\n    0\n  ]\n}')).toBe(true);
    expect(atob(await enveloppeEnBase64(e))).toBe(attendu);
  });
});

describe('restoring a backup file', () => {
  it('brings back every register, samples and practice records, and the profile; leaves accounts, meta and journal alone', async () => {
    await genererExemples('awa');
    await enregistrerFiche('carte_boissons', { id: 'pratique', designation: 'Exercice' }, 'awa', true);
    await supprimerFiches('caisse_maquis', ['ex-module5-1'], 'awa');
    const payload = await construirePayload({ nomOrganisme: 'Chez Tantine' });
    const avant = await etatBase();
    const texte = await fichier(payload);

    await baseVide();
    await db.comptes.put({ id: 'c1', identifiant: 'paul' });
    await db.meta.put({ cle: 'invitations_equipe', valeur: [{ code: '123456' }] });
    await supprimerFiches('carte_boissons', ['autre'], 'paul');
    await enregistrerFiche('tables_additions', { id: 'perdue' }, 'paul');
    const local = await etatBase();

    // The chosen file itself, read where it is parsed.
    const r = await restaurerDepuisTexte(new Blob([texte]), PHRASE, 'paul');
    expect(r).toEqual({ tablesRestaurees: 5, lignesRestaurees: 16, structure: { nomOrganisme: 'Chez Tantine' } });
    const apres = await etatBase();
    expect(apres.tables).toEqual(avant.tables);
    expect(apres.structure).toEqual({ nomOrganisme: 'Chez Tantine' });
    expect(apres.comptes).toEqual(local.comptes);
    // Only the store's own mark that practice records are present changed.
    expect(apres.meta.filter((m) => m.cle !== CLE_FICHES_FORMATION)).toEqual(local.meta);
    expect(await lireMeta(CLE_FICHES_FORMATION)).toBe(true);
    expect(await lireTombstones()).toHaveLength(1);
    expect(apres.journal).toBe(local.journal + 1);
    expect((await db.journal.orderBy('horodatage').last())).toMatchObject({
      utilisateur: 'paul', action: 'RESTAURATION_SAUVEGARDE', cible: 'base_locale', details: 'tables=5;lignes=16',
    });
  });

  it('restores the tables a payload holds, empties those given as empty, leaves missing ones', async () => {
    await genererExemples('awa');
    const { carte_boissons: _absente, ...payload } = await construirePayload({ nomOrganisme: 'X' });
    const r = await restaurerDepuisTexte(await fichier({ ...payload, caisse_maquis: [] }), PHRASE, 'awa');
    expect(r).toMatchObject({ tablesRestaurees: 4, lignesRestaurees: 9 });
    expect(await lireTable('carte_boissons')).toHaveLength(4);
    expect(await lireTable('caisse_maquis')).toEqual([]);
  });

  it("brings a bill's lines back whole", async () => {
    const lignes = [
      { code_produit: 'CAS', quantite: 3, prix_unitaire: 1000, designation: 'Castel' },
      { code_produit: 'POI', quantite: 1, prix_unitaire: 4500, designation: 'Poisson « braisé »; 1/2' },
    ];
    await enregistrerFiche('tables_additions', { id: 'b1', lignes }, 'awa');
    const texte = await fichier(await construirePayload({ nomOrganisme: 'X' }));
    await baseVide();
    await restaurerDepuisTexte(texte, PHRASE, 'awa');
    expect((await lireTable('tables_additions'))[0].lignes).toEqual(lignes);
  });

  const damages: [string, (texte: string) => string][] = [
    ['another passphrase', (t) => t],
    ['one integer of donnees changed', (t) => enveloppeModifiee(t, (e) => ((e.donnees as number[])[5] ^= 1))],
    ['text that is not JSON', (t) => t.slice(0, -3)],
    ['a member missing', (t) => enveloppeModifiee(t, (e) => delete e.iv)],
    ['an integer outside 0-255', (t) => enveloppeModifiee(t, (e) => ((e.sel as number[])[0] = 256))],
    ['a crafted iteration count', (t) => enveloppeModifiee(t, (e) => (e.iterations = 10_000_001))],
    ['a record without id', (t) => t],
  ];
  it.each(damages)('refuses %s with the one message and leaves the store as it was', async (cas, abimer) => {
    await genererExemples('awa');
    const payload = await construirePayload({ nomOrganisme: 'X' });
    if (cas === 'a record without id') (payload.caisse_maquis as unknown[]).push({ designation: 'sans id' });
    const texte = abimer(await fichier(payload));
    await enregistrerFiche('carte_boissons', { id: 'nouvelle' }, 'awa');
    const avant = await etatBase();
    const phrase = cas === 'another passphrase' ? 'manioc!' : PHRASE;
    await expect(restaurerDepuisTexte(texte, phrase, 'awa')).rejects.toThrow(MESSAGE_RESTAURATION_ECHOUEE);
    expect(await etatBase()).toEqual(avant);
  });
});

describe('restaurerSauvegarde checks every record first', () => {
  it.each([
    ['null', null],
    ['a text', 'x'],
    ['an empty id', { id: '' }],
    ['a numeric id', { id: 7 }],
  ])('refuses %s in the last table before writing anything', async (_cas, mauvais) => {
    await genererExemples('awa');
    const avant = await lireTable('carte_boissons');
    await expect(restaurerSauvegarde({ carte_boissons: [], caisse_maquis: [{ id: 'ok' }, mauvais] }, 'awa')).rejects.toThrow();
    expect(await lireTable('carte_boissons')).toEqual(avant);
  });
});

describe('reading a file through the worker', () => {
  const recus = travailleurFictif(() => import('./lectureSauvegarde.worker'));

  it('brings the payload back whole, long lists in several messages, with the same progress labels', async () => {
    const liste = Array.from({ length: 1203 }, (_, i) => ({ id: `f${i}`, designation: `Bière ${i} — ndolè` }));
    const payload = { application: 'x', structure: { nomOrganisme: 'Chez Tantine' }, carte_boissons: liste, caisse_maquis: [] };
    const etapes: string[] = [];
    const lu = await dechiffrerFichierSauvegarde(await fichier(payload), PHRASE, (e) => etapes.push(e));
    expect(lu).toEqual(payload);
    expect(Object.keys(lu)).toEqual(Object.keys(payload));
    expect(recus.filter((t) => t === 'membre')).toHaveLength(6);
    expect(etapes).toEqual(['Dérivation de la clé (PBKDF2)…', 'Déchiffrement…']);
  });

  it('restores 1,203 records through it, and refuses a wrong passphrase with the one message, store untouched', async () => {
    const liste = Array.from({ length: 1203 }, (_, i) => ({ id: `f${i}`, designation: `Bière ${i}` }));
    const texte = await fichier({ carte_boissons: liste });
    await genererExemples('awa');
    const avant = await etatBase();
    await expect(restaurerDepuisTexte(texte, 'manioc!', 'awa')).rejects.toThrow(MESSAGE_RESTAURATION_ECHOUEE);
    expect(await etatBase()).toEqual(avant);
    expect(recus).toEqual(['etape', 'etape', 'echec']);
    const fractions: number[] = [];
    const restauree = await restaurerDepuisTexte(texte, PHRASE, 'awa', (etape, f) => {
      if (etape.startsWith('Restauration') && f !== undefined) fractions.push(f);
    });
    expect(restauree).toMatchObject({ tablesRestaurees: 1, lignesRestaurees: 1203 });
    // The writing shows its progress slice by slice, up to the whole.
    expect(fractions).toEqual([0, 250, 500, 750, 1000, 1203].map((n) => n / 1203));
    // Read back in key order.
    expect(await lireTable('carte_boissons')).toEqual([...liste].sort((a, b) => (a.id < b.id ? -1 : 1)));
  });
});
