// "Clôture du soir": the evening's A4 report, saved (or shared on Android) like every document.
import { useEffect, useState } from 'react';
import { enregistrerFichier } from '../platform/fichiers';
import { partageNatifDisponible, partagerFichier } from '../platform/partage';
import { rapportEnBase64 } from '../documents/pdf';
import type { Structure } from '../profile/structure';
import { texteErreur } from '../texte';
import { tablesComptees } from '../engine/liste';
import { lireAttente } from '../sharing/attente';
import { clotureCaisse, descriptionCloture, nomFichierCloture, TITRE_CLOTURE } from './cloture';
import { lireJournalDuSoir, lireRegistres } from './lecture';
import { ACHATS, ADDITIONS, ARTICLES, CAISSE, HABITUES } from './soiree';
import { coupureDe, soireeDecalee, soireeDuMoment } from '../engine/soirees';

async function pdfCloture(jour: string, structure: Structure): Promise<string> {
  const coupure = coupureDe(structure);
  const [registres, journal, attente] = await Promise.all([
    lireRegistres([ARTICLES, ADDITIONS, HABITUES, ACHATS, CAISSE].map((m) => m.table)),
    lireJournalDuSoir(jour, coupure),
    lireAttente(),
  ]);
  // Records waiting for a choice count nowhere until settled, as on the home screen.
  const comptes = tablesComptees(registres, attente.fiches) as typeof registres;
  return rapportEnBase64(descriptionCloture(clotureCaisse(comptes, journal, jour, coupure), structure, attente.lignes));
}

export function BoutonCloture({ structure, soiree }: { structure: Structure; soiree?: string }) {
  const courante = soiree ?? soireeDuMoment(new Date(), coupureDe(structure));
  const [jour, setJour] = useState(courante);
  const [enCours, setEnCours] = useState(false);
  const [message, setMessage] = useState('');
  // The evening before stays one choice away for a late close.
  const jours = [courante, soireeDecalee(courante, -1)];
  useEffect(() => setJour(courante), [courante]);
  const partage = partageNatifDisponible();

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
              {`${j}${i === 0 ? ' (ce soir)' : ' (veille)'}`}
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
