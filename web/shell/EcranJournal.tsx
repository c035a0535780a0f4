// Journal screen: the latest entries and the chain check.
import { memo, useEffect, useRef, useState } from 'react';
import type { EntreeJournal } from '../store/base';
import { lireDernieresEntrees, verifierJournal, type ResultatVerification } from '../store/journal';

export function texteVerification(r: ResultatVerification): string {
  return r.intact ? `Chaîne SHA-256 intacte (${r.total} entrées).` : `Anomalie détectée à l'index ${r.anomalieIndex}.`;
}

export function horodatageAffiche(horodatage: string): string {
  return horodatage.replace('T', ' ').slice(0, 19);
}

// Kept apart so that progress updates during a check do not redraw the rows.
const TableJournal = memo(function TableJournal({ entrees }: { entrees: EntreeJournal[] }) {
  return (
    <table className="velmor-table">
      <thead>
        <tr>
          <th>Horodatage UTC</th>
          <th>Utilisateur</th>
          <th>Action</th>
          <th>Cible</th>
          <th>Empreinte</th>
        </tr>
      </thead>
      <tbody>
        {entrees.map((e) => (
          <tr key={e.id}>
            <td>{horodatageAffiche(e.horodatage)}</td>
            <td>{e.utilisateur}</td>
            <td>{e.action}</td>
            <td>{e.cible}</td>
            <td>
              <code>{e.hash_courant.slice(0, 12)}</code>
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
});

export function EcranJournal() {
  const [entrees, setEntrees] = useState<EntreeJournal[]>([]);
  const [message, setMessage] = useState('');
  const [anomalie, setAnomalie] = useState(false);
  const [enCours, setEnCours] = useState(false);
  const arret = useRef<AbortController>();

  useEffect(() => {
    let actif = true;
    lireDernieresEntrees(80).then((e) => actif && setEntrees(e));
    return () => {
      actif = false;
      // A check of a long journal left running would keep hashing for a screen no longer shown.
      arret.current?.abort();
    };
  }, []);

  async function verifier() {
    const controleur = new AbortController();
    arret.current = controleur;
    setEnCours(true);
    setAnomalie(false);
    setMessage('Vérification…');
    try {
      const r = await verifierJournal({
        signal: controleur.signal,
        progression: (n, total) => setMessage(`Vérification… ${n} / ${total}`),
      });
      setAnomalie(!r.intact);
      setMessage(texteVerification(r));
    } catch (e) {
      if (controleur.signal.aborted) return;
      setAnomalie(true);
      setMessage(`Vérification impossible : ${(e as Error).message}`);
    } finally {
      setEnCours(false);
    }
  }

  return (
    <section className="velmor-section">
      <h2>Journal d'audit chaîné (SHA-256)</h2>
      <div className="velmor-actions">
        <button type="button" className="velmor-bouton primaire" onClick={verifier} disabled={enCours}>
          Vérifier l'intégrité SHA-256
        </button>
      </div>
      {message && (
        <p className={`velmor-message ${anomalie ? 'erreur' : ''}`} role="status">
          {message}
        </p>
      )}
      <TableJournal entrees={entrees} />
    </section>
  );
}
