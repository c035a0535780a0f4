// Every outward WhatsApp message leaves here, on WhatsApp's click-to-chat address: the host opens it,
// else a new browser window.
import { lireLignes, montantLigne } from '../engine/lignes';
import { hoteCourant } from '../platform/hoteCourant';
import { estMonetaire, type DefinitionModule, type Valeurs } from '../engine/modele';
import { formaterMontant } from '../engine/valeurs';
import { texteOuVide } from '../texte';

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
  await hoteCourant().ouvrirWhatsApp(url);
  return { ok: true, url, message: "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp." };
}

/** Longest summary handed to WhatsApp, before percent-encoding. */
export const LONGUEUR_MAX_RESUME = 1500;

/** Cuts a summary under the limit at a line end (else a character), never inside a surrogate pair. */
export function raccourcir(texte: string, max = LONGUEUR_MAX_RESUME): string {
  const propre = bienForme(texte);
  if (propre.length <= max) return propre;
  const marque = '\n…';
  let fin = max - marque.length;
  if (/[\uDC00-\uDFFF]/.test(propre[fin] ?? '')) fin--;
  let coupe = propre.slice(0, fin);
  const ligne = coupe.lastIndexOf('\n');
  if (ligne > 0) coupe = coupe.slice(0, ligne);
  return coupe + marque;
}

/** A record's WhatsApp summary: a bold first line, then one line per filled field. */
export function resumeFiche(module: DefinitionModule, fiche: Valeurs, nomOrganisme: string, devise: string): string {
  const lignes = [`*${nomOrganisme} — ${module.objetCentral}*`];
  for (const c of module.champs) {
    const v = fiche[c.cle];
    if (c.type === 'lignes') {
      // What the table had, one article a line, as a receipt reads.
      const articles = lireLignes(v);
      if (articles.length) lignes.push(`- ${c.libelle} :`, ...articles.map((l) => `  • ${l.quantite} × ${l.designation ?? l.code_produit} : ${formaterMontant(montantLigne(l), devise)}`));
      continue;
    }
    if (texteOuVide(v).trim() === '') continue;
    lignes.push(`- ${c.libelle} : ${estMonetaire(c) ? formaterMontant(v, devise) : texteOuVide(v)}`);
  }
  return raccourcir(lignes.join('\n'));
}
