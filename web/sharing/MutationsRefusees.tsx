// Changes from phones the window could not keep after several tries: listed with their reason until
// the owner drops them, so nothing a waiter sent disappears without a word.
import { useEffect, useState } from 'react';
import { moduleParTable, referenceAffichage } from '../engine/catalogue';
import { titreFiche } from '../engine/reperes';
import type { Valeurs } from '../engine/modele';
import { objet } from '../json';
import { texteErreur, texteOuVide } from '../texte';
import { ecarterMutationRefusee, lireMutationsRefusees, type MutationRefusee } from './principal';

export function libelleMutationRefusee(m: MutationRefusee): string {
  const module = moduleParTable(texteOuVide(m.table));
  const fiche = objet(m.record) as Valeurs | null;
  const quoi =
    m.type === 'delete' ? `suppression de ${texteOuVide(m.id)}` : fiche ? (module ? titreFiche(module, fiche) : referenceAffichage(fiche)) : '';
  // A register with landmarks names the record as people do ("Addition TAB-…-8183 · Table 3").
  const ou = module?.reperes && m.type !== 'delete' ? [] : [module?.nom ?? texteOuVide(m.table)];
  return [...ou, quoi, `par ${texteOuVide(m.utilisateur) || 'un appareil'}`].join(' · ');
}

export function MutationsRefusees({ actualiser, utilisateur }: { actualiser: unknown; utilisateur: string }) {
  const [liste, setListe] = useState<MutationRefusee[]>([]);
  const [message, setMessage] = useState('');
  useEffect(() => {
    let actif = true;
    void lireMutationsRefusees().then((l) => actif && setListe(l));
    return () => {
      actif = false;
    };
  }, [actualiser]);
  if (liste.length === 0 && !message) return null;
  const ecarter = (op: string) =>
    ecarterMutationRefusee(op, utilisateur).then(
      (reste) => {
        setListe(reste);
        setMessage('Modification écartée et inscrite au journal.');
      },
      (e: unknown) => setMessage(`Action impossible : ${texteErreur(e)}`),
    );
  return (
    <div className="velmor-carte velmor-section" role="region" aria-label="Modifications refusées">
      <h3>{`Modifications refusées (${liste.length})`}</h3>
      {message && <p role="status">{message}</p>}
      <ul>
        {liste.map((m) => (
          <li key={texteOuVide(m.op_uuid)}>
            <span>{libelleMutationRefusee(m)}</span>
            <span>{` — ${m.raison}`}</span>
            <button type="button" className="velmor-bouton" onClick={() => void ecarter(texteOuVide(m.op_uuid))}>
              Écarter
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
