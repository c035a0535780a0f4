// Journal screen: the latest entries and the chain check.
import { useEffect, useState } from 'react';
import type { EntreeJournal } from './base';
import { lireDernieresEntrees, verifierJournal } from './journal';

export function texteVerification(r: { intact: boolean; total: number; anomalieIndex?: number }): string {
  return r.intact ? `Chaîne SHA-256 intacte (${r.total} entrées).` : `Anomalie détectée à l'index ${r.anomalieIndex}.`;
}

export function horodatageAffiche(horodatage: string): string {
  return horodatage.replace('T', ' ').slice(0, 19);
}

export function EcranJournal() {
  const [entrees, setEntrees] = useState<EntreeJournal[]>([]);
  const [message, setMessage] = useState('');
  const [enCours, setEnCours] = useState(false);

  useEffect(() => {
    let actif = true;
    lireDernieresEntrees(80).then((e) => actif && setEntrees(e));
    return () => {
      actif = false;
    };
  }, []);

  async function verifier() {
    setEnCours(true);
    try {
      setMessage(texteVerification(await verifierJournal()));
    } catch (e) {
      setMessage(`Vérification impossible : ${(e as Error).message}`);
    } finally {
      setEnCours(false);
    }
  }

  return (
    <section className="velmor-journal">
      <h2>Journal d'audit chaîné (SHA-256)</h2>
      <button type="button" className="velmor-btn velmor-btn-primaire" onClick={verifier} disabled={enCours}>
        Vérifier l'intégrité SHA-256
      </button>
      {message && (
        <p className="velmor-journal-resultat" role="status">
          {message}
        </p>
      )}
      <div className="velmor-table-defilante">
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
      </div>
    </section>
  );
}
