// The team screen runs one action at a time; its outcome or error goes to the message line.
import { useRef, useState } from 'react';
import { texteErreur } from '../texte';

/** Runs `travail` unless another action runs; a returned text becomes the message. */
export type LancerAction = (travail: () => Promise<string | void>) => Promise<void>;

export function useActionEquipe() {
  const [message, setMessage] = useState('');
  const [enCours, setEnCours] = useState(false);
  // Two quick clicks land before the re-render that disables the buttons.
  const occupe = useRef(false);

  const action: LancerAction = async (travail) => {
    if (occupe.current) return;
    occupe.current = true;
    setEnCours(true);
    try {
      const m = await travail();
      if (m) setMessage(m);
    } catch (e) {
      setMessage(`Action impossible : ${texteErreur(e)}`);
    } finally {
      occupe.current = false;
      setEnCours(false);
    }
  };

  return { message, setMessage, enCours, action };
}
