// Live screen kind and on-screen keyboard state, reflected as root classes.
import { useEffect, useState } from 'react';
import { clavierOuvert, estTelephone, formatEcran, type Format } from './appareil';

function mesurer(): { telephone: boolean; format: Format; largeur: number } {
  const largeur = window.innerWidth;
  const grossier = typeof window.matchMedia === 'function' && window.matchMedia('(pointer: coarse)').matches;
  const telephone = estTelephone(largeur, window.innerHeight, grossier);
  return { telephone, format: formatEcran(largeur, telephone), largeur };
}

export function useAppareil() {
  const [m, setM] = useState(mesurer);
  useEffect(() => {
    const maj = () =>
      setM((ancien) => {
        const n = mesurer();
        return n.telephone === ancien.telephone && n.format === ancien.format && n.largeur === ancien.largeur ? ancien : n;
      });
    window.addEventListener('resize', maj);
    window.addEventListener('orientationchange', maj);
    return () => {
      window.removeEventListener('resize', maj);
      window.removeEventListener('orientationchange', maj);
    };
  }, []);
  useEffect(() => {
    document.documentElement.classList.toggle('velmor-apk-phone', m.telephone);
  }, [m.telephone]);
  return m;
}

export function useClavier(): void {
  useEffect(() => {
    const racine = document.documentElement;
    let minuterie: ReturnType<typeof setTimeout> | undefined;
    const evaluer = () => {
      const vv = window.visualViewport;
      racine.classList.toggle(
        'velmor-kb-open',
        clavierOuvert(window.innerWidth, vv ? vv.height : undefined, window.innerHeight, document.activeElement),
      );
    };
    const sortie = () => {
      clearTimeout(minuterie);
      minuterie = setTimeout(evaluer, 40);
    };
    window.visualViewport?.addEventListener('resize', evaluer);
    window.addEventListener('resize', evaluer);
    document.addEventListener('focusin', evaluer);
    document.addEventListener('focusout', sortie);
    return () => {
      clearTimeout(minuterie);
      window.visualViewport?.removeEventListener('resize', evaluer);
      window.removeEventListener('resize', evaluer);
      document.removeEventListener('focusin', evaluer);
      document.removeEventListener('focusout', sortie);
    };
  }, []);
}
