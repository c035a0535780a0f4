// An object handed from a worker to the page member by member: long lists travel in slices, so the
// page deserialises each message in its own short task instead of one long one for the whole.
import { estObjet } from '../json';
import type { EnveloppeLue, Payload, Suivi } from './enveloppe';

export const ELEMENTS_PAR_MESSAGE = 500;

/** One member of the object at `chemin`; a `suite` appends its elements to the list begun before. */
export interface MessageMembre {
  type: 'membre';
  chemin: string[];
  valeur: unknown;
  suite?: boolean;
}

/** What a reading worker says: progress, the object's members in order, then the end or a failure. */
export type MessageTravailleur =
  | { type: 'etape'; texte: string; fraction?: number }
  | MessageMembre
  | { type: 'fin' }
  | { type: 'echec'; erreur?: string };

/**
 * The messages that carry `objet`: objects are opened down to `profondeur` levels, and a list longer
 * than one message goes in slices.
 */
export function* messagesMembres(objet: Record<string, unknown>, profondeur = 1, chemin: string[] = []): Generator<MessageMembre, void, undefined> {
  for (const [cle, valeur] of Object.entries(objet)) {
    const ici = [...chemin, cle];
    if (Array.isArray(valeur) && valeur.length > ELEMENTS_PAR_MESSAGE) {
      for (let i = 0; i < valeur.length; i += ELEMENTS_PAR_MESSAGE)
        yield { type: 'membre', chemin: ici, valeur: valeur.slice(i, i + ELEMENTS_PAR_MESSAGE), suite: i > 0 };
    } else if (estObjet(valeur) && profondeur > 1) {
      yield { type: 'membre', chemin: ici, valeur: {} };
      yield* messagesMembres(valeur, profondeur - 1, ici);
    } else yield { type: 'membre', chemin: ici, valeur };
  }
}

const propre = (o: object, cle: string): unknown => Object.getOwnPropertyDescriptor(o, cle)?.value;

/** Puts one member back in place, as parsed JSON would have it: a `__proto__` key stays a plain own member. */
export function poserMembre(racine: Payload, m: Pick<MessageMembre, 'chemin' | 'valeur' | 'suite'>): void {
  let parent: Record<string, unknown> = racine;
  for (const cle of m.chemin.slice(0, -1)) {
    const v = propre(parent, cle);
    if (!estObjet(v)) return;
    parent = v;
  }
  const cle = m.chemin[m.chemin.length - 1];
  const liste = propre(parent, cle);
  if (m.suite && Array.isArray(liste) && Array.isArray(m.valeur)) for (const x of m.valeur) liste.push(x);
  else Object.defineProperty(parent, cle, { value: m.valeur, enumerable: true, writable: true, configurable: true });
}

/**
 * Sends `demande` to the worker `creer` starts and rebuilds the object it answers with. Where no
 * worker can start (or its module fails to load), `dansLaPage` does the same work on this thread.
 * `autre` takes the worker's own kinds of message, and settles the result itself.
 */
export function objetDuTravailleur(
  creer: () => Worker,
  demande: unknown,
  dansLaPage: () => Promise<Payload>,
  suivi?: Suivi,
  autre?: (m: { type: string }) => Promise<Payload>,
): Promise<Payload> {
  if (typeof Worker === 'undefined') return dansLaPage();
  return new Promise((ok, echec) => {
    let travailleur: Worker;
    try {
      travailleur = creer();
    } catch {
      dansLaPage().then(ok, echec);
      return;
    }
    const objet: Payload = {};
    const finir = () => travailleur.terminate();
    travailleur.onmessage = (ev: MessageEvent<MessageTravailleur | { type: string }>) => {
      const m = ev.data as MessageTravailleur;
      switch (m.type) {
        case 'etape':
          suivi?.(m.texte, m.fraction);
          return;
        case 'membre':
          poserMembre(objet, m);
          return;
        case 'fin':
          finir();
          ok(objet);
          return;
        case 'echec':
          finir();
          echec(new Error(m.erreur ?? 'fichier illisible'));
          return;
        default:
          finir();
          if (autre) autre(m).then(ok, echec);
          else echec(new Error('fichier illisible'));
      }
    };
    travailleur.onerror = (ev) => {
      ev.preventDefault();
      finir();
      dansLaPage().then(ok, echec);
    };
    travailleur.postMessage(demande);
  });
}

/** The text of a file given as text or as a Blob (a chosen file, read where it is parsed). */
export function texteDe(contenu: string | Blob): Promise<string> {
  if (typeof contenu === 'string') return Promise.resolve(contenu);
  return new Promise((ok, echec) => {
    const lecteur = new FileReader();
    lecteur.onload = () => ok(String(lecteur.result));
    lecteur.onerror = () => echec(lecteur.error);
    lecteur.readAsText(contenu);
  });
}

/** A file written as text pieces, moved out of the script's heap a megabyte at a time. */
export function blobDeMorceaux(morceaux: Iterable<string>, type = 'application/json'): Blob {
  const parties: Blob[] = [];
  let texte = '';
  for (const m of morceaux) {
    texte += m;
    if (texte.length < 1 << 20) continue;
    parties.push(new Blob([texte]));
    texte = '';
  }
  parties.push(new Blob([texte]));
  return new Blob(parties, { type });
}

/** What the writing worker is asked: a backup or a sync package, dated in milliseconds. */
export type DemandeEcriture = { sorte: 'sauvegarde'; structure: Record<string, unknown>; phrase: string; maintenant: number } | { sorte: 'paquet'; maintenant: number };

// ---- The backup reading worker's own messages. ----

export interface DemandeLecture {
  /** A chosen file goes as a Blob, passed by reference: the page never holds its text. */
  contenu: string | Blob;
  phrase: string;
}

/** Besides the common messages, `enveloppe` hands back the read envelope for the page to decrypt. */
export type MessageLecture = MessageTravailleur | { type: 'enveloppe'; enveloppe: EnveloppeLue };
