// The backup dialog: one passphrase, then export or restore with progress shown.
import { useRef, useState } from 'react';
import { texteErreur } from '../texte';
import type { ResultatRestauration } from '../store/fiches';
import { CadreDialogue } from './CadreDialogue';
import { Progression, type Etape } from './Progression';
import {
  exporterSauvegarde,
  MESSAGE_PHRASE_COURTE,
  MESSAGE_RESTAURATION_ECHOUEE,
  MESSAGE_SAUVEGARDE_ECHOUEE,
  messageExport,
  messageRestauration,
  phraseValide,
  restaurerDepuisTexte,
} from './sauvegarde';

/** Tells the screen that asked for the dialog how it ended. */
export type Annonce = (texte: string, erreur?: boolean) => void;

export type DemandeSauvegarde = { mode: 'export'; annoncer: Annonce } | { mode: 'restauration'; contenu: string | Blob; annoncer: Annonce };

interface Props {
  demande: DemandeSauvegarde;
  structure: Record<string, unknown>;
  utilisateur: string;
  onFermer: () => void;
  /** Applies what a restore brought (profile, counts); a failure here counts as a failed restore. */
  onRestauree: (r: ResultatRestauration) => Promise<void>;
}

export function DialogueSauvegarde({ demande, structure, utilisateur, onFermer, onRestauree }: Props) {
  const [phrase, setPhrase] = useState('');
  const [erreur, setErreur] = useState('');
  const [etape, setEtape] = useState<Etape | null>(null);
  // Two quick clicks land before the re-render that disables the button.
  const occupe = useRef(false);
  const exporter = demande.mode === 'export';

  async function confirmer() {
    if (occupe.current) return;
    if (!phraseValide(phrase)) {
      setErreur(MESSAGE_PHRASE_COURTE);
      return;
    }
    occupe.current = true;
    setErreur('');
    const suivi = (texte: string, fraction?: number) => setEtape({ texte, fraction });
    try {
      if (demande.mode === 'export') {
        let r;
        try {
          r = await exporterSauvegarde(structure, phrase, suivi);
        } catch (e) {
          setErreur(texteErreur(e) || MESSAGE_SAUVEGARDE_ECHOUEE);
          return;
        }
        onFermer();
        demande.annoncer(messageExport(r), !r.ok);
      } else {
        try {
          const r = await restaurerDepuisTexte(demande.contenu, phrase, utilisateur, suivi);
          await onRestauree(r);
          onFermer();
          demande.annoncer(messageRestauration(r));
        } catch {
          setErreur(MESSAGE_RESTAURATION_ECHOUEE);
        }
      }
    } finally {
      occupe.current = false;
      setEtape(null);
    }
  }

  const enCours = etape !== null;
  return (
    <CadreDialogue nom="Sauvegarde chiffrée AES-256-GCM" onEchap={() => !enCours && onFermer()}>
      <h2>{exporter ? 'Exporter une sauvegarde chiffrée' : 'Restaurer une sauvegarde chiffrée'}</h2>
      <p>Chiffrement local AES-256-GCM (PBKDF2 600 000 itérations). Conservez soigneusement cette phrase secrète.</p>
      <form
        className="velmor-dialogue-echange"
        onSubmit={(e) => {
          e.preventDefault();
          void confirmer();
        }}
      >
        <label className="velmor-champ">
          <span>Phrase secrète *</span>
          <input
            type="password"
            autoComplete={exporter ? 'new-password' : 'current-password'}
            placeholder="6 caractères minimum"
            value={phrase}
            disabled={enCours}
            onChange={(e) => {
              setPhrase(e.target.value);
              setErreur('');
            }}
          />
        </label>
        {erreur && (
          <p className="velmor-erreur" role="alert">
            {erreur}
          </p>
        )}
        {etape && <Progression etape={etape} />}
        <div className="velmor-actions-echange">
          <button type="button" className="velmor-bouton" disabled={enCours} onClick={onFermer}>
            Annuler
          </button>
          <button type="submit" className="velmor-bouton primaire" disabled={enCours}>
            {exporter ? 'Chiffrer et enregistrer' : 'Déchiffrer et restaurer'}
          </button>
        </div>
      </form>
    </CadreDialogue>
  );
}
