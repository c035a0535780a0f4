// "Clôture du soir": the evening's A4 report, saved (or shared on Android) like every document.
import { useState } from 'react';
import { enregistrerFichier } from '../platform/fichiers';
import { partagerFichier } from '../platform/partage';
import { rapportEnBase64 } from '../documents/pdf';
import { offreAppel, pluginAndroid } from '../platform/android';
import type { Structure } from '../profile/structure';
import { texteErreur } from '../texte';
import { descriptionCloture, nomFichierCloture, TITRE_CLOTURE } from './cloture';
import { lireJournalDuJour, lireRegistres } from './lecture';
import { ADDITIONS, ARTICLES, CAISSE, clotureDuSoir, HABITUES, jourDecale } from './soiree';

async function pdfCloture(jour: string, structure: Structure): Promise<string> {
  const [registres, journal] = await Promise.all([
    lireRegistres([ARTICLES, ADDITIONS, HABITUES, CAISSE].map((m) => m.table)),
    lireJournalDuJour(jour),
  ]);
  return rapportEnBase64(descriptionCloture(clotureDuSoir(registres, journal, jour), structure));
}

export function BoutonCloture({ structure }: { structure: Structure }) {
  const [jour, setJour] = useState(() => jourDecale(new Date(), 0));
  const [enCours, setEnCours] = useState(false);
  const [message, setMessage] = useState('');
  // Closing often happens after midnight: yesterday's evening is one choice away.
  const jours = [jourDecale(new Date(), 0), jourDecale(new Date(), -1)];
  const partage = offreAppel(pluginAndroid(), 'shareFile');

  async function produire(partager: boolean) {
    setEnCours(true);
    setMessage('Préparation de la clôture du soir…');
    try {
      const base64 = await pdfCloture(jour, structure);
      const nom = nomFichierCloture(jour);
      const r = partager
        ? await partagerFichier(nom, 'application/pdf', base64, `${TITRE_CLOTURE} — ${jour}`)
        : await enregistrerFichier(nom, 'application/pdf', base64, false);
      setMessage(r.message || (r.ok ? `${TITRE_CLOTURE} du ${jour} enregistrée.` : "Échec de l'export PDF."));
    } catch (e) {
      setMessage(`Erreur export PDF : ${texteErreur(e)}`);
    } finally {
      setEnCours(false);
    }
  }

  return (
    <div className="velmor-cloture velmor-no-print">
      <label className="velmor-cloture-jour">
        <span>Soirée du</span>
        <select value={jour} onChange={(e) => setJour(e.target.value)} disabled={enCours}>
          {jours.map((j, i) => (
            <option key={j} value={j}>
              {`${j}${i === 0 ? " (aujourd'hui)" : ' (hier)'}`}
            </option>
          ))}
        </select>
      </label>
      <button type="button" className="velmor-bouton primaire" disabled={enCours} onClick={() => void produire(false)}>
        {TITRE_CLOTURE}
      </button>
      {partage && (
        <button type="button" className="velmor-bouton" disabled={enCours} onClick={() => void produire(true)}>
          Partager la clôture
        </button>
      )}
      {message && (
        <p className="velmor-cloture-message" role="status">
          {message}
        </p>
      )}
    </div>
  );
}
