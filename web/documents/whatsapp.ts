// Every outward WhatsApp message leaves here: the desktop host first, then the Android shell, else a
// new browser window on WhatsApp's click-to-chat address.
import { pluginAndroid } from '../shell/android';
import { hotePresent, invoquerHote } from '../shell/hote';

export const ADRESSE_WHATSAPP = 'https://wa.me';

export interface ResultatWhatsApp {
  ok: boolean;
  url: string;
  message: string;
}

/** Lone surrogates would make the percent-encoding throw: replace them as a well-formed string does. */
function bienForme(texte: string): string {
  return texte.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
}

/**
 * The click-to-chat address. Without a recipient it names no number, so WhatsApp lets the user pick
 * the contact: a message is never sent to a number nobody chose.
 */
export function adresseWhatsApp(message: string, numero = ''): string {
  const chiffres = numero.replace(/[^0-9]/g, '');
  return `${ADRESSE_WHATSAPP}/${chiffres}?text=${encodeURIComponent(bienForme(message))}`;
}

export async function ouvrirWhatsApp(message: string, numero = ''): Promise<ResultatWhatsApp> {
  const url = adresseWhatsApp(message, numero);
  const resultat = { ok: true, url, message: "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp." };
  if (hotePresent()) {
    try {
      await invoquerHote('ouvrir_url_externe', { url });
      return resultat;
    } catch {
      // Next way below.
    }
  }
  const plugin = pluginAndroid();
  if (plugin && typeof plugin.openWhatsApp === 'function') {
    try {
      await (plugin.openWhatsApp as (a: { url: string }) => Promise<unknown>)({ url });
      return resultat;
    } catch {
      // Next way below.
    }
  }
  window.open(url, '_blank', 'noopener,noreferrer');
  return resultat;
}
