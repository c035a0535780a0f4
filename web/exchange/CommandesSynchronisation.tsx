// The sync package commands of the team screen, with the last message of any exchange or settled conflict.
import { useRef, useState } from 'react';
import { texteErreur } from '../texte';
import type { Suivi } from './enveloppe';
import { Progression, type Etape } from './Progression';
import { exporterPaquetSync, importerTextePaquet, messageImport } from './paquetSync';

interface Props {
  utilisateur: string;
  message: string;
  onMessage: (texte: string) => void;
  onDonneesChangees: () => Promise<void> | void;
}

export function CommandesSynchronisation({ utilisateur, message, onMessage, onDonneesChangees }: Props) {
  const [enCours, setEnCours] = useState(false);
  const [etape, setEtape] = useState<Etape | null>(null);
  const occupe = useRef(false);
  const choix = useRef<HTMLInputElement>(null);

  async function agir(travail: (suivi: Suivi) => Promise<string>) {
    if (occupe.current) return;
    occupe.current = true;
    setEnCours(true);
    try {
      onMessage(await travail((texte, fraction) => setEtape({ texte, fraction })));
    } finally {
      occupe.current = false;
      setEnCours(false);
      setEtape(null);
    }
  }

  const exporter = () =>
    agir(async (suivi) => {
      try {
        return (await exporterPaquetSync(suivi)).message;
      } catch (e) {
        return `Export impossible : ${texteErreur(e)}`;
      }
    });

  const importer = (input: HTMLInputElement) => {
    const fichier = input.files?.[0];
    input.value = '';
    if (!fichier) return;
    void agir(async (suivi) => {
      let r;
      try {
        r = await importerTextePaquet(fichier, utilisateur || 'proprietaire', suivi);
      } catch (e) {
        return `Import impossible : ${texteErreur(e)}`;
      }
      if ('erreur' in r) return r.erreur;
      await Promise.resolve(onDonneesChangees()).catch(() => undefined);
      return messageImport(r);
    });
  };

  return (
    <div className="velmor-carte velmor-section">
      <h2>Synchronisation par fichier</h2>
      <p>Échangez vos registres avec un appareil hors de portée du Wi-Fi : les fiches modifiées des deux côtés sont arbitrées une à une.</p>
      <div className="velmor-actions">
        <button type="button" className="velmor-bouton" disabled={enCours} onClick={() => void exporter()}>
          Exporter paquet sync (.json)
        </button>
        <button type="button" className="velmor-bouton" disabled={enCours} onClick={() => choix.current?.click()}>
          Importer paquet sync (.json)
        </button>
        <input
          ref={choix}
          type="file"
          accept="application/json"
          hidden
          aria-label="Importer paquet sync (.json)"
          onChange={(e) => importer(e.currentTarget)}
        />
      </div>
      {etape && <Progression etape={etape} />}
      {!etape && message && (
        <p className="velmor-message" role="status">
          {message}
        </p>
      )}
    </div>
  );
}
