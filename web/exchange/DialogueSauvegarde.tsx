// The backup dialog: one passphrase, then export or restore with progress shown.
import { useRef, useState } from 'react';
import { texteErreur } from '../texte';
import type { ResultatRestauration } from '../store/fiches';
import { ActionsDialogue } from '../ui/ActionsDialogue';
import { Dialogue } from '../ui/Dialogue';
import { ErreurDialogue } from '../ui/ErreurDialogue';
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
import './echange.css';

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
    <Dialogue
      titre={exporter ? 'Exporter une sauvegarde chiffrée' : 'Restaurer une sauvegarde chiffrée'}
      nom="Sauvegarde chiffrée AES-256-GCM"
      onFermer={() => !enCours && onFermer()}
    >
      <p>Chiffrement local AES-256-GCM (PBKDF2 600 000 itérations). Conservez soigneusement cette phrase secrète.</p>
      <form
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
        <ErreurDialogue texte={erreur} />
        {etape && <Progression etape={etape} />}
        <ActionsDialogue onAnnuler={onFermer} valider={exporter ? 'Chiffrer et enregistrer' : 'Déchiffrer et restaurer'} enCours={enCours} />
      </form>
    </Dialogue>
  );
}
